/*
 * Keeps entry bytes until they are read back, in memory within a shared budget and otherwise in
 * one spool file that only grows. Bytes enter through Put or PutScratch, which also seal the
 * entry, or through repeated Append calls followed by Seal; with keys they are encrypted and then
 * authenticated on the way. A spooled entry is one contiguous run from its recorded offset, which
 * Get relies on. Decryption reuses the entry's own cipher, so it has to wait until the entry is
 * sealed.
 */
#include "WQOZipPendingStore.h"

#include "WQOZipException.h"
#include "WQOZipSystemCalls.h"
#include "WQOZipWinZipAes.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
static_assert(sizeof(WQZipPendingEntry().m_aMac) == WQZipAesCipher::MAC_LENGTH, "the whole code is kept");

// Encrypted a piece at a time, while the piece is in the processor's cache.
const size_t CIPHER_PIECE = 256 * 1024;

// A full or failing temporary folder is named: it is not where the archive goes.
[[noreturn]] void ThrowSpoolError(const char* szWhat, const std::string& sFolder, int iError)
{
    throw WQZipException(std::string(szWhat) + " the temporary folder '" + sFolder + "' failed: " + std::strerror(iError) +
                         ".");
}
}  // namespace

void WQZipThrowError(int iZipError, int iSystemError)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_error_set(&error, iZipError, iSystemError);
    // The text belongs to the error object, so it is copied before zip_error_fini.
    std::string sText = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw WQZipException(sText);
}

WQZipPendingStore::WQZipPendingStore(const std::string& sTempDirectory)
    : m_sTempDirectory(sTempDirectory), m_iSpoolFd(-1), m_uiSpoolEnd(0), m_uiMemoryUsed(0)
{
}

WQZipPendingStore::~WQZipPendingStore()
{
    if (m_iSpoolFd >= 0) ::close(m_iSpoolFd);
}

std::string WQZipPendingStore::SpoolFolder() const
{
    return m_sTempDirectory.empty() ? std::string(".") : m_sTempDirectory;
}

