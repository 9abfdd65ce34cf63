/*
 * Holds one property value as a byte image with a type tag and an ID. Setters turn their argument
 * into bytes and hand them to StoreBytes, which replaces image and tag together; getters assert
 * the tag before copying the bytes out. A value of type WQ_PT_REF_POINTER also holds one reference
 * on its object, added before StoreBytes and given back by ReleaseReference when the value is
 * replaced or destroyed. GetAsText and SetFromXml sit on top of these getters and setters and
 * convert to and from text.
 */
#include "WQOPropertyValue.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "WQOBaseAPI.h"
#include "WQOBaseTypes.h"
#include "WQOLinAlgebra.h"
#include "rvkAssert.h"
#include "rvkTrace.h"

// The getters' assertion texts name the library's value types by these names.
using WQint = int;
using WQfloat = float;
using WQbool = bool;

// The images are plain copies of these types and leave the class through GetData, so a changed
// layout would change the stored bytes. These checks stop the build in that case.
static_assert(sizeof(WQint) == 4 && sizeof(WQfloat) == 4 && sizeof(WQbool) == 1, "value image sizes");
static_assert(sizeof(WQVector) == 24, "vector image is three doubles");
static_assert(sizeof(WQMatrix4) == 128, "matrix image is sixteen doubles");
static_assert(sizeof(WQByteColor) == 3, "byte colour image is three bytes");
static_assert(sizeof(WQResultID) == 8, "result ID image is two ints");
static_assert(sizeof(WQRGBAColor) == 16, "RGBA image is four floats");
static_assert(sizeof(WQPartItem) == 24, "part item image is five ints, a byte and padding");
static_assert(sizeof(WQRefCountClass*) == 8, "reference pointer image is one address");

// The ID is taken as it is, whereas SetID insists on a number of at least 0.
WQPropertyValue::WQPropertyValue(int iID) : m_iID(iID), m_dataType(WQ_PT_UNDEFINED) {}

// The type must be set to undefined before the assignment, because StoreBytes looks at it to
// decide whether an old reference has to be released.
WQPropertyValue::WQPropertyValue(const WQPropertyValue& other) : m_iID(other.m_iID), m_dataType(WQ_PT_UNDEFINED)
{
    *this = other;
}

WQPropertyValue::~WQPropertyValue()
{
    // Has to come before Free, since the object's address is read from the bytes.
    ReleaseReference();
    m_aubData.Free();
}

WQPropertyValue& WQPropertyValue::operator=(const WQPropertyValue& other)
{
    if (this == &other)
        return *this;
    // The source is copied and its object referenced before the old reference goes: releasing
    // first could delete an object that owns the source.
    const int iSourceID = other.m_iID;
    // StoreBytes releases the old reference but adds none for the new bytes, so the copy's own
    // reference is added here. Without it two values would release the same single reference.
    if (other.m_dataType == WQ_PT_REF_POINTER && other.m_aubData.GetNumItems() == sizeof(WQRefCountClass*))
        WQRefCountClass::AddRef(other.ReadFixed<WQRefCountClass*>());
    StoreBytes(other.m_aubData.GetPtr(), other.m_aubData.GetNumItems(), other.m_dataType);
    // Taken from the local copy, because StoreBytes may have released the object that owned the
    // source, which must not be read any more.
    m_iID = iSourceID;
    return *this;
}

// Equality covers ID, type and the exact bytes. Floats thus compare by bit pattern, so 0.0 and
// -0.0 differ, and reference pointers are equal only when they name the same object.
bool WQPropertyValue::operator==(const WQPropertyValue& other) const
{
    if (m_iID != other.m_iID || m_dataType != other.m_dataType)
        return false;
    const int n = m_aubData.GetNumItems();
    if (n != other.m_aubData.GetNumItems())
        return false;
    // Two empty images are equal without calling memcmp, whose pointers must be valid even for a
    // length of zero.
    return n == 0 || std::memcmp(m_aubData.GetPtr(), other.m_aubData.GetPtr(), static_cast<size_t>(n)) == 0;
}

