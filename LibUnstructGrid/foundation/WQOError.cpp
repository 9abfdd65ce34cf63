/*
 * Holds one numeric error code: a later report overwrites an earlier one, and reporting the
 * not-set value trips an assertion.
 */
#include "WQOError.h"

#include "rvkAssert.h"

WQError::WQError() : m_iErrorCode(WQ_ERR_NOT_SET) {}

void WQError::SetErrorCode(int errorCode)
{
    RVK_ASSERT(errorCode != WQ_ERR_NOT_SET);
    m_iErrorCode = errorCode;
}

int WQError::GetErrorCode() const
{
    return m_iErrorCode;
}

void WQError::SetErrorCode(WQError* pError, int errorCode)
{
    RVK_ASSERT(errorCode != WQ_ERR_NOT_SET);
    if (pError) pError->m_iErrorCode = errorCode;
}
