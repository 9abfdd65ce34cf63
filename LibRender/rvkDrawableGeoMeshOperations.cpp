/*
 * Builds, converts and combines the geometry of a DrawableGeo, which consists of one vertex bundle
 * and a list of primitive sets that index into it. Triangle lists, strips and fans go through one
 * shared walker that turns them into corner triples, so the operations on triangles need not know
 * the layout. Welding and merging read sets by index and write them back with 32-bit indices;
 * narrowing to 16 bits is a separate step. Positions and indices have to change together, so the
 * operations prepare new arrays first and swap the positions in near the end.
 */
#include "rvkDrawableGeo.h"

#include <vector>

#include "rvkPrimitiveSetIndexedUInt.h"
#include "rvkPrimitiveSetIndexedUIntScoped.h"
#include "rvkPrimitiveSetIndexedUShort.h"
#include "rvkPrimitiveSetIndexedUShortScoped.h"
#include "rvkVertexBundle.h"
#include "rvkVertexWelder.h"

namespace rvk {

namespace {

// 16-bit indices are used only below the largest 16-bit value.
constexpr std::uint32_t USHORT_INDEX_LIMIT = 65535;

bool isTriangleType(PrimitiveType type)
{
    return type == PT_TRIANGLES || type == PT_TRIANGLE_STRIP || type == PT_TRIANGLE_FAN;
}

// In a strip or fan each index after the first two closes one triangle, so 5 indices give 3. The
// test on n keeps the unsigned subtraction from wrapping for fewer than two indices. The result
// means something only for triangle types, so callers filter with isTriangleType first.
size_t triangleCountOf(const PrimitiveSet& set)
{
    const size_t n = set.indexCount();
    if (set.primitiveType() == PT_TRIANGLES) return n / 3;
    return n >= 3 ? n - 2 : 0;
}

// The triangles of a triangle-type set as vertex indices; odd strip triangles swap their last
// two corners so that the whole strip keeps one winding.
template <typename F>
void forEachTriangle(const PrimitiveSet& prim, F onTriangle)
{
    const size_t indexCount = prim.indexCount();
    switch (prim.primitiveType())
    {
        case PT_TRIANGLES:
            RVK_ASSERT(indexCount%3 == 0);
            // The bound adds to i instead of subtracting from the count, which would wrap for an
            // empty set. A trailing group of fewer than three indices is not read.
            for (size_t i = 0; i + 2 < indexCount; i += 3)
            {
                onTriangle(prim.index(i), prim.index(i + 1), prim.index(i + 2));
            }
            break;
        case PT_TRIANGLE_STRIP:
            for (size_t i = 2; i < indexCount; ++i)
            {
                // The strip 0 1 2 3 gives 0 1 2 for i = 2 and 1 3 2 for i = 3; without the swap
                // the second triangle would face the other way.
                if (i % 2 == 0) onTriangle(prim.index(i - 2), prim.index(i - 1), prim.index(i));
                else onTriangle(prim.index(i - 2), prim.index(i), prim.index(i - 1));
            }
            break;
        case PT_TRIANGLE_FAN:
            for (size_t i = 2; i < indexCount; ++i)
            {
                // Every fan triangle starts at the first index: 0 1 2 3 gives 0 1 2 and 0 2 3.
                onTriangle(prim.index(0), prim.index(i - 1), prim.index(i));
            }
            break;
        // Points and lines end here without a callback, which lets computeNormals pass its sets on
        // unfiltered.
        default:
            break;
    }
}

// Checks the type of a set that the mesh operations walk: lines and points contribute nothing.
void requireKnownType(const PrimitiveSet& prim, const char* message)
{
    // This is a range test on the enum values, so it relies on the known types lying between these
    // two. A type added outside the range fails here; one added inside passes but yields no
    // triangles until forEachTriangle handles it.
    if (prim.primitiveType() < PT_POINTS || prim.primitiveType() > PT_TRIANGLE_FAN) RVK_FAIL_MSG(message);
}

ref<Array<unsigned int>> sequentialIndices(size_t count)
{
    ref<Array<unsigned int>> indices = new Array<unsigned int>;
    indices->resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        (*indices)[i] = static_cast<unsigned int>(i);
    }
    return indices;
}

// Works on anything with size() and an index operator. The cast keeps just the low 16 bits, so
// 70000 would become 4464; callers therefore test the range before they call.
template <typename Source>
ref<Array<unsigned short>> lowHalves(const Source& source)
{
    ref<Array<unsigned short>> shorts = new Array<unsigned short>;
    shorts->resize(source.size());
    for (size_t i = 0; i < source.size(); ++i)
    {
        (*shorts)[i] = static_cast<unsigned short>(source[i]);
    }
    return shorts;
}

}  // namespace

