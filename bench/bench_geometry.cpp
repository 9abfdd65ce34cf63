// Welds 1,000,000 random vertices (a tenth of them near-duplicates of others) and extracts the
// crease outline of a 1,000,000-triangle mesh; each time is printed next to the time std::sort
// takes for as many random 64-bit keys in the same run, with their ratio (goal: at most 2).
//
//   bench_geometry [repetitions]
#include "rvkArray.h"
#include "rvkBoundingBox.h"
#include "rvkMath.h"
#include "rvkOutlineEdgeExtractor.h"
#include "rvkVertexWelder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "BenchSupport.h"

namespace {

using Clock = std::chrono::steady_clock;
using rvk::Vec3f;

// Sets the time of vertex welding and outline extraction against a std::sort yardstick. main
// builds both inputs once, then each repetition runs the batch weld, the weld by single calls and
// the outline, each followed directly by a sort of as many random keys, so that both times of a
// ratio are taken under similar conditions. One generator with a fixed seed feeds the weld input
// first and the sort keys after it, so adding or reordering draws changes the data that follow.
// The unique and edge counts are printed beside the times to show what the work produced.
double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double sortSeconds(size_t count, std::mt19937_64& rng)
{
    // Allocating and filling the keys stays outside the timing; only the sort itself is measured.
    std::vector<uint64_t> keys(count);
    for (uint64_t& k : keys) k = rng();
    const Clock::time_point start = Clock::now();
    std::sort(keys.begin(), keys.end());
    const double t = secondsSince(start);
    // Checking after the clock has stopped keeps the sorted keys in use, and a wrong order ends
    // the program rather than giving a false yardstick.
    if (!std::is_sorted(keys.begin(), keys.end())) std::abort();
    return t;
}

const size_t NUM_VERTICES = 1000000;
const double WELDING_DISTANCE = 1e-4;

std::vector<Vec3f> weldInput(std::mt19937_64& rng)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // A copy moves at most 2.5e-5 along an axis, so about 4.3e-5 in all; even two copies of one
    // vertex, moved in opposite directions, stay about 8.7e-5 apart, below the welding distance of
    // 1e-4.
    std::uniform_real_distribution<float> jitter(-0.25f * float(WELDING_DISTANCE), 0.25f * float(WELDING_DISTANCE));
    std::vector<Vec3f> v;
    v.reserve(NUM_VERTICES);
    // 900,000 independent vertices, leaving 100,000 places for the copies.
    const size_t numUnique = NUM_VERTICES - NUM_VERTICES / 10;
    for (size_t i = 0; i < numUnique; ++i) v.push_back(Vec3f(unit(rng), unit(rng), unit(rng)));
    for (size_t i = numUnique; i < NUM_VERTICES; ++i)
    {
        // Drawing only from the first numUnique entries means that no copy is made from another
        // copy, so the jitter can't add up beyond the welding distance.
        const Vec3f& o = v[rng() % numUnique];
        v.push_back(Vec3f(o.x() + jitter(rng), o.y() + jitter(rng), o.z() + jitter(rng)));
    }
    // Without the shuffle all near-duplicates would come last, after every original.
    std::shuffle(v.begin(), v.end(), rng);
    return v;
}

// As drawable geometry sets it up: cells of a hundredth of the bounding radius, one bucket
// per vertex. Either one call per vertex or the whole list at once.
double weldSeconds(const std::vector<Vec3f>& input, bool batch, uint32_t* numUnique)
{
    // The clock also covers the bounding box, the welder's setup and the index array, so both
    // variants carry the same fixed cost.
    const Clock::time_point start = Clock::now();
    rvk::BoundingBox box;
    for (const Vec3f& p : input) box.add(p);
    rvk::VertexWelder welder;
    welder.initialize(WELDING_DISTANCE, box.radius() / 100.0, static_cast<uint32_t>(input.size()));
    welder.reserveVertices(static_cast<uint32_t>(input.size()));
    std::vector<uint32_t> indices(input.size());
    if (batch)
    {
        welder.weldVertices(input.data(), input.size(), indices.data());
    }
    else
    {
        for (size_t i = 0; i < input.size(); ++i) indices[i] = welder.weldVertex(input[i]);
    }
    const double t = secondsSince(start);
    *numUnique = welder.vertexCount();
    return t;
}

