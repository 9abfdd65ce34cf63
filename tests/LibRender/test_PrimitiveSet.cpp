/*
 * Checks index sets in two halves. The first needs no OpenGL context and compares faces, index
 * ranges, scoped windows and assertions with expected values. The second draws into a small
 * off-screen target, once with indices from client memory and once from an uploaded buffer, and
 * tells the sources apart by the resource manager's buffer count and the element buffer binding.
 * Plain sets use their whole array, while scoped sets use a window, given by first element and
 * count, on an array they share with others.
 */
#include <gtest/gtest.h>

#include <vector>

#include "../LibGeometry/GeometryTestSupport.h"
#include "AssertCapture.h"
#include "GlTestSupport.h"
#include "rvkOpenGLResourceManager.h"
#include "rvkPrimitiveSetIndexedUInt.h"
#include "rvkPrimitiveSetIndexedUIntScoped.h"
#include "rvkPrimitiveSetIndexedUShort.h"
#include "rvkPrimitiveSetIndexedUShortScoped.h"

namespace {

using rvk::Array;
using rvk::PrimitiveSet;
using rvk::PrimitiveSetIndexedUInt;
using rvk::PrimitiveSetIndexedUIntScoped;
using rvk::PrimitiveSetIndexedUShort;
using rvk::PrimitiveSetIndexedUShortScoped;
using rvk::PrimitiveType;
using rvk::ref;
using UShortList = std::vector<unsigned short>;

// One corner array is reused for all faces, so getFaceIndices has to replace its contents; if it
// appended, the collected faces would grow from one to the next.
std::vector<UIntList> allFaces(const PrimitiveSet& set)
{
    std::vector<UIntList> faces;
    ref<Array<unsigned int>> corners = new Array<unsigned int>;
    for (size_t f = 0; f < set.faceCount(); ++f)
    {
        set.getFaceIndices(f, corners.p());
        faces.push_back(toVector(*corners));
    }
    return faces;
}

// Faces are compared corner by corner, so their order counts too, not just which indices they
// contain.
struct FaceCase
{
    PrimitiveType type;
    UIntList indices;
    std::vector<UIntList> faces;
};

// Indices are distinct from their positions so that a face built from positions instead of
// index values shows.
TEST(PrimitiveSet, FacesOfEveryTypeIncludingTooShortSets)
{
    // Five line indices give two faces and drop the odd 14; the loop adds the closing edge 12 to
    // 10. Five strip indices give 5 - 2 = 3 triangles, the middle one with its first two corners
    // swapped (12, 11, 13) to keep the winding. Fan triangles all start at the first index.
    const std::vector<FaceCase> cases = {
        {rvk::PT_POINTS, {10, 11}, {{10}, {11}}},
        {rvk::PT_LINES, {10, 11, 12, 13, 14}, {{10, 11}, {12, 13}}},
        {rvk::PT_LINE_LOOP, {10, 11, 12}, {{10, 11}, {11, 12}, {12, 10}}},
        {rvk::PT_LINE_STRIP, {10, 11, 12}, {{10, 11}, {11, 12}}},
        {rvk::PT_TRIANGLES, {10, 11, 12, 13, 14, 15}, {{10, 11, 12}, {13, 14, 15}}},
        {rvk::PT_TRIANGLE_STRIP, {10, 11, 12, 13, 14}, {{10, 11, 12}, {12, 11, 13}, {12, 13, 14}}},
        {rvk::PT_TRIANGLE_FAN, {10, 11, 12, 13}, {{10, 11, 12}, {10, 12, 13}}},
        // Too short for a face: no count that wraps around.
        {rvk::PT_LINE_STRIP, {}, {}},
        {rvk::PT_LINE_STRIP, {10}, {}},
        {rvk::PT_TRIANGLE_STRIP, {}, {}},
        {rvk::PT_TRIANGLE_STRIP, {10}, {}},
        {rvk::PT_TRIANGLE_STRIP, {10, 11}, {}},
        {rvk::PT_TRIANGLE_FAN, {10}, {}},
        {rvk::PT_LINE_LOOP, {}, {}},
    };
    for (const FaceCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", " << c.indices.size() << " indices");
        // An empty list is passed as a null array. The temporary array reference ends with this
        // statement, so the set has to hold a reference of its own.
        PrimitiveSetIndexedUInt set(c.type, c.indices.empty() ? nullptr : toArray(c.indices).p());
        EXPECT_EQ(c.faces.size(), set.faceCount());
        EXPECT_EQ(c.faces, allFaces(set));
        // Strips and fans report 0 triangles here although they have faces; only separate
        // triangles are counted.
        EXPECT_EQ(c.type == rvk::PT_TRIANGLES ? c.faces.size() : 0u, set.triangleCount());
        // The enum values are the OpenGL modes plus 100: GL_TRIANGLES is 4, so PT_TRIANGLES must
        // be 104. Renumbering the enum would break drawing.
        EXPECT_EQ(static_cast<unsigned>(c.type) - 100u, set.openGLPrimitiveMode());
    }
}