// Gives each vertex the normalized sum of the unit normals of the triangles around it. Since each
// triangle normal is normalized before it is added, large and small triangles weigh the same.
// Vertices shared between faces come out smooth, while faces with their own copies of a vertex
// keep a hard edge. Without vertices the normal array is removed.
void DrawableGeo::computeNormals()
{
    const size_t vertexCount = m_vertexBundle->vertexCount();
    if (vertexCount == 0)
    {
        m_vertexBundle->setNormalArray(nullptr);
        return;
    }

    constref<Array<Vector3<float>>> vertexArr = m_vertexBundle->vertexArray();
    RVK_ASSERT(vertexArr.notNull());

    ref<Array<Vector3<float>>> normals = new Array<Vector3<float>>(vertexCount);
    // The triangles add into this array, so it has to start from zero.
    normals->setAll(Vector3<float>::ZERO);
    const Array<Vector3<float>>& p = *vertexArr;
    Array<Vector3<float>>& accumulated = *normals;
    for (size_t s = 0; s < m_primitiveSets.size(); ++s)
    {
        const PrimitiveSet* prim = m_primitiveSets[s];
        RVK_ASSERT(prim);
        requireKnownType(*prim, "Unhandled primitive for normal calculation");
        forEachTriangle(*prim, [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
            // The corner order decides the side: a = (0,0,0), b = (1,0,0), c = (0,1,0) gives
            // (0,0,1), so the normal points to the side from which the corners run
            // counter-clockwise.
            Vector3<float> n = (p[b] - p[a]).cross(p[c] - p[a]);
            n.normalize();
            accumulated[a] += n;
            accumulated[b] += n;
            accumulated[c] += n;
        });
    }
    for (size_t i = 0; i < vertexCount; ++i)
    {
        accumulated[i].normalize();
    }
    m_vertexBundle->setNormalArray(normals.p());
}

// Reads the list as runs of a corner count followed by that many vertex indices, and fans each
// polygon from its first corner. The list 4 0 1 2 3 gives the triangles 0 1 2 and 0 2 3, a split
// that suits convex polygons. Existing primitive sets are replaced, but positions are not touched,
// so the indices must match the vertex array of this drawable.
void DrawableGeo::buildFromFaceList(const Array<unsigned int>& faceList)
{
    removeAllPrimitiveSets();

    ref<Array<unsigned int>> triangles = new Array<unsigned int>;
    // An upper bound: a face of n corners takes n + 1 list entries and yields 3(n - 2) indices,
    // which is below 3(n + 1).
    triangles->reserve(3 * faceList.size());
    size_t position = 0;
    while (position < faceList.size())
    {
        const unsigned int numConnects = faceList.get(position);
        RVK_ASSERT(numConnects >= 3);
        const size_t first = position + 1;
        for (size_t j = 0; j + 2 < numConnects; ++j)
        {
            triangles->add(faceList.get(first));
            triangles->add(faceList.get(first + j + 1));
            triangles->add(faceList.get(first + j + 2));
        }
        // Steps over the count and its corners to the next count; a wrong count would make the
        // loop read an index as a count.
        position = first + numConnects;
    }

    std::uint32_t largest = 0;
    for (size_t i = 0; i < triangles->size(); ++i)
    {
        if ((*triangles)[i] > largest) largest = (*triangles)[i];
    }

    // The largest index in use decides the width, not the number of vertices: 65534 still gets
    // 16-bit indices, 65535 gets 32-bit ones.
    if (largest < USHORT_INDEX_LIMIT)
    {
        addPrimitiveSet(new PrimitiveSetIndexedUShort(PT_TRIANGLES, lowHalves(*triangles).p()));
    }
    else
    {
        // Only this branch keeps the generously reserved array itself; the other one copies into
        // an array of the exact size.
        triangles->squeeze();
        addPrimitiveSet(new PrimitiveSetIndexedUInt(PT_TRIANGLES, triangles.p()));
    }
}