// A 1000 x 500 grid of quads split into 1,000,000 triangles over a rippled surface, so that
// smooth, creased and border edges all occur.
void outlineMesh(std::vector<Vec3f>* vertices, std::vector<unsigned int>* triangles)
{
    const uint32_t nu = 1000, nv = 500;
    for (uint32_t v = 0; v <= nv; ++v)
    {
        for (uint32_t u = 0; u <= nu; ++u)
        {
            // Patches of 7 columns by 5 rows alternate like a chessboard between flat and a ramp.
            // In row 0, u = 8 gives 8 / 7 = 1, which is odd, so z = 3; u = 13 gives 18 and u = 14
            // is back at 0. The ramp's slope of 3 is about 71.6 degrees, above the 60 degrees the
            // extractor is given.
            const float z = ((u / 7 + v / 5) % 2 == 0) ? 0.0f : 3.0f * static_cast<float>(u % 7);
            vertices->push_back(Vec3f(static_cast<float>(u), static_cast<float>(v), z));
        }
    }
    const uint32_t w = nu + 1;
    triangles->reserve(6u * nu * nv);
    for (uint32_t v = 0; v < nv; ++v)
    {
        for (uint32_t u = 0; u < nu; ++u)
        {
            // The stride w counts vertices, one more than the quads in a row: u = 0, v = 1 gives a
            // = 1001, b = 1002, c = 2002, d = 2003. Both triangles share the diagonal a-d and run
            // through it in opposite directions, so their winding agrees.
            const uint32_t a = u + v * w, b = a + 1, c = a + w, d = c + 1;
            triangles->insert(triangles->end(), {a, b, d, a, d, c});
        }
    }
}

double outlineSeconds(const rvk::Array<Vec3f>& vertices, const rvk::Array<unsigned int>& triangles, size_t* numLines)
{
    const Clock::time_point start = Clock::now();
    // Constructing the extractor is timed together with adding the triangles and collecting the
    // lines.
    rvk::OutlineEdgeExtractor extractor(rvk::Math::toRadians(60.0), vertices);
    extractor.addPrimitives(3, triangles);
    rvk::ref<rvk::Array<unsigned int>> lines = extractor.lineIndices();
    const double t = secondsSince(start);
    *numLines = lines->size() / 2;
    return t;
}

}  // namespace

int main(int argc, char** argv)
{
    if (bench::PrintedHelp(argc, argv,
                           "usage: bench_geometry [repetitions]\n"))
        return 0;
    // Text that is no number becomes 0, and then only the table's heading is printed.
    const int repetitions = argc > 1 ? std::atoi(argv[1]) : 3;
    std::mt19937_64 rng(12345);

    const std::vector<Vec3f> weld = weldInput(rng);
    std::vector<Vec3f> meshVertices;
    std::vector<unsigned int> meshTriangles;
    outlineMesh(&meshVertices, &meshTriangles);
    rvk::Array<Vec3f> vertexArray;
    vertexArray.assign(meshVertices);
    rvk::Array<unsigned int> triangleArray;
    triangleArray.assign(meshTriangles);
    const size_t numTriangles = meshTriangles.size() / 3;

    std::printf("%-32s %10s %10s %7s\n", "operation", "time [s]", "sort [s]", "ratio");
    for (int r = 0; r < repetitions; ++r)
    {
        uint32_t numUnique = 0;
        const double tWeld = weldSeconds(weld, true, &numUnique);
        const double tSortWeld = sortSeconds(weld.size(), rng);
        std::printf("%-32s %10.4f %10.4f %7.2f   (%u unique of %zu)\n", "weld 1,000,000 vertices", tWeld, tSortWeld,
                    tWeld / tSortWeld, numUnique, weld.size());
        uint32_t numUniqueSingle = 0;
        const double tWeldSingle = weldSeconds(weld, false, &numUniqueSingle);
        const double tSortSingle = sortSeconds(weld.size(), rng);
        std::printf("%-32s %10.4f %10.4f %7.2f   (%u unique)\n", "  the same, one call per vertex", tWeldSingle,
                    tSortSingle, tWeldSingle / tSortSingle, numUniqueSingle);

        size_t numLines = 0;
        const double tOutline = outlineSeconds(vertexArray, triangleArray, &numLines);
        // The yardstick here is one key per triangle, not per vertex.
        const double tSortOutline = sortSeconds(numTriangles, rng);
        std::printf("%-32s %10.4f %10.4f %7.2f   (%zu edges kept)\n", "outline 1,000,000 triangles", tOutline,
                    tSortOutline, tOutline / tSortOutline, numLines);
    }
    return 0;
}
