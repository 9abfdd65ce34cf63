#pragma once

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
