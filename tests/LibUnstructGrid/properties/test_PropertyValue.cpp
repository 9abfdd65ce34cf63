/*
 * Checks a tagged value that carries an ID, a type code and a byte image, and that can also hold a
 * counted reference to an object. Values go in through typed setters, raw bytes or text and come
 * out through typed getters, the byte view or a text form, so a test can write by one route and
 * compare by another. Refused calls are caught as assertions by the text of the failed condition,
 * and several tests then check that the value kept its state. The reference tests watch an
 * object's count and a flag set on its deletion. Every test builds its own values, so their order
 * is free.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "AssertCapture.h"
#include "ConsoleCapture.h"
#include "WQOBaseAPI.h"
#include "WQOBaseTypes.h"
#include "WQOLinAlgebra.h"
#include "WQOPropertyValue.h"
#include "WQOString.h"
#include "WQTestObjects.h"

namespace {

using CountedObject = DeletionTracked<WQRefCountClass>;

// Fills the elements with 1 to 16 in storage order, so a lost, swapped or transposed element
// changes the result. The matrix text and the XML matrix in the tests list the same numbers in the
// same order.
WQMatrix4 CountingMatrix()
{
    WQMatrix4 m;
    for (int i = 0; i < 16; ++i)
        m.v[i] = i + 1;
    return m;
}

WQRGBAColor Rgba(float r, float g, float b, float a)
{
    WQRGBAColor c;
    c.r = r;
    c.g = g;
    c.b = b;
    c.a = a;
    return c;
}

}  // namespace

TEST(PropertyValue, NewValueIsUndefinedAndEmpty)
{
    const WQPropertyValue value(1001);
    EXPECT_EQ(1001, value.GetID());
    EXPECT_TRUE(value.HasID(1001));
    EXPECT_EQ(WQ_PT_UNDEFINED, value.GetDataType());
    EXPECT_EQ(0, value.GetDataSize());
    EXPECT_EQ("Undefined", AsciiText(value.GetAsText()));

    WQPropertyValue other(-1);  // any ID at construction
    EXPECT_EQ(-1, other.GetID());
    // The second argument is the text of the condition expected to fail. The constructor took -1
    // as it stands, but SetID refuses a negative number; 0 is the lowest ID it accepts.
    EXPECT_RVK_ASSERT(other.SetID(-2), "iID >= 0");
    other.SetID(0);
    EXPECT_EQ(0, other.GetID());
}

TEST(PropertyValue, SettersStoreTypeBytesAndText)
{
    // One row pairs a setter call with the type code, byte count and text it must leave behind. A
    // new type needs one row here and no new checking code.
    struct Case
    {
        const char* szWhat;
        std::function<void(WQPropertyValue&)> set;
        int iType;
        int iSize;
        const char* szText;
    };
    // The sizes are those of the stored image: a vector is 3 doubles or 24 bytes, a matrix 16
    // doubles or 128. Strings count 16-bit units plus a zero unit, so "abc" takes (3 + 1) * 2 = 8
    // bytes, and both the empty and the null string take 2. The texts are compared exactly,
    // including the blank after the last matrix element and the double blank inside the RGBA text.
    // Type 13 has no reader of its own, yet its bytes are stored and only the text says so.
    const Case cases[] = {
        {"int", [](WQPropertyValue& v) { v.SetInt(-42); }, WQ_PT_INT, 4, "-42"},
        {"float", [](WQPropertyValue& v) { v.SetFloat(1.5f); }, WQ_PT_FLOAT, 4, "1.5"},
        {"bool true", [](WQPropertyValue& v) { v.SetBool(true); }, WQ_PT_BOOL, 1, "TRUE"},
        {"bool false", [](WQPropertyValue& v) { v.SetBool(false); }, WQ_PT_BOOL, 1, "FALSE"},
        {"vector", [](WQPropertyValue& v) { v.SetVector(WQVector(1, -2, 0.5)); }, WQ_PT_VECTOR, 24,
         "1.000000e+00 -2.000000e+00 5.000000e-01"},
        {"matrix", [](WQPropertyValue& v) { v.SetMatrix(CountingMatrix()); }, WQ_PT_MATRIX4, 128,
         "1.000000e+00 2.000000e+00 3.000000e+00 4.000000e+00 5.000000e+00 6.000000e+00 7.000000e+00 "
         "8.000000e+00 9.000000e+00 1.000000e+01 1.100000e+01 1.200000e+01 1.300000e+01 1.400000e+01 "
         "1.500000e+01 1.600000e+01 "},
        {"empty string", [](WQPropertyValue& v) { v.SetString(WQString(u"")); }, WQ_PT_STRING, 2, ""},
        {"null string", [](WQPropertyValue& v) { v.SetString(WQString()); }, WQ_PT_STRING, 2, ""},
        {"string", [](WQPropertyValue& v) { v.SetString(WQString(u"abc")); }, WQ_PT_STRING, 8, "abc"},
        {"byte colour", [](WQPropertyValue& v) { v.SetByteColor(WQByteColor(255, 0, 128)); }, WQ_PT_BYTE_COLOR, 3,
         "255 0 128"},
        {"result ID", [](WQPropertyValue& v) { v.SetResultID(WQResultID(7, 2)); }, WQ_PT_RESULT_ID, 8, "7 2"},
        {"null pointer", [](WQPropertyValue& v) { v.SetRefPointer(nullptr); }, WQ_PT_REF_POINTER, 8, "0"},
        {"RGBA", [](WQPropertyValue& v) { v.SetRGBAColor(Rgba(1.0f, 0.5f, 0.0f, 1.0f)); }, WQ_PT_RGBA_COLOR, 16,
         "1.000000 0.500000  0.000000 1.000000"},
        {"part item", [](WQPropertyValue& v) { v.SetPartItem(WQPartItem(1, 2, 3, 4, 5, 6)); }, WQ_PT_PART_ITEM, 24,
         "1 2 3 4 5 6"},
        {"raw", [](WQPropertyValue& v) { const unsigned char ab[5] = {1, 2, 3, 4, 5}; v.SetRawData(ab, 5, WQ_PT_RAW); },
         WQ_PT_RAW, 5, "Raw: 5 bytes"},
        {"unknown type", [](WQPropertyValue& v) { const unsigned char ab[2] = {1, 2}; v.SetRawData(ab, 2, 13); }, 13,
         2, "Unknown datatype"},
    };
    for (const Case& c : cases)
    {
        WQPropertyValue value(7);
        value.SetInt(99);  // every setter replaces what was there
        c.set(value);
        EXPECT_EQ(c.iType, value.GetDataType()) << c.szWhat;
        EXPECT_EQ(c.iSize, value.GetDataSize()) << c.szWhat;
        // Starts at -1 so that an overload which left the count unwritten would fail. Both
        // overloads must return the same address, not merely equal bytes.
        int iNumBytes = -1;
        EXPECT_EQ(value.GetData(), value.GetData(&iNumBytes)) << c.szWhat;
        EXPECT_EQ(c.iSize, iNumBytes) << c.szWhat;
        EXPECT_EQ(c.szText, AsciiText(value.GetAsText())) << c.szWhat;
    }
}

// One value is reused for all types, so each setter must replace the type code and the size left
// by the one before. The comparisons are exact because the bytes are copied, not converted.
TEST(PropertyValue, GettersRebuildTheTypedValue)
{
    WQPropertyValue value(1);
    value.SetInt(-7);
    EXPECT_EQ(-7, value.GetInt());
    value.SetFloat(0.25f);
    EXPECT_EQ(0.25f, value.GetFloat());
    value.SetBool(true);
    EXPECT_TRUE(value.GetBool());
    value.SetVector(WQVector(1, 2, 3));
    EXPECT_EQ(2.0, value.GetVector().y);
    value.SetMatrix(CountingMatrix());
    EXPECT_TRUE(value.GetMatrix() == CountingMatrix());
    value.SetString(WQString(u"x\u00e9\u4e2d"));
    EXPECT_TRUE(value.GetString() == WQString(u"x\u00e9\u4e2d"));
    EXPECT_EQ(8, value.GetDataSize());  // 16-bit units plus a zero unit
    value.SetString(WQString(u""));
    EXPECT_TRUE(value.GetString() == WQString(u""));
    value.SetByteColor(WQByteColor(1, 2, 3));
    EXPECT_TRUE(value.GetByteColor() == WQByteColor(1, 2, 3));
    value.SetResultID(WQResultID(4, -1));
    EXPECT_TRUE(value.GetResultID() == WQResultID(4, -1));
    value.SetRGBAColor(Rgba(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_TRUE(value.GetRGBAColor() == Rgba(0.1f, 0.2f, 0.3f, 0.4f));
    value.SetPartItem(WQPartItem(1, 2, 3, 4, 5, 6));
    EXPECT_TRUE(value.GetPartItem() == WQPartItem(1, 2, 3, 4, 5, 6));

    // A string image read back never runs past its bytes, even without a zero unit.
    const unsigned char abText[4] = {'h', 0, 'i', 0};
    // The bytes are "hi" as little-endian 16-bit units. A string has no fixed size, so 4 bytes
    // without a zero unit are accepted, and the getter has to take its length from the byte count:
    // 4 / 2 = 2 units.
    value.SetRawData(abText, 4, WQ_PT_STRING);
    EXPECT_TRUE(value.GetString() == WQString(u"hi"));
}

// A getter reads the image as its own type, so it must check the type code first. Size alone could
// not tell an int from a float, since both take 4 bytes.
TEST(PropertyValue, GettersAssertTheirType)
{
    WQPropertyValue value(1);
    value.SetFloat(1.0f);
    EXPECT_RVK_ASSERT(value.GetInt(), "m_dataType == WQ_PT_INT");
    // The int getter had to be tried on a float; from here an int is the wrong type for all the
    // remaining getters.
    value.SetInt(1);
    EXPECT_RVK_ASSERT(value.GetFloat(), "m_dataType == WQ_PT_FLOAT");
    EXPECT_RVK_ASSERT(value.GetBool(), "m_dataType == WQ_PT_BOOL");
    EXPECT_RVK_ASSERT(value.GetVector(), "m_dataType == WQ_PT_VECTOR");
    EXPECT_RVK_ASSERT(value.GetMatrix(), "m_dataType == WQ_PT_MATRIX4");
    EXPECT_RVK_ASSERT(value.GetString(), "m_dataType == WQ_PT_STRING");
    EXPECT_RVK_ASSERT(value.GetByteColor(), "m_dataType == WQ_PT_BYTE_COLOR");
    EXPECT_RVK_ASSERT(value.GetResultID(), "m_dataType == WQ_PT_RESULT_ID");
    EXPECT_RVK_ASSERT(value.GetRefPointer(), "m_dataType == WQ_PT_REF_POINTER");
    EXPECT_RVK_ASSERT(value.GetRGBAColor(), "m_dataType == WQ_PT_RGBA_COLOR");
    EXPECT_RVK_ASSERT(value.GetPartItem(), "m_dataType == WQ_PT_PART_ITEM");
}

TEST(PropertyValue, EqualityComparesIDTypeAndEveryByte)
{
    WQPropertyValue a(5);
    WQPropertyValue b(6);
    a.SetInt(3);
    b.SetInt(3);
    EXPECT_FALSE(a == b);  // same bytes, other ID
    // Changing the ID leaves the type and bytes alone, so the two values become equal without
    // being set again. The shared ID 5 is also needed for the part item comparison further down.
    b.SetID(5);
    EXPECT_TRUE(a == b);
    b.SetFloat(3.0f);
    EXPECT_TRUE(a != b);

    // Part items built over different garbage still give one image: the padding is cleared.
    alignas(WQPartItem) unsigned char abFirst[sizeof(WQPartItem)];
    // Placement new needs storage aligned for the type, which a plain byte array does not promise.
    alignas(WQPartItem) unsigned char abSecond[sizeof(WQPartItem)];
    // Two different fill patterns make leftover padding visible: if it were copied into the image,
    // the two values would differ although all their fields agree.
    std::memset(abFirst, 0xAB, sizeof(abFirst));
    std::memset(abSecond, 0x5C, sizeof(abSecond));
    // Written without parentheses so that the item is not zeroed first, which would wipe the fill
    // pattern this check relies on.
    WQPartItem* pFirst = new (abFirst) WQPartItem;
    WQPartItem* pSecond = new (abSecond) WQPartItem;
    pFirst->Set(1, 2, 3, 4, 5, 6);
    pSecond->Set(1, 2, 3, 4, 5, 6);
    a.SetPartItem(*pFirst);
    b.SetPartItem(*pSecond);
    EXPECT_TRUE(a == b);
    // Bytes 21 to 23 are the padding at the end of the 24-byte image. They must be zero because
    // equality covers the whole image.
    for (int i = 21; i < 24; ++i)
        EXPECT_EQ(0, a.GetData()[i]) << i;
}

TEST(PropertyValue, SetRawDataRefusesPointersAndWrongSizes)
{
    WQPropertyValue value(1);
    // The first byte is 42 and the rest are zero, so the same array reads as the int 42 on a
    // little-endian machine and as the colour (42, 0, 0).
    const unsigned char abBytes[16] = {42, 0, 0, 0};
    EXPECT_RVK_ASSERT(value.SetRawData(nullptr, 4, WQ_PT_INT), "pubData");
    EXPECT_RVK_ASSERT(value.SetRawData(abBytes, 0, WQ_PT_INT), "iNumDataBytes > 0");

    // An address from raw bytes would be released without ever having been referenced.
    bool bDeleted = false;
    CountedObject* pObject = new CountedObject(&bDeleted);
    // This reference belongs to the test. It keeps the object alive through the refused call and
    // is given back at the end.
    pObject->AddRef();
    unsigned char abAddress[sizeof(pObject)];
    std::memcpy(abAddress, &pObject, sizeof(pObject));
    EXPECT_RVK_ASSERT(value.SetRawData(abAddress, sizeof(abAddress), WQ_PT_REF_POINTER),
                      "iDataType != WQ_PT_REF_POINTER");
    // The refusal comes before anything is stored: the value is still undefined and the object's
    // count is still the test's own 1.
    EXPECT_EQ(WQ_PT_UNDEFINED, value.GetDataType());
    EXPECT_EQ(1, pObject->GetRefCount());

    // The fixed size is negative for types of variable length, such as strings and raw bytes,
    // which lets any positive count through for them. The other types need an exact match.
    const char* szSize = "iFixedSize < 0 || iNumDataBytes == iFixedSize";
    struct Case
    {
        int iType;
        int iBytes;
    };
    // Each row gives a count that does not fit its type, for example 12 bytes for a 3-byte colour
    // or 16 for a 24-byte part item. The matrix row names 64 bytes while the array holds 16, so
    // the size must be checked before any byte is copied.
    for (const Case& c : {Case{WQ_PT_INT, 3}, Case{WQ_PT_FLOAT, 8}, Case{WQ_PT_BOOL, 4}, Case{WQ_PT_VECTOR, 12},
                          Case{WQ_PT_MATRIX4, 64}, Case{WQ_PT_BYTE_COLOR, 12}, Case{WQ_PT_RESULT_ID, 4},
                          Case{WQ_PT_RGBA_COLOR, 12}, Case{WQ_PT_PART_ITEM, 16}, Case{WQ_PT_UNDEFINED, 4}})
    {
        EXPECT_RVK_ASSERT(value.SetRawData(abBytes, c.iBytes, c.iType), szSize) << c.iType;
    }
    EXPECT_EQ(WQ_PT_UNDEFINED, value.GetDataType());

    // The right count is accepted and reads back through the typed getter.
    value.SetRawData(abBytes, 4, WQ_PT_INT);
    EXPECT_EQ(42, value.GetInt());
    value.SetRawData(abBytes, 3, WQ_PT_BYTE_COLOR);
    EXPECT_TRUE(value.GetByteColor() == WQByteColor(42, 0, 0));

    // A value that held a reference gives it up before taking raw bytes.
    value.SetRefPointer(pObject);
    // One reference from the test and one from the value.
    EXPECT_EQ(2, pObject->GetRefCount());
    value.SetRawData(abBytes, 16, WQ_PT_RAW);
    EXPECT_EQ(1, pObject->GetRefCount());
    // Gives back the test's reference. The count goes from 1 to 0, and the flag shows that the
    // object was deleted.
    WQRefCountClass::Release(pObject);
    EXPECT_TRUE(bDeleted);
}

// Follows the counts through setting, copying, replacing and destroying. The first object is owned
// by the values alone and dies with the last of them; the second has an extra reference so that it
// can be inspected after the values are gone.
TEST(PropertyValue, ReferencePointerHoldsOneReference)
{
    bool bFirstDeleted = false;
    bool bSecondDeleted = false;
    CountedObject* pFirst = new CountedObject(&bFirstDeleted);
    CountedObject* pSecond = new CountedObject(&bSecondDeleted);
    pSecond->AddRef();  // kept alive by the test

    {
        WQPropertyValue value(1);
        value.SetRefPointer(pFirst);
        // Setting the same pointer again must leave the count at 1. Releasing the old reference
        // before taking the new one would bring it to 0 and delete the object on the way.
        value.SetRefPointer(pFirst);
        EXPECT_EQ(1, pFirst->GetRefCount());
        EXPECT_EQ(pFirst, value.GetRefPointer());  // no reference for the caller
        EXPECT_EQ(1, pFirst->GetRefCount());

        WQPropertyValue copy(2);
        // Assignment takes over the ID as well, so the copy's 2 becomes 1, and it adds a reference
        // of its own. Equality below therefore holds for ID, type and pointer.
        copy = value;
        EXPECT_EQ(2, pFirst->GetRefCount());
        EXPECT_EQ(1, copy.GetID());
        EXPECT_TRUE(copy == value);
        {
            // Copy construction adds a third reference, and the end of the inner scope takes it
            // back.
            const WQPropertyValue constructed(copy);
            EXPECT_EQ(3, pFirst->GetRefCount());
        }
        EXPECT_EQ(2, pFirst->GetRefCount());
        copy = copy;  // self-assignment keeps the count
        EXPECT_EQ(2, pFirst->GetRefCount());

        // Another object: the first loses this value's reference, the second gains one.
        value.SetRefPointer(pSecond);
        // The copy still holds the first object, so its count falls from 2 to 1 and not to 0. The
        // second object goes from the test's 1 to 2.
        EXPECT_EQ(1, pFirst->GetRefCount());
        EXPECT_EQ(2, pSecond->GetRefCount());

        value.SetRefPointer(nullptr);
        EXPECT_EQ(1, pSecond->GetRefCount());
        EXPECT_EQ("0", AsciiText(value.GetAsText()));

        // An int over the copy releases the last reference on the first object.
        copy.SetInt(3);
        EXPECT_TRUE(bFirstDeleted);

        // Leaves a live reference in the value when the scope ends, so that the destructor has
        // something to release.
        value.SetRefPointer(pSecond);
        EXPECT_EQ(2, pSecond->GetRefCount());
    }
    // Destroying the value released its reference.
    EXPECT_FALSE(bSecondDeleted);
    EXPECT_EQ(1, pSecond->GetRefCount());
    WQRefCountClass::Release(pSecond);
    EXPECT_TRUE(bSecondDeleted);
}

// The text form is hexadecimal without a prefix and is cut to the width of an unsigned int. Where
// that is 32 bits, the address 0x7f0012345678 would read as "12345678", so the text cannot be
// turned back into a pointer.
TEST(PropertyValue, ReferencePointerTextIsTheLowAddressBits)
{
    bool bDeleted = false;
    CountedObject* pObject = new CountedObject(&bDeleted);
    WQPropertyValue value(1);
    value.SetRefPointer(pObject);
    char szExpected[32];
    std::snprintf(szExpected, sizeof(szExpected), "%x",
                  static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(pObject)));
    EXPECT_EQ(szExpected, AsciiText(value.GetAsText()));
    // The value holds the sole reference, as the test took none. Storing a bool over it must
    // therefore delete the object.
    value.SetBool(false);
    EXPECT_TRUE(bDeleted);
}

TEST(PropertyValue, SetFromXmlReadsEachType)
{
    WQPropertyValue value(1);

    // An int is read from the leading digits and the rest is ignored, so "12abc" gives 12, while
    // text without leading digits gives 0. The call still returns true, so the result does not
    // tell bad text from a real 0.
    EXPECT_TRUE(value.SetFromXml(WQString(u"12abc"), WQ_PT_INT));
    EXPECT_EQ(12, value.GetInt());
    EXPECT_TRUE(value.SetFromXml(WQString(u"xyz"), WQ_PT_INT));
    EXPECT_EQ(0, value.GetInt());

    EXPECT_TRUE(value.SetFromXml(WQString(u"2.5"), WQ_PT_FLOAT));
    EXPECT_EQ(2.5f, value.GetFloat());
    // Unlike an int, a float needs the whole word to be a number: "2.5x" gives 0, not 2.5.
    EXPECT_TRUE(value.SetFromXml(WQString(u"2.5x"), WQ_PT_FLOAT));
    EXPECT_EQ(0.0f, value.GetFloat());

    // Two blanks give an empty word, which reads as the default.
    EXPECT_TRUE(value.SetFromXml(WQString(u"1  2 3"), WQ_PT_VECTOR));
    // The text splits at every single blank into "1", "", "2" and "3". The first three words are
    // used, so y is 0, z is 2 and the 3 is dropped.
    EXPECT_EQ(1.0, value.GetVector().x);
    EXPECT_EQ(0.0, value.GetVector().y);
    EXPECT_EQ(2.0, value.GetVector().z);
    // Components pass through single precision; missing words read as 0.
    EXPECT_TRUE(value.SetFromXml(WQString(u"0.1"), WQ_PT_VECTOR));
    EXPECT_EQ(static_cast<double>(0.1f), value.GetVector().x);
    EXPECT_NE(0.1, value.GetVector().x);
    EXPECT_EQ(0.0, value.GetVector().z);

    EXPECT_TRUE(value.SetFromXml(WQString(u"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16"), WQ_PT_MATRIX4));
    EXPECT_TRUE(value.GetMatrix() == CountingMatrix());

    // Strings are taken as they stand, with outer and doubled blanks kept.
    EXPECT_TRUE(value.SetFromXml(WQString(u" spaced  text "), WQ_PT_STRING));
    EXPECT_TRUE(value.GetString() == WQString(u" spaced  text "));

    EXPECT_TRUE(value.SetFromXml(WQString(u"255 0 128"), WQ_PT_BYTE_COLOR));
    EXPECT_TRUE(value.GetByteColor() == WQByteColor(255, 0, 128));

    // A missing second number reads as -1 here, not as 0 as it does for vector components.
    EXPECT_TRUE(value.SetFromXml(WQString(u"7"), WQ_PT_RESULT_ID));
    EXPECT_TRUE(value.GetResultID() == WQResultID(7, -1));
    EXPECT_TRUE(value.SetFromXml(WQString(u"7 2"), WQ_PT_RESULT_ID));
    EXPECT_TRUE(value.GetResultID() == WQResultID(7, 2));

    EXPECT_TRUE(value.SetFromXml(WQString(u"1 0.5 0 1"), WQ_PT_RGBA_COLOR));
    EXPECT_EQ("1.000000 0.500000  0.000000 1.000000", AsciiText(value.GetAsText()));

    EXPECT_TRUE(value.SetFromXml(WQString(u"1 2 3 4 5 6"), WQ_PT_PART_ITEM));
    EXPECT_EQ("1 2 3 4 5 6", AsciiText(value.GetAsText()));
    EXPECT_TRUE(value.SetFromXml(WQString(u"1 2 3 4 5 257"), WQ_PT_PART_ITEM));  // low byte of the sub-index
    EXPECT_EQ(1, value.GetPartItem().ubItemSubIndex);
}

TEST(PropertyValue, SetFromXmlReadsBoolFromTheFirstCharacter)
{
    struct Case
    {
        const char16_t* szText;
        bool bExpected;
    };
    // Upper and lower case y and t and the digit 1 mean true. The first character decides alone: "
    // 1" is false because it starts with a blank, and "2" is false although it is not zero. Empty
    // text is false too and still counts as read.
    const Case cases[] = {{u"Yes", true},  {u"y", true},   {u"TRUE", true},  {u"t", true},   {u"1", true},
                          {u"No", false},  {u"n", false},  {u"False", false}, {u"f", false}, {u"0", false},
                          {u"2", false},   {u" 1", false}, {u"", false},     {u"  ", false}};
    for (const Case& c : cases)
    {
        WQPropertyValue value(1);
        EXPECT_TRUE(value.SetFromXml(WQString(c.szText), WQ_PT_BOOL));
        EXPECT_EQ(c.bExpected, value.GetBool()) << AsciiText(WQString(c.szText));
    }
}

// A pointer cannot come from text, so the request is answered with another type: an int if the
// text is a number, with blanks around it allowed, and a string otherwise. Callers must look at
// the data type afterwards.
TEST(PropertyValue, SetFromXmlNeverMakesAReferencePointer)
{
    WQPropertyValue value(1);
    EXPECT_TRUE(value.SetFromXml(WQString(u"42"), WQ_PT_REF_POINTER));
    EXPECT_EQ(WQ_PT_INT, value.GetDataType());
    EXPECT_EQ(42, value.GetInt());
    EXPECT_TRUE(value.SetFromXml(WQString(u" 17 "), WQ_PT_REF_POINTER));
    EXPECT_EQ(17, value.GetInt());
    EXPECT_TRUE(value.SetFromXml(WQString(u"abc"), WQ_PT_REF_POINTER));
    EXPECT_EQ(WQ_PT_STRING, value.GetDataType());
    EXPECT_TRUE(value.GetString() == WQString(u"abc"));
    EXPECT_TRUE(value.SetFromXml(WQString(u""), WQ_PT_REF_POINTER));
    EXPECT_EQ(WQ_PT_STRING, value.GetDataType());
    // Blanks only count as a number and read as 0.
    for (const char16_t* szBlanks : {u" ", u"   ", u" \t "})
    {
        // Puts a string back before each pass. Without it, the int 0 from the pass before would
        // satisfy the checks even if the call did nothing.
        ASSERT_TRUE(value.SetFromXml(WQString(u"abc"), WQ_PT_REF_POINTER));
        EXPECT_TRUE(value.SetFromXml(WQString(szBlanks), WQ_PT_REF_POINTER));
        ASSERT_EQ(WQ_PT_INT, value.GetDataType()) << AsciiText(WQString(szBlanks));
        EXPECT_EQ(0, value.GetInt());
    }
}

TEST(PropertyValue, SetFromXmlLeavesTheValueForTypesItCannotRead)
{
    WQPropertyValue value(1);
    // The text "9" used below would read as an int, so a value that still holds 5 shows that
    // nothing was written.
    value.SetInt(5);
    {
        // Each capture has its own scope, so the output of one call cannot mix with that of the
        // next.
        ConsoleCapture console;
        EXPECT_TRUE(value.SetFromXml(WQString(u"9"), WQ_PT_UNDEFINED));
        EXPECT_EQ("", console.text());
    }
    EXPECT_EQ(5, value.GetInt());
    {
        ConsoleCapture console;
        EXPECT_TRUE(value.SetFromXml(WQString(u"9"), WQ_PT_RAW));
        EXPECT_EQ("Property WQ_PT_RAW not supported in Xml.\n", console.text());
    }
    EXPECT_EQ(5, value.GetInt());
    {
        ConsoleCapture console;
        // Type 13 is the one case here that returns false. Raw type also prints a message but
        // returns true, and undefined returns true in silence. SetRawData does store type 13, so
        // only reading it from text fails.
        EXPECT_FALSE(value.SetFromXml(WQString(u"9"), 13));
        EXPECT_EQ("Unknown property type\n", console.text());
    }
    EXPECT_EQ(5, value.GetInt());
}

// Each call has a single component out of range, so the red, green and blue checks are exercised
// separately. The limits 0 and 255 are themselves allowed. The value stays undefined because the
// checks run before the colour is stored.
TEST(PropertyValue, SetFromXmlAssertsByteColourRange)
{
    WQPropertyValue value(1);
    EXPECT_RVK_ASSERT(value.SetFromXml(WQString(u"256 0 0"), WQ_PT_BYTE_COLOR), "iR >= 0 && iR <= 255");
    EXPECT_RVK_ASSERT(value.SetFromXml(WQString(u"0 -1 0"), WQ_PT_BYTE_COLOR), "iG >= 0 && iG <= 255");
    EXPECT_RVK_ASSERT(value.SetFromXml(WQString(u"0 0 300"), WQ_PT_BYTE_COLOR), "iB >= 0 && iB <= 255");
    EXPECT_EQ(WQ_PT_UNDEFINED, value.GetDataType());
}
