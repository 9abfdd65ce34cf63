/*
 * Encrypts, decrypts and authenticates archive entries, and derives their keys from a password. A
 * password and a salt go through PBKDF2 into one string of keys, from which a cipher object is
 * built; the two key stores build the same objects but keep derived keys, one for salts already
 * read, the other for fresh salts made ahead. A cipher turns a block counter into keystream and
 * XORs it over the data, while a separate HMAC takes in the ciphertext. Restart sets both back,
 * and the counter and the leftover keystream carry the position from call to call. Failures leave
 * as exceptions.
 */
#include "WQOZipWinZipAes.h"

#include "WQOZipException.h"
#include "WQOZipPendingStore.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include <sched.h>
#include <unistd.h>

namespace {

// A libcrypto call that failed, by name, with the library's reason when it gave one.
[[noreturn]] void ThrowCryptoError(const char* szCall)
{
    // The oldest queued error is the one reported; the rest of the queue is dropped so that a
    // later failure does not quote a stale reason.
    const unsigned long uiError = ERR_get_error();
    ERR_clear_error();
    std::string sText = std::string("The cryptography library failed in ") + szCall;
    if (uiError != 0)
    {
        char szReason[256];
        ERR_error_string_n(uiError, szReason, sizeof szReason);
        sText += std::string(": ") + szReason;
    }
    throw WQZipException(sText + ".");
}

const int KEY_ITERATIONS = 1000;
const size_t BLOCK = 16;
// Keystream made per call into the cipher: counter blocks are encrypted this many at a time.
const size_t KEYSTREAM_BLOCKS = WQZipAesCipher::ROOM_LENGTH / 16;

// Bytes in one AES key: strengths 1, 2 and 3 give 16, 24 and 32. The HMAC key has the same length.
size_t KeyLength(int iStrength)
{
    return 8 + 8 * static_cast<size_t>(iStrength);
}

// ECB is the raw block cipher, used here only to encrypt counter blocks: libcrypto's own counter
// mode counts big-endian, and this format counts little-endian. Strength 3 takes the default
// branch, so callers must have checked the range.
const EVP_CIPHER* EcbCipher(int iStrength)
{
    switch (iStrength)
    {
    case 1: return EVP_aes_128_ecb();
    case 2: return EVP_aes_192_ecb();
    default: return EVP_aes_256_ecb();
    }
}

// A failed fetch leaves null for the rest of the process, so the cipher's constructor tests the
// result before using it.
EVP_MAC* Hmac()
{
    // Fetched once; kept for the process.
    static EVP_MAC* const s_pHmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    return s_pHmac;
}

// One keystream buffer per thread, for every entry: a buffer per entry would be held as long as
// the entry is, and many such stay in the heap between the large blocks of a session.
struct KeystreamBuffer
{
    unsigned char m_aData[KEYSTREAM_BLOCKS * 16];
    ~KeystreamBuffer() { OPENSSL_cleanse(m_aData, sizeof m_aData); }
};

unsigned char* Keystream()
{
    // Only a pointer sits in thread-local storage; the 65536 bytes are allocated at a thread's
    // first use, then wiped and freed when that thread ends.
    static thread_local std::unique_ptr<KeystreamBuffer> s_pBuffer;
    if (!s_pBuffer) s_pBuffer.reset(new KeystreamBuffer);
    return s_pBuffer->m_aData;
}

void XorInto(unsigned char* pData, const unsigned char* pKeystream, size_t uiLength)
{
    // Eight bytes at a time, through memcpy because neither pointer need be aligned. For 21 bytes
    // the first loop does two words and the second the last 5 bytes.
    size_t i = 0;
    for (; i + 8 <= uiLength; i += 8)
    {
        uint64_t a, b;
        std::memcpy(&a, pData + i, 8);
        std::memcpy(&b, pKeystream + i, 8);
        a ^= b;
        std::memcpy(pData + i, &a, 8);
    }
    for (; i < uiLength; ++i) pData[i] ^= pKeystream[i];
}

}  // namespace