void WQPropertyValue::SetID(int iID)
{
    RVK_ASSERT(iID >= 0);
    m_iID = iID;
}

// A result of -1 means that the type has no fixed size, as for strings, raw data and unknown
// numbers; SetRawData then accepts any positive length.
int WQPropertyValue::GetFixedDataSize(int iDataType)
{
    switch (iDataType)
    {
        case WQ_PT_UNDEFINED: return 0;
        case WQ_PT_INT: return sizeof(WQint);
        case WQ_PT_FLOAT: return sizeof(WQfloat);
        case WQ_PT_BOOL: return sizeof(WQbool);
        case WQ_PT_VECTOR: return sizeof(WQVector);
        case WQ_PT_MATRIX4: return sizeof(WQMatrix4);
        case WQ_PT_BYTE_COLOR: return sizeof(WQByteColor);
        case WQ_PT_RESULT_ID: return sizeof(WQResultID);
        case WQ_PT_REF_POINTER: return sizeof(WQRefCountClass*);
        case WQ_PT_RGBA_COLOR: return sizeof(WQRGBAColor);
        case WQ_PT_PART_ITEM: return sizeof(WQPartItem);
        default: return -1;
    }
}

// The single place where the setters replace the content. It adds no reference: whoever stores a
// WQ_PT_REF_POINTER must have called AddRef on the new object already.
void WQPropertyValue::StoreBytes(const void* pData, int iNumBytes, int iDataType)
{
    // Copied before the old reference goes, since the bytes may belong to the old object.
    WQUbyteArray aubNew;
    // An empty source may come with a null pointer, so nothing is copied and the new image stays
    // empty.
    if (iNumBytes > 0)
        aubNew.SetData(static_cast<const unsigned char*>(pData), iNumBytes, 0);
    // Must run while the old type and bytes are still in place, as both are needed to find the
    // reference to release.
    ReleaseReference();
    m_aubData = aubNew;
    m_dataType = iDataType;
}

// Copies the image into a local object, since a byte buffer need not be aligned for T and should
// not be read through a T pointer. The caller must have checked that the image holds at least
// sizeof(T) bytes.
template <class T>
T WQPropertyValue::ReadFixed() const
{
    T value;
    std::memcpy(static_cast<void*>(&value), m_aubData.GetPtr(), sizeof(T));
    return value;
}

//--------------------------------------------------------------------------------------------------
// Setters

bool WQPropertyValue::SetInt(int iValue)
{
    // As in the other setters, the previous type does not matter: it is replaced along with the
    // bytes. The result is true in every setter.
    StoreBytes(&iValue, sizeof(iValue), WQ_PT_INT);
    return true;
}

bool WQPropertyValue::SetFloat(float fValue)
{
    StoreBytes(&fValue, sizeof(fValue), WQ_PT_FLOAT);
    return true;
}

bool WQPropertyValue::SetBool(bool bValue)
{
    // Stored as exactly 0 or 1, so that equal bools also have equal images for operator==.
    const unsigned char ub = bValue ? 1 : 0;
    StoreBytes(&ub, 1, WQ_PT_BOOL);
    return true;
}

bool WQPropertyValue::SetVector(const WQVector& vValue)
{
    StoreBytes(&vValue, sizeof(WQVector), WQ_PT_VECTOR);
    return true;
}

bool WQPropertyValue::SetMatrix(const WQMatrix4& mValue)
{
    StoreBytes(mValue.GetPtr(), sizeof(WQMatrix4), WQ_PT_MATRIX4);
    return true;
}

bool WQPropertyValue::SetString(const WQString& sValue)
{
    // The image is the UTF-16 text with its terminator: "ab" takes 6 bytes, and an empty string
    // takes 2, so it differs from a value without data.
    const int iLength = sValue.Length();
    std::u16string units(sValue.AsWideChar(), static_cast<size_t>(iLength));
    units.push_back(u'\0');
    StoreBytes(units.data(), static_cast<int>(units.size() * sizeof(char16_t)), WQ_PT_STRING);
    return true;
}

