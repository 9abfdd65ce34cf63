#pragma once

#include <algorithm>
#include <atomic>

// The widest vectors (16, 32 or 64 bytes) this processor has, for the loops that choose their
// vector width when they run.
inline int WQProcessorVectorBytes()
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    static const int iBytes = __builtin_cpu_supports("avx512f") ? 64 : __builtin_cpu_supports("avx2") ? 32 : 16;
    return iBytes;
#else
    return 16;
#endif
}

// The width one family of such loops takes: what the processor has, up to the widest loops the
// family was built with, and up to a limit that lets tests check the narrower loops too.
class WQVectorWidth
{
public:
    explicit constexpr WQVectorWidth(int iBuiltBytes) : m_iBuiltBytes(iBuiltBytes), m_iLimit(64) {}

    int Get() const
    {
        return std::min(std::min(WQProcessorVectorBytes(), m_iBuiltBytes), m_iLimit.load(std::memory_order_relaxed));
    }
    // Returns the width then in force.
    int Limit(int iMaxBytes)
    {
        m_iLimit.store(iMaxBytes >= 64 ? 64 : iMaxBytes >= 32 ? 32 : 16, std::memory_order_relaxed);
        return Get();
    }

private:
    const int m_iBuiltBytes;
    std::atomic<int> m_iLimit;
};
