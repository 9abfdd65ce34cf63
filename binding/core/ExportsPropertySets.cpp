// Entry points of tov::PropertySet and tov::PropertySetCollection.

#include <stdexcept>

#include "tovBindingPointers.h"
#include "tovBindingTypes.h"

using tov::PropertySet;
using tov::PropertySetCollection;
using tov::Str;
using tov::Variant;
using tovbind::ByValue;
using tovbind::NonNull;

namespace {

// The collection asserts on an index past its end; the client gets the container's
// out-of-range shape instead, without a log message.
PropertySet* propertySetAt(PropertySetCollection& collection, size_t index)
{
    // The index is unsigned, so one comparison covers the whole range. With three sets, 0 to 2
    // pass and 3 throws; an empty collection refuses even 0, and a negative number converted by
    // the client arrives as a huge value and is refused too.
    if (index >= collection.count()) throw std::out_of_range("index");
    // Reached only with an index below the count, so the collection's own assertion can't fire for
    // it. The pointer is handed on as the collection returns it.
    return collection.propertySet(index);
}

}  // namespace

// The indexed access to the collection goes through propertySetAt, and its entry point uses
// TOVB_CMETHOD where its neighbours use TOVB_METHOD; the helper reports a bad index by throwing
// std::out_of_range, so keep the two together. The access by type takes the type name first and
// then the index, and calls the member directly.
TOVB_NEW(new_PropertySet__SWIG_0___, PropertySet, (a0), const Str&)
TOVB_NEW(new_PropertySet__SWIG_1___, PropertySet, (a0), const PropertySet&)
TOVB_DELETE(delete_PropertySet___, PropertySet)
TOVB_METHOD(PropertySet_value___, PropertySet, Variant, self.value(a0), const Str&)
TOVB_METHOD(PropertySet_setValue___, PropertySet, void, self.setValue(a0, a1), const Str&, ByValue<Variant>)
TOVB_METHOD(PropertySet_ClassType_get___, PropertySet, Str, self.classType())
TOVB_METHOD(PropertySet_AllKeys_get___, PropertySet, std::vector<Str>, self.allKeys())
TOVB_METHOD(PropertySet_AllValues_get___, PropertySet, std::vector<Variant>, self.allValues())
TOVB_UPCAST(PropertySet_SWIGUpcast___, PropertySet, tov::RefCountedObject)

TOVB_NEW(new_PropertySetCollection__SWIG_0___, PropertySetCollection, ())
TOVB_NEW(new_PropertySetCollection__SWIG_1___, PropertySetCollection, (a0), const PropertySetCollection&)
TOVB_DELETE(delete_PropertySetCollection___, PropertySetCollection)
TOVB_METHOD(PropertySetCollection_Count_get___, PropertySetCollection, size_t, self.count())
TOVB_CMETHOD(PropertySetCollection_propertySet___, PropertySetCollection, PropertySet*, propertySetAt(self, a0), size_t)
// An empty entry would only fail later, when the result-file library reads the collection.
TOVB_METHOD(PropertySetCollection_addPropertySet___, PropertySetCollection, void, self.addPropertySet(a0),
            NonNull<PropertySet*>)
TOVB_METHOD(PropertySetCollection_countOfType___, PropertySetCollection, size_t, self.countOfType(a0), const Str&)
TOVB_METHOD(PropertySetCollection_propertySetOfType___, PropertySetCollection, PropertySet*,
            self.propertySetOfType(a0, a1), const Str&, size_t)
TOVB_UPCAST(PropertySetCollection_SWIGUpcast___, PropertySetCollection, tov::RefCountedObject)
