// The *PROPERTIES and *PROPERTIES_NEW blocks of the legacy result file.
#include "WQOWQFPropertiesBlock.h"

#include <cstring>
#include <string>
#include <vector>

#include "WQOLegacyAPIPropDoc.h"
#include "WQOLegacyAPIProperties.h"
#include "WQOLinAlgebra.h"
#include "WQOWQFRecordMemory.h"
#include "rvkAssert.h"

namespace {

// The file numbers the value types apart from the group; a payload size of -1 is variable.
struct ValueTypeRow
{
    // This number stands in the record of each value, so changing it would make existing files
    // read as another type.
    int iFileType;
    int iGroupType;
    int iPayloadSize;
};

// Reading and writing share this table, and each has a switch over iGroupType, so a new row needs
// a case in both. Fixed sizes count 4 bytes per number: a matrix has 16 floats and takes 64, a
// part item has 6 ints and takes 24, and a byte colour is stored as three ints and takes 12.
const ValueTypeRow s_aValueTypes[] = {
    {1, WQ_PT_INT, 4},         {2, WQ_PT_FLOAT, 4},      {3, WQ_PT_BOOL, 4},        {4, WQ_PT_VECTOR, 12},
    {5, WQ_PT_MATRIX4, 64},    {6, WQ_PT_STRING, -1},    {7, WQ_PT_BYTE_COLOR, 12}, {8, WQ_PT_RESULT_ID, 8},
    {9, WQ_PT_RAW, -1},        {10, WQ_PT_RGBA_COLOR, 16}, {11, WQ_PT_PART_ITEM, 24},
};

// Null for a number not in the table. ReadValue then passes over that one value and goes on.
const ValueTypeRow* FindFileType(int iFileType)
{
    for (const ValueTypeRow& row : s_aValueTypes)
        if (row.iFileType == iFileType) return &row;
    return nullptr;
}

// Null for a type without a row, which makes WritePropertiesBlock refuse the whole group.
const ValueTypeRow* FindGroupType(int iGroupType)
{
    for (const ValueTypeRow& row : s_aValueTypes)
        if (row.iGroupType == iGroupType) return &row;
    return nullptr;
}

// Five ints: the two sizes, the class type, the number of values and the context size.
constexpr int PROPERTY_HEADER_SIZE = 20;
// Four ints stand before each payload: the record size, the payload size, the property ID and the
// value type.
constexpr int VALUE_RECORD_SIZE = 16;

// The narrow text a string value is stored as.
std::string NarrowText(const WQPropertyValue& value)
{
    // The payload size and the written bytes must both come from this encoding, since the encoded
    // text can be longer than its count of characters.
    return WQFEncodeText(value.GetString());
}

// Gives the bytes that follow a value's record. A string counts its encoded bytes and the closing
// zero, so "abc" takes 4. The result must equal what the write loop puts out, because the total is
// announced before the first value is written.
int PayloadSize(const WQPropertyValue& value, const ValueTypeRow& row)
{
    if (row.iPayloadSize >= 0) return row.iPayloadSize;
    if (row.iGroupType == WQ_PT_RAW) return value.GetDataSize();
    return static_cast<int>(NarrowText(value).size()) + 1;
}

}  // namespace

WQFPropertiesBlock::WQFPropertiesBlock(WQFParser* pParser, int iID, WQFBlockType type)
    : WQFBlock(pParser, iID), m_iNumValues(0), m_iClassType(-1), m_iContextSize(0), m_pProperties(nullptr)
{
    RVK_ASSERT(type == WQF_BLOCK_PROPERTIES || type == WQF_BLOCK_PROPERTIES_NEW);
    m_blockType = type;
    // The pointer is still null at this point, so there is no old group to release. From here on
    // the block holds a group, which the destructor and ReadBlock assert.
    InstallEmptyGroup();
}

WQFPropertiesBlock::~WQFPropertiesBlock()
{
    RVK_ASSERT(m_pProperties);
    // The group is reference counted. The block gives up only its own reference, and another
    // holder keeps the group alive.
    m_pProperties->Release();
}

// Puts a new group in place of the old one and does not empty it, so that whoever still holds a
// reference to the old group keeps its values.
void WQFPropertiesBlock::InstallEmptyGroup()
{
    WQLegacyPropertyGroupAPI* pGroup = new WQLegacyPropertyGroupAPI;
    pGroup->AddRef();
    if (m_pProperties) m_pProperties->Release();
    m_pProperties = pGroup;
}