TEST(PrimitiveSet, IndexRangeAndWidening)
{
    PrimitiveSetIndexedUInt set(rvk::PT_POINTS, toArray(UIntList{7, 3, 9}).p());
    EXPECT_EQ(3u, set.minIndex());
    EXPECT_EQ(9u, set.maxIndex());
    // Null is a valid way to clear the set. Without indices the range is UNDEFINED_UINT, as 0
    // would look like a real index; a zero-length array gives the same result.
    set.setIndices(nullptr);
    EXPECT_EQ(0u, set.indexCount());
    EXPECT_EQ(rvk::UNDEFINED_UINT, set.minIndex());
    EXPECT_EQ(rvk::UNDEFINED_UINT, set.maxIndex());
    set.setIndices(new Array<unsigned int>);
    EXPECT_EQ(rvk::UNDEFINED_UINT, set.maxIndex());

    // 65535 is the largest unsigned short. It has to widen to 65535 and count as an ordinary
    // index, not as a marker for undefined.
    PrimitiveSetIndexedUShort shortSet(rvk::PT_POINTS, toArray(UShortList{65535, 2}).p());
    EXPECT_EQ(65535u, shortSet.index(0));
    EXPECT_EQ(2u, shortSet.minIndex());
    EXPECT_EQ(65535u, shortSet.maxIndex());
}

TEST(PrimitiveSet, ScopedWindowReadsTheUnderlyingArray)
{
    ref<Array<unsigned short>> shorts = toArray(UShortList{5, 6, 7, 8, 9});
    PrimitiveSetIndexedUShortScoped set(rvk::PT_LINES);
    // The window covers elements 1 and 2, which are 6 and 7. index() adds the first element and is
    // bounded by the array, not by the window: index(3) reads element 1 + 3 = 4, the value 9.
    set.setIndices(shorts.p(), 1, 2);
    EXPECT_EQ(2u, set.indexCount());
    EXPECT_EQ((std::vector<UIntList>{{6, 7}}), allFaces(set));
    // Beyond the window but inside the array.
    EXPECT_EQ(9u, set.index(3));
    // A window may end exactly at the array's end: 3 + 2 = 5 elements.
    set.setScope(3, 2);
    EXPECT_EQ((std::vector<UIntList>{{8, 9}}), allFaces(set));

    PrimitiveSetIndexedUIntScoped empty(rvk::PT_TRIANGLES);
    // A null array is accepted only together with an empty window starting at 0.
    empty.setIndices(nullptr, 0, 0);
    EXPECT_EQ(0u, empty.faceCount());
}