bool WQPropertyValue::SetByteColor(const WQByteColor& color)
{
    const unsigned char aub[3] = {color.r, color.g, color.b};
    StoreBytes(aub, 3, WQ_PT_BYTE_COLOR);
    return true;
}

bool WQPropertyValue::SetResultID(const WQResultID& resultID)
{
    const int ai[2] = {resultID.iResultID, resultID.iSectionID};
    StoreBytes(ai, sizeof(ai), WQ_PT_RESULT_ID);
    return true;
}

bool WQPropertyValue::SetRefPointer(WQRefCountClass* pObject)
{
    // Setting the same object again changes nothing, since the value already holds its one
    // reference.
    if (m_dataType == WQ_PT_REF_POINTER && m_aubData.GetNumItems() == sizeof(WQRefCountClass*) &&
        ReadFixed<WQRefCountClass*>() == pObject)
        return true;
    // The new object gains its reference before the old one loses its own, so replacing a value
    // by one that the old object keeps alive is safe.
    WQRefCountClass::AddRef(pObject);
    StoreBytes(&pObject, sizeof(pObject), WQ_PT_REF_POINTER);
    return true;
}

bool WQPropertyValue::SetRGBAColor(const WQRGBAColor& color)
{
    const float af[4] = {color.r, color.g, color.b, color.a};
    StoreBytes(af, sizeof(af), WQ_PT_RGBA_COLOR);
    return true;
}

bool WQPropertyValue::SetPartItem(const WQPartItem& partItem)
{
    // The padding after the sub-index is zero, so equal items give equal images.
    unsigned char aub[sizeof(WQPartItem)];
    std::memcpy(aub, &partItem, sizeof(WQPartItem));
    // Counts the bytes up to and including the sub-index, which relies on it being the last
    // member. With five ints before it that is 20 + 1 = 21, so the 3 bytes behind it are cleared.
    // Otherwise stray padding would make equal items differ in operator==.
    const size_t nUsed = static_cast<size_t>(reinterpret_cast<const unsigned char*>(&partItem.ubItemSubIndex) -
                                             reinterpret_cast<const unsigned char*>(&partItem)) + 1;
    std::memset(aub + nUsed, 0, sizeof(WQPartItem) - nUsed);
    StoreBytes(aub, sizeof(aub), WQ_PT_PART_ITEM);
    return true;
}

void WQPropertyValue::SetRawData(const unsigned char* pubData, int iNumDataBytes, int iDataType)
{
    RVK_ASSERT(pubData);
    RVK_ASSERT(iNumDataBytes > 0);
    // An address from raw bytes carries no reference, yet the value would release one.
    RVK_ASSERT(iDataType != WQ_PT_REF_POINTER);
    // For fixed types the length must match exactly, as the getters assert the same size later.
    // WQ_PT_UNDEFINED cannot be set this way: its size is 0, but at least one byte is required.
    // Strings pass with any length, also without a terminator, which GetString allows for.
    const int iFixedSize = GetFixedDataSize(iDataType);
    RVK_ASSERT(iFixedSize < 0 || iNumDataBytes == iFixedSize);
    StoreBytes(pubData, iNumDataBytes, iDataType);
}

//--------------------------------------------------------------------------------------------------
// Getters

int WQPropertyValue::GetInt() const
{
    // Getters do not convert: asking an int value for a float fails the assertion, so callers
    // check GetDataType first when the type is not known. The size check protects the copy in
    // ReadFixed.
    RVK_ASSERT(m_dataType == WQ_PT_INT);
    RVK_ASSERT(m_aubData.GetNumItems() == sizeof(WQint));
    return ReadFixed<int>();
}

float WQPropertyValue::GetFloat() const
{
    RVK_ASSERT(m_dataType == WQ_PT_FLOAT);
    RVK_ASSERT(m_aubData.GetNumItems() == sizeof(WQfloat));
    return ReadFixed<float>();
}