void WQFPropertiesBlock::FreeData()
{
    InstallEmptyGroup();
    // The new group knows no class yet. It gets the parsed one back, because ReadBlock can follow
    // without another parse; before a parse the class type is -1 and nothing is set.
    if (m_iClassType >= 0) m_pProperties->SetClassType(m_iClassType);
    m_bRead = false;
}

// Built-in classes run from 100 to 129 with a gap at 106, so 105 and 107 pass and 106 does not.
// Everything from the user base upwards is accepted. Reading and writing use the same test.
bool WQFPropertiesBlock::IsKnownClassType(int iClassType)
{
    return iClassType >= WQ_CT_USER_CLASS_BASE || (iClassType >= 100 && iClassType <= 129 && iClassType != 106);
}

//--------------------------------------------------------------------------------------------------
// Reading

bool WQFPropertiesBlock::ParseBlock()
{
    // ReadBlock returns to this place, so it has to be stored before the header is read.
    if (!StoreDataPosition()) return false;
    if (m_pParser->IsAsciiFile())
    {
        WQF_BLOCK_LOG_ERROR(rvk::String("ASCII Settings not supported"));
        return false;
    }
    WQFPropertiesBlockHeader header;
    if (!m_pParser->ReadOneInt(&header.iHeaderSize) || !m_pParser->ReadOneInt(&header.iDataSize)) return false;
    if (!ValidateHeaderSize(header.iHeaderSize, PROPERTY_HEADER_SIZE)) return false;
    if (!m_pParser->ReadOneInt(&header.iClassType) || !m_pParser->ReadOneInt(&header.iNumValues) ||
        !m_pParser->ReadOneInt(&header.iContextSize) || !m_pParser->SkipBytes(header.iHeaderSize - PROPERTY_HEADER_SIZE))
        return false;
    // The class type comes from the file: one the group does not know is refused here.
    if (!IsKnownClassType(header.iClassType)) return WQF_BLOCK_REPORT(WQString(u"Illegal class type specified"));
    if (!CheckCount(header.iNumValues, "number of values")) return false;
    // A negative number marks a class without a fixed set of contexts. The context section holds
    // the number of sets and then one int per context, so a class with 3 contexts must announce
    // exactly (3 + 1) * 4 = 16 bytes. Without a fixed number, any multiple of 4 from 4 upwards
    // will do.
    const int iNumContexts = WQLegacyPropertyGroupAPI::GetNumContextsForClass(header.iClassType);
    const bool bSizeOK = iNumContexts >= 0 ? header.iContextSize == (iNumContexts + 1) * 4
                                           : header.iContextSize >= 4 && header.iContextSize % 4 == 0;
    if (!bSizeOK) return WQF_BLOCK_REPORT(WQString(u"Illegal context size specified"));

    m_iClassType = header.iClassType;
    m_iContextSize = header.iContextSize;
    m_iNumValues = header.iNumValues;
    // Set at the parse already, so that GetDescription can name the class before the values have
    // been read.
    m_pProperties->SetClassType(m_iClassType);
    if (!SkipDataSection(header.iDataSize)) return false;
    m_bParsed = true;
    return true;
}

// Reads the start of the data section and prepares the group for the values. On success the parser
// stands at the first value record, so this has to run before ReadValue.
bool WQFPropertiesBlock::ReadContexts()
{
    int iNumSets = 0;
    if (!m_pParser->ReadOneInt(&iNumSets)) return false;
    if (iNumSets != 1) return WQF_BLOCK_REPORT(WQString(u"One and only one context per group supported."));
    const int iBuiltIn = WQLegacyPropertyGroupAPI::GetNumContextsForClass(m_iClassType);
    // A user class holds as many contexts as its header announces.
    const int iNumContexts = iBuiltIn >= 0 ? iBuiltIn : m_iContextSize / 4 - 1;
    // A built-in class without contexts is refused, while a user class may have none: its context
    // size is then 4, which gives 4 / 4 - 1 = 0.
    if (iBuiltIn == 0) return WQF_BLOCK_REPORT(WQString(u"Illegal class type specified"));
    // Stands before the allocation, so that a count larger than the remaining data reserves no
    // memory.
    if (!CheckDataBlockHolds(4LL * iNumContexts)) return false;
    WQIntArray aiContext;
    if (iNumContexts > 0)
    {
        aiContext.Allocate(iNumContexts, -1, true);
        if (!m_pParser->ReadInts(aiContext.GetPtr(), iNumContexts)) return false;
    }
    // A failed read leaves the block unread and can be tried again. Without this, the values of
    // the first attempt would still be in the group.
    m_pProperties->RemoveAllValues();
    if (m_iID >= 0) m_pProperties->SetID(m_iID);
    if (iNumContexts > 0)
    {
        // The class type alone does not tell how many contexts a user class has, so the number is
        // set before the contexts are handed over.
        if (iBuiltIn < 0) m_pProperties->SetNumContexts(iNumContexts);
        m_pProperties->SetContext(aiContext);
    }
    return true;
}