// Owns the libcrypto contexts and the HMAC key. As a separate member of the cipher it is destroyed
// even when the cipher's constructor throws halfway, hence the null tests in its destructor.
struct WQZipAesCipher::Contexts
{
    EVP_CIPHER_CTX* m_pCipher = nullptr;
    EVP_MAC_CTX* m_pMac = nullptr;
    unsigned char m_aMacKey[32] = {};
    size_t m_uiMacKeyLength = 0;

    ~Contexts()
    {
        if (m_pCipher) EVP_CIPHER_CTX_free(m_pCipher);
        if (m_pMac) EVP_MAC_CTX_free(m_pMac);
        OPENSSL_cleanse(m_aMacKey, sizeof m_aMacKey);
    }
};

int WQZipAesCipher::StrengthOf(uint16_t uiMethod)
{
    switch (uiMethod)
    {
    case ZIP_EM_AES_128: return 1;
    case ZIP_EM_AES_192: return 2;
    case ZIP_EM_AES_256: return 3;
    default: return 0;
    }
}

std::string WQZipAesCipher::DeriveKeys(const std::string& sPassword, int iStrength, const unsigned char* pSalt)
{
    // Checked before any length is computed from the strength; the password limit is there because
    // PBKDF2 takes its length as an int.
    if (iStrength < 1 || iStrength > 3 || sPassword.size() > static_cast<size_t>(INT_MAX))
        WQZipThrowError(ZIP_ER_INVAL);
    // Laid out as encryption key, HMAC key, password check. Strength 1 needs 16 + 16 + 2 = 34
    // bytes, strength 3 needs 32 + 32 + 2 = 66.
    std::string sDerived(2 * KeyLength(iStrength) + VERIFIER_LENGTH, '\0');
    if (PKCS5_PBKDF2_HMAC(sPassword.data(), static_cast<int>(sPassword.size()), pSalt,
                          static_cast<int>(SaltLength(iStrength)), KEY_ITERATIONS, EVP_sha1(),
                          static_cast<int>(sDerived.size()), reinterpret_cast<unsigned char*>(&sDerived[0])) != 1)
    {
        OPENSSL_cleanse(&sDerived[0], sDerived.size());
        ThrowCryptoError("PKCS5_PBKDF2_HMAC");
    }
    return sDerived;
}

namespace {

// Wipes derived keys on every way out.
struct CleansedString
{
    std::string m_s;
    ~CleansedString()
    {
        if (!m_s.empty()) OPENSSL_cleanse(&m_s[0], m_s.size());
    }
};

}  // namespace

std::unique_ptr<WQZipAesCipher> WQZipAesCipher::ForWriting(const std::string& sPassword, int iStrength)
{
    unsigned char aSalt[MAX_SALT_LENGTH];
    // Must come before RAND_bytes: the salt length grows with the strength, and a strength of 4
    // would ask for 20 bytes in a 16-byte array.
    if (iStrength < 1 || iStrength > 3) WQZipThrowError(ZIP_ER_INVAL);
    if (RAND_bytes(aSalt, static_cast<int>(SaltLength(iStrength))) != 1) ThrowCryptoError("RAND_bytes");
    CleansedString derived{DeriveKeys(sPassword, iStrength, aSalt)};
    return std::unique_ptr<WQZipAesCipher>(new WQZipAesCipher(iStrength, aSalt, derived.m_s));
}

std::unique_ptr<WQZipAesCipher> WQZipAesCipher::ForReading(const std::string& sPassword, int iStrength,
                                                           const unsigned char* pSalt)
{
    CleansedString derived{DeriveKeys(sPassword, iStrength, pSalt)};
    return std::unique_ptr<WQZipAesCipher>(new WQZipAesCipher(iStrength, pSalt, derived.m_s));
}

WQZipAesKeyCache::~WQZipAesKeyCache()
{
    Clear();
}

