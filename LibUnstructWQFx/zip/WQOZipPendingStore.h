#pragma once

// Internal to the archive classes.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

class WQZipAesCipher;

// An entry written in the current session, already compressed, until the archive is committed.
struct WQZipPendingEntry
{
    std::string m_sName;          // as stored, "/"-separated
    uint64_t m_uiSize = 0;        // uncompressed
    uint64_t m_uiStoredSize = 0;  // bytes held: deflated, or the data itself
    uint32_t m_uiCrc = 0;
    int m_iLevel = 0;             // effective level; 0 stored
    bool m_bEncrypted = false;
    // The keys of an encrypted entry, whose stored bytes are then its ciphertext: encrypted as
    // they enter the store, so no plaintext reaches the spool or memory that may be swapped out.
    std::shared_ptr<WQZipAesCipher> m_pAes;
    unsigned char m_aMac[10] = {};  // the authentication code, once sealed
    time_t m_tModified = 0;

    bool m_bSpooled = false;
    uint64_t m_uiSpoolOffset = 0;
    std::vector<unsigned char> m_aMemory;
};

// Holds the stored bytes of pending entries: in memory while they fit a small budget, beyond it
// appended to one unnamed temporary spool file, which goes when the store goes.
class WQZipPendingStore
{
public:
    static const size_t MEMORY_BUDGET = 1024 * 1024;

    explicit WQZipPendingStore(const std::string& sTempDirectory);
    ~WQZipPendingStore();

    WQZipPendingStore(const WQZipPendingStore&) = delete;
    WQZipPendingStore& operator=(const WQZipPendingStore&) = delete;

    // Copies the bytes (encrypted, for an entry with keys) into memory or the spool, records where
    // in the entry, and seals it.
    void Put(WQZipPendingEntry& entry, const unsigned char* pData, size_t uiLength);
    // The same for bytes of the caller's scratch room, which a spooled entry is encrypted in, in
    // place: no copy on the way.
    void PutScratch(WQZipPendingEntry& entry, unsigned char* pScratch, size_t uiLength);
    // Adds the bytes (encrypted, for an entry with keys) to the end of the entry's stored bytes,
    // in the spool. An entry stored so is appended to in one go, then sealed: no other entry is
    // stored until it is complete.
    void Append(WQZipPendingEntry& entry, const unsigned char* pData, size_t uiLength);
    // Finishes an entry's authentication code, after its last bytes.
    void Seal(WQZipPendingEntry& entry);
    // Gives back the memory budget of an entry that is no longer wanted.
    void Forget(const WQZipPendingEntry& entry);
    // Copies stored bytes [uiOffset, uiOffset + uiLength) of the entry, as stored.
    void Get(const WQZipPendingEntry& entry, uint64_t uiOffset, void* pBuffer, size_t uiLength) const;
    // Copies all of a sealed entry's stored bytes, decrypted.
    void GetDecrypted(const WQZipPendingEntry& entry, void* pBuffer) const;

private:
    void OpenSpool();
    std::string SpoolFolder() const;
    void WriteSpool(const unsigned char* pData, size_t uiLength);
    // Writes the bytes to the spool, through the entry's encryption when it has keys.
    void SpoolEntryBytes(WQZipPendingEntry& entry, const unsigned char* pData, size_t uiLength,
                         unsigned char* pScratch = nullptr);
    void PutBytes(WQZipPendingEntry& entry, const unsigned char* pData, size_t uiLength, unsigned char* pScratch);

    // Where ciphertext is made before it is written, a piece at a time.
    std::vector<unsigned char> m_aCipherPiece;

    std::string m_sTempDirectory;
    int m_iSpoolFd;
    uint64_t m_uiSpoolEnd;
    size_t m_uiMemoryUsed;
};

// Entries of at least m_uiPiecesFrom bytes are deflated in pieces of m_uiPieceSize on worker
// threads rather than in one call. Set before an archive is written; tests lower both to reach
// that path with little data.
struct WQZipLargeEntrySettings
{
    uint64_t m_uiPiecesFrom;
    size_t m_uiPieceSize;
};
WQZipLargeEntrySettings& WQZipLargeEntries();

// Throws a WQZipException with the archive library's text for its error code, and the
// system's text for a system error number where one applies.
[[noreturn]] void WQZipThrowError(int iZipError, int iSystemError = 0);