// Reads one record with its payload and stores the value in the group. Each path that succeeds has
// consumed exactly the announced payload, since the next record starts right behind it.
bool WQFPropertiesBlock::ReadValue()
{
    WQFPropertyValueHeader record;
    if (!m_pParser->ReadOneInt(&record.iHeaderSize) || !m_pParser->ReadOneInt(&record.iPayloadSize) ||
        !m_pParser->ReadOneInt(&record.iPropertyID) || !m_pParser->ReadOneInt(&record.iValueType))
        return false;
    // A longer record is allowed, and the bytes beyond the known 16 are skipped to reach the
    // payload.
    if (!ValidateHeaderSize(record.iHeaderSize, VALUE_RECORD_SIZE) ||
        !m_pParser->SkipBytes(record.iHeaderSize - VALUE_RECORD_SIZE))
        return false;
    const int n = record.iPayloadSize;
    // The payload size, the type and the ID come from the file: a value they cannot make is refused.
    const auto illegalPayload = [&](const WQString& sWhy) {
        return WQF_BLOCK_REPORT(WQString(u"Illegal payload size of property ") + WQString::FromInt(record.iPropertyID) +
                                WQString(u": ") + WQString::FromInt(n) + WQString(u" bytes") + sWhy);
    };
    // A negative size, or one larger than the data left, has to be ruled out before anything is
    // skipped and before the buffer of n + 1 bytes is created below.
    if (n < 0 || !CheckDataBlockHolds(n)) return illegalPayload(WQString(u""));
    const ValueTypeRow* pRow = FindFileType(record.iValueType);
    if (!pRow)
    {
        // A type of a later writer: passed over, the file stays aligned.
        WQF_LOG_WARNING(m_logger, rvk::String("Property value of unknown type %1 skipped").arg(record.iValueType));
        return m_pParser->SkipBytes(n);
    }
    // A fixed type reads its own number of bytes and not n. A vector announced with 16 bytes would
    // leave 4 unread, and the next record would start in the wrong place.
    if (pRow->iPayloadSize >= 0 && n != pRow->iPayloadSize)
        return illegalPayload(WQString(u" for a value of file type ") + WQString::FromInt(record.iValueType));
    if (pRow->iGroupType == WQ_PT_RAW && n < 1)
        return illegalPayload(WQString(u" for a raw value, which holds at least one byte"));
    if (record.iPropertyID == -1)
        return WQF_BLOCK_REPORT(WQString(u"Illegal property ID -1"));

    WQLegacyPropertyGroupAPI* pGroup = m_pProperties;
    const int iProperty = record.iPropertyID;
    // Six ints for a part item and sixteen floats for a matrix are the largest fixed payloads.
    int ai[6];
    float af[16];
    // The fixed types return from inside the switch, and the && sees to it that a value is stored
    // only after its payload was read. Strings and raw bytes fall to the default and are read
    // behind it.
    switch (pRow->iGroupType)
    {
    case WQ_PT_INT:
        return m_pParser->ReadOneInt(&ai[0]) && pGroup->SetInt(iProperty, ai[0], false);
    case WQ_PT_FLOAT:
        return m_pParser->ReadOneFloat(&af[0]) && pGroup->SetFloat(iProperty, af[0], false);
    case WQ_PT_BOOL:
        // Any number but 0 counts as true; the writer puts out 1 or 0.
        return m_pParser->ReadOneInt(&ai[0]) && pGroup->SetBool(iProperty, ai[0] != 0, false);
    case WQ_PT_VECTOR:
        return m_pParser->ReadFloats(af, 3) && pGroup->SetVector(iProperty, WQVector(af[0], af[1], af[2]), false);
    case WQ_PT_MATRIX4:
    {
        if (!m_pParser->ReadFloats(af, 16)) return false;
        WQMatrix4 m;
        for (int i = 0; i < 16; ++i) m.v[i] = af[i];
        return pGroup->SetMatrix(iProperty, m, false);
    }
    case WQ_PT_BYTE_COLOR:
        if (!m_pParser->ReadInts(ai, 3)) return false;
        // Each component is stored as a whole int, of which only the low byte is kept: 300 becomes
        // 44.
        return pGroup->SetByteColor(iProperty,
                                    WQByteColor(static_cast<unsigned char>(ai[0] & 0xFF),
                                                static_cast<unsigned char>(ai[1] & 0xFF),
                                                static_cast<unsigned char>(ai[2] & 0xFF)),
                                    false);
    case WQ_PT_RESULT_ID:
        return m_pParser->ReadInts(ai, 2) && pGroup->SetResultID(iProperty, WQResultID(ai[0], ai[1]), false);
    case WQ_PT_RGBA_COLOR:
    {
        if (!m_pParser->ReadFloats(af, 4)) return false;
        WQRGBAColor color;
        color.r = af[0];
        color.g = af[1];
        color.b = af[2];
        color.a = af[3];
        return pGroup->SetRGBAColor(iProperty, color, false);
    }
    case WQ_PT_PART_ITEM:
    {
        if (!m_pParser->ReadInts(ai, 6)) return false;
        WQPartItem item;
        // The second extra ID comes before the first in the file. The writer fills its array in
        // the same order, so the two places have to change together.
        item.iExtraID2 = ai[0];
        item.iExtraID1 = ai[1];
        item.key.iFirst = ai[2];
        item.key.iSecond = ai[3];
        item.iItemIndex = ai[4];
        item.ubItemSubIndex = static_cast<unsigned char>(ai[5] & 0xFF);
        return pGroup->SetPartItem(iProperty, item, false);
    }
    default:
        break;
    }
    // The string and the raw bytes: exactly the recorded payload.
    std::vector<unsigned char> aubPayload(static_cast<size_t>(n) + 1, 0);
    // Called while the parser still stands at the start of the payload.
    m_pParser->NoteTextPlace();
    if (n > 0 && !m_pParser->ReadBytes(aubPayload.data(), n)) return false;
    if (pRow->iGroupType == WQ_PT_RAW)
    {
        WQPropertyValue* pValue = pGroup->GetValue(iProperty, false);
        if (!pValue) return false;
        // Takes exactly n bytes; the spare zero at the end of the buffer belongs to the text case
        // only.
        pValue->SetRawData(aubPayload.data(), n, WQ_PT_RAW);
        return true;
    }
    // The buffer is one zero byte longer than the payload, so the text ends inside it even when
    // the file stored no closing zero.
    WQString sText = m_pParser->DecodeText(reinterpret_cast<const char*>(aubPayload.data()));
    if (sText.IsNull()) sText = WQString(u"");
    return pGroup->SetString(iProperty, sText, false);
}

