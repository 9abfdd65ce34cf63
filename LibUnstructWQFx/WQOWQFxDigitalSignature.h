#pragma once

#include "WQOMD5.h"
#include "WQOString.h"

// The default text mixed into the file checksum after the signed entries. Files written with
// it verify only with it, so it must never change.
inline constexpr char16_t WQFX_DEFAULT_CHECKSUM_SALT[] = u"Torvane WQFx integrity checksum salt, rev. 1.0!";

// Builds the file's integrity checksum (called its digital signature in the file): MD5 over the
// bytes fed, then the salt, as 32 upper-case hexadecimal digits. Anyone can recompute it, so it
// shows accidental change, not authorship. One object gives one checksum.
class WQODigitalSignature
{
public:
    explicit WQODigitalSignature(const WQString& sSalt = WQString(WQFX_DEFAULT_CHECKSUM_SALT));
    virtual ~WQODigitalSignature();

    WQODigitalSignature(const WQODigitalSignature&) = delete;
    WQODigitalSignature& operator=(const WQODigitalSignature&) = delete;

    void AddData(const void* pData, unsigned int uiNumBytes);
    void AddString(const WQString& sText);
    // Feeds the salt and finishes the checksum.
    WQString GetSignature();
    // The checksum of one text (and the salt), from a fresh start.
    WQString ComputeSignature(const WQString& sText);

private:
    void Start();

    bool m_bStarted;
    WQMD5 m_md5;
    char m_szHex[33];
    WQString m_sSalt;
};