bool WQPropertyValue::GetBool() const
{
    RVK_ASSERT(m_dataType == WQ_PT_BOOL);
    RVK_ASSERT(m_aubData.GetNumItems() == sizeof(WQbool));
    // Compared with zero rather than copied into a bool, because raw data may hold a byte other
    // than 0 or 1; any such byte reads as true.
    return m_aubData[0] != 0;
}

WQVector WQPropertyValue::GetVector() const
{
    RVK_ASSERT(m_dataType == WQ_PT_VECTOR);
    RVK_ASSERT(m_aubData.GetNumItems() == sizeof(WQVector));
    return ReadFixed<WQVector>();
}

WQMatrix4 WQPropertyValue::GetMatrix() const
{
    RVK_ASSERT(m_dataType == WQ_PT_MATRIX4);
    RVK_ASSERT(m_aubData.GetNumItems() == sizeof(WQMatrix4));
    WQMatrix4 m;
    std::memcpy(m.GetPtr(), m_aubData.GetPtr(), sizeof(WQMatrix4));
    return m;
}

WQString WQPropertyValue::GetString() const
{
    RVK_ASSERT(m_dataType == WQ_PT_STRING);
    // An odd last byte is ignored: 5 bytes give 2 units.
    const int iNumUnits = m_aubData.GetNumItems() / 2;
    std::u16string units;
    for (int i = 0; i < iNumUnits; ++i)
    {
        char16_t c;
        std::memcpy(&c, m_aubData.GetPtr() + 2 * i, sizeof(c));
        // Ends at the first zero unit or at the end of the data, whichever comes first, so an
        // image without a terminator is read no further than its size.
        if (c == u'\0')
            break;
        units.push_back(c);
    }
    return WQString(units.c_str());
}

WQByteColor WQPropertyValue::GetByteColor() const
{
    RVK_ASSERT(m_dataType == WQ_PT_BYTE_COLOR);
    RVK_ASSERT(m_aubData.GetNumItems() == sizeof(WQByteColor));
    return WQByteColor(m_aubData[0], m_aubData[1], m_aubData[2]);
}

WQResultID WQPropertyValue::GetResultID() const
{
    RVK_ASSERT(m_dataType == WQ_PT_RESULT_ID);
    RVK_ASSERT(m_aubData.GetNumItems() == sizeof(WQResultID));
    int ai[2];
    std::memcpy(ai, m_aubData.GetPtr(), sizeof(ai));
    return WQResultID(ai[0], ai[1]);
}

// No reference is added for the caller. The pointer is good only while this value or someone else
// holds the object, so a caller that keeps it longer needs its own AddRef.
WQRefCountClass* WQPropertyValue::GetRefPointer() const
{
    RVK_ASSERT(m_dataType == WQ_PT_REF_POINTER);
    RVK_ASSERT(m_aubData.GetNumItems() == sizeof(WQRefCountClass*));
    return ReadFixed<WQRefCountClass*>();
}

WQRGBAColor WQPropertyValue::GetRGBAColor() const
{
    RVK_ASSERT(m_dataType == WQ_PT_RGBA_COLOR);
    RVK_ASSERT(m_aubData.GetNumItems() == sizeof(WQRGBAColor));
    float af[4];
    std::memcpy(af, m_aubData.GetPtr(), sizeof(af));
    WQRGBAColor color;
    color.r = af[0];
    color.g = af[1];
    color.b = af[2];
    color.a = af[3];
    return color;
}

WQPartItem WQPropertyValue::GetPartItem() const
{
    RVK_ASSERT(m_dataType == WQ_PT_PART_ITEM);
    RVK_ASSERT(m_aubData.GetNumItems() == sizeof(WQPartItem));
    return ReadFixed<WQPartItem>();
}

// Points into the value's own buffer, so the address must not be kept beyond the next setter,
// assignment or destruction. The byte count is optional and skipped for a null pointer.
const unsigned char* WQPropertyValue::GetData(int* piNumBytes) const
{
    if (piNumBytes)
        *piNumBytes = m_aubData.GetNumItems();
    return m_aubData.GetPtr();
}

