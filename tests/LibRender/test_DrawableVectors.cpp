/*
 * Tests a drawable that places one copy of a shared glyph at each anchor point, turned and scaled
 * to match the vector there. Matrices, counts, the bounding box and ray picking are checked first,
 * then the pixels drawn through shader, buffer object, fixed-function and immediate-mode
 * rendering. Vectors alone give no geometry to count or render, so tests that need it also call
 * setArrowGlyph. The render tests take their context and matrix state from a fixture and compare
 * either sampled pixels or whole frames.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../LibGeometry/GeometryTestSupport.h"
#include "AssertCapture.h"
#include "DrawableTestSupport.h"
#include "rvkArrowGenerator.h"
#include "rvkDrawableVectors.h"
#include "rvkGeometryBuilderTriangles.h"
#include "rvkHitDetailDrawableVectors.h"
#include "rvkRay.h"
#include "rvkUniform.h"

namespace {

using namespace drawabletest;
using Floats = std::vector<float>;

// Copies the matrix of vector i into 16 floats, column by column. Elements 8 to 10 are where the
// glyph's +Z axis lands, and 12 to 14 hold the anchor.
Floats matrixOf(const DrawableVectors& vectors, size_t i)
{
    Matrix4<float> m;
    vectors.vectorMatrix(i, &m);
    return Floats(m.ptr(), m.ptr() + 16);
}

TEST(DrawableVectors, VectorMatrixTurnsPlusZOntoTheVector)
{
    struct Case
    {
        Vector3<float> anchor;
        Vector3<float> vector;
        // The first three columns are the turned axes times the vector's length: {3, 0, 0} gives
        // (0, 0, -3), (0, 3, 0) and (3, 0, 0), each of length 3.
        Floats columns;
    };
    const std::vector<Case> cases = {
        {{1, 2, 3}, {0, 0, 2}, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1}},
        {{0, 0, 0}, {3, 0, 0}, {0, 0, -3, 0, 0, 3, 0, 0, 3, 0, 0, 0, 0, 0, 0, 1}},
        // Along -Z: the half turn about Y, also for a sideways part below 1e-10.
        {{4, 5, 6}, {0, 0, -1}, {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 4, 5, 6, 1}},
        {{0, 0, 0}, {1e-11f, 0, -1}, {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}},
        // A zero vector shrinks the glyph to its anchor instead of dividing by its length.
        {{7, 8, 9}, {0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 8, 9, 1}},
    };
    for (const Case& c : cases)
    {
        ref<DrawableVectors> vectors = vectorsAt({c.anchor}, {c.vector});
        const Floats m = matrixOf(*vectors, 0);
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_NEAR(c.columns[static_cast<size_t>(i)], m[static_cast<size_t>(i)], 1e-6)
                << "vector (" << c.vector.x() << ", " << c.vector.y() << ", " << c.vector.z() << ") element " << i;
        }
    }

    // Just outside the special case the general formula runs: column 0 gains a tiny z part.
    const Floats general = matrixOf(*vectorsAt({{0, 0, 0}}, {{1e-9f, 0, -1}}), 0);
    // A sideways part of 1e-9 instead of 1e-11 is enough to leave the half-turn case, which has an
    // exact 0 here. Element 0 must still be close to -1, so the matrix does not jump where the two
    // cases meet.
    EXPECT_NE(0.0f, general[2]);
    EXPECT_NEAR(-1.0f, general[0], 1e-6);

    // The glyph's tip lands on anchor + vector for a slanted vector too.
    const Floats slanted = matrixOf(*vectorsAt({{1, 1, 1}}, {{1, 2, -2}}), 0);
    // The third column is the vector (1, 2, -2) and the fourth the anchor (1, 1, 1), so their sum
    // is the tip (2, 3, -1).
    EXPECT_NEAR(2.0f, slanted[8] + slanted[12], 1e-6);
    EXPECT_NEAR(3.0f, slanted[9] + slanted[13], 1e-6);
    EXPECT_NEAR(-1.0f, slanted[10] + slanted[14], 1e-6);
}

TEST(DrawableVectors, PositionScalingMovesTheAnchor)
{
    ref<DrawableVectors> vectors = vectorsAt({{2, 0, 0}}, {{0, 0, 1}});
    ref<UniformFloat> factor = new UniformFloat("u_scale", 0.5f);
    // Scaling by 0.5 about the origin moves the anchor's x from 2 to 1.
    vectors->setPositionScaling(toArray(Vec3fList{{0, 0, 0}}).p(), factor.p());
    EXPECT_EQ(1.0f, matrixOf(*vectors, 0)[12]);
    // A null point array switches the scaling off even though a factor is still passed, so x is
    // back at 2.
    vectors->setPositionScaling(nullptr, factor.p());
    EXPECT_EQ(2.0f, matrixOf(*vectors, 0)[12]);
}

TEST(DrawableVectors, SettersCountsAndBoundingBox)
{
    ref<DrawableVectors> vectors = new DrawableVectors;
    EXPECT_EQ(1.0f, vectors->singleColor().r());
    EXPECT_FALSE(vectors->isRayIntersectionEnabled());
    ref<Array<Vector3<float>>> three = toArray(Vec3fList(3, Vector3<float>(0, 0, 0)));
    ref<Array<Vector3<float>>> four = toArray(Vec3fList(4, Vector3<float>(0, 0, 0)));
    ref<Array<Vector3<float>>> empty = new Array<Vector3<float>>;
    // setVectors asks for two arrays that are non-null, non-empty and of equal length, and each
    // call here breaks one of these rules.
    EXPECT_RVK_ASSERT(vectors->setVectors(three.p(), nullptr), "vertexArray && vectorArray");
    EXPECT_RVK_ASSERT(vectors->setVectors(empty.p(), empty.p()), "vertexArray->size() && vectorArray->size()");
    EXPECT_RVK_ASSERT(vectors->setVectors(three.p(), four.p()), "vertexArray->size() == vectorArray->size()");

    vectors->setVectors(toArray(Vec3fList{{0, 0, 0}, {1, 1, 1}}).p(), toArray(Vec3fList(2, Vector3<float>(1, 0, 0))).p());
    // Two vectors are set but no glyph, so there is nothing to count yet.
    EXPECT_EQ(0u, vectors->vertexCount());
    EXPECT_EQ(0u, vectors->faceCount());
    vectors->setVectors(toArray(Vec3fList{{-1, 5, 0}}).p(), toArray(Vec3fList{{1, 0, 0}}).p());
    EXPECT_EQ(1u, vectors->vectorCount());
    // These bounds span the anchors given in both calls, (0, 0, 0), (1, 1, 1) and (-1, 5, 0).
    // Arrow tips do not enter: the earlier tip at (2, 1, 1) would raise the maximum x to 2.
    EXPECT_EQ(Vector3<double>(-1, 0, 0), vectors->boundingBox().min());
    EXPECT_EQ(Vector3<double>(1, 5, 1), vectors->boundingBox().max());

    setArrowGlyph(vectors.p());
    // The same array serves as anchors and vectors, so all three vectors are zero. They still
    // count in full, because the totals are glyph counts times the number of vectors, whatever
    // their length.
    vectors->setVectors(three.p(), three.p());
    ref<DrawableVectors> one = vectorsAt({{0, 0, 0}}, {{1, 0, 0}});
    setArrowGlyph(one.p());
    EXPECT_EQ(3 * one->vertexCount(), vectors->vertexCount());
    EXPECT_EQ(3 * one->triangleCount(), vectors->triangleCount());
    EXPECT_EQ(3 * one->faceCount(), vectors->faceCount());
    // Without this check the three comparisons above would also hold for an empty glyph, as 3 * 0
    // == 0.
    EXPECT_LT(0u, one->triangleCount());
}

TEST(DrawableVectors, PickingReportsTheNearerVector)
{
    // The ray runs straight down from z = 5 and crosses arrows along +x at x = 0.3, within their
    // length of 1.
    Ray ray;
    ray.setOrigin(Vector3<double>(0.3, 0, 5));
    ray.setDirection(Vector3<double>(0, 0, -1));

    // Two arrows along +x under the ray, at z = 0 and z = -2, in both orders; a zero vector
    // right on the ray is never hit.
    struct Case
    {
        Vec3fList anchors;
        Vec3fList vectors;
        // Index of the expected hit. Swapping the two arrows changes it from 0 to 1, so an answer
        // based on storage order fails one of the rows.
        size_t nearer;
    };
    const std::vector<Case> cases = {
        {{{0, 0, 0}, {0, 0, -2}}, {{1, 0, 0}, {1, 0, 0}}, 0},
        {{{0, 0, -2}, {0, 0, 0}}, {{1, 0, 0}, {1, 0, 0}}, 1},
        {{{0.3f, 0, 3}, {0, 0, -2}}, {{0, 0, 0}, {1, 0, 0}}, 1},
    };
    for (const Case& c : cases)
    {
        ref<DrawableVectors> vectors = vectorsAt(c.anchors, c.vectors);
        setArrowGlyph(vectors.p());
        Vector3<double> point;
        ref<HitDetail> detail;
        // Picking is off by default: the same ray that hits below reports a miss here and leaves
        // the detail null.
        EXPECT_FALSE(vectors->rayIntersectCreateDetail(ray, &point, &detail));
        EXPECT_TRUE(detail.isNull());

        vectors->setRayIntersectionEnabled(true);
        ASSERT_TRUE(vectors->rayIntersectCreateDetail(ray, &point, &detail));
        const auto* vectorDetail = dynamic_cast<const HitDetailDrawableVectors*>(detail.p());
        ASSERT_NE(nullptr, vectorDetail);
        EXPECT_EQ(c.nearer, vectorDetail->vectorIndex());
        EXPECT_NEAR(0.3, point.x(), 1e-6);
        // The ray enters the arrow on its upper side, about 0.1 above the axis: z is near 0.1 for
        // an anchor at z = 0, and near -1.9 in the row whose hit arrow lies at z = -2.
        EXPECT_NEAR(c.anchors[c.nearer].z() + 0.1, point.z(), 0.01);
        EXPECT_TRUE(std::isfinite(point.y()));
        // The detail pointer is optional, for callers that want just the hit point.
        EXPECT_TRUE(vectors->rayIntersectCreateDetail(ray, &point, nullptr));
    }
}

using DrawableVectorsRenderTest = DrawableRenderTest;

// Two arrows along +x, red and green, and a zero vector between them that draws nothing.
TEST_F(DrawableVectorsRenderTest, VectorsAreDrawnOnEveryPath)
{
    ref<DrawableVectors> vectors =
        vectorsAt({{0.1f, 0.3f, 0}, {0.5f, 0.5f, 0}, {0.1f, 0.7f, 0}}, {{0.5f, 0, 0}, {0, 0, 0}, {0.5f, 0, 0}});
    setArrowGlyph(vectors.p());
    // The zero vector is given white, so it would stand out against the background if any of it
    // were drawn.
    vectors->setColors(toArray(std::vector<Color3f>{{1, 0, 0}, {1, 1, 1}, {0, 1, 0}}).p());
    const Pixel background = {176, 196, 222, 255};

    ShaderProgram* program = m_context->resourceManager()->vectorDrawerShaderProgram(m_context.p());
    // GL sets uniforms on the program in use, so the program has to be bound before its fixed
    // uniforms are applied.
    ASSERT_TRUE(program->useProgram(m_context.p()));
    program->applyFixedUniforms(m_context.p(), m_matrixState);
    clear();
    vectors->render(m_context.p(), program, m_matrixState, nullptr);
    EXPECT_EQ(GL_NO_ERROR, glGetError());
    // With 64 pixels to one unit, the arrows at y = 0.3 and y = 0.7 fall on rows 19 and 44, and
    // column 16 lies at x = 0.25, inside both.
    const Pixel first = rvktest::readPixel(16, 19);
    const Pixel second = rvktest::readPixel(16, 44);
    // The shader shades the colours, so the main channel gets a lower bound, while the unused
    // channel must be exactly 0.
    EXPECT_LT(100, first[0]);
    EXPECT_EQ(0, first[1]);
    EXPECT_LT(100, second[1]);
    EXPECT_EQ(0, second[0]);
    // The samples lie between the arrows, on the zero vector's anchor at (0.5, 0.5), and to the
    // right of the tips, which end at x = 0.6.
    EXPECT_EQ(background, rvktest::readPixel(16, 32));
    EXPECT_EQ(background, rvktest::readPixel(32, 32));
    EXPECT_EQ(background, rvktest::readPixel(60, 19));
    EXPECT_FALSE(rvktest::writeFramePng("drawable_vectors.png", SIZE, SIZE).empty());
    const Frame clientMemory = frame();

    // Drawing from buffer objects must reproduce the client memory frame pixel for pixel.
    vectors->createUploadBufferObjectsGPU(m_context.p());
    EXPECT_EQ(3u, m_context->resourceManager()->bufferObjectCount());
    clear();
    vectors->render(m_context.p(), program, m_matrixState, nullptr);
    EXPECT_TRUE(clientMemory == frame());
    // While a buffer is bound, GL reads array and index pointers as offsets into it, so both
    // bindings are cleared before the fixed-function paths run.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    // Without lighting the fixed-function colours are exact.
    loadFixedFunctionMatrices();
    clear();
    vectors->renderFixedFunction(m_context.p(), m_matrixState, nullptr);
    EXPECT_EQ(RED, rvktest::readPixel(16, 19));
    EXPECT_EQ((Pixel{0, 255, 0, 255}), rvktest::readPixel(16, 44));
    EXPECT_EQ(background, rvktest::readPixel(32, 32));
    const Frame fixedFunction = frame();
    clear();
    // Immediate mode has to match the fixed-function frame exactly, so its colours need no samples
    // of their own.
    vectors->renderImmediateMode(m_context.p(), m_matrixState, nullptr);
    EXPECT_TRUE(fixedFunction == frame());
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

TEST_F(DrawableVectorsRenderTest, ShaderPathPreconditions)
{
    ShaderProgram* program = m_context->resourceManager()->vectorDrawerShaderProgram(m_context.p());
    ASSERT_TRUE(program->useProgram(m_context.p()));
    program->applyFixedUniforms(m_context.p(), m_matrixState);

    ref<DrawableVectors> vectors = vectorsAt({{0, 0, 0}}, {{1, 0, 0}});
    EXPECT_RVK_ASSERT(vectors->render(m_context.p(), program, m_matrixState, nullptr), "m_vectorGlyph.notNull()");
    setArrowGlyph(vectors.p());
    // Two colours for one vector break the rule of one colour per vector; having no colour array
    // at all is allowed.
    vectors->setColors(toArray(std::vector<Color3f>(2, Color3f(1, 0, 0))).p());
    EXPECT_RVK_ASSERT(vectors->render(m_context.p(), program, m_matrixState, nullptr),
                      "m_colorArray.isNull() || (m_colorArray->size() == m_vectorArray->size())");

    // Built by hand instead of through vectorsAt, this drawable has no matrix uniform that the
    // program knows, so the location lookup gives -1.
    ref<DrawableVectors> unnamed = new DrawableVectors;
    unnamed->setVectors(toArray(Vec3fList{{0, 0, 0}}).p(), toArray(Vec3fList{{1, 0, 0}}).p());
    setArrowGlyph(unnamed.p());
    EXPECT_RVK_ASSERT(unnamed->render(m_context.p(), program, m_matrixState, nullptr),
                      "vectorMatrixUniformLocation != -1");
    // Attribute arrays stay enabled in GL until they are switched off, so 0 and 2 are disabled by
    // hand before the next check.
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(2);

    // The colour array is still one entry too long here, yet the expected failure is the one about
    // the unused program.
    ShaderProgram::useNoProgram(m_context.p());
    EXPECT_RVK_ASSERT(vectors->render(m_context.p(), program, m_matrixState, nullptr),
                      "shaderProgram->isProgramUsed(oglContext)");
}

}  // namespace
