#pragma once

#include <cstddef>

class WQArrayStorage;

// While one is in place (on the thread that reads), the data entries read into int, float and
// vector arrays may take their storage from it instead of allocating their own, so that whoever
// hands the data on later can pass that storage on whole instead of copying it. One in place
// hides the one before it until it goes.
class WQFxReadStorage
{
public:
    enum ItemKind
    {
        INT_ITEMS,
        FLOAT_ITEMS,
        VECTOR_ITEMS  // three floats each
    };

    WQFxReadStorage();
    virtual ~WQFxReadStorage();
    WQFxReadStorage(const WQFxReadStorage&) = delete;
    WQFxReadStorage& operator=(const WQFxReadStorage&) = delete;

    // Storage for uiNumItems items of the kind, its buffer in *ppData; null to let the array
    // allocate its own. May throw when the memory is not there.
    virtual WQArrayStorage* Provide(ItemKind eKind, size_t uiNumItems, void** ppData) = 0;

    // The one in place on this thread, or null.
    static WQFxReadStorage* Current();

private:
    WQFxReadStorage* m_pOuter;
};