bool WQFPropertiesBlock::ReadBlock()
{
    RVK_ASSERT(m_pProperties);
    if (m_pParser->IsAsciiFile())
    {
        WQF_BLOCK_LOG_ERROR(rvk::String("ASCII Settings not supported"));
        return false;
    }
    // A second call costs nothing and leaves the group as it is, including changes made to it
    // since the first read.
    if (m_bRead) return true;
    if (!m_bParsed) return WQF_BLOCK_REPORT(WQString(u"Block not parsed"));
    if (!SeekToDataPosition() || !SkipHeader()) return false;
    if (!StartDataBlock()) return false;
    // The contexts go first, as they precede the values in the file and clear the group. The two
    // checks then limit the value count before room is reserved for it: 1000 values need at least
    // 16000 bytes of data for their records alone.
    bool bOK = ReadContexts() && CheckDataBlockHolds(static_cast<long long>(m_iNumValues) * VALUE_RECORD_SIZE) &&
               CheckRecordMemory(static_cast<long long>(m_iNumValues) * WQFPointedRecord<WQPropertyValue>());
    // The data holds the values: room for all at once, where the group would grow 1024 at a time.
    if (bOK) m_pProperties->ReserveValues(m_iNumValues);
    for (int i = 0; bOK && i < m_iNumValues; ++i) bOK = ReadValue();
    // The data block is closed after a failure too, so the loop above ends through bOK instead of
    // returning.
    if (m_pParser->InDataBlock()) m_pParser->FinishReadDataBlock();
    if (!bOK) return false;
    m_bRead = true;
    return true;
}