// The counterpart of buildFromFaceList, with the difference that polygons come back as triangles,
// each written as a 3 and its corners. A quad given as 4 0 1 2 3 returns as 3 0 1 2 3 0 2 3. Sets
// of points and lines are left out.
ref<Array<unsigned int>> DrawableGeo::createFaceList() const
{
    ref<Array<unsigned int>> faceList = new Array<unsigned int>;
    for (size_t s = 0; s < m_primitiveSets.size(); ++s)
    {
        const PrimitiveSet* prim = m_primitiveSets[s];
        RVK_ASSERT(prim);
        requireKnownType(*prim, "Unhandled primitive type");
        if (!isTriangleType(prim->primitiveType())) continue;

        faceList->reserve(faceList->size() + 4 * triangleCountOf(*prim));
        forEachTriangle(*prim, [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
            faceList->add(3);
            faceList->add(a);
            faceList->add(b);
            faceList->add(c);
        });
    }
    return faceList;
}

// Takes each run of three positions as a triangle of its own, so no vertex is shared and the
// indices simply count up. The triangle walker expects the number of vertices to be a multiple of
// three.
void DrawableGeo::buildFromTriangleVertices(const Array<Vector3<float>>* vertexArray)
{
    RVK_ASSERT(vertexArray);
    m_vertexBundle->setVertexArray(vertexArray);
    removeAllPrimitiveSets();
    addPrimitiveSet(new PrimitiveSetIndexedUInt(PT_TRIANGLES, sequentialIndices(vertexArray->size()).p()));
    recomputeBoundingBox();
}

void DrawableGeo::buildFromQuadVertices(const Array<Vector3<float>>* vertexArray)
{
    RVK_ASSERT(vertexArray);
    m_vertexBundle->setVertexArray(vertexArray);
    removeAllPrimitiveSets();

    const size_t numVertices = vertexArray->size();
    RVK_ASSERT(numVertices%4 == 0);
    ref<Array<unsigned int>> indices = new Array<unsigned int>;
    indices->resize(6 * numVertices / 4);
    for (size_t q = 0; q < numVertices / 4; ++q)
    {
        const unsigned int c = static_cast<unsigned int>(4 * q);
        // Splits the quad along the diagonal from its first to its third corner, keeping the
        // winding. The second quad, q = 1, becomes 4 5 6 and 4 6 7.
        const unsigned int quad[6] = {c, c + 1, c + 2, c, c + 2, c + 3};
        indices->copyData(quad, 6, 6 * q);
    }
    addPrimitiveSet(new PrimitiveSetIndexedUInt(PT_TRIANGLES, indices.p()));
    recomputeBoundingBox();
}

// Replaces 32-bit sets, whole or scoped, by 16-bit sets of the same type and returns how many were
// replaced. The vertex count decides once for the whole drawable: below 65535 vertices a valid
// index is at most 65533, so no index needs to be inspected. The order of the sets is kept.
size_t DrawableGeo::convertToUShortIndices()
{
    const bool fits = vertexCount() < USHORT_INDEX_LIMIT;
    Collection<PrimitiveSet> converted;
    size_t count = 0;
    for (size_t s = 0; s < m_primitiveSets.size(); ++s)
    {
        PrimitiveSet* prim = m_primitiveSets[s];
        PrimitiveSetIndexedUInt* whole = dynamic_cast<PrimitiveSetIndexedUInt*>(prim);
        PrimitiveSetIndexedUIntScoped* scoped = dynamic_cast<PrimitiveSetIndexedUIntScoped*>(prim);
        // A set without an index array becomes a 16-bit set with an empty one and still counts as
        // converted.
        if (fits && whole)
        {
            ref<Array<unsigned short>> shorts =
                whole->indices() ? lowHalves(*whole->indices()) : ref<Array<unsigned short>>(new Array<unsigned short>);
            converted.push_back(new PrimitiveSetIndexedUShort(prim->primitiveType(), shorts.p()));
            ++count;
        }
        else if (fits && scoped && scoped->indices())
        {
            // The whole array, so that the window keeps its place.
            ref<PrimitiveSetIndexedUShortScoped> shortSet = new PrimitiveSetIndexedUShortScoped(prim->primitiveType());
            shortSet->setIndices(lowHalves(*scoped->indices()).p(), scoped->firstElement(), scoped->elementCount());
            converted.push_back(shortSet.p());
            ++count;
        }
        else
        {
            // Kept as the same object: there are too many vertices, the set is of another kind, or
            // it is a scoped set without indices.
            converted.push_back(prim);
        }
    }
    m_primitiveSets = converted;
    return count;
}