std::unique_ptr<WQZipAesCipher> WQZipAesKeyCache::ForReading(const std::string& sPassword, int iStrength,
                                                             const unsigned char* pSalt)
{
    // The map holds keys of one password at a time and its lookup key does not include the
    // password, so another password has to empty it first.
    if (sPassword != m_sPassword)
    {
        Clear();
        m_sPassword = sPassword;
    }
    if (iStrength < 1 || iStrength > 3) WQZipThrowError(ZIP_ER_INVAL);
    // One byte of strength and then the salt: 17 bytes for strength 3, 9 for strength 1.
    std::string sKey(1, static_cast<char>(iStrength));
    sKey.append(reinterpret_cast<const char*>(pSalt), WQZipAesCipher::SaltLength(iStrength));
    auto it = m_derived.find(sKey);
    if (it == m_derived.end())
    {
        // Derived before the map is touched, so a derivation that throws leaves no empty entry to
        // be found next time. The swap then hands the keys over without leaving an unwiped copy.
        CleansedString derived{WQZipAesCipher::DeriveKeys(sPassword, iStrength, pSalt)};
        it = m_derived.emplace(std::move(sKey), std::string()).first;
        it->second.swap(derived.m_s);
    }
    // Each call gets a cipher of its own, with its own position and HMAC, so entries sharing
    // cached keys do not disturb each other.
    return std::unique_ptr<WQZipAesCipher>(new WQZipAesCipher(iStrength, pSalt, it->second));
}

void WQZipAesKeyCache::Clear()
{
    // The bytes are wiped before the map releases them, since freeing memory does not clear it.
    for (auto& entry : m_derived)
        if (!entry.second.empty()) OPENSSL_cleanse(&entry.second[0], entry.second.size());
    m_derived.clear();
    if (!m_sPassword.empty()) OPENSSL_cleanse(&m_sPassword[0], m_sPassword.size());
    m_sPassword.clear();
}

WQZipAesWriteKeys::~WQZipAesWriteKeys()
{
    Clear();
}

int WQZipAesWriteKeys::Threads()
{
    // Counts the cores in this process's affinity mask, not those of the machine. A mask of 64
    // cores gives 16 threads; if the mask cannot be read, the answer is 1.
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 1;
    return std::max(1, std::min(MAX_THREADS, CPU_COUNT(&cpus)));
}

void WQZipAesWriteKeys::Clear()
{
    for (Derived& derived : m_aReady)
    {
        if (!derived.m_sKeys.empty()) OPENSSL_cleanse(&derived.m_sKeys[0], derived.m_sKeys.size());
        OPENSSL_cleanse(derived.m_aSalt, sizeof derived.m_aSalt);
    }
    m_aReady.clear();
    if (!m_sPassword.empty()) OPENSSL_cleanse(&m_sPassword[0], m_sPassword.size());
    m_sPassword.clear();
    // The next password or strength starts again with small batches.
    m_uiPerThread = 1;
}

std::unique_ptr<WQZipAesCipher> WQZipAesWriteKeys::ForWriting(const std::string& sPassword, int iStrength)
{
    if (iStrength < 1 || iStrength > 3) WQZipThrowError(ZIP_ER_INVAL);
    // A forked child inherits a copy of the ready keys but has another process id, so it wipes
    // them and derives its own. The id starts at 0, so the first call comes through here too.
    if (m_pid != ::getpid() || iStrength != m_iStrength || sPassword != m_sPassword)
    {
        Clear();
        m_sPassword = sPassword;
        m_iStrength = iStrength;
        m_pid = ::getpid();
    }
    if (m_aReady.empty()) Refill(sPassword, iStrength);
    // A reference into the vector: the salt is wiped through it before pop_back ends its life. By
    // then the cipher has copied the salt into its header and taken up the keys.
    Derived& derived = m_aReady.back();
    CleansedString keys{std::move(derived.m_sKeys)};
    std::unique_ptr<WQZipAesCipher> pCipher(new WQZipAesCipher(iStrength, derived.m_aSalt, keys.m_s));
    OPENSSL_cleanse(derived.m_aSalt, sizeof derived.m_aSalt);
    m_aReady.pop_back();
    return pCipher;
}