void WQPropertyValue::ReleaseReference()
{
    // Does nothing for other types. Type and bytes stay as they are, so the caller must overwrite
    // or free them at once; a second call would release the same reference again.
    if (m_dataType != WQ_PT_REF_POINTER || m_aubData.GetNumItems() != sizeof(WQRefCountClass*))
        return;
    WQRefCountClass::Release(ReadFixed<WQRefCountClass*>());
}

//--------------------------------------------------------------------------------------------------
// Text forms

WQString WQPropertyValue::GetAsText() const
{
    // The text is for display or export and may lose digits: %g keeps six significant ones, so
    // 0.1234567 becomes 0.123457. Each case calls the getter that matches the tag, so the type
    // assertions hold.
    switch (m_dataType)
    {
        case WQ_PT_UNDEFINED:
            return WQString("Undefined");
        case WQ_PT_INT:
            return WQString::Format("%d", GetInt());
        case WQ_PT_FLOAT:
            return WQString::Format("%g", static_cast<double>(GetFloat()));
        case WQ_PT_BOOL:
            return WQString(GetBool() ? "TRUE" : "FALSE");
        case WQ_PT_VECTOR:
        {
            // The components are doubles, but %e writes just six digits after the point.
            const WQVector v = GetVector();
            return WQString::Format("%e %e %e", v.x, v.y, v.z);
        }
        case WQ_PT_MATRIX4:
        {
            const WQMatrix4 m = GetMatrix();
            // Sixteen numbers in storage order, each followed by a blank, so the text also ends
            // with one.
            WQString sText(u"");
            for (int i = 0; i < 16; ++i)
                sText += WQString::Format("%e ", m.v[i]);
            return sText;
        }
        case WQ_PT_STRING:
            return GetString();
        case WQ_PT_BYTE_COLOR:
        {
            const WQByteColor c = GetByteColor();
            return WQString::Format("%d %d %d", c.r, c.g, c.b);
        }
        case WQ_PT_RESULT_ID:
        {
            const WQResultID id = GetResultID();
            return WQString::Format("%d %d", id.iResultID, id.iSectionID);
        }
        case WQ_PT_REF_POINTER:
        {
            // Keeps the low 32 bits of the address, so the text can hint at an object but neither
            // identifies it uniquely nor leads back to it.
            const auto uiAddress = static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(GetRefPointer()));
            return WQString::Format("%x", uiAddress);
        }
        case WQ_PT_RAW:
            return WQString::Format("Raw: %d bytes", GetDataSize());
        case WQ_PT_RGBA_COLOR:
        {
            const WQRGBAColor c = GetRGBAColor();
            return WQString::Format("%f %f  %f %f", static_cast<double>(c.r), static_cast<double>(c.g),
                                    static_cast<double>(c.b), static_cast<double>(c.a));
        }
        case WQ_PT_PART_ITEM:
        {
            const WQPartItem p = GetPartItem();
            return WQString::Format("%d %d %d %d %d %d", p.iExtraID1, p.iExtraID2, p.key.iFirst, p.key.iSecond,
                                    p.iItemIndex, static_cast<int>(p.ubItemSubIndex));
        }
        default:
            return WQString("Unknown datatype");
    }
}

namespace {

// Words are cut at single blanks: two blanks in a row give an empty word, and a missing or
// empty word reads as the default.
float NextFloatWord(WQString& sText, bool bFirst)
{
    // The reading position lives in sText itself. That is why it comes as a modifiable reference
    // and why the first word of each value must be asked for with bFirst.
    const WQString sWord = bFirst ? sText.GetFirstWord(u' ') : sText.GetNextWord(u' ');
    return sWord.AsFloat(0.0f);
}

int NextIntWord(WQString& sText, bool bFirst)
{
    const WQString sWord = bFirst ? sText.GetFirstWord(u' ') : sText.GetNextWord(u' ');
    return sWord.AsInt(0);
}

}  // namespace

