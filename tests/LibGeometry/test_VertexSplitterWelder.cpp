#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "GeometryTestSupport.h"
#include "rvkArray.h"
#include "rvkMath.h"
#include "rvkTriangleVertexSplitter.h"
#include "rvkVertexWelder.h"

namespace {

using rvk::Array;
using rvk::TriangleVertexSplitter;
using rvk::Vec3f;
using rvk::VertexWelder;

const double DEG60 = rvk::Math::toRadians(60.0);

TEST(TriangleVertexSplitterTest, SplitsAtCreasesInTriangleOrder)
{
    struct Case
    {
        const char* what;
        std::vector<Vec3f> vertices;
        UIntList triangles;
        UIntList newTriangles;
        UIntList sources;
        std::vector<Vec3f> normals;
    };
    const Vec3f z(0, 0, 1), y(0, 1, 0);
    const Case cases[] = {
        {"coplanar square", {Vec3f(0, 0, 0), Vec3f(1, 0, 0), Vec3f(0, 1, 0), Vec3f(1, 1, 0)},
         {0, 1, 2, 1, 3, 2}, {0, 1, 2, 1, 3, 2}, {0, 1, 2, 3}, {z, z, z, z}},
        {"90 degrees along 0-1", {Vec3f(0, 0, 0), Vec3f(1, 0, 0), Vec3f(0, 1, 0), Vec3f(0, 0, 1)},
         {0, 1, 2, 1, 0, 3}, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 1, 0, 3}, {z, z, z, y, y, y}},
        // The third triangle joins the second copy of vertex 1, found by walking its chain.
        {"chain of copies", {Vec3f(0, 0, 0), Vec3f(1, 0, 0), Vec3f(0, 1, 0), Vec3f(0, 0, 1), Vec3f(1, 0, 1)},
         {0, 1, 2, 1, 0, 3, 1, 3, 4}, {0, 1, 2, 3, 4, 5, 3, 5, 6}, {0, 1, 2, 1, 0, 3, 4}, {z, z, z, y, y, y, y}},
        {"unused source vertex", {Vec3f(0, 0, 0), Vec3f(5, 5, 5), Vec3f(1, 0, 0), Vec3f(0, 1, 0)},
         {0, 2, 3}, {0, 1, 2}, {0, 2, 3}, {z, z, z}},
        {"no triangles", {Vec3f(0, 0, 0)}, {}, {}, {}, {}},
    };
    for (const Case& c : cases)
    {
        rvk::ref<Array<Vec3f>> vertices = toArray(c.vertices);
        rvk::ref<Array<unsigned int>> triangles = toArray(c.triangles);
        TriangleVertexSplitter splitter(DEG60, *triangles, *vertices);
        EXPECT_EQ(c.newTriangles, toVector(*splitter.triangleIndices())) << c.what;
        EXPECT_EQ(c.sources, toVector(*splitter.perVertexSourceIndices())) << c.what;
        EXPECT_EQ(c.normals, toVector(*splitter.normalArray())) << c.what;
        std::vector<Vec3f> positions;
        for (unsigned int s : c.sources) positions.push_back(c.vertices[s]);
        EXPECT_EQ(positions, toVector(*splitter.vertexArray())) << c.what;
    }
}

TEST(TriangleVertexSplitterTest, ResultsAreStableAcrossRequests)
{
    rvk::ref<Array<Vec3f>> vertices =
        toArray(std::vector<Vec3f>{Vec3f(0, 0, 0), Vec3f(1, 0, 0), Vec3f(0, 1, 0), Vec3f(0, 0, 1)});
    rvk::ref<Array<unsigned int>> triangles = toArray(UIntList{0, 1, 2, 1, 0, 3});
    TriangleVertexSplitter splitter(DEG60, *triangles, *vertices);

    // Asking twice for the source indices gives the complete mapping both times.
    EXPECT_EQ((UIntList{0, 1, 2, 1, 0, 3}), toVector(*splitter.perVertexSourceIndices()));
    EXPECT_EQ((UIntList{0, 1, 2, 1, 0, 3}), toVector(*splitter.perVertexSourceIndices()));

    rvk::ref<Array<unsigned int>> first = splitter.triangleIndices();
    EXPECT_EQ(first.p(), splitter.triangleIndices().p());
    EXPECT_NE(splitter.vertexArray().p(), splitter.vertexArray().p());
    EXPECT_EQ(6u, splitter.normalArray()->size());
}

