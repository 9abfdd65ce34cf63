#pragma once

// The drawing fixture and glyph helpers of the drawable tests.

#include <array>
#include <memory>
#include <vector>

#include "../LibGeometry/GeometryTestSupport.h"
#include "FramePng.h"
#include "GlTestSupport.h"
#include "rvkArrowGenerator.h"
#include "rvkCamera.h"
#include "rvkDrawableVectors.h"
#include "rvkGeometryBuilderTriangles.h"
#include "rvkMatrixState.h"
#include "rvkOpenGLResourceManager.h"
#include "rvkShaderProgram.h"
#include "rvkUniform.h"
#include "rvkViewport.h"

namespace drawabletest {

using namespace rvk;
using Vec3fList = std::vector<Vector3<float>>;
using Frame = std::vector<unsigned char>;
using Pixel = std::array<unsigned char, 4>;

constexpr int SIZE = 64;
inline const Pixel RED = {255, 0, 0, 255};

// A camera looking down -z with the unit orthographic projection: x and y from 0 to 1 fill
// the target, cleared by its viewport.
class DrawableRenderTest : public rvktest::GlContextTest
{
protected:
    DrawableRenderTest() : m_camera(unitCamera()), m_matrixState(*m_camera) {}

    static ref<Camera> unitCamera()
    {
        ref<Camera> camera = new Camera;
        camera->setViewport(0, 0, SIZE, SIZE);
        camera->setUnitOrthographicProjection();
        return camera;
    }

    void SetUp() override
    {
        rvktest::GlContextTest::SetUp();
        m_target.reset(new rvktest::OffscreenTarget(SIZE, SIZE));
        ASSERT_TRUE(m_target->isComplete());
    }

    void TearDown() override
    {
        m_target.reset();
        m_context->resourceManager()->deleteAllOpenGLResources(m_context.p());
        rvktest::GlContextTest::TearDown();
    }

    void clear() { m_camera->viewport()->applyOpenGL(m_context.p(), Viewport::CLEAR_COLOR_DEPTH); }

    Frame frame()
    {
        Frame pixels(SIZE * SIZE * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, SIZE, SIZE, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // The unlit colour program with the matrices of the draw and a red colour, in use.
    ShaderProgram* useUnlitRed()
    {
        ShaderProgram* program = m_context->resourceManager()->unlitColorShaderProgram(m_context.p());
        EXPECT_TRUE(program->useProgram(m_context.p()));
        program->applyFixedUniforms(m_context.p(), m_matrixState);
        program->applyUniform(m_context.p(), UniformFloat("u_color", Color4f(1, 0, 0, 1)));
        return program;
    }

    // The fixed-function pipeline takes the camera's matrices from its stacks.
    void loadFixedFunctionMatrices()
    {
        ShaderProgram::useNoProgram(m_context.p());
        m_camera->applyOpenGL(m_context.p());
    }

    ref<Camera> m_camera;
    MatrixState m_matrixState;
    std::unique_ptr<rvktest::OffscreenTarget> m_target;
};

inline ref<DrawableVectors> vectorsAt(const Vec3fList& anchors, const Vec3fList& vectors)
{
    ref<DrawableVectors> drawable = new DrawableVectors("u_transformationMatrix", "u_color");
    drawable->setVectors(toArray(anchors).p(), toArray(vectors).p());
    return drawable;
}

inline void setArrowGlyph(DrawableVectors* drawable)
{
    ArrowGenerator arrow;
    arrow.setShaftRelativeRadius(0.1f);
    arrow.setHeadRelativeRadius(0.2f);
    arrow.setNumSlices(8);
    GeometryBuilderTriangles builder;
    arrow.generate(&builder);
    drawable->setGlyph(builder.trianglesUShort().p(), builder.vertices().p());
}

}  // namespace drawabletest
