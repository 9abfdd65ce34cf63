#pragma once

class WQFxAccess;

// Whoever keeps data read through an access object, to be told when an archive error is about
// to end the session: the archive can still be read then.
class WQFxAccessWatcher
{
public:
    virtual void BeforeErrorClose() = 0;

protected:
    WQFxAccessWatcher() = default;
    ~WQFxAccessWatcher();
    WQFxAccessWatcher(const WQFxAccessWatcher&) = delete;
    WQFxAccessWatcher& operator=(const WQFxAccessWatcher&) = delete;

    // One access object at a time; null stops watching.
    void Watch(WQFxAccess* pAccess);

private:
    friend class WQFxAccess;
    WQFxAccess* m_pWatched = nullptr;
};
