// Writes smooth float arrays through the archive classes at level 5 and deflates the same bytes
// with zlib alone, then reads the archive back and inflates with zlib alone; prints the times,
// their ratios and the peak resident memory.
//
//   bench_zip_write [directory] [entries] [MiB per entry]
#include "WQOZipArchive.h"

#include <zlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "BenchSupport.h"

namespace {

// Shared by the archive and by raw zlib, so the printed ratios compare the same compression
// effort.
const int LEVEL = 5;
const char* const PASSWORD = "bench password";

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point tStart)
{
    return std::chrono::duration<double>(Clock::now() - tStart).count();
}

// A field over a mesh: smooth in the index, different per entry.
inline float Value(int iEntry, size_t i)
{
    // One step of the index moves x by 1e-5, so a sine period spans about 628,000 floats and
    // neighbours differ by less than 0.002. The result depends on the two arguments alone, which
    // lets Matches recompute the expected data instead of keeping a copy.
    double x = static_cast<double>(i) * 1e-5;
    return static_cast<float>(100.0 * std::sin(x + iEntry) + 20.0 * std::cos(3.7 * x) + 0.5 * x);
}

void Generate(int iEntry, std::vector<float>& aValues)
{
    for (size_t i = 0; i < aValues.size(); ++i) aValues[i] = Value(iEntry, i);
}

// The byte count is checked first, so the loop cannot run past a short buffer. Floats are compared
// exactly: the data must come back bit for bit, and Value repeats the same calculation.
bool Matches(int iEntry, const void* pData, size_t uiBytes, size_t uiCount)
{
    if (uiBytes != uiCount * sizeof(float)) return false;
    const float* pValues = static_cast<const float*>(pData);
    for (size_t i = 0; i < uiCount; ++i)
        if (pValues[i] != Value(iEntry, i)) return false;
    return true;
}

double PeakMiB()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in KiB, hence one division to reach MiB. It is a high-water mark
    // that does not fall when memory is freed, so a reading covers everything the process did
    // before it.
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::string EntryName(int iEntry)
{
    char szName[64];
    // Writing and reading both build the name here and must agree on it. Entry 7 becomes
    // Database001\Results\Values0007.dat.
    std::snprintf(szName, sizeof(szName), "Database001\\Results\\Values%04d.dat", iEntry);
    return szName;
}

// Seconds to write all entries through the archive, close included.
double WriteArchive(const std::string& sPath, bool bPassword, int iEntries, std::vector<float>& aValues)
{
    WQZipArchive zip;
    zip.SetEncryptionMethod(bPassword ? WQZipArchive::ENCRYPTION_AES256 : WQZipArchive::ENCRYPTION_NONE);
    zip.SetPassword(bPassword ? PASSWORD : "");
    // Adds up only the spans spent in archive calls; the clock restarts after Generate, so making
    // the data is not counted.
    double dSeconds = 0.0;
    Clock::time_point t = Clock::now();
    zip.Open(sPath, WQZipArchive::OPEN_CREATE);
    dSeconds += Seconds(t);
    for (int k = 0; k < iEntries; ++k)
    {
        Generate(k, aValues);
        t = Clock::now();
        WQZipMemFile source;
        // The memory file works directly on the vector's storage. Detach has to come before source
        // goes out of scope, because the vector still owns that buffer and refills it for the next
        // entry.
        source.Attach(aValues.data(), aValues.size() * sizeof(float));
        zip.AddNewFile(source, EntryName(k), LEVEL);
        source.Detach();
        dSeconds += Seconds(t);
    }
    t = Clock::now();
    zip.Close();
    return dSeconds + Seconds(t);
}