TEST(PrimitiveSet, Preconditions)
{
    // Seven is not a multiple of 3, so counting separate triangles asserts. A strip of the same
    // seven returns 0 without that check.
    ref<Array<unsigned int>> seven = toArray(UIntList{0, 1, 2, 3, 4, 5, 6});
    PrimitiveSetIndexedUInt triangles(rvk::PT_TRIANGLES, seven.p());
    EXPECT_RVK_ASSERT(triangles.triangleCount(), "indexCount()%3 == 0");
    PrimitiveSetIndexedUInt strip(rvk::PT_TRIANGLE_STRIP, seven.p());
    EXPECT_EQ(0u, strip.triangleCount());

    ref<Array<unsigned int>> corners = new Array<unsigned int>;
    // Seven strip indices give five faces, 0 to 4, so faceCount() itself is the first invalid
    // face.
    EXPECT_RVK_ASSERT(strip.getFaceIndices(strip.faceCount(), corners.p()), "indexOfFace < faceCount()");
    EXPECT_RVK_ASSERT(strip.getFaceIndices(0, nullptr), "indices");

    // 107 lies past the last handled type. Both the mode and the face count must refuse it instead
    // of returning a default.
    PrimitiveSetIndexedUInt bad(static_cast<PrimitiveType>(107), seven.p());
    EXPECT_NE(std::string::npos, failureText([&] { bad.openGLPrimitiveMode(); }).find("Unhandled primitive type"));
    EXPECT_NE(std::string::npos, failureText([&] { bad.faceCount(); }).find("Unhandled primitive type"));

    PrimitiveSetIndexedUInt noIndices(rvk::PT_POINTS);
    EXPECT_RVK_ASSERT(noIndices.index(0), "m_indices.notNull()");
    // This bound is enforced by the index array, whose seven elements end at index 6.
    EXPECT_RVK_ASSERT(triangles.index(7), "index < m_size");

    PrimitiveSetIndexedUIntScoped scoped(rvk::PT_POINTS);
    ref<Array<unsigned int>> empty = new Array<unsigned int>;
    // With a zero-length array even an empty window fails, because first element 0 is not below
    // size 0.
    EXPECT_RVK_ASSERT(scoped.setIndices(empty.p(), 0, 0), "firstElement < indices->size()");
    EXPECT_RVK_ASSERT(scoped.setIndices(seven.p(), 5, 3), "firstElement + elementCount <= indices->size()");
    // The sum 1 + (2^n - 1) wraps to 0 and would pass the check of the line above. Comparing the
    // count with size - first, here 7 - 1 = 6, catches it, and cannot wrap since first is already
    // known to be below size.
    EXPECT_RVK_ASSERT(scoped.setIndices(seven.p(), 1, static_cast<size_t>(-1)), "elementCount <= indices->size() - firstElement");
    EXPECT_RVK_ASSERT(scoped.setIndices(nullptr, 1, 0), "firstElement == 0");
    EXPECT_RVK_ASSERT(scoped.setIndices(nullptr, 0, 1), "elementCount == 0");
    EXPECT_RVK_ASSERT(scoped.setScope(0, 1), "elementCount == 0");
    EXPECT_RVK_ASSERT(scoped.index(0), "m_indices.notNull()");
    scoped.setIndices(seven.p(), 0, 7);
    // A start equal to the size is refused even for a count of 0, and 2 + 6 = 8 exceeds the seven
    // elements.
    EXPECT_RVK_ASSERT(scoped.setScope(7, 0), "firstElement < m_indices->size()");
    EXPECT_RVK_ASSERT(scoped.setScope(2, 6), "firstElement + elementCount <= m_indices->size()");
    // The checks run before the scope is stored, so a refused call leaves the previous window of
    // seven in place.
    EXPECT_EQ(7u, scoped.indexCount());
}

// Draws with the fixed-function pipeline from a client vertex array, so that only the set's
// own index source is under test: a triangle over the left half of the target, and a point
// pair that draws nothing.
class PrimitiveSetDrawTest : public rvktest::GlContextTest
{
protected:
    // Draws the set once and checks pixels, buffer count and binding. The set must resolve to
    // vertices 0, 1 and 2. The method frees the set's buffer at the end, so that the next call
    // starts without one.
    void drawAndCheck(PrimitiveSet* set, bool upload, size_t expectedBuffers)
    {
        rvktest::OffscreenTarget target(8, 8);
        ASSERT_TRUE(target.isComplete());
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // OpenGL keeps just the pointer to client vertices; static storage keeps it valid after
        // this method returns.
        static const float vertices[] = {-2, -2, 0, 0, -2, 0, 0, 4, 0, 1, 1, 0, 1, 1, 0};
        glVertexPointer(3, GL_FLOAT, 0, vertices);
        glEnableClientState(GL_VERTEX_ARRAY);
        glColor3f(1, 0, 0);
        if (upload) set->createUploadBufferObjectsGPU(m_context.p());
        EXPECT_EQ(expectedBuffers, m_context->resourceManager()->bufferObjectCount());
        set->render(m_context.p());
        glDisableClientState(GL_VERTEX_ARRAY);
        EXPECT_EQ(GL_NO_ERROR, glGetError());
        // A window that is off by one shows in these pixels. With indices 3, 0, 1, 2, 3, starting
        // too early draws 3, 0, 1, which misses pixel (1, 4); starting too late draws 1, 2, 3,
        // which paints pixel (6, 4).
        EXPECT_EQ((std::array<unsigned char, 4>{255, 0, 0, 255}), rvktest::readPixel(1, 4));
        EXPECT_EQ((std::array<unsigned char, 4>{0, 0, 0, 255}), rvktest::readPixel(6, 4));
        GLint bound = -1;
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
        // Drawing from a buffer leaves it bound. It is unbound next, because OpenGL would read a
        // later client index pointer as an offset into that buffer.
        EXPECT_EQ(upload, bound != 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        // Release comes first: as long as the set holds its buffer, the cleanup keeps it.
        set->releaseBufferObjectsGPU();
        m_context->resourceManager()->deleteOrphanedOpenGLResources(m_context.p());
    }
};

TEST_F(PrimitiveSetDrawTest, EveryKindDrawsFromClientMemoryAndFromItsBuffer)
{
    // The triangle's indices lie at positions 1..3 of the scoped arrays.
    ref<Array<unsigned int>> ints = toArray(UIntList{3, 0, 1, 2, 3});
    ref<Array<unsigned short>> shorts = toArray(UShortList{3, 0, 1, 2, 3});
    ref<PrimitiveSetIndexedUIntScoped> intScoped = new PrimitiveSetIndexedUIntScoped(rvk::PT_TRIANGLES);
    intScoped->setIndices(ints.p(), 1, 3);
    ref<PrimitiveSetIndexedUShortScoped> shortScoped = new PrimitiveSetIndexedUShortScoped(rvk::PT_TRIANGLES);
    shortScoped->setIndices(shorts.p(), 1, 3);
    const std::vector<ref<PrimitiveSet>> sets = {
        new PrimitiveSetIndexedUInt(rvk::PT_TRIANGLES, toArray(UIntList{0, 1, 2}).p()),
        new PrimitiveSetIndexedUShort(rvk::PT_TRIANGLES, toArray(UShortList{0, 1, 2}).p()),
        intScoped, shortScoped};
    for (size_t i = 0; i < sets.size(); ++i)
    {
        for (bool upload : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "set " << i << (upload ? " uploaded" : " client memory"));
            drawAndCheck(ref<PrimitiveSet>(sets[i]).p(), upload, upload ? 1 : 0);
        }
    }
}

