#pragma once

#include <cstddef>
#include <cstdint>

// MD5 message digest (RFC 1321). Used for the file's integrity checksum only: it detects
// accidental changes, it authenticates nothing.
class WQMD5
{
public:
    WQMD5() { Init(); }

    void Init();
    void Update(const void* pData, size_t uiNumBytes);
    // Finishes the digest into 16 bytes; Init must be called before the context is used again.
    void Final(unsigned char aubDigest[16]);
    // Forgets the state (the context holds data of the entries fed).
    void Clear();

private:
    void Transform(const unsigned char* pBlock);

    uint32_t m_auiState[4];
    uint64_t m_uiNumBits;
    unsigned char m_aubBuffer[64];
};