TEST(TriangleVertexSplitterTest, DegenerateTriangleGetsItsOwnCopies)
{
    // A zero face normal never agrees with a copy, so its corners become new copies.
    rvk::ref<Array<Vec3f>> vertices =
        toArray(std::vector<Vec3f>{Vec3f(0, 0, 0), Vec3f(1, 0, 0), Vec3f(0, 1, 0), Vec3f(2, 0, 0)});
    rvk::ref<Array<unsigned int>> triangles = toArray(UIntList{0, 1, 2, 0, 1, 3});
    TriangleVertexSplitter splitter(DEG60, *triangles, *vertices);
    EXPECT_EQ((UIntList{0, 1, 2, 3, 4, 5}), toVector(*splitter.triangleIndices()));
    EXPECT_EQ((UIntList{0, 1, 2, 0, 1, 3}), toVector(*splitter.perVertexSourceIndices()));
    EXPECT_EQ(Vec3f(0, 0, 0), toVector(*splitter.normalArray())[5]);
}

TEST(VertexWelderTest, WeldsWithinTheDistanceOnly)
{
    VertexWelder w;
    w.initialize(0.01, 1.0, 16);
    bool welded = true;
    EXPECT_EQ(0u, w.weldVertex(Vec3f(0, 0, 0), &welded));
    EXPECT_FALSE(welded);
    EXPECT_EQ(0u, w.weldVertex(Vec3f(0.005f, 0, 0), &welded));
    EXPECT_TRUE(welded);
    EXPECT_EQ(1u, w.weldVertex(Vec3f(0.02f, 0, 0), &welded));
    EXPECT_FALSE(welded);
    EXPECT_EQ(1u, w.weldVertex(Vec3f(0.02f, 0, 0)));  // no flag wanted
    EXPECT_EQ(2u, w.vertexCount());
    EXPECT_EQ(Vec3f(0.02f, 0, 0), w.vertex(1));
    EXPECT_EQ((std::vector<Vec3f>{Vec3f(0, 0, 0), Vec3f(0.02f, 0, 0)}), toVector(*w.createVertexArray()));
    EXPECT_RVK_ASSERT(w.vertex(2), "index < vertexCount()");

    VertexWelder half;
    half.initialize(0.5, 2.0, 16);
    half.weldVertex(Vec3f(0, 0, 0));
    EXPECT_EQ(1u, half.weldVertex(Vec3f(0.5f, 0, 0)));  // strictly closer than the distance

    VertexWelder zero;
    zero.initialize(0.0, 1.0, 4);
    zero.weldVertex(Vec3f(1, 1, 1));
    EXPECT_EQ(1u, zero.weldVertex(Vec3f(1, 1, 1)));

    // Welding does not chain: the third is near the welded second input only.
    VertexWelder chain;
    chain.initialize(0.1, 1.0, 16);
    chain.weldVertex(Vec3f(0, 0, 0));
    EXPECT_EQ(0u, chain.weldVertex(Vec3f(0.08f, 0, 0)));
    EXPECT_EQ(1u, chain.weldVertex(Vec3f(0.16f, 0, 0)));
}

TEST(VertexWelderTest, InitializationRules)
{
    VertexWelder w;
    EXPECT_RVK_ASSERT(w.weldVertex(Vec3f(0, 0, 0)), "m_cellSize > 0 && m_numBuckets > 0");
    EXPECT_EQ(0u, w.vertexCount());
    EXPECT_EQ(0u, w.createVertexArray()->size());
    EXPECT_RVK_ASSERT(w.initialize(-1.0, 1.0, 4), "weldingDistance >= 0");
    EXPECT_RVK_ASSERT(w.initialize(1.0, 2.0, 4), "cellSize > 2*weldingDistance");
    EXPECT_RVK_ASSERT(w.initialize(std::nan(""), 2.0, 4), "weldingDistance >= 0");
    EXPECT_RVK_ASSERT(w.initialize(0.1, std::nan(""), 4), "cellSize > 2*weldingDistance");
    EXPECT_RVK_ASSERT(w.initialize(0.1, 1.0, 0), "numBuckets > 0");
}

