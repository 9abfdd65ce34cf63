#pragma once

// No error recorded.
constexpr int WQ_ERR_NOT_SET = 0;

// Optional error object through which an operation reports a numeric error code.
class WQError
{
public:
    WQError();

    void SetErrorCode(int errorCode);
    int GetErrorCode() const;

    // For reporting functions that take an optional error object: a null one stores nothing.
    static void SetErrorCode(WQError* pError, int errorCode);

private:
    int m_iErrorCode;
};
