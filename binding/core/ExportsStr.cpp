// Entry points of tov::Str and tov::RefCountedObject.

#include "tovBindingTypes.h"

using tov::Str;
using tov::RefCountedObject;

namespace {

// The binding's own string operations.
void append(Str& s, const Str& other)
{
    // The sum is built as a separate string before it is assigned, so both arguments may be the
    // same object: adding "ab" to itself gives "abab".
    s = s + other;
}

// Derives "greater than" from the two operators < and !=, so it agrees with lessThan: for two
// given strings at most one of the two entry points returns true.
bool moreThan(const Str& s, const Str& other)
{
    // A smaller string is settled here, which leaves only equal or greater for the next line.
    if (s < other) return false;
    // Equal strings must give false: "a" against "a" is not less, but not different either. "b"
    // against "a" is not less and differs, so the result is true.
    return s != other;
}

}  // namespace

// Suffix 1 copies a Str, suffix 2 reads UTF-16 text and suffix 3 takes one character. Most short
// overloads further down leave the missing argument to the class's default, but split with suffix
// 1 passes a single space itself, so the separator is fixed here. Str_add changes the string in
// place through append, while the trimming and case entry points return a new Str and leave the
// original alone.
TOVB_NEW(new_Str__SWIG_0___, Str, ())
TOVB_NEW(new_Str__SWIG_1___, Str, (a0), const Str&)
TOVB_NEW(new_Str__SWIG_2___, Str, (a0), const char16_t*)
TOVB_NEW(new_Str__SWIG_3___, Str, (a0), char)
TOVB_DELETE(delete_Str___, Str)

TOVB_METHOD(Str_toLower___, Str, Str, self.toLower())
TOVB_METHOD(Str_toUpper___, Str, Str, self.toUpper())
TOVB_METHOD(Str_trimmedRight___, Str, Str, self.trimmedRight())
TOVB_METHOD(Str_trimmedLeft___, Str, Str, self.trimmedLeft())
TOVB_METHOD(Str_trimmed___, Str, Str, self.trimmed())
TOVB_METHOD(Str_simplified___, Str, Str, self.simplified())
TOVB_METHOD(Str_subStr__SWIG_0___, Str, Str, self.subStr(a0, a1), size_t, size_t)
TOVB_METHOD(Str_subStr__SWIG_1___, Str, Str, self.subStr(a0), size_t)

TOVB_METHOD(Str_split__SWIG_0___, Str, std::vector<Str>, self.split(a0), const Str&)
TOVB_METHOD(Str_split__SWIG_1___, Str, std::vector<Str>, self.split(" "))
TOVB_METHOD(Str_find__SWIG_0___, Str, size_t, self.find(a0, a1), const Str&, size_t)
TOVB_METHOD(Str_find__SWIG_1___, Str, size_t, self.find(a0), const Str&)
TOVB_METHOD(Str_startsWith___, Str, bool, self.startsWith(a0), const Str&)
TOVB_METHOD(Str_replace___, Str, void, self.replace(a0, a1), const Str&, const Str&)
TOVB_METHOD(Str_c_str___, Str, const char16_t*, self.c_str())
TOVB_METHOD(Str_toDouble__SWIG_0___, Str, double, self.toDouble())
TOVB_METHOD(Str_toDouble__SWIG_1___, Str, double, self.toDouble(a0), double)
TOVB_METHOD(Str_toFloat__SWIG_0___, Str, float, self.toFloat())
TOVB_METHOD(Str_toFloat__SWIG_1___, Str, float, self.toFloat(a0), float)
TOVB_METHOD(Str_toInt__SWIG_0___, Str, int, self.toInt())
TOVB_METHOD(Str_toInt__SWIG_1___, Str, int, self.toInt(a0), int)
TOVB_METHOD(Str_toUInt__SWIG_0___, Str, unsigned int, self.toUInt())
TOVB_METHOD(Str_toUInt__SWIG_1___, Str, unsigned int, self.toUInt(a0), unsigned int)
TOVB_METHOD(Str_swap___, Str, void, self.swap(a0), Str&)
TOVB_METHOD(Str_matches___, Str, bool, self.matches(a0), const Str&)
TOVB_METHOD(Str_add___, Str, void, append(self, a0), const Str&)
TOVB_METHOD(Str_lessThan___, Str, bool, self < a0, const Str&)
TOVB_METHOD(Str_moreThan___, Str, bool, moreThan(self, a0), const Str&)
TOVB_METHOD(Str_IsEmpty_get___, Str, bool, self.isEmpty())
TOVB_METHOD(Str_Size_get___, Str, size_t, self.size())
TOVB_CONST(Str_npos_get___, size_t, Str::npos)

// The UTF-8 text goes to the client's string callback once the guarded call has returned.
extern "C" TOVB_API void* TOVB_NAME(Str_toUtf8___)(void* self_)
{
    // This entry point is written out by hand, so it has to check the handle itself before the
    // cast below dereferences it.
    if (!tovbind::checkSelf<Str>(self_)) return nullptr;
    // Lives outside the guarded call so that the text is still there when the managed string is
    // made from it.
    std::string utf8;
    // Separates failure from an empty result, as both leave utf8 empty.
    bool ok = false;
    // The guarded call has no return value, so the lambda delivers its result through the captured
    // variables.
    tovbind::guarded<tovbind::GuardKind::Plain, void>([&] {
        // If the conversion throws, the next line is skipped and ok stays false.
        utf8 = static_cast<Str*>(self_)->toUtf8();
        // Must remain the last step of the lambda, or a failed conversion would count as a
        // success.
        ok = true;
    });
    // An empty string still has ok set and goes to the client as an empty managed string; null is
    // returned only for a refused handle or a failed conversion.
    return ok ? tovbind::makeManagedString(utf8.c_str()) : nullptr;
}

