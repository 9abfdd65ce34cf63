#pragma once

#include <cstddef>

// A byte buffer that an archive is opened over, that an entry is added from, or that an
// extracted entry is written into. An owned buffer comes from malloc, so whoever detaches
// it releases it with free.
class WQZipMemFile
{
public:
    WQZipMemFile();
    ~WQZipMemFile();

    WQZipMemFile(const WQZipMemFile&) = delete;
    WQZipMemFile& operator=(const WQZipMemFile&) = delete;

    // Wraps the caller's bytes without copying or owning them; what was held before is released.
    void Attach(void* pData, size_t uiLength);
    // Hands the buffer over and leaves the file empty; the caller owns it unless it was attached.
    // Null when the file is empty.
    void* Detach();
    // Appends bytes; an attached buffer is first copied into an owned one.
    void Write(const void* pData, size_t uiLength);

    size_t GetLength() const;
    const void* GetData() const;

private:
    friend class WQZipArchive;

    // Takes over a malloc'ed buffer, releasing what was held before.
    void Adopt(void* pMalloced, size_t uiLength);
    void Release();

    unsigned char* m_pData;
    size_t m_uiLength;
    size_t m_uiCapacity;
    bool m_bOwned;
};