//--------------------------------------------------------------------------------------------------
// Writing

bool WQFPropertiesBlock::WriteBlockContent()
{
    return WritePropertiesBlock(m_pProperties);
}

// The class, the contexts and the values come from the group passed in, not from this block's
// members; only the block ID is its own.
bool WQFPropertiesBlock::WritePropertiesBlock(const WQLegacyPropertyGroupAPI* pPropertyGroup)
{
    RVK_ASSERT(m_pParser);
    RVK_ASSERT(pPropertyGroup);
    if (m_pParser->IsAsciiFile())
    {
        WQF_BLOCK_LOG_ERROR(rvk::String("ASCII Settings not supported"));
        return false;
    }
    const int iClassType = pPropertyGroup->GetClassType();
    if (!IsKnownClassType(iClassType) || !pPropertyGroup->IsValid())
    {
        WQF_BLOCK_LOG_ERROR(rvk::String("Property block (class: %1) has an illegal context").arg(iClassType));
        return false;
    }
    // Checked before anything is written, so a refused group leaves the file as it was.
    const int iNumValues = pPropertyGroup->GetNumValues();
    // This first pass adds up the size of the whole data section in 64 bits. One context and one
    // int value give 4 * 2 + 16 + 4 = 28 bytes.
    long long llDataSize = 4LL * (pPropertyGroup->GetNumContexts() + 1);
    for (int i = 0; i < iNumValues; ++i)
    {
        const WQPropertyValue* pValue = pPropertyGroup->GetValueByIndex(i);
        // A missing value and a value of an unlisted type both end as a null row and refuse the
        // group. The write loop can therefore use values and rows without testing them again.
        const ValueTypeRow* pRow = pValue ? FindGroupType(pValue->GetDataType()) : nullptr;
        if (!pRow)
            return WQF_BLOCK_REPORT(WQString(u"A property value of this type cannot be written: property ") +
                                    WQString::FromInt(pValue ? pValue->GetID() : -1));
        llDataSize += VALUE_RECORD_SIZE + PayloadSize(*pValue, *pRow);
    }
    if (llDataSize > 0x7FFFFFFF) return WQF_BLOCK_REPORT(WQString(u"Too many property values for one block"));

    // The class decides the block type, not the type given to the constructor: class 124 still
    // goes into the older block and 125 into the new one.
    const WQFBlockType type = iClassType <= 124 ? WQF_BLOCK_PROPERTIES : WQF_BLOCK_PROPERTIES_NEW;
    if (!m_pParser->Write(WQFBlockTypeToCode(type)) || !m_pParser->Write(m_iID)) return false;

    WQFPropertiesBlockHeader header;
    header.iClassType = iClassType;
    header.iNumValues = iNumValues;
    header.iContextSize = 4 * (pPropertyGroup->GetNumContexts() + 1);
    // The size is announced ahead of the data, so the writes below must come to exactly this many
    // bytes.
    m_pParser->StartWriteDataBlock(static_cast<int>(llDataSize));
    // The number of context sets, which ReadContexts accepts only as 1.
    bool bOK = m_pParser->Write(1);
    const WQIntArray& aiContext = pPropertyGroup->GetContext();
    // The announced size was worked out from GetNumContexts, so this array has to hold that many
    // items.
    bOK = bOK && m_pParser->WriteInts(aiContext.GetPtr(), aiContext.GetNumItems());
    for (int i = 0; bOK && i < iNumValues; ++i)
    {
        const WQPropertyValue& value = *pPropertyGroup->GetValueByIndex(i);
        const ValueTypeRow& row = *FindGroupType(value.GetDataType());
        WQFPropertyValueHeader record;
        record.iPayloadSize = PayloadSize(value, row);
        record.iPropertyID = value.GetID();
        record.iValueType = row.iFileType;
        // The struct goes out as raw memory. Its layout must stay the four ints that ReadValue
        // reads one by one.
        bOK = m_pParser->Write(reinterpret_cast<const unsigned char*>(&record), sizeof(record));
        float af[16];
        int ai[6];
        switch (row.iGroupType)
        {
        case WQ_PT_INT: bOK = bOK && m_pParser->Write(value.GetInt()); break;
        case WQ_PT_FLOAT: bOK = bOK && m_pParser->Write(value.GetFloat()); break;
        case WQ_PT_BOOL: bOK = bOK && m_pParser->Write(value.GetBool() ? 1 : 0); break;
        case WQ_PT_VECTOR: bOK = bOK && m_pParser->Write(value.GetVector()); break;
        case WQ_PT_MATRIX4:
        {
            const WQMatrix4 m = value.GetMatrix();
            // The file holds floats, whatever precision the matrix itself has.
            for (int k = 0; k < 16; ++k) af[k] = static_cast<float>(m.v[k]);
            bOK = bOK && m_pParser->WriteFloats(af, 16);
            break;
        }
        case WQ_PT_STRING:
        {
            const std::string sText = NarrowText(value);
            // The closing zero of c_str is written as well, which is the extra byte PayloadSize
            // counted.
            bOK = bOK && m_pParser->Write(reinterpret_cast<const unsigned char*>(sText.c_str()),
                                          static_cast<int>(sText.size()) + 1);
            break;
        }
        case WQ_PT_BYTE_COLOR:
        {
            // Each byte is widened to a full int, which makes the payload 12 bytes and not 3.
            const WQByteColor c = value.GetByteColor();
            ai[0] = c.r;
            ai[1] = c.g;
            ai[2] = c.b;
            bOK = bOK && m_pParser->WriteInts(ai, 3);
            break;
        }
        case WQ_PT_RESULT_ID:
        {
            const WQResultID id = value.GetResultID();
            ai[0] = id.iResultID;
            ai[1] = id.iSectionID;
            bOK = bOK && m_pParser->WriteInts(ai, 2);
            break;
        }
        case WQ_PT_RAW:
            if (value.GetDataSize() > 0) bOK = bOK && m_pParser->Write(value.GetData(), value.GetDataSize());
            break;
        case WQ_PT_RGBA_COLOR:
        {
            const WQRGBAColor c = value.GetRGBAColor();
            af[0] = c.r;
            af[1] = c.g;
            af[2] = c.b;
            af[3] = c.a;
            bOK = bOK && m_pParser->WriteFloats(af, 4);
            break;
        }
        case WQ_PT_PART_ITEM:
        {
            const WQPartItem item = value.GetPartItem();
            // Same order as in ReadValue, with the second extra ID first.
            ai[0] = item.iExtraID2;
            ai[1] = item.iExtraID1;
            ai[2] = item.key.iFirst;
            ai[3] = item.key.iSecond;
            ai[4] = item.iItemIndex;
            ai[5] = item.ubItemSubIndex;
            bOK = bOK && m_pParser->WriteInts(ai, 6);
            break;
        }
        // Each row of the type table has its case above, so this is not reached. A new row without
        // a case would leave a record that announces a payload but has none.
        default: break;
        }
    }
    if (!bOK)
    {
        // The started data block is given up here instead of being ended with values missing.
        m_pParser->DiscardWriteDataBlock();
        return false;
    }
    return WriteRecordDataAndEnd(&header, sizeof(header));
}