// The suffixes of number run by type: 0 int, 1 unsigned int, 2 to 4 float, 5 to 7 double. Those of
// arg follow the same idea: 0 to 2 Str, 3 to 5 char, 6 to 8 int, 9 to 11 unsigned int, 12 to 16
// float, 17 to 21 double. Within each group the argument list shrinks until only the value is
// left. The listed argument types choose the C++ overload, so changing a char to an int here would
// call a different function without any compile error.
TOVB_FUNC(Str_number__SWIG_0___, Str, Str::number(a0), int)
TOVB_FUNC(Str_number__SWIG_1___, Str, Str::number(a0), unsigned int)
TOVB_FUNC(Str_number__SWIG_2___, Str, Str::number(a0, a1, a2), float, char, int)
TOVB_FUNC(Str_number__SWIG_3___, Str, Str::number(a0, a1), float, char)
TOVB_FUNC(Str_number__SWIG_4___, Str, Str::number(a0), float)
TOVB_FUNC(Str_number__SWIG_5___, Str, Str::number(a0, a1, a2), double, char, int)
TOVB_FUNC(Str_number__SWIG_6___, Str, Str::number(a0, a1), double, char)
TOVB_FUNC(Str_number__SWIG_7___, Str, Str::number(a0), double)

TOVB_METHOD(Str_arg__SWIG_0___, Str, Str, self.arg(a0, a1, a2), const Str&, int, char)
TOVB_METHOD(Str_arg__SWIG_1___, Str, Str, self.arg(a0, a1), const Str&, int)
TOVB_METHOD(Str_arg__SWIG_2___, Str, Str, self.arg(a0), const Str&)
TOVB_METHOD(Str_arg__SWIG_3___, Str, Str, self.arg(a0, a1, a2), char, int, char)
TOVB_METHOD(Str_arg__SWIG_4___, Str, Str, self.arg(a0, a1), char, int)
TOVB_METHOD(Str_arg__SWIG_5___, Str, Str, self.arg(a0), char)
TOVB_METHOD(Str_arg__SWIG_6___, Str, Str, self.arg(a0, a1, a2), int, int, char)
TOVB_METHOD(Str_arg__SWIG_7___, Str, Str, self.arg(a0, a1), int, int)
TOVB_METHOD(Str_arg__SWIG_8___, Str, Str, self.arg(a0), int)
TOVB_METHOD(Str_arg__SWIG_9___, Str, Str, self.arg(a0, a1, a2), unsigned int, int, char)
TOVB_METHOD(Str_arg__SWIG_10___, Str, Str, self.arg(a0, a1), unsigned int, int)
TOVB_METHOD(Str_arg__SWIG_11___, Str, Str, self.arg(a0), unsigned int)
TOVB_METHOD(Str_arg__SWIG_12___, Str, Str, self.arg(a0, a1, a2, a3, a4), float, int, char, int, char)
TOVB_METHOD(Str_arg__SWIG_13___, Str, Str, self.arg(a0, a1, a2, a3), float, int, char, int)
TOVB_METHOD(Str_arg__SWIG_14___, Str, Str, self.arg(a0, a1, a2), float, int, char)
TOVB_METHOD(Str_arg__SWIG_15___, Str, Str, self.arg(a0, a1), float, int)
TOVB_METHOD(Str_arg__SWIG_16___, Str, Str, self.arg(a0), float)
TOVB_METHOD(Str_arg__SWIG_17___, Str, Str, self.arg(a0, a1, a2, a3, a4), double, int, char, int, char)
TOVB_METHOD(Str_arg__SWIG_18___, Str, Str, self.arg(a0, a1, a2, a3), double, int, char, int)
TOVB_METHOD(Str_arg__SWIG_19___, Str, Str, self.arg(a0, a1, a2), double, int, char)
TOVB_METHOD(Str_arg__SWIG_20___, Str, Str, self.arg(a0, a1), double, int)
TOVB_METHOD(Str_arg__SWIG_21___, Str, Str, self.arg(a0), double)

TOVB_NEW(new_RefCountedObject___, RefCountedObject, ())
TOVB_DELETE(delete_RefCountedObject___, RefCountedObject)
// addRef and refCount fail the class's assertion "this" on a null handle, so they take it unchecked.
TOVB_FUNC(RefCountedObject_addRef___, void, RefCountedObject::addRef(static_cast<RefCountedObject*>(a0)), void*)
TOVB_FUNC(RefCountedObject_release___, void, RefCountedObject::release(static_cast<RefCountedObject*>(a0)), void*)
TOVB_FUNC(RefCountedObject_refCount___, int, RefCountedObject::refCount(static_cast<RefCountedObject*>(a0)), void*)
TOVB_METHOD(RefCountedObject_setRefCountZero___, RefCountedObject, void, self.setRefCountZero())