// The order of the search shows which cell a stored vertex went to: within a bucket the
// newest vertex comes first, and buckets are visited from the low cells upwards.
TEST(VertexWelderTest, CellsAndVisitingOrder)
{
    // A cell size of 2.05 for distance 1 is raised to 2.1, so x = 2.07 lies in cell 0 with
    // x = 1.0; the query sees the newer of the two first.
    VertexWelder raised;
    raised.initialize(1.0, 2.05, 1000);
    EXPECT_EQ(0u, raised.weldVertex(Vec3f(1.0f, 0, 0)));
    EXPECT_EQ(1u, raised.weldVertex(Vec3f(2.07f, 0, 0)));
    EXPECT_EQ(1u, raised.weldVertex(Vec3f(1.5f, 0, 0)));

    // Truncation toward zero puts −0.3 into cell 0, the only cell the query at 0 searches.
    VertexWelder truncated;
    truncated.initialize(0.4, 1.0, 1000);
    EXPECT_EQ(0u, truncated.weldVertex(Vec3f(-0.3f, 0, 0)));
    EXPECT_EQ(1u, truncated.weldVertex(Vec3f(0.3f, 0, 0)));
    EXPECT_EQ(1u, truncated.weldVertex(Vec3f(0, 0, 0)));

    // One bucket for every cell: the distance test keeps far vertices apart, and a query on a
    // cell corner searches that bucket once.
    VertexWelder oneBucket;
    oneBucket.initialize(0.1, 1.0, 1);
    EXPECT_EQ(0u, oneBucket.weldVertex(Vec3f(5, 5, 5)));
    EXPECT_EQ(1u, oneBucket.weldVertex(Vec3f(-7, 3, 2)));
    EXPECT_EQ(2u, oneBucket.weldVertex(Vec3f(1.0f, 1.0f, 1.0f)));
    EXPECT_EQ(2u, oneBucket.weldVertex(Vec3f(0.98f, 1.02f, 0.99f)));

    // Coordinates far beyond the cell range still weld and store.
    VertexWelder huge;
    huge.initialize(0.1, 1.0, 64);
    EXPECT_EQ(0u, huge.weldVertex(Vec3f(3e38f, -3e38f, 0)));
    EXPECT_EQ(0u, huge.weldVertex(Vec3f(3e38f, -3e38f, 0)));
    EXPECT_EQ(1u, huge.weldVertex(Vec3f(1, 2, 3)));
}

TEST(VertexWelderTest, BatchWeldingMatchesSingleCalls)
{
    // Points on a coarse lattice with near copies, some straddling cell boundaries.
    std::vector<Vec3f> input;
    for (int i = 0; i < 300; ++i)
    {
        const float x = 0.05f * static_cast<float>(i % 23) - 0.5f;
        const float y = 0.05f * static_cast<float>((i * 7) % 19) - 0.4f;
        const float z = 0.05f * static_cast<float>((i * 13) % 11);
        input.push_back(Vec3f(x, y, z));
        if (i % 3 == 0) input.push_back(Vec3f(x + 0.004f, y - 0.003f, z + 0.002f));
    }

    VertexWelder single;
    single.initialize(0.01, 0.1, 37);
    std::vector<uint32_t> expected;
    for (const Vec3f& v : input) expected.push_back(single.weldVertex(v));

    VertexWelder batch;
    batch.initialize(0.01, 0.1, 37);
    batch.reserveVertices(static_cast<uint32_t>(input.size()));
    std::vector<uint32_t> indices(input.size(), 12345);
    batch.weldVertices(input.data(), input.size(), indices.data());
    EXPECT_EQ(expected, indices);
    EXPECT_EQ(toVector(*single.createVertexArray()), toVector(*batch.createVertexArray()));
    EXPECT_LT(batch.vertexCount(), input.size());

    batch.weldVertices(nullptr, 0, nullptr);
    VertexWelder uninitialized;
    EXPECT_RVK_ASSERT(uninitialized.weldVertices(input.data(), 1, indices.data()), "m_cellSize > 0 && m_numBuckets > 0");
}

}  // namespace