TEST_F(PrimitiveSetDrawTest, UploadIsIdempotentAndSetScopeKeepsTheBuffer)
{
    // 9 is beyond the five vertices, so the set may be drawn only after its window has moved to
    // the middle three indices.
    ref<Array<unsigned int>> ints = toArray(UIntList{9, 0, 1, 2, 9});
    ref<PrimitiveSetIndexedUIntScoped> scoped = new PrimitiveSetIndexedUIntScoped(rvk::PT_TRIANGLES);
    scoped->setIndices(ints.p(), 0, 3);
    scoped->createUploadBufferObjectsGPU(m_context.p());
    scoped->createUploadBufferObjectsGPU(m_context.p());
    rvk::OpenGLResourceManager* manager = m_context->resourceManager();
    EXPECT_EQ(1u, manager->bufferObjectCount());
    // The whole array is uploaded, 5 * 4 = 20 bytes, not just the three indices of the window.
    // That is why setScope can move the window without a new upload.
    EXPECT_EQ(5u * sizeof(unsigned int), manager->bufferObjectMemoryUsage());

    // The moved window draws from the buffer uploaded before.
    scoped->setScope(1, 3);
    drawAndCheck(scoped.p(), true, 1);

    // New indices drop the buffer: drawing takes client memory until the next upload.
    scoped->createUploadBufferObjectsGPU(m_context.p());
    // Even the same array counts as new indices. The cleanup then frees the dropped buffer, so the
    // draw below starts with a count of 0.
    scoped->setIndices(ints.p(), 1, 3);
    manager->deleteOrphanedOpenGLResources(m_context.p());
    drawAndCheck(scoped.p(), false, 0);
}

TEST_F(PrimitiveSetDrawTest, EmptySetsDrawAndUploadNothing)
{
    // Upload looks at the array and drawing at the window, so this set gets a buffer but has
    // nothing to draw.
    ref<PrimitiveSetIndexedUIntScoped> zeroWindow = new PrimitiveSetIndexedUIntScoped(rvk::PT_TRIANGLES);
    zeroWindow->setIndices(toArray(UIntList{0, 1, 2}).p(), 0, 0);
    const std::vector<ref<PrimitiveSet>> sets = {
        new PrimitiveSetIndexedUInt(rvk::PT_TRIANGLES), new PrimitiveSetIndexedUShort(rvk::PT_TRIANGLES),
        new PrimitiveSetIndexedUInt(rvk::PT_TRIANGLES, new Array<unsigned int>),
        new PrimitiveSetIndexedUShortScoped(rvk::PT_TRIANGLES), zeroWindow};
    rvktest::OffscreenTarget target(8, 8);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    for (ref<PrimitiveSet> set : sets)
    {
        set->createUploadBufferObjectsGPU(m_context.p());
        set->render(m_context.p());
    }
    // Only the empty window had an array to upload; it still draws nothing.
    EXPECT_EQ(1u, m_context->resourceManager()->bufferObjectCount());
    EXPECT_EQ(GL_NO_ERROR, glGetError());
    EXPECT_EQ((std::array<unsigned char, 4>{0, 0, 0, 255}), rvktest::readPixel(1, 4));
}

}  // namespace