// Sends the corner positions of all sets through a single welder, so that different sets can end
// up sharing vertices, then rebuilds the drawable from the welder's vertices and indices.
// Positions that no set refers to are not passed on. Each set keeps its type and corner count but
// gets 32-bit indices. The bundle is cleared, so normals have to be computed again afterwards.
void DrawableGeo::weldVertices(double weldingDistance)
{
    if (vertexCount() == 0 || m_primitiveSets.size() == 0) return;

    constref<Array<Vector3<float>>> sourceVertexArray = m_vertexBundle->vertexArray();
    RVK_ASSERT(sourceVertexArray.notNull());

    const std::uint32_t positionCount = static_cast<std::uint32_t>(sourceVertexArray->size());
    VertexWelder welder;
    // The second argument is derived from the size of the drawable, so the bounding box has to be
    // up to date before welding.
    welder.initialize(weldingDistance, m_boundingBox.radius() / 100.0, positionCount);
    welder.reserveVertices(positionCount);

    Collection<PrimitiveSet> welded;
    std::vector<Vector3<float>> corners;
    for (size_t s = 0; s < m_primitiveSets.size(); ++s)
    {
        const PrimitiveSet* prim = m_primitiveSets[s];
        RVK_ASSERT(prim);
        const size_t indexCount = prim->indexCount();
        corners.resize(indexCount);
        for (size_t j = 0; j < indexCount; ++j)
        {
            corners[j] = sourceVertexArray->get(prim->index(j));
        }
        ref<Array<unsigned int>> indices = new Array<unsigned int>;
        indices->resize(indexCount);
        // An empty set skips the call, as data() of an empty vector may be null, yet it keeps its
        // place in the list.
        if (indexCount > 0) welder.weldVertices(corners.data(), indexCount, indices->ptr());
        welded.push_back(new PrimitiveSetIndexedUInt(prim->primitiveType(), indices.p()));
    }

    // The old positions and sets are replaced only now, since the loop above reads both.
    releaseBufferObjectsGPU();
    m_vertexBundle->clear();
    m_vertexBundle->setVertexArray(welder.createVertexArray().p());
    m_primitiveSets = welded;
    recomputeBoundingBox();
}

// Copies the sets of other with each index raised by offset, so that they address positions placed
// behind those already present. With an offset of 100, the triangle 0 1 2 becomes 100 101 102. The
// merges therefore call this before appendPositions moves the offset on.
void DrawableGeo::appendShiftedPrimitiveSets(const DrawableGeo& other, std::uint32_t offset)
{
    // Counted first: other may be this drawable.
    const size_t setCount = other.m_primitiveSets.size();
    for (size_t s = 0; s < setCount; ++s)
    {
        const PrimitiveSet* primSet = other.m_primitiveSets[s];
        const size_t indexCount = primSet->indexCount();
        ref<Array<unsigned int>> indices = new Array<unsigned int>;
        indices->resize(indexCount);
        for (size_t j = 0; j < indexCount; ++j)
        {
            (*indices)[j] = primSet->index(j) + offset;
        }
        addPrimitiveSet(new PrimitiveSetIndexedUInt(primSet->primitiveType(), indices.p()));
    }
}

// Copies count positions to the running offset, each transformed as a point when a matrix is given.
static void appendPositions(const Array<Vector3<float>>& source, size_t count, const Matrix4<double>* transformation,
                            Array<Vector3<float>>* target, size_t* offset)
{
    if (count == 0) return;
    if (!transformation)
    {
        target->copyData(source, count, *offset, 0);
    }
    else
    {
        RVK_ASSERT(count <= source.size());
        for (size_t i = 0; i < count; ++i)
        {
            // The matrix is applied in double precision, and rounding to float happens once, when
            // the result is stored.
            Vector3<double> p(source[i]);
            p.transformPoint(*transformation);
            (*target)[*offset + i] = Vector3<float>(static_cast<float>(p.x()), static_cast<float>(p.y()),
                                                    static_cast<float>(p.z()));
        }
    }
    *offset += count;
}

