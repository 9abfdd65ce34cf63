#include "rvkLogDestinationFile.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "rvkAssert.h"

namespace rvk {

namespace {

// Owns the C runtime file of one write; closes it when the scope ends.
class ScopedFile
{
public:
    explicit ScopedFile(const String& fileName) : m_fileName(fileName), m_filePtr(NULL) {}
    ~ScopedFile()
    {
        if (m_filePtr) std::fclose(m_filePtr);
    }

    // The 16-bit name reaches the file system as UTF-8.
    bool open(const char* mode)
    {
        RVK_ASSERT(m_filePtr == NULL);
        // Closed on exec: a program this process starts gets no copy of the log.
        m_filePtr = std::fopen(m_fileName.toSystemBytes().c_str(), (std::string(mode) + "e").c_str());
        return m_filePtr != NULL;
    }

    std::FILE* get() const { return m_filePtr; }

private:
    ScopedFile(const ScopedFile&) = delete;
    ScopedFile& operator=(const ScopedFile&) = delete;

    String m_fileName;
    std::FILE* m_filePtr;
};

}  // namespace

LogDestinationFile::LogDestinationFile(const String& fileName) : m_fileName(fileName), m_firstTimeWrite(true) {}

LogDestinationFile::~LogDestinationFile() {}

void LogDestinationFile::log(const LogEvent& logEvent)
{
    String text;
    switch (logEvent.level())
    {
        case Logger::LEVEL_ERROR:
        {
            text = logEvent.source() + String("**ERROR**: ") + logEvent.message();
            text += errorLocationLines(logEvent.location());
            break;
        }
        case Logger::LEVEL_WARNING: text = logEvent.source() + String("(warn):  ") + logEvent.message(); break;
        case Logger::LEVEL_INFO: text = logEvent.source() + String("(i): ") + logEvent.message(); break;
        case Logger::LEVEL_DEBUG: text = logEvent.source() + String("(d): ") + logEvent.message(); break;
        default: break;
    }

    // Format outside the lock; the lock keeps whole lines of different threads apart.
    const CharArray ascii = text.toAscii();
    Mutex::ScopedLock lock(m_mutex);
    writeToFile(ascii.ptr(), true);
}

String LogDestinationFile::targetName()
{
    return m_fileName;
}

void LogDestinationFile::writeToFile(const char* theString, bool addNewLine)
{
    ScopedFile file(m_fileName);

    if (m_firstTimeWrite)
    {
        // Until one open succeeds, every event starts the file afresh.
        if (!file.open("wt")) return;
        m_firstTimeWrite = false;
    }
    else
    {
        if (!file.open("at")) return;
    }

    if (theString)
    {
        std::fprintf(file.get(), addNewLine ? "%s\n" : "%s", theString);
    }
}

}  // namespace rvk
