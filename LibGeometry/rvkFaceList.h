#pragma once

#include "rvkArray.h"

#include <cstddef>
#include <cstdint>

namespace rvk {

// Calls addFace(indices, count) for each record of a face list: a vertex count followed by that
// many vertex indices, to the end of the array. A bad record fails an assertion after the faces
// before it were handed on.
template<typename F>
void forEachFaceInFaceList(const Array<unsigned int>& faceList, F addFace)
{
    const size_t numFaceListEntries = faceList.size();
    size_t i = 0;
    while (i < numFaceListEntries)
    {
        const size_t numVerticesInFace = faceList[i];
        ++i;
        RVK_ASSERT(numVerticesInFace > 0);
        RVK_ASSERT(i + numVerticesInFace <= numFaceListEntries);
        addFace(faceList.ptr() + i, static_cast<uint32_t>(numVerticesInFace));
        i += numVerticesInFace;
    }
}

}  // namespace rvk
