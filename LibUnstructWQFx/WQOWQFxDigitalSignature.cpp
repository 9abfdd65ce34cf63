/*
 * Computes an MD5 checksum over the archive entries in the database and case folders, and stores,
 * reads and checks it in the main document. WQODigitalSignature gathers bytes into one running
 * digest, adds its salt last and returns the result as hexadecimal text. WQFxAccess walks the
 * archive by index, extracts each covered entry into one shared buffer and feeds it to that
 * digest. Verification computes the checksum afresh and compares it with the text kept under
 * FileInfo.
 */
#include "WQOWQFxDigitalSignature.h"

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "WQOUtils.h"
#include "WQOWQFxAccess.h"
#include "WQOZipArchive.h"
#include "rvkAssert.h"
#include "rvkXmlDocument.h"

// The location macros expand where the macro is used, so the log shows the failing method. It
// needs m_logger in scope, and the message is built only when error logging is on.
#define WQFX_LOG_ERROR(message)                                                                  \
    do                                                                                           \
    {                                                                                            \
        if (m_logger->isErrorEnabled())                                                          \
            m_logger->error((message), rvk::CodeLocation(__FILE__, __PRETTY_FUNCTION__, __LINE__)); \
    } while (false)

// ---- WQODigitalSignature ----

WQODigitalSignature::WQODigitalSignature(const WQString& sSalt) : m_bStarted(false), m_sSalt(sSalt)
{
    m_szHex[0] = 0;
}

WQODigitalSignature::~WQODigitalSignature()
{
    m_md5.Clear();
}

void WQODigitalSignature::Start()
{
    m_md5.Init();
    m_bStarted = true;
}

// Starts the digest on first use, even for an empty block, so a caller need not call Start()
// itself.
void WQODigitalSignature::AddData(const void* pData, unsigned int uiNumBytes)
{
    if (!m_bStarted) Start();
    if (pData && uiNumBytes > 0) m_md5.Update(pData, uiNumBytes);
}

void WQODigitalSignature::AddString(const WQString& sText)
{
    // One byte per character for ASCII text; other text goes in as UTF-8.
    int iNumBytes = 0;
    char* pcData = WQStringToUtf8Buffer(sText, &iNumBytes);
    if (!m_bStarted) Start();
    // The last counted byte, the terminator, stays out of the digest: a count of 3 for "AB" adds 2
    // bytes.
    if (pcData && iNumBytes > 1) m_md5.Update(pcData, static_cast<size_t>(iNumBytes - 1));
    delete[] pcData;
}

// Finishes the digest: the salt goes in after all the data, so nothing more can be added to this
// signature.
WQString WQODigitalSignature::GetSignature()
{
    AddString(m_sSalt);
    unsigned char aubDigest[16];
    m_md5.Final(aubDigest);
    m_md5.Clear();
    // Each byte becomes two upper-case digits, 0x0A giving "0A". The size of 3 leaves room for a
    // terminator, which the next byte's digits overwrite; m_szHex must hold 33 characters.
    for (int i = 0; i < 16; ++i) std::snprintf(m_szHex + 2 * i, 3, "%02X", aubDigest[i]);
    m_szHex[32] = 0;
    return WQString(m_szHex);
}

WQString WQODigitalSignature::ComputeSignature(const WQString& sText)
{
    // Called outright because m_bStarted stays set after an earlier signature, and AddString()
    // would then not begin a new digest.
    Start();
    AddString(sText);
    return GetSignature();
}

// ---- WQFxAccess: the checksum of the database and case entries ----

namespace {

// Entries of the database and case folders, at any depth, are covered.
bool IsSignedFolder(const std::string& sFolder)
{
    // Only the folder's characters are raised to upper case, so the prefix must be given in upper
    // case. "Case_1/Sub" matches "CASE", while "Cas" runs out of characters and does not.
    auto startsWithNoCase = [&sFolder](const char* szPrefix) {
        size_t i = 0;
        for (; szPrefix[i]; ++i)
        {
            if (i >= sFolder.size()) return false;
            char c = sFolder[i];
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            if (c != szPrefix[i]) return false;
        }
        return true;
    };
    return startsWithNoCase("DATABASE") || startsWithNoCase("CASE");
}

// One buffer for every entry of a checksum, as large as the largest.
class CReusedBuffer : public WQZipExtractTarget
{
public:
    void* Reserve(size_t uiSize) override
    {
        if (uiSize > m_uiCapacity)
        {
            // The old block is freed before the larger one is allocated, so the two never take
            // memory together. Earlier contents are not carried over.
            m_pData.reset();
            m_pData.reset(new unsigned char[uiSize]);
            m_uiCapacity = uiSize;
        }
        m_uiNumBytes = uiSize;
        return uiSize > 0 ? m_pData.get() : nullptr;
    }
    const unsigned char* GetData() const { return m_uiNumBytes > 0 ? m_pData.get() : nullptr; }
    size_t GetNumBytes() const { return m_uiNumBytes; }

private:
    std::unique_ptr<unsigned char[]> m_pData;
    size_t m_uiCapacity = 0;
    size_t m_uiNumBytes = 0;
};

}  // namespace

