/*
 * Turns the progress of nested work steps into one overall percentage. A percent passed in is
 * mapped through the current range and handed to OnPercent, while messages go to OnMessage
 * unchanged; the base versions of these hooks do nothing. PushRange narrows the range for a
 * sub-step and returns the old one, which the caller keeps and gives back to PopRange.
 */
#include "WQOProgress.h"

#include <cstdint>

WQProgress::WQProgress() : m_range(0, 100), m_iRangeLevel(0) {}

WQProgress::~WQProgress() {}

void WQProgress::OnPercent(int) {}

bool WQProgress::IsCancelRequested()
{
    return false;
}

void WQProgress::OnMessage(const WQString&) {}

void WQProgress::SetPercent(int iPctCompl)
{
    SetPercent(this, iPctCompl);
}

void WQProgress::SetProgress(int iNum, int iTotalNum)
{
    SetProgress(this, iNum, iTotalNum);
}

bool WQProgress::SetPercentAndCheckCancel(int iPctCompl)
{
    return SetPercentAndCheckCancel(this, iPctCompl);
}

bool WQProgress::IsCancelled()
{
    return IsCancelRequested();
}

void WQProgress::SetMessage(const char16_t* szFormat, ...)
{
    va_list args;
    va_start(args, szFormat);
    WQString sMessage;
    try
    {
        sMessage = WQString::FormatV(szFormat, args);
    }
    catch (...)
    {
        // The argument list must be ended on a throw too, before the exception travels on.
        va_end(args);
        throw;
    }
    va_end(args);
    OnMessage(sMessage);
}

void WQProgress::SetMessage(const WQString& sMessage)
{
    OnMessage(sMessage);
}

WQIntRange WQProgress::PushRange(int iFromPct, int iToPct)
{
    RVK_ASSERT(iFromPct >= 0 && iFromPct <= 100);
    RVK_ASSERT(iToPct >= 0 && iToPct <= 100);
    RVK_ASSERT(iFromPct <= iToPct);

    const WQIntRange previous = m_range;
    // Both ends are mapped through the range still in force, so m_range may change only
    // afterwards. Inside 20 to 60, pushing 50 to 100 gives 40 to 60.
    const int iTo = MapValue(iToPct);
    const int iFrom = MapValue(iFromPct);
    m_range = WQIntRange(iFrom, iTo);
    ++m_iRangeLevel;
    return previous;
}

WQIntRange WQProgress::PushRange(const WQIntRange& range)
{
    return PushRange(range.min, range.max);
}

// The order is not checked: pop in reverse order of pushing, each time with the value that push
// returned, or later percents are mapped through the wrong range.
int WQProgress::PopRange(const WQIntRange& previous)
{
    m_range = previous;
    return --m_iRangeLevel;
}

int WQProgress::GetRangeLevel() const
{
    return m_iRangeLevel;
}

int WQProgress::MapValue(int iValue) const
{
    RVK_ASSERT(iValue >= 0 && iValue <= 100);
    if (m_range.min == 0 && m_range.max == 100) return iValue;

    // Adding 0.5 before the cast rounds to the nearest percent, as long as max is not below min.
    // With a range of 20 to 60, 50 gives 20.5, cut to 20, and adding min makes 40.
    const float fMapped = static_cast<float>(iValue) / 100.0f * static_cast<float>(m_range.max - m_range.min) + 0.5f;
    const int iMappedValue = static_cast<int>(fMapped) + m_range.min;
    RVK_ASSERT(iMappedValue >= 0 && iMappedValue <= 100);
    return iMappedValue;
}

// ---------------------------------------------------------------------------------------------
// Forms that accept an absent progress object

void WQProgress::SetPercent(WQProgress* pProgress, int iPctCompl)
{
    RVK_ASSERT(iPctCompl >= 0 && iPctCompl <= 100);
    if (pProgress) pProgress->OnPercent(pProgress->MapValue(iPctCompl));
}

void WQProgress::SetProgress(WQProgress* pProgress, int iNum, int iTotalNum)
{
    RVK_ASSERT(iNum >= 0 && iNum <= iTotalNum);
    // No items at all counts as complete, which also keeps a zero divisor out of the division
    // below.
    if (iTotalNum == 0)
    {
        SetPercent(pProgress, 100);
        return;
    }
    // In 64 bits the product cannot overflow, and the quotient is at most 100.
    const std::int64_t iScaled = static_cast<std::int64_t>(iNum) * 100;
    // Rounds down: 2 of 3 reports 66, and 100 appears only once iNum reaches iTotalNum.
    SetPercent(pProgress, static_cast<int>(iScaled / iTotalNum));
}

bool WQProgress::SetPercentAndCheckCancel(WQProgress* pProgress, int iPctCompl)
{
    RVK_ASSERT(iPctCompl >= 0 && iPctCompl <= 100);
    if (!pProgress) return false;
    // A requested cancel returns before OnPercent, so this percentage is not reported.
    if (pProgress->IsCancelRequested()) return true;
    pProgress->OnPercent(pProgress->MapValue(iPctCompl));
    return false;
}

bool WQProgress::IsCancelled(WQProgress* pProgress)
{
    return pProgress ? pProgress->IsCancelRequested() : false;
}

void WQProgress::SetMessage(WQProgress* pProgress, const char16_t* szFormat, ...)
{
    if (!pProgress) return;
    va_list args;
    va_start(args, szFormat);
    WQString sMessage;
    try
    {
        sMessage = WQString::FormatV(szFormat, args);
    }
    catch (...)
    {
        va_end(args);
        throw;
    }
    va_end(args);
    pProgress->OnMessage(sMessage);
}

void WQProgress::SetMessage(WQProgress* pProgress, const WQString& sMessage)
{
    if (pProgress) pProgress->OnMessage(sMessage);
}

WQIntRange WQProgress::PushRange(WQProgress* pProgress, int iFromPct, int iToPct)
{
    if (!pProgress)
    {
        RVK_ASSERT(iFromPct >= 0 && iFromPct <= 100);
        RVK_ASSERT(iToPct >= 0 && iToPct <= 100);
        RVK_ASSERT(iFromPct <= iToPct);
        // The full range stands in for the old one, so callers can pair this with PopRange without
        // testing for null.
        return WQIntRange(0, 100);
    }
    return pProgress->PushRange(iFromPct, iToPct);
}

WQIntRange WQProgress::PushRange(WQProgress* pProgress, const WQIntRange& range)
{
    return PushRange(pProgress, range.min, range.max);
}

int WQProgress::PopRange(WQProgress* pProgress, const WQIntRange& previous)
{
    return pProgress ? pProgress->PopRange(previous) : 0;
}

int WQProgress::GetRangeLevel(const WQProgress* pProgress)
{
    return pProgress ? pProgress->GetRangeLevel() : 0;
}