void WQZipAesWriteKeys::Refill(const std::string& sPassword, int iStrength)
{
    const size_t uiThreads = static_cast<size_t>(Threads());
    // A single thread gains nothing by deriving ahead, so it makes one key per call. With 4
    // threads successive batches hold 4, 8, 16, 32 and then 32 keys.
    const size_t uiPerThread = uiThreads > 1 ? m_uiPerThread : 1;
    std::vector<Derived> aBatch(uiThreads * uiPerThread);
    const size_t uiSalt = WQZipAesCipher::SaltLength(iStrength);
    // All salts are drawn before a thread is started, so a failure here can throw with nothing to
    // join.
    for (Derived& derived : aBatch)
        if (RAND_bytes(derived.m_aSalt, static_cast<int>(uiSalt)) != 1) ThrowCryptoError("RAND_bytes");

    // Each thread, the calling one too, takes the next key not yet taken: a thread whose core is
    // busy with other work holds up no share of its own.
    std::vector<std::exception_ptr> apErrors(uiThreads);
    // fetch_add hands out each index once, so no two threads write the same element and the batch
    // needs no lock.
    std::atomic<size_t> uiNext{0};
    auto derive = [&](size_t uiThread) {
        try
        {
            for (size_t i; (i = uiNext.fetch_add(1)) < aBatch.size();)
                aBatch[i].m_sKeys = WQZipAesCipher::DeriveKeys(sPassword, iStrength, aBatch[i].m_aSalt);
        }
        catch (...)
        {
            // An exception leaving a thread's function would end the process, so it is parked in
            // the slot of that thread and rethrown after the join.
            apErrors[uiThread] = std::current_exception();
            // Moves the index past the end, so the other threads stop after the key they are on.
            uiNext = aBatch.size();
        }
    };
    std::vector<std::thread> aThreads;
    // Room for all of them now, so that emplace_back does not have to grow the vector while
    // threads are running.
    aThreads.reserve(uiThreads - 1);
    size_t uiStarted = 1;
    for (; uiStarted < uiThreads; ++uiStarted)
    {
        try
        {
            aThreads.emplace_back(derive, uiStarted);
        }
        catch (const std::system_error&)
        {
            break;  // no more threads to be had: the calling thread derives the rest
        }
    }
    // The calling thread is number 0, which is why the started ones count from 1. The lambda
    // catches everything, so the joins below are reached.
    derive(0);
    // The threads use the batch, the error slots and the index by reference; they must have ended
    // before these are read or go out of scope.
    for (std::thread& thread : aThreads) thread.join();

    // One failure discards the whole batch, wiping the keys that did succeed. The error rethrown
    // is that of the lowest thread number, not the earliest in time.
    for (const std::exception_ptr& pError : apErrors)
    {
        if (!pError) continue;
        for (Derived& derived : aBatch)
            if (!derived.m_sKeys.empty()) OPENSSL_cleanse(&derived.m_sKeys[0], derived.m_sKeys.size());
        std::rethrow_exception(pError);
    }
    for (Derived& derived : aBatch) m_aReady.push_back(std::move(derived));
    m_uiPerThread = std::min(MAX_PER_THREAD, 2 * uiPerThread);
}

