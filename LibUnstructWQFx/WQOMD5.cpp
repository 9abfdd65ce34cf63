/*
 * Computes the 16-byte MD5 digest of data that may arrive in pieces of any length. Init sets the
 * starting state, Update gathers bytes into 64-byte blocks and has Transform mix each full block
 * into the four state words, and Final pads the data through Update and writes the state out. The
 * bit count also tells how much of the buffer is in use, so no separate fill level is kept.
 */
#include "WQOMD5.h"

#include <cstring>

namespace {

// n must lie between 1 and 31, as a shift by 32 is undefined; the table below holds 4 to 23.
inline uint32_t RotateLeft(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// Per-round shift amounts and the sine-derived constants.
const int s_aiShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                           5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                           4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                           6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

const uint32_t s_auiK[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

}  // namespace

void WQMD5::Init()
{
    m_auiState[0] = 0x67452301;
    m_auiState[1] = 0xefcdab89;
    m_auiState[2] = 0x98badcfe;
    m_auiState[3] = 0x10325476;
    m_uiNumBits = 0;
    std::memset(m_aubBuffer, 0, sizeof(m_aubBuffer));
}

// Leaves the state words at zero, which is not a starting state: Init has to run before the next
// Update.
void WQMD5::Clear()
{
    std::memset(m_auiState, 0, sizeof(m_auiState));
    m_uiNumBits = 0;
    std::memset(m_aubBuffer, 0, sizeof(m_aubBuffer));
}

void WQMD5::Transform(const unsigned char* pBlock)
{
    // Words are read least significant byte first whatever the machine's byte order.
    uint32_t m[16];
    for (int i = 0; i < 16; ++i)
    {
        m[i] = static_cast<uint32_t>(pBlock[i * 4]) | (static_cast<uint32_t>(pBlock[i * 4 + 1]) << 8) |
               (static_cast<uint32_t>(pBlock[i * 4 + 2]) << 16) | (static_cast<uint32_t>(pBlock[i * 4 + 3]) << 24);
    }

    // The rounds work on copies, because the old state is added to their result at the end.
    uint32_t a = m_auiState[0], b = m_auiState[1], c = m_auiState[2], d = m_auiState[3];
    for (int i = 0; i < 64; ++i)
    {
        uint32_t f;
        int g;
        if (i < 16)
        {
            f = (b & c) | (~b & d);
            g = i;
        }
        else if (i < 32)
        {
            f = (d & b) | (~d & c);
            // Picks the message word: i = 16 gives 81 % 16 = 1 and i = 17 gives 6, so each group
            // of 16 rounds uses every word once.
            g = (5 * i + 1) % 16;
        }
        else if (i < 48)
        {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        }
        else
        {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const uint32_t uiTemp = d;
        d = c;
        c = b;
        b = b + RotateLeft(a + f + s_auiK[i] + m[g], s_aiShift[i]);
        a = uiTemp;
    }
    m_auiState[0] += a;
    m_auiState[1] += b;
    m_auiState[2] += c;
    m_auiState[3] += d;
}

void WQMD5::Update(const void* pData, size_t uiNumBytes)
{
    const unsigned char* p = static_cast<const unsigned char*>(pData);
    // Bytes waiting in the buffer: after 70 bytes the count is 560 bits, and 70 & 63 leaves 6.
    size_t uiUsed = static_cast<size_t>((m_uiNumBits >> 3) & 63);
    m_uiNumBits += static_cast<uint64_t>(uiNumBytes) << 3;

    if (uiUsed > 0)
    {
        const size_t uiFree = 64 - uiUsed;
        if (uiNumBytes < uiFree)
        {
            std::memcpy(m_aubBuffer + uiUsed, p, uiNumBytes);
            return;
        }
        std::memcpy(m_aubBuffer + uiUsed, p, uiFree);
        Transform(m_aubBuffer);
        p += uiFree;
        uiNumBytes -= uiFree;
    }
    while (uiNumBytes >= 64)
    {
        Transform(p);
        p += 64;
        uiNumBytes -= 64;
    }
    // The buffer was emptied above or held nothing, so the rest, under 64 bytes, goes to its
    // start.
    if (uiNumBytes > 0) std::memcpy(m_aubBuffer, p, uiNumBytes);
}

void WQMD5::Final(unsigned char aubDigest[16])
{
    // Taken before the padding, since Update counts the padding bytes too.
    const uint64_t uiNumBits = m_uiNumBits;
    unsigned char aubLength[8];
    for (int i = 0; i < 8; ++i) aubLength[i] = static_cast<unsigned char>(uiNumBits >> (8 * i));

    static const unsigned char s_aubPadding[64] = {0x80};
    const size_t uiUsed = static_cast<size_t>((uiNumBits >> 3) & 63);
    // Pads to 56 bytes modulo 64 with at least one byte: 3 used gives 53, 55 gives 1 and 56 gives
    // 64. The 8 length bytes then complete the last block, so Update transforms it.
    const size_t uiPad = uiUsed < 56 ? 56 - uiUsed : 120 - uiUsed;
    Update(s_aubPadding, uiPad);
    Update(aubLength, 8);

    for (int i = 0; i < 4; ++i)
    {
        // Each state word goes out least significant byte first.
        for (int j = 0; j < 4; ++j) aubDigest[i * 4 + j] = static_cast<unsigned char>(m_auiState[i] >> (8 * j));
    }
}