// Seconds to read all entries back; exits when one differs.
double ReadArchive(const std::string& sPath, bool bPassword, int iEntries, size_t uiCount)
{
    WQZipArchive zip;
    if (bPassword) zip.SetPassword(PASSWORD);
    double dSeconds = 0.0;
    Clock::time_point t = Clock::now();
    zip.Open(sPath, WQZipArchive::OPEN_READ_ONLY);
    dSeconds += Seconds(t);
    for (int k = 0; k < iEntries; ++k)
    {
        t = Clock::now();
        WQZipMemFile target;
        zip.ExtractFile(zip.FindFile(EntryName(k)), target);
        // The length is read before Detach, which takes the buffer away from target.
        size_t uiBytes = target.GetLength();
        // From here the buffer belongs to this function and is released with std::free. The clock
        // stops before the comparison, so checking does not count as reading.
        void* pData = target.Detach();
        dSeconds += Seconds(t);
        bool bMatches = Matches(k, pData, uiBytes, uiCount);
        std::free(pData);
        if (!bMatches)
        {
            std::fprintf(stderr, "entry %d read back wrong\n", k);
            std::exit(1);
        }
    }
    t = Clock::now();
    zip.Close();
    return dSeconds + Seconds(t);
}

// Totals over all entries; main divides the archive times by these seconds to get its ratios.
struct RawTimes
{
    double dDeflate = 0.0;
    double dInflate = 0.0;
    uint64_t uiCompressed = 0;
};

