#pragma once

#include "rvkLog.h"
#include "rvkMutex.h"
#include "rvkString.h"

namespace rvk {

// Writes one line per event to a text file: the source name directly followed by a level
// prefix and the message. The file is opened, written and closed for every event, so no
// handle stays open; the destination empties the file at its first successful write and
// appends from then on.
class LogDestinationFile : public LogDestination
{
public:
    explicit LogDestinationFile(const String& fileName);
    ~LogDestinationFile() override;

    void log(const LogEvent& logEvent) override;
    String targetName() override;

private:
    void writeToFile(const char* theString, bool addNewLine);

    String m_fileName;
    bool m_firstTimeWrite;
    Mutex m_mutex;
};

}  // namespace rvk