// Appends the positions and sets of the given drawables in order, without joining coincident
// vertices. With 4 own vertices and two drawables of 3 and 5, these start at offsets 4 and 7 of
// 12. If there are no vertices at all, nothing changes, not even the sets.
void DrawableGeo::merge(const Collection<DrawableGeo>& drawables)
{
    size_t total = vertexCount();
    for (size_t d = 0; d < drawables.size(); ++d)
    {
        const DrawableGeo* other = drawables[d];
        RVK_ASSERT(other);
        total += other->vertexCount();
    }
    if (total == 0) return;

    // Every check before the first change: a failure halfway would leave sets that address
    // positions never copied.
    for (size_t d = 0; d < drawables.size(); ++d)
    {
        const DrawableGeo* other = drawables[d];
        for (size_t s = 0; s < other->m_primitiveSets.size(); ++s)
        {
            const PrimitiveSet* primSet = other->m_primitiveSets[s];
            RVK_ASSERT(primSet);
        }
        const Array<Vector3<float>>* otherVertices = other->vertexArray();
        RVK_ASSERT(otherVertices);
        RVK_ASSERT(other->vertexCount() <= otherVertices->size());
    }

    ref<Array<Vector3<float>>> positions = new Array<Vector3<float>>(total);
    size_t offset = 0;
    // The drawable's own positions go first, so its existing sets stay valid without a shift.
    if (vertexArray()) appendPositions(*vertexArray(), vertexCount(), nullptr, positions.p(), &offset);
    for (size_t d = 0; d < drawables.size(); ++d)
    {
        const DrawableGeo* other = drawables[d];
        appendShiftedPrimitiveSets(*other, static_cast<std::uint32_t>(offset));
        appendPositions(*other->vertexArray(), other->vertexCount(), nullptr, positions.p(), &offset);
    }
    setPositionsOnly(positions.p());
}

// Merges a single drawable; the matrix applies to the incoming positions alone, and null copies
// them unchanged.
void DrawableGeo::merge(const DrawableGeo& other, const Matrix4<double>* transformation)
{
    const size_t total = vertexCount() + other.vertexCount();
    if (total == 0) return;

    for (size_t s = 0; s < other.m_primitiveSets.size(); ++s)
    {
        const PrimitiveSet* primSet = other.m_primitiveSets[s];
        RVK_ASSERT(primSet);
    }
    const Array<Vector3<float>>* srcVertices = other.vertexArray();
    RVK_ASSERT(srcVertices);
    RVK_ASSERT(other.vertexCount() <= srcVertices->size());

    // Held: other may be this drawable, whose bundle lets its positions go below.
    constref<Array<Vector3<float>>> source = srcVertices;
    ref<Array<Vector3<float>>> positions = new Array<Vector3<float>>(total);
    size_t offset = 0;
    if (vertexArray()) appendPositions(*vertexArray(), vertexCount(), nullptr, positions.p(), &offset);
    const size_t otherCount = other.vertexCount();
    appendShiftedPrimitiveSets(other, static_cast<std::uint32_t>(offset));
    appendPositions(*source, otherCount, transformation, positions.p(), &offset);
    setPositionsOnly(positions.p());
}

// Clears the bundle before storing the positions, because arrays such as normals were sized for
// the old vertex count.
void DrawableGeo::setPositionsOnly(const Array<Vector3<float>>* positions)
{
    m_vertexBundle->clear();
    m_vertexBundle->setVertexArray(positions);
    recomputeBoundingBox();
}

// Writes into a new array instead of changing the old one in place, as that array may be shared
// with other holders.
void DrawableGeo::transform(const Matrix4<double>& transformation)
{
    const size_t count = vertexCount();
    if (count == 0) return;

    constref<Array<Vector3<float>>> sourceVertexArray = m_vertexBundle->vertexArray();
    RVK_ASSERT(sourceVertexArray.notNull());

    ref<Array<Vector3<float>>> positions = new Array<Vector3<float>>(count);
    size_t offset = 0;
    appendPositions(*sourceVertexArray, count, &transformation, positions.p(), &offset);
    setVertexArray(positions.p());
}

}  // namespace rvk