WQZipAesCipher::WQZipAesCipher(int iStrength, const unsigned char* pSalt, const std::string& sDerived)
    : m_iStrength(iStrength), m_aHeader(), m_pContexts(new Contexts), m_uiCounter(1), m_uiKeystreamUsed(0),
      m_aPartial()
{
    const size_t uiSalt = SaltLength(iStrength);
    const size_t uiKey = KeyLength(iStrength);
    // For strength 3, bytes 0 to 31 are the encryption key, 32 to 63 the HMAC key and 64 to 65 the
    // password check.
    const unsigned char* pDerived = reinterpret_cast<const unsigned char*>(sDerived.data());
    std::memcpy(m_aHeader, pSalt, uiSalt);
    std::memcpy(m_aHeader + uiSalt, pDerived + 2 * uiKey, VERIFIER_LENGTH);

    Contexts& c = *m_pContexts;
    c.m_pCipher = EVP_CIPHER_CTX_new();
    if (!c.m_pCipher) ThrowCryptoError("EVP_CIPHER_CTX_new");
    // Set up for encryption even when reading: both directions XOR with the same encrypted counter
    // blocks.
    if (EVP_EncryptInit_ex(c.m_pCipher, EcbCipher(iStrength), nullptr, pDerived, nullptr) != 1)
        ThrowCryptoError("EVP_EncryptInit_ex");
    if (EVP_CIPHER_CTX_set_padding(c.m_pCipher, 0) != 1) ThrowCryptoError("EVP_CIPHER_CTX_set_padding");
    // Kept because Restart keys the HMAC anew each time.
    std::memcpy(c.m_aMacKey, pDerived + uiKey, uiKey);
    c.m_uiMacKeyLength = uiKey;
    if (!Hmac()) ThrowCryptoError("EVP_MAC_fetch");
    c.m_pMac = EVP_MAC_CTX_new(Hmac());
    if (!c.m_pMac) ThrowCryptoError("EVP_MAC_CTX_new");
    Restart();
}

WQZipAesCipher::~WQZipAesCipher()
{
    OPENSSL_cleanse(m_aPartial, sizeof m_aPartial);
}

bool WQZipAesCipher::VerifierMatches(const unsigned char* pStored) const
{
    // The check is only two bytes, so about one wrong password in 65536 passes it; the
    // authentication code has to settle the rest.
    return CRYPTO_memcmp(pStored, m_aHeader + SaltLength(m_iStrength), VERIFIER_LENGTH) == 0;
}

void WQZipAesCipher::Restart()
{
    Contexts& c = *m_pContexts;
    // A writable array because the parameter constructor takes a non-const pointer; the length 0
    // makes it measure the string itself.
    char szDigest[] = "SHA1";
    const OSSL_PARAM aParams[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, szDigest, 0),
                                  OSSL_PARAM_construct_end()};
    if (EVP_MAC_init(c.m_pMac, c.m_aMacKey, c.m_uiMacKeyLength, aParams) != 1) ThrowCryptoError("EVP_MAC_init");
    // Resetting the counter is enough for the cipher side, as ECB carries nothing from one block
    // to the next.
    m_uiCounter = 1;
    m_uiKeystreamUsed = 0;
}

void WQZipAesCipher::Seek(uint64_t uiOffset)
{
    if (uiOffset % BLOCK != 0) WQZipThrowError(ZIP_ER_INTERNAL);
    // Block 0 has counter 1, so offset 65536 gives 1 + 4096 = 4097.
    m_uiCounter = 1 + uiOffset / BLOCK;
    m_uiKeystreamUsed = 0;
}

// Calls may be of any length. After 20 bytes, two blocks have been made and the second is kept
// with 4 bytes used; a call of 30 then takes its last 12 bytes, makes two more blocks for the
// other 18 and keeps the last with 2 used.
void WQZipAesCipher::Crypt(unsigned char* pData, size_t uiLength, unsigned char* pRoom)
{
    // The rest of a block begun by the last call.
    while (m_uiKeystreamUsed != 0 && uiLength > 0)
    {
        *pData++ ^= m_aPartial[m_uiKeystreamUsed++];
        --uiLength;
        // Zero means that no block is left over, which also ends the loop.
        if (m_uiKeystreamUsed == BLOCK) m_uiKeystreamUsed = 0;
    }
    if (uiLength == 0) return;

    unsigned char* pKeystream = pRoom ? pRoom : Keystream();
    const size_t uiRoom = KEYSTREAM_BLOCKS;

    while (uiLength > 0)
    {
        // Rounded up to whole blocks, at most 4096 a round, which is 65536 bytes.
        const size_t uiCount = std::min((uiLength + BLOCK - 1) / BLOCK, uiRoom);
        MakeKeystream(pKeystream, uiCount);

        const size_t uiUsed = std::min(uiLength, uiCount * BLOCK);
        XorInto(pData, pKeystream, uiUsed);
        pData += uiUsed;
        uiLength -= uiUsed;
        // Only the last round can get here, since a round that does not finish the data uses whole
        // blocks.
        if (uiUsed % BLOCK != 0)
        {
            // Ends inside its last block: keep that block's keystream for the next call.
            std::memcpy(m_aPartial, pKeystream + (uiCount - 1) * BLOCK, BLOCK);
            m_uiKeystreamUsed = uiUsed % BLOCK;
        }
    }
}

