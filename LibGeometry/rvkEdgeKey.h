#pragma once

#include <cstdint>

namespace rvk {

// An undirected edge between two vertex indices, stored with the smaller index first. Its key
// value holds index1 in the upper and index2 in the lower 32 bits, read as a signed number.
class EdgeKey
{
public:
    EdgeKey(uint32_t a, uint32_t b) : m_index1(a > b ? b : a), m_index2(a > b ? a : b) {}

    uint32_t index1() const { return m_index1; }
    uint32_t index2() const { return m_index2; }

    int64_t toKeyVal() const { return static_cast<int64_t>((static_cast<uint64_t>(m_index1) << 32) | m_index2); }
    static EdgeKey fromKeyVal(int64_t keyVal)
    {
        const uint64_t bits = static_cast<uint64_t>(keyVal);
        return EdgeKey(static_cast<uint32_t>(bits >> 32), static_cast<uint32_t>(bits & 0xFFFFFFFFu));
    }

    bool operator==(const EdgeKey& other) const { return m_index1 == other.m_index1 && m_index2 == other.m_index2; }
    bool operator<(const EdgeKey& other) const
    {
        return m_index1 < other.m_index1 || (m_index1 == other.m_index1 && m_index2 < other.m_index2);
    }

private:
    uint32_t m_index1;
    uint32_t m_index2;
};

}  // namespace rvk
