// Entry points of the map from names to images. The map borrows its images: it stores their
// addresses and never adds or releases a reference.

#include <map>
#include <stdexcept>

#include "tovBindingTypes.h"
#include "tovImage.h"

namespace {

using StrImageMap = std::map<tov::Str, const tov::Image*>;

// Hands the keys out in key order. The end is kept from the start: the end of a map stays put
// while entries are added, so the iterator can tell it has run out without a map to ask.
struct KeyIterator
{
    StrImageMap::const_iterator position;
    StrImageMap::const_iterator end;
};

}  // namespace

namespace tovbind {
// The client's own iterator, ended by its destroy entry point.
TOVB_HANDLE_KIND(KeyIterator, Untracked)
}  // namespace tovbind

namespace {

// The key argument has a null text of its own.
struct Key
{
};

const tov::Image* imageOf(const StrImageMap& map, const tov::Str& key)
{
    auto found = map.find(key);
    if (found == map.end()) throw std::out_of_range("key not found");
    return found->second;
}

void addNew(StrImageMap& map, const tov::Str& key, const tov::Image* image)
{
    if (!map.emplace(key, image).second) throw std::out_of_range("key already exists");
}

KeyIterator* beginKeys(const StrImageMap& map)
{
    return new KeyIterator{map.begin(), map.end()};
}

const tov::Str* nextKey(void* iterator)
{
    if (!iterator) throw std::logic_error("Null object handle: std::map< tov::Str,tov::Image const * >::iterator");
    KeyIterator& it = *static_cast<KeyIterator*>(iterator);
    if (it.position == it.end) throw std::out_of_range("iterator");
    return &(it.position++)->first;
}

}  // namespace

namespace tovbind {


template <>
struct Arg<Key>
{
    typedef void* Wire;
    static bool check(Wire wire, const ArgSite&)
    {
        if (wire) return true;
        setPendingExceptionArgument(ArgumentNull,
                                    "std::map< tov::Str,tov::Image const * >::key_type const & type is null", nullptr);
        return false;
    }
    static const tov::Str& get(Wire wire) { return *static_cast<const tov::Str*>(wire); }
};

}  // namespace tovbind

TOVB_NEW(new_StrImageMap__SWIG_0___, StrImageMap, ())
TOVB_NEW(new_StrImageMap__SWIG_1___, StrImageMap, (a0), const StrImageMap&)
TOVB_DELETE(delete_StrImageMap___, StrImageMap)
TOVB_METHOD(StrImageMap_size___, StrImageMap, size_t, self.size())
TOVB_METHOD(StrImageMap_empty___, StrImageMap, bool, self.empty())
TOVB_METHOD(StrImageMap_Clear___, StrImageMap, void, self.clear())
TOVB_CMETHOD(StrImageMap_getitem___, StrImageMap, const tov::Image*, imageOf(self, a0), Key)
TOVB_METHOD(StrImageMap_setitem___, StrImageMap, void, (void)(self[a0] = a1), Key, const tov::Image*)
TOVB_METHOD(StrImageMap_ContainsKey___, StrImageMap, bool, self.count(a0) != 0, Key)
TOVB_CMETHOD(StrImageMap_Add___, StrImageMap, void, addNew(self, a0, a1), Key, const tov::Image*)
TOVB_METHOD(StrImageMap_Remove___, StrImageMap, bool, self.erase(a0) != 0, Key)
TOVB_METHOD(StrImageMap_create_iterator_begin___, StrImageMap, KeyIterator*, beginKeys(self))
// The map handle of these two is not used.
TOVB_CFUNC(StrImageMap_get_next_key___, const tov::Str*, nextKey(a1), void*, void*)
TOVB_FUNC(StrImageMap_destroy_iterator___, void, delete static_cast<KeyIterator*>(a1), void*, void*)