void WQZipAesCipher::MakeKeystream(unsigned char* pKeystream, size_t uiBlocks)
{
    // Counter blocks: a 128-bit little-endian number, of which the high half stays 0.
    for (size_t i = 0; i < uiBlocks; ++i)
    {
        uint64_t uiCounter = m_uiCounter + i;
        unsigned char* pBlock = pKeystream + i * BLOCK;
        // Shifts give the same byte order on any host: counter 258 is stored as 2, 1, 0 and so on.
        for (int b = 0; b < 8; ++b) pBlock[b] = static_cast<unsigned char>(uiCounter >> (8 * b));
        std::memset(pBlock + 8, 0, 8);
    }
    int iOut = 0;
    // Encrypts the counter blocks in place. Both callers ask for at most 4096 blocks, so the byte
    // count fits an int.
    if (EVP_EncryptUpdate(m_pContexts->m_pCipher, pKeystream, &iOut, pKeystream, static_cast<int>(uiBlocks * BLOCK)) != 1 ||
        iOut != static_cast<int>(uiBlocks * BLOCK))
        ThrowCryptoError("EVP_EncryptUpdate");
    m_uiCounter += uiBlocks;
}

void WQZipAesCipher::AuthenticateEncrypted(const unsigned char* pPlain, size_t uiLength, unsigned char* pRoom)
{
    // The keystream must begin at block 1 to give back the original ciphertext. This also means
    // the data has to come in one call: a second one without a Restart finds the counter moved on
    // and throws.
    if (m_uiCounter != 1 || m_uiKeystreamUsed != 0) WQZipThrowError(ZIP_ER_INTERNAL);
    static_assert(ROOM_LENGTH % BLOCK == 0, "whole blocks of keystream");
    while (uiLength > 0)
    {
        const size_t uiPart = std::min(uiLength, ROOM_LENGTH);
        // Only the last piece can end inside a block. Its spare keystream is not kept, so Crypt
        // cannot simply go on from here after such a length.
        MakeKeystream(pRoom, (uiPart + BLOCK - 1) / BLOCK);
        XorInto(pRoom, pPlain, uiPart);
        Authenticate(pRoom, uiPart);
        pPlain += uiPart;
        uiLength -= uiPart;
    }
}

void WQZipAesCipher::Authenticate(const unsigned char* pData, size_t uiLength)
{
    if (uiLength > 0 && EVP_MAC_update(m_pContexts->m_pMac, pData, uiLength) != 1) ThrowCryptoError("EVP_MAC_update");
}

void WQZipAesCipher::FinishMac(unsigned char* pMac)
{
    unsigned char aFull[EVP_MAX_MD_SIZE];
    size_t uiFull = 0;
    // HMAC-SHA1 gives 20 bytes, of which the first 10 are stored. This ends the computation, so
    // Restart is needed before authenticating again; the same goes for MacMatches, which calls
    // this.
    if (EVP_MAC_final(m_pContexts->m_pMac, aFull, &uiFull, sizeof aFull) != 1 || uiFull < MAC_LENGTH)
        ThrowCryptoError("EVP_MAC_final");
    std::memcpy(pMac, aFull, MAC_LENGTH);
}

bool WQZipAesCipher::MacMatches(const unsigned char* pStored)
{
    unsigned char aMac[MAC_LENGTH];
    FinishMac(aMac);
    return SameMac(aMac, pStored);
}

bool WQZipAesCipher::SameMac(const unsigned char* pOne, const unsigned char* pOther)
{
    return CRYPTO_memcmp(pOne, pOther, MAC_LENGTH) == 0;
}
