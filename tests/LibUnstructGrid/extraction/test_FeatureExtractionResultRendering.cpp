#include <gtest/gtest.h>

#include <memory>

#include "../LibRender/DrawableTestSupport.h"
#include "FeatureExtractionTestSupport.h"
#include "WQOCutPlaneParameters.h"
#include "rvkDrawableGeo.h"

namespace {

using namespace drawabletest;

// A cut through a small block of hexahedra, drawn as a client would: the plane x + y + z = 1.125
// through the centre of a 3 x 3 x 3 block of cubes of 0.25 is a hexagon; seen along -z it covers
// the part of the block's square between the lines x + y = 0.375 and x + y = 1.125.
TEST_F(DrawableRenderTest, CutPlaneOfAHexahedronBlockIsDrawn)
{
    FEMHexBlock block(3, 3, 3, 0.25);
    WQDataFEMPart part;
    part.SetElements(block.pElements);
    part.SetNodes(block.pNodes);
    WQCutPlaneParameters plane;
    plane.SetPoint(WQVector(0.375, 0.375, 0.375));
    plane.SetNormal(WQVector(1, 1, 1).GetNormalized());
    WQRealArray scalars;
    for (int i = 0; i < block.pNodes->GetNumNodes(); i++)
        scalars.Append(block.pNodes->Get(i).x);
    std::unique_ptr<WQFeatureExtractionResult> res(part.ComputeCutPlane(
        plane, WQFEM_RESMAPPING_NODES, WQFEM_RESMAPPING_NODES, *block.pNodes, nullptr, &scalars, nullptr));
    ASSERT_TRUE(res);

    fertest::LinearMapper mapper;
    for (bool bBufferObjects : {false, true})
    {
        SCOPED_TRACE(bBufferObjects);
        ref<DrawableGeo> geo = res->CreateSurfaceDrawable(&mapper, bBufferObjects);
        ASSERT_TRUE(geo.notNull());
        ASSERT_NE(nullptr, geo->textureCoordArray());
        EXPECT_EQ(geo->vertexCount(), geo->textureCoordArray()->size());
        // The flat cut splits no vertex: one texture coordinate per cut point, its x.
        EXPECT_EQ(res->vertexArray->size(), geo->vertexCount());
        for (size_t i = 0; i < geo->vertexCount(); i++)
            EXPECT_FLOAT_EQ(geo->vertexArray()->get(i).x(), geo->textureCoordArray()->get(i).x());
        if (bBufferObjects)
            geo->createUploadBufferObjectsGPU(m_context.p());

        clear();
        geo->render(m_context.p(), useUnlitRed(), m_matrixState, nullptr);
        EXPECT_EQ(GL_NO_ERROR, glGetError());
        const Frame pixels = frame();
        if (!bBufferObjects)
        {
            EXPECT_FALSE(rvktest::writeFramePng("cut_plane_surface.png", SIZE, SIZE).empty());
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);

        // Every pixel more than a pixel away from the hexagon's outline is drawn or left alone.
        const double margin = 1.0 / SIZE;
        int numInside = 0;
        for (int y = 0; y < SIZE; y++)
            for (int x = 0; x < SIZE; x++)
            {
                const double px = (x + 0.5) / SIZE;
                const double py = (y + 0.5) / SIZE;
                const bool bInside = px < 0.75 - margin && py < 0.75 - margin && px + py > 0.375 + margin &&
                                     px + py < 1.125 - margin;
                const bool bOutside = px > 0.75 + margin || py > 0.75 + margin || px + py < 0.375 - margin ||
                                      px + py > 1.125 + margin;
                const Pixel p = {pixels[4 * (y * SIZE + x)], pixels[4 * (y * SIZE + x) + 1],
                                 pixels[4 * (y * SIZE + x) + 2], pixels[4 * (y * SIZE + x) + 3]};
                if (bInside)
                {
                    numInside++;
                    EXPECT_EQ(RED, p) << x << "," << y;
                }
                if (bOutside)
                {
                    EXPECT_EQ((Pixel{176, 196, 222, 255}), p) << x << "," << y;
                }
            }
        EXPECT_GT(numInside, 1500);
    }
}

}  // namespace