//--------------------------------------------------------------------------------------------------
// Text

WQString WQFPropertiesBlock::GetDescription()
{
    WQFText s(WQFBlock::GetDescription());
    s += WQString::Format("\nID: %d", m_iID);
    // This is the count from the header, so it can be shown after the parse alone.
    s += WQString::Format("\nNum properties: %d", m_iNumValues);
    if (!m_pProperties) return s.Get();
    WQString sClass = WQGetLegacyClassName(m_pProperties->GetClassType());
    s += WQString(u"\nClass Type: ") + sClass + WQString::Format(" (ID: %d)", m_pProperties->GetClassType());
    // The contexts and values come from the data section, so they are listed only once ReadBlock
    // has filled the group.
    if (!m_bRead) return s.Get();
    if (m_pProperties->GetNumContexts() > 0)
    {
        s += WQString(u"\nContext: ");
        for (int i = 0; i < m_pProperties->GetNumContexts(); ++i)
            s += WQString::Format("[%d]:%d  ", i, m_pProperties->GetContext(i));
    }
    for (int i = 0; i < m_pProperties->GetNumValues(); ++i)
    {
        const WQPropertyValue* pValue = m_pProperties->GetValueByIndex(i);
        // Concatenated: names and values may hold any text.
        s += WQString(u"\n") + WQGetLegacyPropertyName(pValue->GetID()) + WQString::Format(" (%d) = ", pValue->GetID()) +
             pValue->GetAsText();
    }
    return s.Get();
}