// Raw deflate streams at the same level with zlib alone, and their inflation.
RawTimes RawZlib(int iEntries, std::vector<float>& aValues)
{
    RawTimes times;
    const size_t uiBytes = aValues.size() * sizeof(float);
    // compressBound gives the worst-case size, so a single deflate call can finish even when the
    // data does not shrink. Both buffers are allocated once, outside the timed spans.
    std::vector<unsigned char> aCompressed(compressBound(static_cast<uLong>(uiBytes)));
    std::vector<float> aInflated(aValues.size());
    for (int k = 0; k < iEntries; ++k)
    {
        Generate(k, aValues);
        Clock::time_point t = Clock::now();
        // Zeroed allocator fields make zlib use its own default allocation functions.
        z_stream deflater{};
        // Negative window bits select a raw stream with a 32 KiB window and no zlib header or
        // checksum, as zip entries hold. The inflater must be given the same -15.
        deflateInit2(&deflater, LEVEL, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        deflater.next_in = reinterpret_cast<Bytef*>(aValues.data());
        deflater.avail_in = static_cast<uInt>(uiBytes);
        deflater.next_out = aCompressed.data();
        deflater.avail_out = static_cast<uInt>(aCompressed.size());
        int iResult = deflate(&deflater, Z_FINISH);
        size_t uiCompressed = deflater.total_out;
        deflateEnd(&deflater);
        times.dDeflate += Seconds(t);
        // With all input present and Z_FINISH set, Z_STREAM_END is the only result that means the
        // whole stream was written.
        if (iResult != Z_STREAM_END)
        {
            std::fprintf(stderr, "zlib deflate failed\n");
            std::exit(1);
        }
        times.uiCompressed += uiCompressed;

        t = Clock::now();
        z_stream inflater{};
        inflateInit2(&inflater, -15);
        inflater.next_in = aCompressed.data();
        inflater.avail_in = static_cast<uInt>(uiCompressed);
        inflater.next_out = reinterpret_cast<Bytef*>(aInflated.data());
        inflater.avail_out = static_cast<uInt>(uiBytes);
        iResult = inflate(&inflater, Z_FINISH);
        inflateEnd(&inflater);
        times.dInflate += Seconds(t);
        // The buffer still holds the previous entry's floats, but Value shifts the sine by the
        // entry number, so stale contents do not pass as this entry. The size passed is the
        // expected one, so Matches tests only the contents here.
        if (iResult != Z_STREAM_END || !Matches(k, aInflated.data(), uiBytes, aValues.size()))
        {
            std::fprintf(stderr, "zlib inflate failed\n");
            std::exit(1);
        }
    }
    return times;
}

// Gives 0 when the file cannot be examined.
uint64_t FileSize(const std::string& sPath)
{
    struct stat st;
    return ::stat(sPath.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (bench::PrintedHelp(argc, argv,
                           "usage: bench_zip_write [directory] [entries] [MiB per entry]\n"))
        return 0;
    const std::string sDirectory = argc > 1 ? argv[1] : "/tmp";
    const int iEntries = argc > 2 ? std::atoi(argv[2]) : 8;
    const double dEntryMiB = argc > 3 ? std::atof(argv[3]) : 25.0;
    // The default 25 MiB gives 6,553,600 floats. A fractional size is accepted and cut to whole
    // floats, and the byte totals below are computed from that count.
    const size_t uiCount = static_cast<size_t>(dEntryMiB * 1024 * 1024 / sizeof(float));
    const double dEntryBytes = static_cast<double>(uiCount * sizeof(float));
    // Decimal megabytes, unlike the MiB of the argument: 8 entries of 25 MiB make about 209.7 MB.
    const double dTotalMB = dEntryBytes * iEntries / 1e6;
    const std::string sPlain = sDirectory + "/bench_zip_plain-" + std::to_string(::getpid()) + ".zip";
    const std::string sAes = sDirectory + "/bench_zip_aes-" + std::to_string(::getpid()) + ".zip";

    std::printf("%d entries of %.1f MiB smooth floats (%.0f MB), level %d\n", iEntries, dEntryMiB, dTotalMB, LEVEL);
    // One buffer serves every phase; Generate overwrites it for each entry.
    std::vector<float> aValues(uiCount);
    double dWrite = 0.0, dWriteAes = 0.0, dRead = 0.0, dReadAes = 0.0, dPeakWrite = 0.0;
    try
    {
        dWrite = WriteArchive(sPlain, false, iEntries, aValues);
        dWriteAes = WriteArchive(sAes, true, iEntries, aValues);
        // Taken between writing and reading because the peak only grows; later it could not be
        // told apart from that of the reads.
        dPeakWrite = PeakMiB();
        dRead = ReadArchive(sPlain, false, iEntries, uiCount);
        dReadAes = ReadArchive(sAes, true, iEntries, uiCount);
    }
    catch (const WQZipException& e)
    {
        std::fprintf(stderr, "archive error: %s\n", e.GetErrorDescription().c_str());
        return 1;
    }
    // Read before RawZlib allocates its two extra buffers, which would otherwise count towards the
    // archive's peak.
    const double dPeak = PeakMiB();
    // The sizes have to be taken before the archives are unlinked.
    const uint64_t uiPlainSize = FileSize(sPlain);
    const uint64_t uiAesSize = FileSize(sAes);
    ::unlink(sPlain.c_str());
    ::unlink(sAes.c_str());

    RawTimes raw = RawZlib(iEntries, aValues);

    // All rates refer to uncompressed bytes, so reading and writing are comparable. A ratio is
    // archive seconds over raw zlib seconds: 2.4 s against 2.0 s prints 1.200, and below 1 the
    // archive was faster.
    std::printf("raw zlib deflate      %7.3f s  %7.1f MB/s  %.1f MB out\n", raw.dDeflate, dTotalMB / raw.dDeflate,
                raw.uiCompressed / 1e6);
    std::printf("archive write         %7.3f s  %7.1f MB/s  %.1f MB file  ratio %.3f (goal <= 1.15, aim 0.6)\n",
                dWrite, dTotalMB / dWrite, uiPlainSize / 1e6, dWrite / raw.dDeflate);
    std::printf("archive write AES-256 %7.3f s  %7.1f MB/s  %.1f MB file  ratio %.3f\n", dWriteAes,
                dTotalMB / dWriteAes, uiAesSize / 1e6, dWriteAes / raw.dDeflate);
    std::printf("raw zlib inflate      %7.3f s  %7.1f MB/s\n", raw.dInflate, dTotalMB / raw.dInflate);
    std::printf("archive read          %7.3f s  %7.1f MB/s  ratio %.3f (aim <= 1.15)\n", dRead, dTotalMB / dRead,
                dRead / raw.dInflate);
    std::printf("archive read AES-256  %7.3f s  %7.1f MB/s  ratio %.3f\n", dReadAes, dTotalMB / dReadAes,
                dReadAes / raw.dInflate);
    // For 25 MiB entries this is 1.5 x 25 + 64 = 101.5 MiB. The goal is only printed; exceeding it
    // does not change the exit code.
    const double dLimit = 1.5 * dEntryBytes / (1024.0 * 1024.0) + 64.0;
    std::printf("peak resident memory  %7.1f MiB after the writes, %.1f MiB after the reads "
                "(goal < %.1f MiB: 1.5 x entry + 64 MiB)\n", dPeakWrite, dPeak, dLimit);
    return 0;
}