// The text is taken by value because cutting it into words alters it. Unreadable or missing
// numbers become defaults rather than errors, and false is returned only for an unknown type.
// WQ_PT_UNDEFINED and WQ_PT_RAW return true but leave the old content untouched.
bool WQPropertyValue::SetFromXml(WQString sValue, int iDataType)
{
    switch (iDataType)
    {
        case WQ_PT_UNDEFINED:
            return true;
        case WQ_PT_INT:
            return SetInt(sValue.AsInt(0));
        case WQ_PT_FLOAT:
            return SetFloat(sValue.AsFloat(0.0f));
        case WQ_PT_BOOL:
            return SetBool(sValue.AsBool(false));
        case WQ_PT_VECTOR:
        {
            // Read into locals one after the other, because C++ does not fix the order in which
            // function arguments are evaluated; calls inside the constructor's brackets could swap
            // the components. The text "1 2" gives (1, 2, 0).
            const float fX = NextFloatWord(sValue, true);
            const float fY = NextFloatWord(sValue, false);
            const float fZ = NextFloatWord(sValue, false);
            return SetVector(WQVector(fX, fY, fZ));
        }
        case WQ_PT_MATRIX4:
        {
            WQMatrix4 m;
            for (int i = 0; i < 16; ++i)
                m.v[i] = NextFloatWord(sValue, i == 0);
            return SetMatrix(m);
        }
        case WQ_PT_STRING:
            return SetString(sValue);
        case WQ_PT_BYTE_COLOR:
        {
            const int iR = NextIntWord(sValue, true);
            const int iG = NextIntWord(sValue, false);
            const int iB = NextIntWord(sValue, false);
            // Checked before the casts, since 256 would otherwise wrap to 0. A missing component
            // is 0 and passes.
            RVK_ASSERT(iR >= 0 && iR <= 255);
            RVK_ASSERT(iG >= 0 && iG <= 255);
            RVK_ASSERT(iB >= 0 && iB <= 255);
            return SetByteColor(WQByteColor(static_cast<unsigned char>(iR), static_cast<unsigned char>(iG),
                                            static_cast<unsigned char>(iB)));
        }
        case WQ_PT_RESULT_ID:
        {
            const int iResultID = NextIntWord(sValue, true);
            // The section has its own default of -1, where NextIntWord would give 0, so a text
            // with just a result ID does not end up in section 0.
            const int iSectionID = sValue.GetRemainder().AsInt(-1);
            return SetResultID(WQResultID(iResultID, iSectionID));
        }
        case WQ_PT_REF_POINTER:
            // An object cannot come from text: a number is kept as an int, anything else as text.
            if (!sValue.IsEmpty() && sValue.IsNumber())
                return SetInt(sValue.AsInt(0));
            // After this branch the value has type WQ_PT_INT or WQ_PT_STRING, not the requested
            // one. GetRefPointer would fail its assertion, so the type must be looked up before
            // reading.
            return SetString(sValue);
        case WQ_PT_RAW:
            rvk::Trace::show("Property WQ_PT_RAW not supported in Xml.");
            return true;
        case WQ_PT_RGBA_COLOR:
        {
            WQRGBAColor color;
            color.r = NextFloatWord(sValue, true);
            color.g = NextFloatWord(sValue, false);
            color.b = NextFloatWord(sValue, false);
            color.a = NextFloatWord(sValue, false);
            return SetRGBAColor(color);
        }
        case WQ_PT_PART_ITEM:
        {
            int ai[6];
            for (int i = 0; i < 6; ++i)
                ai[i] = NextIntWord(sValue, i == 0);
            // Only the low byte of the sixth number is kept: 300 becomes 44. Missing numbers are
            // 0.
            return SetPartItem(WQPartItem(ai[0], ai[1], ai[2], ai[3], ai[4], static_cast<unsigned char>(ai[5] & 0xFF)));
        }
        default:
            // The one path that reports failure; the value keeps its previous type and bytes.
            rvk::Trace::show("Unknown property type");
            return false;
    }
}
