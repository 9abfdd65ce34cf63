/*
 * Keeps bytes that are either borrowed from a caller or owned from malloc, with m_bOwned deciding
 * whether they may be freed or grown. Attach and Adopt release what was held before they take a
 * new block. Borrowed bytes are not written to: the first append copies them into an owned block.
 */
#include "WQOZipMemFile.h"

#include <cstdlib>
#include <cstring>
#include <new>

WQZipMemFile::WQZipMemFile()
    : m_pData(nullptr), m_uiLength(0), m_uiCapacity(0), m_bOwned(false)
{
}

WQZipMemFile::~WQZipMemFile()
{
    Release();
}

void WQZipMemFile::Release()
{
    if (m_bOwned) std::free(m_pData);
    m_pData = nullptr;
    m_uiLength = 0;
    m_uiCapacity = 0;
    m_bOwned = false;
}

void WQZipMemFile::Attach(void* pData, size_t uiLength)
{
    Release();
    m_pData = static_cast<unsigned char*>(pData);
    m_uiLength = pData ? uiLength : 0;
    m_uiCapacity = m_uiLength;
}

void WQZipMemFile::Adopt(void* pMalloced, size_t uiLength)
{
    Release();
    m_pData = static_cast<unsigned char*>(pMalloced);
    m_uiLength = pMalloced ? uiLength : 0;
    m_uiCapacity = m_uiLength;
    m_bOwned = pMalloced != nullptr;
}

void* WQZipMemFile::Detach()
{
    void* pData = m_uiLength > 0 ? m_pData : nullptr;
    // An owned block of length 0 is freed here, since the caller gets null and has nothing to
    // free.
    if (!pData && m_bOwned) std::free(m_pData);
    m_pData = nullptr;
    m_uiLength = 0;
    m_uiCapacity = 0;
    m_bOwned = false;
    return pData;
}

void WQZipMemFile::Write(const void* pData, size_t uiLength)
{
    if (uiLength == 0) return;
    if (!m_bOwned || m_uiLength + uiLength > m_uiCapacity)
    {
        if (uiLength > static_cast<size_t>(-1) - m_uiLength) throw std::bad_alloc();
        size_t uiNeeded = m_uiLength + uiLength;
        // An attached buffer counts as no capacity. An owned one with 1000 of 1024 bytes used
        // needs 4000 for 3000 more, so 1024 doubles to 2048, then 4096.
        size_t uiCapacity = m_bOwned ? m_uiCapacity : 0;
        if (uiCapacity < 1024) uiCapacity = 1024;
        while (uiCapacity < uiNeeded)
            uiCapacity = uiCapacity > static_cast<size_t>(-1) / 2 ? uiNeeded : uiCapacity * 2;
        unsigned char* pNew;
        if (m_bOwned)
        {
            // A failed realloc leaves the old block valid, and the members change only later, so
            // the contents survive the exception.
            pNew = static_cast<unsigned char*>(std::realloc(m_pData, uiCapacity));
            if (!pNew) throw std::bad_alloc();
        }
        else
        {
            pNew = static_cast<unsigned char*>(std::malloc(uiCapacity));
            if (!pNew) throw std::bad_alloc();
            if (m_uiLength > 0) std::memcpy(pNew, m_pData, m_uiLength);
        }
        m_pData = pNew;
        m_uiCapacity = uiCapacity;
        m_bOwned = true;
    }
    std::memcpy(m_pData + m_uiLength, pData, uiLength);
    m_uiLength += uiLength;
}

size_t WQZipMemFile::GetLength() const
{
    return m_uiLength;
}

const void* WQZipMemFile::GetData() const
{
    return m_pData;
}
