#pragma once

#include "tovRefCountedObject.h"
#include "tovStr.h"

namespace tov {

class AssertManager;
class LogManager;
class PropertySet;

// The start-up handle of the core component; other components check its version.
class Instance : public RefCountedObject
{
public:
    ~Instance() override;

    int version() const;
    Str versionString() const;

protected:
    // A handle carries the version of the core that made it; other components compare it
    // with their own.
    explicit Instance(int version);

private:
    friend class CoreComponent;
    Instance();

    int m_version;
};

class CoreComponent
{
public:
    // Starts the component; a second call in the same process fails an assertion.
    static PtrRef<Instance> initialize();

    static int version();         // 0x20400
    static Str versionString();   // "2.4.0"

    // Raises the source "tov.version" to debug level and logs the version report there.
    static void logVersionInfo();

    // The library's single managers, made on first use; the caller gets no reference.
    static LogManager* logManager();
    static AssertManager* assertManager();

    // Applies "assertReportMode" (an int) when the set holds it.
    static void internal_configureComponent(const PropertySet& settings);
};

}  // namespace tov
