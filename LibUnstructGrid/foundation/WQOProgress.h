#pragma once

#include "WQOBaseTypes.h"
#include "WQOString.h"

// Progress and cancellation channel of long operations. The base keeps a nested percent range
// and maps each (sub)task's own 0..100 into it; an application derives from it and overrides
// the hooks to show progress or to ask for cancellation.
//
// Operations take the progress object as an optional pointer: the static forms accept a null
// object, do nothing and answer the neutral value.
class WQProgress
{
public:
    WQProgress();
    virtual ~WQProgress();

    void SetPercent(int iPctCompl);
    void SetProgress(int iNum, int iTotalNum);
    bool SetPercentAndCheckCancel(int iPctCompl);  // true: stop, nothing was reported
    bool IsCancelled();
    void SetMessage(const char16_t* szFormat, ...);
    void SetMessage(const WQString& sMessage);  // the text as it is, not a format

    // Narrows the range; returns the previous one, which the caller hands to PopRange.
    WQIntRange PushRange(int iFromPct, int iToPct);
    WQIntRange PushRange(const WQIntRange& range);
    int PopRange(const WQIntRange& previous);
    int GetRangeLevel() const;
    int MapValue(int iValue) const;

    static void SetPercent(WQProgress* pProgress, int iPctCompl);
    static void SetProgress(WQProgress* pProgress, int iNum, int iTotalNum);
    static bool SetPercentAndCheckCancel(WQProgress* pProgress, int iPctCompl);
    static bool IsCancelled(WQProgress* pProgress);
    static void SetMessage(WQProgress* pProgress, const char16_t* szFormat, ...);
    static void SetMessage(WQProgress* pProgress, const WQString& sMessage);
    static WQIntRange PushRange(WQProgress* pProgress, int iFromPct, int iToPct);
    static WQIntRange PushRange(WQProgress* pProgress, const WQIntRange& range);
    static int PopRange(WQProgress* pProgress, const WQIntRange& previous);
    static int GetRangeLevel(const WQProgress* pProgress);

protected:
    // Told each reported percent on the overall 0..100 scale.
    virtual void OnPercent(int iPercent);
    virtual bool IsCancelRequested();
    virtual void OnMessage(const WQString& sMessage);

private:
    WQIntRange m_range;
    int m_iRangeLevel;
};