// Entries are added in index order, so the same contents in another order give another signature.
// psSignature is written only on success.
bool WQFxAccess::CreateDigitalSignature(WQString* psSignature)
{
    RVK_ASSERT(psSignature);
    WQODigitalSignature checksum(m_sChecksumSalt);
    CReusedBuffer buffer;
    try
    {
        const int iCount = m_pZipArchive->GetCount();
        for (int i = 0; i < iCount; ++i)
        {
            WQZipEntryInfo info;
            if (!m_pZipArchive->GetFileInfo(i, info)) continue;
            if (!IsSignedFolder(WQZipArchive::GetFolderPart(info.GetFileName()))) continue;

            if (!m_pZipArchive->ExtractFile(i, buffer))
            {
                WQFX_LOG_ERROR(rvk::String("Error extracting file."));
                return false;
            }
            const unsigned char* pBytes = buffer.GetData();
            const size_t uiLength = buffer.GetNumBytes();
            // Fed in pieces that fit the 32-bit count; the digest is the same as in one piece.
            size_t uiDone = 0;
            do
            {
                // At most 1 GiB a piece: 2.5 GiB goes in as 1, 1 and 0.5. An empty entry passes
                // once and adds no bytes.
                const size_t uiPiece = std::min<size_t>(uiLength - uiDone, 0x40000000u);
                checksum.AddData(pBytes ? pBytes + uiDone : nullptr, static_cast<unsigned int>(uiPiece));
                uiDone += uiPiece;
            } while (uiDone < uiLength);
        }
    }
    catch (const WQZipException& e)
    {
        CloseAfterError("Error returned from file access library : ", e.GetErrorDescription(), true, __FILE__,
                        __PRETTY_FUNCTION__, __LINE__);
        return false;
    }
    *psSignature = checksum.GetSignature();
    return true;
}

bool WQFxAccess::StoreDigitalSignature(const WQString& sSignature)
{
    // Held: it is written as it is changed, and read again if that fails.
    rvk::ref<rvk::XmlDocument> doc = SessionMainDocument();
    if (doc.isNull()) return false;
    rvk::XmlElement* pFileWQFlement = doc->rootElement("WQF");
    RVK_ASSERT(pFileWQFlement);
    rvk::XmlElement* pFileInfo = pFileWQFlement->firstChildElement("FileInfo");
    if (!pFileInfo)
    {
        WQFX_LOG_ERROR(rvk::String("No <FileInfo> present"));
        return false;
    }
    rvk::XmlElement* pSignature = pFileInfo->firstChildElement("DigitalSignature");
    if (!pSignature) pSignature = pFileInfo->addChildElement("DigitalSignature", rvk::String());
    if (!pSignature || !pSignature->setValueText(sSignature.ToRvkString()) || !WriteMainDocument(*doc))
    {
        // The tree in memory may already hold the new signature though writing it failed, so the
        // session's copy is dropped.
        ForgetMainDocument();
        WQFX_LOG_ERROR(rvk::String("Could not write main document with new digital signature."));
        return false;
    }
    return true;
}

// Fails only when the main document cannot be had; a missing signature element still returns true.
bool WQFxAccess::ReadDigitalSignature(WQString* psSignature)
{
    if (psSignature) *psSignature = WQString(u"");
    rvk::XmlDocument* pDoc = SessionMainDocument();
    if (!pDoc) return false;
    const rvk::XmlElement* pSignature = GetFileInfoElement(pDoc, WQString(u"DigitalSignature"));
    if (pSignature && psSignature) *psSignature = WQString(pSignature->valueText());
    return true;
}

// False means either a mismatch or a checksum that could not be computed or read.
bool WQFxAccess::VerifyDigitalSignature()
{
    WQString sComputed;
    if (!CreateDigitalSignature(&sComputed)) return false;
    WQString sStored;
    if (!ReadDigitalSignature(&sStored)) return false;
    return sComputed == sStored;
}
