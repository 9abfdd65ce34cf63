#pragma once

// Internal to the archive classes.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

// The data of a WinZip AES entry (AE-1 or AE-2) is its salt, a 2-byte password check, the
// ciphertext and a 10-byte authentication code. The ciphertext is the compressed data in AES
// counter mode with a little-endian counter starting at 1; the code is HMAC-SHA1 over the
// ciphertext, cut to 10 bytes; both keys and the check come from PBKDF2-HMAC-SHA1 of the password
// and the salt. This class does one entry's cryptography in bulk, through libcrypto.
class WQZipAesCipher
{
public:
    static const size_t VERIFIER_LENGTH = 2;
    static const size_t MAC_LENGTH = 10;
    static const size_t MAX_SALT_LENGTH = 16;
    // The key strength of an encryption method (1, 2, 3 for AES-128, -192, -256); 0 for a method
    // that is no WinZip AES.
    static int StrengthOf(uint16_t uiMethod);
    static size_t SaltLength(int iStrength) { return 4 + 4 * static_cast<size_t>(iStrength); }
    // Salt and password check before the ciphertext, the code after it.
    static size_t Overhead(int iStrength) { return SaltLength(iStrength) + VERIFIER_LENGTH + MAC_LENGTH; }

    // Keys for a new entry, with a fresh random salt. Throws WQZipException.
    static std::unique_ptr<WQZipAesCipher> ForWriting(const std::string& sPassword, int iStrength);
    // Keys for an entry read, from its stored salt. Throws WQZipException.
    static std::unique_ptr<WQZipAesCipher> ForReading(const std::string& sPassword, int iStrength,
                                                      const unsigned char* pSalt);

    ~WQZipAesCipher();
    WQZipAesCipher(const WQZipAesCipher&) = delete;
    WQZipAesCipher& operator=(const WQZipAesCipher&) = delete;

    int GetStrength() const { return m_iStrength; }
    // Salt followed by the password check: what precedes the ciphertext.
    const unsigned char* GetHeader() const { return m_aHeader; }
    size_t GetHeaderLength() const { return SaltLength(m_iStrength) + VERIFIER_LENGTH; }
    // Whether the stored password check matches these keys (a wrong password, almost always).
    bool VerifierMatches(const unsigned char* pStored) const;

    // Back to the first block and an empty authentication, to go through the data again.
    void Restart();
    // On at byte uiOffset of the data, a whole number of blocks; the authentication is left as it is.
    void Seek(uint64_t uiOffset);
    // Encrypts or decrypts (the same operation) in place, going on from the last call; the
    // keystream is made in pRoom (ROOM_LENGTH bytes), else in a buffer of the calling thread's.
    void Crypt(unsigned char* pData, size_t uiLength, unsigned char* pRoom = nullptr);
    // Adds ciphertext to the authentication code.
    void Authenticate(const unsigned char* pData, size_t uiLength);
    // Room AuthenticateEncrypted works in.
    static constexpr size_t ROOM_LENGTH = 4096 * 16;
    // Adds to the code the ciphertext of pPlain, which these keys decrypted from the first block
    // on: the ciphertext is made again in pRoom (ROOM_LENGTH bytes) a piece at a time, so the
    // decrypted data can be inflated meanwhile. Allocates nothing: it may run on a thread of its
    // own. Needs a cipher that has crypted nothing since its last Restart.
    void AuthenticateEncrypted(const unsigned char* pPlain, size_t uiLength, unsigned char* pRoom);
    // The code over everything authenticated since the last Restart.
    void FinishMac(unsigned char* pMac);
    // Compares in constant time.
    bool MacMatches(const unsigned char* pStored);
    static bool SameMac(const unsigned char* pOne, const unsigned char* pOther);

private:
    friend class WQZipAesKeyCache;
    friend class WQZipAesWriteKeys;
    struct Contexts;

    // The encryption key, the authentication key and the password check, from the password.
    static std::string DeriveKeys(const std::string& sPassword, int iStrength, const unsigned char* pSalt);
    WQZipAesCipher(int iStrength, const unsigned char* pSalt, const std::string& sDerived);
    // Fills pKeystream with the next uiBlocks blocks of keystream.
    void MakeKeystream(unsigned char* pKeystream, size_t uiBlocks);

    int m_iStrength;
    unsigned char m_aHeader[MAX_SALT_LENGTH + VERIFIER_LENGTH];
    std::unique_ptr<Contexts> m_pContexts;
    uint64_t m_uiCounter;      // of the next keystream block
    size_t m_uiKeystreamUsed;  // bytes of the last keystream block already used
    unsigned char m_aPartial[16];
};

// The keys of the entries read in a session, by salt: an entry read again (the main document is
// read many times) costs no second derivation, which takes as long as decrypting megabytes. Only
// the keys of entries read are derived, on the reading thread: a thread deriving ahead saved about
// a millisecond per entry, and no thread of its own means nothing for a fork to wait for.
class WQZipAesKeyCache
{
public:
    WQZipAesKeyCache() = default;
    ~WQZipAesKeyCache();
    WQZipAesKeyCache(const WQZipAesKeyCache&) = delete;
    WQZipAesKeyCache& operator=(const WQZipAesKeyCache&) = delete;

    std::unique_ptr<WQZipAesCipher> ForReading(const std::string& sPassword, int iStrength, const unsigned char* pSalt);
    // Wipes every key.
    void Clear();

private:
    std::string m_sPassword;
    // By the strength, then the salt.
    std::map<std::string, std::string> m_derived;
};

// Keys for the entries a session writes, each entry with a fresh salt of its own. A derivation
// takes as long as encrypting megabytes and most entries are small, so keys are derived a batch
// at a time, spread over the cores this process may run on by threads that are joined before the
// call returns: no thread is left between calls for a fork to find. Batches grow from one key a
// thread, so a session of few entries derives few to spare. A child process never takes a key
// derived before it was forked: two processes writing under one salt would share a keystream.
class WQZipAesWriteKeys
{
public:
    WQZipAesWriteKeys() = default;
    ~WQZipAesWriteKeys();
    WQZipAesWriteKeys(const WQZipAesWriteKeys&) = delete;
    WQZipAesWriteKeys& operator=(const WQZipAesWriteKeys&) = delete;

    // Keys and a salt no other entry has had. Throws WQZipException.
    std::unique_ptr<WQZipAesCipher> ForWriting(const std::string& sPassword, int iStrength);
    // Wipes every key not yet taken.
    void Clear();
    // Keys derived and not yet taken.
    size_t Ready() const { return m_aReady.size(); }

    // The cores this process may run on, at most MAX_THREADS: the threads of a batch.
    static int Threads();
    static constexpr int MAX_THREADS = 16;
    // Keys a thread derives in the largest batch.
    static constexpr size_t MAX_PER_THREAD = 8;

private:
    struct Derived
    {
        unsigned char m_aSalt[WQZipAesCipher::MAX_SALT_LENGTH];
        std::string m_sKeys;
    };
    void Refill(const std::string& sPassword, int iStrength);

    std::string m_sPassword;
    int m_iStrength = 0;
    pid_t m_pid = 0;        // the process that derived what is ready
    size_t m_uiPerThread = 1;  // of the next batch
    std::vector<Derived> m_aReady;  // taken from the back
};