void WQZipPendingStore::OpenSpool()
{
    const std::string sFolder = SpoolFolder();
    // The spool has no name, so nothing of it outlives the process, however that ends.
    int iFd = ::open(sFolder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // Reached on any failure of the first open, as on a file system without unnamed files; the
    // error reported is then the second attempt's. The name is unlinked at once, and the
    // descriptor keeps the file alive.
    if (iFd < 0)
    {
        std::string sTemplate = sFolder;
        if (sTemplate.back() != '/') sTemplate += '/';
        sTemplate += "wqzip-spool-XXXXXX";
        std::vector<char> aName(sTemplate.begin(), sTemplate.end());
        aName.push_back('\0');
        iFd = ::mkostemp(aName.data(), O_CLOEXEC);
        if (iFd < 0) ThrowSpoolError("Creating a file in", sFolder, errno);
        ::unlink(aName.data());
    }
    m_iSpoolFd = iFd;
}

void WQZipPendingStore::Put(WQZipPendingEntry& entry, const unsigned char* pData, size_t uiLength)
{
    PutBytes(entry, pData, uiLength, nullptr);
}

void WQZipPendingStore::PutScratch(WQZipPendingEntry& entry, unsigned char* pScratch, size_t uiLength)
{
    PutBytes(entry, pScratch, uiLength, pScratch);
}

void WQZipPendingStore::PutBytes(WQZipPendingEntry& entry, const unsigned char* pData, size_t uiLength,
                                 unsigned char* pScratch)
{
    entry.m_uiStoredSize = uiLength;
    // Comparing with what is left of the budget keeps a huge uiLength from wrapping a sum. With
    // 1,000,000 of 1,048,576 bytes used, 48,576 more fit and 48,577 go to the spool.
    if (uiLength <= MEMORY_BUDGET - m_uiMemoryUsed)
    {
        entry.m_bSpooled = false;
        entry.m_aMemory.assign(pData, pData + uiLength);
        m_uiMemoryUsed += uiLength;
        if (entry.m_pAes && uiLength > 0)
        {
            // Encrypted in the entry's own copy, so the caller's bytes stay as they were. The code
            // covers the ciphertext, hence Crypt before Authenticate.
            entry.m_pAes->Crypt(entry.m_aMemory.data(), uiLength);
            entry.m_pAes->Authenticate(entry.m_aMemory.data(), uiLength);
        }
    }
    else
    {
        if (m_iSpoolFd < 0) OpenSpool();
        entry.m_bSpooled = true;
        entry.m_uiSpoolOffset = m_uiSpoolEnd;
        entry.m_aMemory.clear();
        SpoolEntryBytes(entry, pData, uiLength, pScratch);
    }
    Seal(entry);
}

void WQZipPendingStore::Append(WQZipPendingEntry& entry, const unsigned char* pData, size_t uiLength)
{
    if (!entry.m_bSpooled)
    {
        if (m_iSpoolFd < 0) OpenSpool();
        entry.m_bSpooled = true;
        entry.m_uiSpoolOffset = m_uiSpoolEnd;
        entry.m_uiStoredSize = 0;
        entry.m_aMemory.clear();
    }
    // The entry must still be the last in the spool: one at 4096 with 1000 bytes stored needs the
    // end at 5096. Another entry's bytes in between, or pieces left by an append that failed part
    // way, end in this error.
    if (entry.m_uiSpoolOffset + entry.m_uiStoredSize != m_uiSpoolEnd) WQZipThrowError(ZIP_ER_INTERNAL);
    SpoolEntryBytes(entry, pData, uiLength);
    entry.m_uiStoredSize += uiLength;
}

void WQZipPendingStore::Seal(WQZipPendingEntry& entry)
{
    if (entry.m_pAes) entry.m_pAes->FinishMac(entry.m_aMac);
}

void WQZipPendingStore::SpoolEntryBytes(WQZipPendingEntry& entry, const unsigned char* pData, size_t uiLength,
                                        unsigned char* pScratch)
{
    if (!entry.m_pAes)
    {
        WriteSpool(pData, uiLength);
        return;
    }
    // The scratch room is encrypted in full before a single write, and holds ciphertext
    // afterwards.
    if (pScratch)
    {
        for (size_t uiDone = 0; uiDone < uiLength;)
        {
            const size_t uiPart = std::min(uiLength - uiDone, CIPHER_PIECE);
            entry.m_pAes->Crypt(pScratch + uiDone, uiPart);
            entry.m_pAes->Authenticate(pScratch + uiDone, uiPart);
            uiDone += uiPart;
        }
        WriteSpool(pScratch, uiLength);
        return;
    }
    // The caller's bytes are const, so each piece is copied before it is encrypted: 600,000 bytes
    // go as 262,144, 262,144 and 75,712.
    m_aCipherPiece.resize(std::min(uiLength, CIPHER_PIECE));
    for (size_t uiDone = 0; uiDone < uiLength;)
    {
        const size_t uiPart = std::min(uiLength - uiDone, CIPHER_PIECE);
        std::memcpy(m_aCipherPiece.data(), pData + uiDone, uiPart);
        entry.m_pAes->Crypt(m_aCipherPiece.data(), uiPart);
        entry.m_pAes->Authenticate(m_aCipherPiece.data(), uiPart);
        WriteSpool(m_aCipherPiece.data(), uiPart);
        uiDone += uiPart;
    }
}

void WQZipPendingStore::WriteSpool(const unsigned char* pData, size_t uiLength)
{
    const uint64_t uiOffset = m_uiSpoolEnd;
    size_t uiDone = 0;
    while (uiDone < uiLength)
    {
        ssize_t iWritten = WQZipSystem().pPwrite(m_iSpoolFd, pData + uiDone, uiLength - uiDone,
                                                 static_cast<off_t>(uiOffset + uiDone));
        if (iWritten < 0)
        {
            if (errno == EINTR) continue;
            ThrowSpoolError("Writing to", SpoolFolder(), errno);
        }
        uiDone += static_cast<size_t>(iWritten);
    }
    // Moved only once all bytes are written, so after a failure the next write starts at the same
    // offset, over the partial bytes.
    m_uiSpoolEnd += uiLength;
}

void WQZipPendingStore::Forget(const WQZipPendingEntry& entry)
{
    // Spool space is not reclaimed. The entry itself is unchanged, so it may be forgotten only
    // once, or its budget would be given back twice.
    if (!entry.m_bSpooled) m_uiMemoryUsed -= entry.m_aMemory.size();
}

void WQZipPendingStore::Get(const WQZipPendingEntry& entry, uint64_t uiOffset, void* pBuffer,
                            size_t uiLength) const
{
    // Checked in this order, the subtraction cannot wrap: of 100 stored bytes, offset 90 allows
    // 10, and 11 is an error.
    if (uiOffset > entry.m_uiStoredSize || uiLength > entry.m_uiStoredSize - uiOffset)
        WQZipThrowError(ZIP_ER_INTERNAL);
    if (!entry.m_bSpooled)
    {
        if (uiLength > 0) std::memcpy(pBuffer, entry.m_aMemory.data() + uiOffset, uiLength);
        return;
    }
    unsigned char* pOut = static_cast<unsigned char*>(pBuffer);
    size_t uiDone = 0;
    while (uiDone < uiLength)
    {
        ssize_t iRead = ::pread(m_iSpoolFd, pOut + uiDone, uiLength - uiDone,
                                static_cast<off_t>(entry.m_uiSpoolOffset + uiOffset + uiDone));
        if (iRead < 0)
        {
            if (errno == EINTR) continue;
            ThrowSpoolError("Reading from", SpoolFolder(), errno);
        }
        // The spool ended before the entry did; without this the loop would never advance.
        if (iRead == 0) WQZipThrowError(ZIP_ER_EOF);
        uiDone += static_cast<size_t>(iRead);
    }
}

void WQZipPendingStore::GetDecrypted(const WQZipPendingEntry& entry, void* pBuffer) const
{
    const size_t uiLength = static_cast<size_t>(entry.m_uiStoredSize);
    Get(entry, 0, pBuffer, uiLength);
    if (!entry.m_pAes || uiLength == 0) return;
    // Encrypting left the cipher past the last byte, so it is rewound first. WinZip encryption
    // uses counter mode, where applying the same key stream again restores the plaintext. The
    // cipher's position moves even though the entry is const.
    entry.m_pAes->Seek(0);
    entry.m_pAes->Crypt(static_cast<unsigned char*>(pBuffer), uiLength);
}
