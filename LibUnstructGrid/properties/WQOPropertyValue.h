#pragma once

// One typed value of the legacy property API: a property ID, a value type and the value as a
// byte image. Fixed-size types store the in-memory image of the typed value; a string stores
// its 16-bit units and a zero unit. A reference-pointer value holds one reference on the
// object it names.

#include "WQOByteArray.h"
#include "WQOString.h"

class WQVector;
class WQMatrix4;
class WQByteColor;
class WQResultID;
class WQRGBAColor;
class WQPartItem;
class WQRefCountClass;

// Value types, stored as plain ints.
constexpr int WQ_PT_UNDEFINED = 0;
constexpr int WQ_PT_INT = 1;
constexpr int WQ_PT_FLOAT = 2;
constexpr int WQ_PT_BOOL = 3;
constexpr int WQ_PT_VECTOR = 4;
constexpr int WQ_PT_MATRIX4 = 5;
constexpr int WQ_PT_STRING = 6;
constexpr int WQ_PT_BYTE_COLOR = 7;
constexpr int WQ_PT_RESULT_ID = 8;
constexpr int WQ_PT_REF_POINTER = 9;
constexpr int WQ_PT_RAW = 10;
constexpr int WQ_PT_RGBA_COLOR = 11;
constexpr int WQ_PT_PART_ITEM = 12;

class WQPropertyValue
{
public:
    explicit WQPropertyValue(int iID);
    WQPropertyValue(const WQPropertyValue& other);
    virtual ~WQPropertyValue();

    WQPropertyValue& operator=(const WQPropertyValue& other);
    bool operator==(const WQPropertyValue& other) const;
    bool operator!=(const WQPropertyValue& other) const { return !(*this == other); }

    void SetID(int iID);
    int GetID() const { return m_iID; }
    bool HasID(int iID) const { return m_iID == iID; }
    int GetDataType() const { return m_dataType; }

    // Every setter replaces type and bytes and returns true.
    bool SetInt(int iValue);
    bool SetFloat(float fValue);
    bool SetBool(bool bValue);
    bool SetVector(const WQVector& vValue);
    bool SetMatrix(const WQMatrix4& mValue);
    bool SetString(const WQString& sValue);
    bool SetByteColor(const WQByteColor& color);
    bool SetResultID(const WQResultID& resultID);
    bool SetRefPointer(WQRefCountClass* pObject);
    bool SetRGBAColor(const WQRGBAColor& color);
    bool SetPartItem(const WQPartItem& partItem);
    // Copies the bytes under the given type. The reference-pointer type is refused (the bytes
    // would name an object without a reference), and so is a fixed-size type with another
    // byte count.
    void SetRawData(const unsigned char* pubData, int iNumDataBytes, int iDataType);

    // Each asserts its type and byte count.
    int GetInt() const;
    float GetFloat() const;
    bool GetBool() const;
    WQVector GetVector() const;
    WQMatrix4 GetMatrix() const;
    WQString GetString() const;
    WQByteColor GetByteColor() const;
    WQResultID GetResultID() const;
    WQRefCountClass* GetRefPointer() const;  // no reference for the caller
    WQRGBAColor GetRGBAColor() const;
    WQPartItem GetPartItem() const;

    int GetDataSize() const { return m_aubData.GetNumItems(); }
    // Valid until the value changes or is destroyed.
    const unsigned char* GetData(int* piNumBytes = nullptr) const;

    // Drops the reference a reference-pointer value holds; type and bytes stay.
    void ReleaseReference();

    WQString GetAsText() const;
    bool SetFromXml(WQString sValue, int iDataType);

    // Byte count of a fixed-size type; -1 for the string, raw and unknown types.
    static int GetFixedDataSize(int iDataType);

private:
    void StoreBytes(const void* pData, int iNumBytes, int iDataType);
    template <class T>
    T ReadFixed() const;

    int m_iID;
    int m_dataType;
    WQUbyteArray m_aubData;
};
