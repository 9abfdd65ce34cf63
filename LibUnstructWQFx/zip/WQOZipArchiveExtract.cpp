/*
 * Brings one entry's bytes out of an archive into a target that the caller supplies.
 * ExtractPending serves entries held in the store, ExtractCommitted those read through libzip.
 * ExtractCommitted looks at the method, encryption and declared sizes and picks a route: AES data
 * is decrypted and authenticated here, deflated data goes through libdeflate or zlib, and the rest
 * is left to libzip. Declared sizes are not taken on trust: large outputs grow as data arrives,
 * and a length that turns out different is an error. Most failures leave as exceptions, after
 * which the target's contents are not to be used.
 */
#include "WQOZipArchiveImpl.h"

namespace {

// Decrypts a large entry and checks its authentication code on a thread of its own: while the
// caller reads the ciphertext, the thread decrypts what has been read, and the caller, done
// reading, decrypts from the end until the two meet; while the caller then inflates the decrypted
// data, the thread encrypts that data again, a piece at a time, and authenticates what it gets,
// the stored ciphertext. The code would otherwise keep the caller waiting as long as inflating
// takes. Nobody sees an inflated byte before Matches says yes. Without a thread, the caller does
// all of it in Decrypted, before inflating.
class CodeChecker
{
public:
    // Takes three ciphers for the same entry because each has its own progress: pFront and pBack
    // may decrypt at the same moment, and pCheck authenticates from the first byte. pData is not
    // owned and must stay in place until this object is destroyed.
    CodeChecker(std::unique_ptr<WQZipAesCipher> pFront, std::unique_ptr<WQZipAesCipher> pBack,
                std::unique_ptr<WQZipAesCipher> pCheck, unsigned char* pData, size_t uiLength)
        : m_pFront(std::move(pFront)), m_pBack(std::move(pBack)), m_pCheck(std::move(pCheck)), m_pData(pData),
          m_uiLength(uiLength), m_uiBack(uiLength)
    {
        // Made here: what a thread allocates would stay in its own heap arena after it ends.
        m_aRoom.resize(WQZipAesCipher::ROOM_LENGTH);
        // When no thread can be started, m_thread stays unjoinable. Read and Decrypted take that
        // as the sign that the caller does the work itself, so the failure needs no flag of its
        // own.
        try
        {
            m_thread = std::thread(&CodeChecker::Work, this);
        }
        catch (const std::system_error&)
        {
        }
    }

    // Also runs when reading the entry throws halfway. The thread may then be asleep waiting for
    // bytes that won't come, so it is told to stop and joined before the members and the buffer it
    // uses go away.
    ~CodeChecker()
    {
        {
            // Set under the lock, or the thread could test its condition, miss the change and the
            // notification, and then sleep for good while the destructor waits in join.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bStop = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable()) m_thread.join();
    }

    // The thread works on this object through its address, so the object can be neither copied nor
    // moved.
    CodeChecker(const CodeChecker&) = delete;
    CodeChecker& operator=(const CodeChecker&) = delete;

    // The first uiRead bytes of the ciphertext are in place.
    void Read(size_t uiRead)
    {
        if (!m_thread.joinable()) return;
        {
            // The lock does more than guard the number: it makes the bytes the caller has just
            // written visible to the thread before the thread sees the new limit.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_uiRead = uiRead;
        }
        m_changed.notify_all();
    }

    // With all of it read: decrypts pieces from the end and waits until the whole entry is
    // decrypted; false when it could not be.
    bool Decrypted()
    {
        if (!m_thread.joinable())
        {
            // Without a thread, the front cipher decrypts everything in one go and the code is
            // worked out at once. True is returned even if Check failed, as m_bChecked then stays
            // false and Matches says no.
            if (!Crypt(*m_pFront, 0, m_uiLength)) return false;
            Check();
            return true;
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_bFailed && m_uiFront < m_uiBack)
        {
            const size_t uiTo = m_uiBack;
            // Rounds down to a piece boundary, with the minus one keeping an end that lies on a
            // boundary from giving an empty piece. If a piece were 1000 bytes and the entry 2500,
            // the caller would take 2000 to 2500 first, then 1000 to 2000. The maximum keeps it
            // out of what the thread has already taken.
            const size_t uiFrom = std::max(m_uiFront, (uiTo - 1) / AES_PIECE * AES_PIECE);
            // The piece is claimed before the lock is released, so the thread stops short of it
            // while it is being decrypted. Decrypting a byte twice would garble it again.
            m_uiBack = uiFrom;
            lock.unlock();
            bool bDone = false;
            try
            {
                // The back cipher moves towards the start of the data, so it has to be positioned
                // anew for each piece; the front one simply runs on.
                m_pBack->Seek(uiFrom);
                bDone = Crypt(*m_pBack, uiFrom, uiTo);
            }
            catch (...)
            {
            }
            // Reached after an exception too, which counts as a failed piece: Done then sets
            // m_bFailed and wakes the thread so that it ends.
            lock.lock();
            Done(bDone, uiTo - uiFrom);
        }
        // The two ends having met says that every piece is taken, not that it is finished. The
        // thread may still be at its last one, so the wait is for the count of decrypted bytes.
        m_changed.wait(lock, [&] { return m_uiDecrypted == m_uiLength || m_bFailed; });
        return !m_bFailed;
    }

    // Waits for the code; whether it is the stored one.
    bool Matches(const unsigned char* pStored)
    {
        // Joining comes first because Check writes m_aMac and m_bChecked without the lock. Call
        // this after Decrypted: with bytes still unread the thread would go on waiting, and join
        // with it.
        if (m_thread.joinable()) m_thread.join();
        return m_bChecked && WQZipAesCipher::SameMac(m_aMac, pStored);
    }

private:
    // The thread's whole life: it decrypts from the front as data arrives until it meets the
    // caller's pieces, waits for the last of those, then authenticates. It returns early on a stop
    // or a failure, leaving m_bChecked false.
    void Work()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;)
        {
            // Besides new bytes to decrypt, the thread must wake when the caller has taken the
            // rest, or it would wait for work that no longer exists.
            m_changed.wait(lock, [&] { return m_bStop || m_bFailed || m_uiFront >= m_uiBack || m_uiRead > m_uiFront; });
            if (m_bStop || m_bFailed) return;
            if (m_uiFront >= m_uiBack) break;
            // A piece at a time, so that the caller finds the rest to do once it has read all.
            const size_t uiFrom = m_uiFront;
            // Bounded by what has been read, by what the caller has taken and by one piece. With
            // pieces of 1000, 5000 bytes read and the front at 2000, the thread takes 2000 to 3000
            // and then looks at the state again.
            const size_t uiTo = std::min(std::min(m_uiRead, m_uiBack), uiFrom + AES_PIECE);
            m_uiFront = uiTo;
            lock.unlock();
            const bool bDone = Crypt(*m_pFront, uiFrom, uiTo);
            lock.lock();
            Done(bDone, uiTo - uiFrom);
        }
        // The caller may still be decrypting its last piece. Check encrypts the decrypted data
        // again, so it would get a wrong code from a buffer that is still partly ciphertext.
        m_changed.wait(lock, [&] { return m_bStop || m_bFailed || m_uiDecrypted == m_uiLength; });
        if (m_bStop || m_bFailed) return;
        // Check can take long and touches nothing that the lock guards, so it runs without it and
        // the caller gets out of its wait in Decrypted.
        lock.unlock();
        Check();
    }

    // Under the lock.
    void Done(bool bDone, size_t uiLength)
    {
        if (bDone)
            m_uiDecrypted += uiLength;
        else
            m_bFailed = true;
        // Caller and thread wait on the same condition variable for different things, so both are
        // woken and each tests its own condition.
        m_changed.notify_all();
    }

    // Turns an exception into false, since one that left Work would end the whole process.
    bool Crypt(WQZipAesCipher& cipher, size_t uiFrom, size_t uiTo)
    {
        try
        {
            // The room is handed to the front cipher alone: both ciphers can be at work at once,
            // and sharing one scratch buffer would mix up their data.
            cipher.Crypt(m_pData + uiFrom, uiTo - uiFrom, &cipher == m_pFront.get() ? m_aRoom.data() : nullptr);
        }
        catch (...)
        {
            return false;
        }
        return true;
    }

    // Runs on the thread, or in Decrypted when there is none. An exception leaves m_bChecked
    // false, so a code that could not be worked out is treated like a wrong one.
    void Check()
    {
        try
        {
            // The data is encrypted again into m_aRoom and not in place, because the caller is
            // inflating from m_pData meanwhile.
            m_pCheck->AuthenticateEncrypted(m_pData, m_uiLength, m_aRoom.data());
            m_pCheck->FinishMac(m_aMac);
            m_bChecked = true;
        }
        catch (...)
        {
        }
    }

    std::unique_ptr<WQZipAesCipher> m_pFront;  // the thread's, from the first byte on
    std::unique_ptr<WQZipAesCipher> m_pBack;   // the caller's, for pieces from the end
    std::unique_ptr<WQZipAesCipher> m_pCheck;
    unsigned char* m_pData;
    size_t m_uiLength;
    std::vector<unsigned char> m_aRoom;
    unsigned char m_aMac[WQZipAesCipher::MAC_LENGTH] = {};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // This, the three counters below and the stop and failure flags are shared and used under
    // m_mutex. m_uiFront does not pass m_uiBack; the bytes between them are not yet taken by
    // either side.
    size_t m_uiRead = 0;
    size_t m_uiFront = 0;      // the thread decrypts from here on
    size_t m_uiBack;           // the caller has taken the pieces from here to the end
    size_t m_uiDecrypted = 0;  // bytes of both
    bool m_bStop = false;
    bool m_bFailed = false;
    bool m_bChecked = false;
    std::thread m_thread;
};

}  // namespace

// Made on first use and kept for later entries. It belongs to the archive, so callers must not
// free it, and it serves one decompression at a time.
libdeflate_decompressor* WQZipArchive::Impl::Decompressor()
{
    if (!m_pDecompressor)
    {
        m_pDecompressor = libdeflate_alloc_decompressor();
        if (!m_pDecompressor) WQZipThrowError(ZIP_ER_MEMORY);
    }
    return m_pDecompressor;
}

// Inflates raw deflate data that must give exactly uiSize bytes. As no place for the actual length
// is passed, libdeflate itself reports a shorter result as an error; a longer one doesn't fit.
// Both become a size mismatch, apart from damaged data.
void WQZipArchive::Impl::Inflate(const unsigned char* pIn, size_t uiInLength, unsigned char* pOut, size_t uiSize)
{
    // For an entry of size 0 pOut may be null, so libdeflate gets a valid address with no room
    // behind it.
    unsigned char uiNothing = 0;
    libdeflate_result eResult =
        libdeflate_deflate_decompress(Decompressor(), pIn, uiInLength, pOut ? pOut : &uiNothing, uiSize, nullptr);
    if (eResult == LIBDEFLATE_SHORT_OUTPUT || eResult == LIBDEFLATE_INSUFFICIENT_SPACE) ThrowSizeMismatch();
    if (eResult != LIBDEFLATE_SUCCESS) WQZipThrowError(ZIP_ER_COMPRESSED_DATA);
}

// Expects an empty buffer, as its pointer is overwritten without being freed. The memory belongs
// to the buffer, and the returned pointer is just a view of it.
unsigned char* WQZipArchive::Impl::AllocateInput(MallocBuffer& buffer, size_t uiSize)
{
    // One byte is asked for when the size is 0, because malloc(0) may return null, which would
    // look like running out of memory.
    buffer.m_pData = static_cast<unsigned char*>(std::malloc(uiSize > 0 ? uiSize : 1));
    if (!buffer.m_pData) WQZipThrowError(ZIP_ER_MEMORY);
    rvk::System::adviseHugePages(buffer.m_pData, uiSize);
    // The size is the file's word: only a small one is mapped in ahead of the read.
    if (uiSize <= POPULATE_INPUT_UP_TO) rvk::System::populatePages(buffer.m_pData, uiSize);
    return buffer.m_pData;
}

// A level 0 entry goes straight into the target. Otherwise the compressed bytes are inflated where
// they lie in memory, or from a temporary copy when they are spooled or encrypted.
void WQZipArchive::Impl::ExtractPending(const WQZipPendingEntry& entry, WQZipExtractTarget& target)
{
    unsigned char* pOut = static_cast<unsigned char*>(target.Reserve(static_cast<size_t>(entry.m_uiSize)));
    // Null is an error just for an entry that has bytes; an empty one needs no room.
    if (!pOut && entry.m_uiSize > 0) WQZipThrowError(ZIP_ER_MEMORY);
    if (entry.m_iLevel == 0)
    {
        m_pStore->GetDecrypted(entry, pOut);
        return;
    }
    const unsigned char* pIn = entry.m_aMemory.data();
    MallocBuffer compressed;
    if (entry.m_bSpooled || entry.m_pAes)
    {
        unsigned char* pStored = AllocateInput(compressed, static_cast<size_t>(entry.m_uiStoredSize));
        m_pStore->GetDecrypted(entry, pStored);
        pIn = pStored;
    }
    Inflate(pIn, entry.m_uiStoredSize, pOut, entry.m_uiSize);
}

// A message left in m_notes says more than the library's error and goes first. Swapping it out
// empties the note, so a later failure doesn't report it again. pError may be null when a note is
// known to be there.
void WQZipArchive::Impl::ThrowReadError(zip_error_t* pError)
{
    if (m_notes.sError.empty()) ThrowError(pError);
    std::string sText;
    sText.swap(m_notes.sError);
    throw WQZipException(sText);
}

// Reads on after short reads until the capacity is filled or the data ends, then insists that
// nothing follows. A result below uiCapacity is not refused here: the callers judge it, by
// inflating that many bytes or by comparing the count.
size_t WQZipArchive::Impl::ReadToEnd(EntryReader& reader, unsigned char* pDest, size_t uiCapacity)
{
    size_t uiRead = 0;
    while (uiRead < uiCapacity)
    {
        zip_int64_t iRead = reader.Read(pDest + uiRead, uiCapacity - uiRead);
        if (iRead < 0) ThrowReadError(reader.Error());
        if (iRead == 0) break;
        uiRead += static_cast<size_t>(iRead);
    }
    CloseAtEnd(reader, true);
    return uiRead;
}

// Asks for one byte more than expected. That shows data beyond the declared size, and it takes the
// reader to its end, where libzip makes its own checks such as the CRC; stopping at the last
// expected byte could skip them.
void WQZipArchive::Impl::CloseAtEnd(EntryReader& reader, bool bComplete)
{
    unsigned char uiExtra;
    zip_int64_t iExtra = reader.Read(&uiExtra, 1);
    if (iExtra < 0) ThrowReadError(reader.Error());
    if (iExtra > 0 || !bComplete) ThrowSizeMismatch();
    if (const int iError = reader.Close())
    {
        if (!m_notes.sError.empty()) ThrowReadError(nullptr);
        WQZipThrowError(iError);
    }
}

// A CRC of 0 on an encrypted entry counts as none, since AES entries may leave the field at 0 and
// rely on the authentication code. On an unencrypted entry 0 is a real value, for instance that of
// empty data.
bool WQZipArchive::Impl::CarriesCrc(const zip_stat_t& st)
{
    return (st.valid & ZIP_STAT_CRC) &&
           !(st.crc == 0 && (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE);
}

// Reads all the compressed data before it reserves the output, so a read error leaves the target
// alone. The declared size must be above 0, because a null from Reserve is taken as lack of
// memory.
void WQZipArchive::Impl::InflateWhole(zip_uint64_t uiIndex, const zip_stat_t& st, WQZipExtractTarget& target)
{
    EntryReader reader(nullptr);
    OpenEntry(reader, uiIndex, ZIP_FL_COMPRESSED);
    size_t uiCapacity = static_cast<size_t>(st.comp_size);
    MallocBuffer compressed;
    unsigned char* pCompressed = InputBuffer(compressed, uiCapacity);
    const size_t uiRead = ReadToEnd(reader, pCompressed, uiCapacity);

    const size_t uiSize = static_cast<size_t>(st.size);
    unsigned char* pOut = static_cast<unsigned char*>(target.Reserve(uiSize));
    if (!pOut) WQZipThrowError(ZIP_ER_MEMORY);
    Inflate(pCompressed, uiRead, pOut, uiSize);
    // libzip handed out compressed data and so has not compared the CRC of the inflated bytes;
    // that is done here.
    if (CarriesCrc(st) && libdeflate_crc32(0, pOut, uiSize) != st.crc) WQZipThrowError(ZIP_ER_CRC);
}

// Requests up to KEEP_INPUT_UP_TO share m_input, which later entries use again; larger ones go
// into the caller's own buffer and are freed with it. A pointer into m_input holds until the next
// call, which may replace the block.
unsigned char* WQZipArchive::Impl::InputBuffer(MallocBuffer& owned, size_t uiCapacity)
{
    if (uiCapacity > KEEP_INPUT_UP_TO) return AllocateInput(owned, uiCapacity);
    if (!m_input.m_pData || m_uiInputSize < uiCapacity)
    {
        // Doubling spares a new allocation for each slightly larger entry. With 100000 bytes kept
        // and 120000 wanted, 200000 are allocated if the limit allows, otherwise the limit.
        const size_t uiGrown = std::max(uiCapacity, std::min(KEEP_INPUT_UP_TO, 2 * m_uiInputSize));
        std::free(m_input.Release());
        // Set to 0 before the allocation, which may throw, so that the recorded size does not
        // claim room that is gone.
        m_uiInputSize = 0;
        AllocateInput(m_input, uiGrown);
        m_uiInputSize = uiGrown;
    }
    return m_input.m_pData;
}

// With bThrow false, a read error ends the loop just as the end of the data does, and the caller
// sees nothing but a smaller count.
size_t WQZipArchive::Impl::ReadSome(EntryReader& reader, unsigned char* pDest, size_t uiCapacity, bool bThrow)
{
    size_t uiRead = 0;
    while (uiRead < uiCapacity)
    {
        zip_int64_t iRead = reader.Read(pDest + uiRead, uiCapacity - uiRead);
        if (iRead < 0 && !bThrow) break;
        if (iRead < 0) ThrowError(reader.Error());
        if (iRead == 0) break;
        uiRead += static_cast<size_t>(iRead);
    }
    return uiRead;
}

void WQZipArchive::Impl::ReadExactly(EntryReader& reader, unsigned char* pDest, size_t uiLength)
{
    if (ReadSome(reader, pDest, uiLength) != uiLength) ThrowSizeMismatch();
}

// Gives the first output room and its capacity. A size up to TRUSTED_ALLOCATION is reserved in the
// target at full length; a larger one starts with that much in grown, so a false size in the
// archive costs no more until data really arrives. Null comes back just for size 0.
unsigned char* WQZipArchive::Impl::FirstOutput(WQZipExtractTarget& target, uint64_t uiSize, MallocBuffer& grown,
                                               size_t* puiCapacity)
{
    *puiCapacity = static_cast<size_t>(std::min<uint64_t>(uiSize, TRUSTED_ALLOCATION));
    if (uiSize <= TRUSTED_ALLOCATION)
    {
        unsigned char* pData = static_cast<unsigned char*>(target.Reserve(static_cast<size_t>(uiSize)));
        if (!pData && uiSize > 0) WQZipThrowError(ZIP_ER_MEMORY);
        return pData;
    }
    grown.m_pData = static_cast<unsigned char*>(std::malloc(*puiCapacity));
    if (!grown.m_pData) WQZipThrowError(ZIP_ER_MEMORY);
    return grown.m_pData;
}

// Opens the entry undecrypted, reads salt and password verifier, and derives the keys from them.
// The reader is left at the first byte of ciphertext, where the callers go on.
std::unique_ptr<WQZipAesCipher> WQZipArchive::Impl::OpenAes(EntryReader& reader, zip_uint64_t uiIndex, int iStrength)
{
    OpenEntry(reader, uiIndex, ZIP_FL_ENCRYPTED);
    unsigned char aHeader[WQZipAesCipher::MAX_SALT_LENGTH + WQZipAesCipher::VERIFIER_LENGTH];
    const size_t uiSalt = WQZipAesCipher::SaltLength(iStrength);
    ReadExactly(reader, aHeader, uiSalt + WQZipAesCipher::VERIFIER_LENGTH);
    std::unique_ptr<WQZipAesCipher> pAes = m_aesKeys.ForReading(m_sPassword, iStrength, aHeader);
    // The verifier is short, so some wrong passwords pass it. That is why the callers still need
    // the authentication code at the end.
    if (!pAes->VerifierMatches(aHeader + uiSalt)) WQZipThrowError(ZIP_ER_WRONGPASSWD);
    return pAes;
}

// To be called when the reader stands right behind the ciphertext and aes has authenticated all of
// it. A wrong code is reported as a CRC error.
void WQZipArchive::Impl::CheckAesEnd(EntryReader& reader, WQZipAesCipher& aes)
{
    unsigned char aMac[WQZipAesCipher::MAC_LENGTH];
    ReadExactly(reader, aMac, sizeof aMac);
    CloseAtEnd(reader, true);
    if (!aes.MacMatches(aMac)) WQZipThrowError(ZIP_ER_CRC);
}

void WQZipArchive::Impl::ExtractAes(zip_uint64_t uiIndex, const zip_stat_t& st, int iStrength,
                                    WQZipExtractTarget& target)
{
    if (m_sPassword.empty()) WQZipThrowError(ZIP_ER_NOPASSWD);
    const uint64_t uiOverhead = WQZipAesCipher::Overhead(iStrength);
    // Checked before the subtraction, which would otherwise wrap to a huge length. With 256-bit
    // keys the overhead is 16 bytes of salt, 2 of verifier and 10 of code, so 1000 stored bytes
    // hold 972 of ciphertext.
    if (st.comp_size < uiOverhead) ThrowSizeMismatch();
    const uint64_t uiCipher = st.comp_size - uiOverhead;
    const uint64_t uiSize = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    // Large entries and those that hardly shrank are streamed, which saves holding all the
    // ciphertext in memory. For 1000000 bytes of output, up to 500000 of ciphertext plus the slack
    // still go the whole way below.
    if (uiSize >= STREAM_FROM || uiCipher > uiSize / 2 + WHOLE_INFLATE_SLACK)
    {
        ExtractAesStreamed(uiIndex, st, iStrength, uiCipher, target);
        return;
    }

    EntryReader reader(nullptr);
    std::unique_ptr<WQZipAesCipher> pAes = OpenAes(reader, uiIndex, iStrength);
    // A large entry's code is worked out on a second thread while this one inflates (see
    // CodeChecker); a small one's as it is read.
    const bool bBeside = uiCipher >= AES_CHECK_BESIDE_FROM;
    MallocBuffer compressed;
    unsigned char* pCipher = InputBuffer(compressed, static_cast<size_t>(uiCipher));
    // Declared after the buffer so that it is destroyed first: its destructor joins the thread
    // before the memory the thread works on is freed.
    std::unique_ptr<CodeChecker> pChecker;
    if (bBeside)
    {
        // Both need the header from pAes, so they are made before pAes is moved away. Afterwards
        // pAes is empty, and the steps below use it only when bBeside is false.
        std::unique_ptr<WQZipAesCipher> pBack = m_aesKeys.ForReading(m_sPassword, iStrength, pAes->GetHeader());
        std::unique_ptr<WQZipAesCipher> pCheck = m_aesKeys.ForReading(m_sPassword, iStrength, pAes->GetHeader());
        pChecker.reset(new CodeChecker(std::move(pAes), std::move(pBack), std::move(pCheck), pCipher,
                                       static_cast<size_t>(uiCipher)));
    }
    // A small entry is authenticated and decrypted a piece at a time as it is read, while it
    // is in the cache.
    for (size_t uiDone = 0; uiDone < uiCipher;)
    {
        const size_t uiPart = std::min(AES_PIECE, static_cast<size_t>(uiCipher) - uiDone);
        ReadExactly(reader, pCipher + uiDone, uiPart);
        if (!bBeside)
        {
            // The code covers the ciphertext, and Crypt overwrites it in place, so authentication
            // has to come first.
            pAes->Authenticate(pCipher + uiDone, uiPart);
            pAes->Crypt(pCipher + uiDone, uiPart);
        }
        uiDone += uiPart;
        if (bBeside) pChecker->Read(uiDone);
    }
    unsigned char aStoredMac[WQZipAesCipher::MAC_LENGTH];
    ReadExactly(reader, aStoredMac, sizeof aStoredMac);
    CloseAtEnd(reader, true);
    if (!bBeside && !pAes->MacMatches(aStoredMac)) WQZipThrowError(ZIP_ER_CRC);
    if (bBeside && !pChecker->Decrypted()) WQZipThrowError(ZIP_ER_INTERNAL);

    unsigned char* pOut = static_cast<unsigned char*>(target.Reserve(static_cast<size_t>(uiSize)));
    if (!pOut && uiSize > 0) WQZipThrowError(ZIP_ER_MEMORY);
    // An inflate error is held back until the code has been compared. Altered ciphertext usually
    // breaks the inflating too, and the caller should then hear of the wrong code.
    std::exception_ptr pInflateError;
    try
    {
        Inflate(pCipher, static_cast<size_t>(uiCipher), pOut, static_cast<size_t>(uiSize));
    }
    catch (...)
    {
        pInflateError = std::current_exception();
    }
    // A wrong code outweighs whatever inflate made of the data, and leaves none of it.
    if (pChecker && !pChecker->Matches(aStoredMac))
    {
        if (pOut) std::memset(pOut, 0, static_cast<size_t>(uiSize));
        WQZipThrowError(ZIP_ER_CRC);
    }
    pChecker.reset();
    if (pInflateError) std::rethrow_exception(pInflateError);
    if (CarriesCrc(st) && libdeflate_crc32(0, pOut, static_cast<size_t>(uiSize)) != st.crc)
        WQZipThrowError(ZIP_ER_CRC);
}

// Handles AES entries without compression. The data is decrypted in the output buffer itself, so a
// target filled directly holds bytes not yet authenticated until the code has been compared; they
// are wiped if it is wrong.
void WQZipArchive::Impl::ExtractAesStored(zip_uint64_t uiIndex, const zip_stat_t& st, int iStrength,
                                          WQZipExtractTarget& target)
{
    if (m_sPassword.empty()) WQZipThrowError(ZIP_ER_NOPASSWD);
    const uint64_t uiOverhead = WQZipAesCipher::Overhead(iStrength);
    const uint64_t uiSize = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    // Encryption does not change the length, so what remains after the overhead must be the
    // declared size exactly: 1028 stored bytes with an overhead of 28 fit a size of 1000 and no
    // other.
    if (st.comp_size < uiOverhead || st.comp_size - uiOverhead != uiSize) ThrowSizeMismatch();
    EntryReader reader(nullptr);
    std::unique_ptr<WQZipAesCipher> pAes = OpenAes(reader, uiIndex, iStrength);
    // A size we trust is read straight into the target; a larger one grows as data arrives.
    const bool bDirect = uiSize <= TRUSTED_ALLOCATION;
    MallocBuffer grown;
    size_t uiCapacity = 0;
    unsigned char* pData = FirstOutput(target, uiSize, grown, &uiCapacity);
    for (uint64_t uiDone = 0; uiDone < uiSize;)
    {
        // Reached just for a growing buffer, as a direct one has its full capacity from the start.
        // For five times TRUSTED_ALLOCATION the capacity goes 1, 2, 4 and then 5 times that
        // amount.
        if (uiDone == uiCapacity)
        {
            const size_t uiGrown = static_cast<size_t>(std::min<uint64_t>(uiSize, uint64_t(uiCapacity) * 2));
            unsigned char* pGrown = static_cast<unsigned char*>(std::realloc(grown.m_pData, uiGrown));
            if (!pGrown) WQZipThrowError(ZIP_ER_MEMORY);
            // realloc has released the old block by now, so the owner must get the new pointer at
            // once. Had it failed, grown would still own the old block and free it.
            grown.m_pData = pData = pGrown;
            uiCapacity = uiGrown;
        }
        const size_t uiPart = static_cast<size_t>(std::min<uint64_t>(AES_PIECE, uiCapacity - uiDone));
        ReadExactly(reader, pData + uiDone, uiPart);
        pAes->Authenticate(pData + uiDone, uiPart);
        pAes->Crypt(pData + uiDone, uiPart);
        uiDone += uiPart;
    }
    unsigned char aStoredMac[WQZipAesCipher::MAC_LENGTH];
    ReadExactly(reader, aStoredMac, sizeof aStoredMac);
    // Not read on to the end: there the library would compare the ciphertext with the CRC.
    // The stored size bounds what it gives, so nothing lies beyond.
    reader.Close();
    if (!pAes->MacMatches(aStoredMac) ||
        (CarriesCrc(st) && libdeflate_crc32(0, pData, static_cast<size_t>(uiSize)) != st.crc))
    {
        if (pData) std::memset(pData, 0, static_cast<size_t>(std::min<uint64_t>(uiSize, uiCapacity)));
        WQZipThrowError(ZIP_ER_CRC);
    }
    if (!bDirect)
    {
        unsigned char* pOut = static_cast<unsigned char*>(target.Reserve(static_cast<size_t>(uiSize)));
        if (!pOut) WQZipThrowError(ZIP_ER_MEMORY);
        std::memcpy(pOut, grown.m_pData, static_cast<size_t>(uiSize));
    }
}

// Reads the entry twice with memory for one chunk of ciphertext. The first pass authenticates
// everything, so no output is made from data with a wrong code; the second one decrypts and
// inflates.
void WQZipArchive::Impl::ExtractAesStreamed(zip_uint64_t uiIndex, const zip_stat_t& st, int iStrength,
                                            uint64_t uiCipher, WQZipExtractTarget& target)
{
    const uint64_t uiSize = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    WorkBuffer chunk;
    const size_t uiChunk = static_cast<size_t>(std::min<uint64_t>(uiCipher, 4 * SPOOL_READ_CHUNK));
    unsigned char* pChunk = chunk.Reserve(uiChunk);

    // First the authentication of the whole ciphertext.
    {
        EntryReader reader(nullptr);
        std::unique_ptr<WQZipAesCipher> pAes = OpenAes(reader, uiIndex, iStrength);
        for (uint64_t uiDone = 0; uiDone < uiCipher;)
        {
            const size_t uiPart = static_cast<size_t>(std::min<uint64_t>(uiChunk, uiCipher - uiDone));
            ReadExactly(reader, pChunk, uiPart);
            pAes->Authenticate(pChunk, uiPart);
            uiDone += uiPart;
        }
        CheckAesEnd(reader, *pAes);
    }

    // Then decrypted and inflated a chunk at a time, authenticated again on the way so that
    // data changed in between is refused too. A size we trust is filled in place; a larger
    // one grows as data arrives.
    const bool bDirect = uiSize <= TRUSTED_ALLOCATION;
    MallocBuffer grown;
    size_t uiCapacity = 0;
    unsigned char* pData = FirstOutput(target, uiSize, grown, &uiCapacity);

    // Frees zlib's state however the function is left, but not if inflateInit2 failed and there is
    // none.
    struct Inflater
    {
        z_stream m_stream;
        bool m_bReady = false;
        ~Inflater()
        {
            if (m_bReady) inflateEnd(&m_stream);
        }
    } inflater;
    std::memset(&inflater.m_stream, 0, sizeof inflater.m_stream);
    // The negative window size tells zlib that this is raw deflate data, without a zlib header or
    // checksum.
    if (inflateInit2(&inflater.m_stream, -15) != Z_OK) WQZipThrowError(ZIP_ER_MEMORY);
    inflater.m_bReady = true;

    EntryReader reader(nullptr);
    std::unique_ptr<WQZipAesCipher> pAes = OpenAes(reader, uiIndex, iStrength);
    uint64_t uiOut = 0;
    bool bEnded = false;
    for (uint64_t uiDone = 0; uiDone < uiCipher;)
    {
        const size_t uiPart = static_cast<size_t>(std::min<uint64_t>(uiChunk, uiCipher - uiDone));
        ReadExactly(reader, pChunk, uiPart);
        pAes->Authenticate(pChunk, uiPart);
        pAes->Crypt(pChunk, uiPart);
        uiDone += uiPart;
        z_stream& z = inflater.m_stream;
        z.next_in = pChunk;
        z.avail_in = static_cast<uInt>(uiPart);
        // After the stream has ended, the outer loop still reads and authenticates the remaining
        // chunks, since the code covers all the ciphertext.
        while (z.avail_in > 0 && !bEnded)
        {
            if (uiOut == uiCapacity && !bDirect && uiCapacity < uiSize)
            {
                const size_t uiGrown = static_cast<size_t>(std::min<uint64_t>(uiSize, uint64_t(uiCapacity) * 2));
                unsigned char* pGrown = static_cast<unsigned char*>(std::realloc(grown.m_pData, uiGrown));
                if (!pGrown) WQZipThrowError(ZIP_ER_MEMORY);
                grown.m_pData = pData = pGrown;
                uiCapacity = uiGrown;
            }
            // Once the declared size is filled the stream may still end, but give nothing more.
            unsigned char uiSpare = 0;
            const bool bFull = uiOut == uiCapacity;
            // zlib counts output room in 32 bits, so more room than that is offered in several
            // turns.
            const size_t uiRoom = bFull ? 1 : std::min<size_t>(uiCapacity - static_cast<size_t>(uiOut), UINT32_MAX);
            z.next_out = bFull ? &uiSpare : pData + uiOut;
            z.avail_out = static_cast<uInt>(uiRoom);
            const int iResult = inflate(&z, Z_NO_FLUSH);
            // The spare byte was filled, so the stream holds more than the declared size.
            if (bFull && z.avail_out == 0) ThrowSizeMismatch();
            if (!bFull) uiOut += uiRoom - z.avail_out;
            if (iResult == Z_STREAM_END) bEnded = true;
            else if (iResult != Z_OK && !(iResult == Z_BUF_ERROR && z.avail_out == 0))
                WQZipThrowError(ZIP_ER_COMPRESSED_DATA);
        }
    }
    CheckAesEnd(reader, *pAes);
    if (!bEnded || uiOut != uiSize) ThrowSizeMismatch();
    if (CarriesCrc(st) && libdeflate_crc32(0, pData, static_cast<size_t>(uiSize)) != st.crc)
        WQZipThrowError(ZIP_ER_CRC);
    if (!bDirect)
    {
        unsigned char* pTarget = static_cast<unsigned char*>(target.Reserve(static_cast<size_t>(uiSize)));
        if (!pTarget) WQZipThrowError(ZIP_ER_MEMORY);
        std::memcpy(pTarget, grown.m_pData, static_cast<size_t>(uiSize));
    }
}

// Saves a second buffer by reading the compressed data into the end of the target's room and
// inflating it towards the front. Output may overrun input not yet read, so the result counts only
// if size and CRC agree. False sends the caller on to another route, which reads the entry again;
// read errors still throw.
bool WQZipArchive::Impl::InflateInPlace(zip_uint64_t uiIndex, const zip_stat_t& st, WQZipExtractTarget& target)
{
    const size_t uiSize = static_cast<size_t>(st.size);
    const size_t uiSlack = IN_PLACE_SLACK + uiSize / IN_PLACE_SLACK_PER;
    // The input has to fit into the room, or pIn below would lie before its start.
    if (st.comp_size > uiSize + uiSlack) return false;
    unsigned char* pRoom = static_cast<unsigned char*>(target.ReserveWithSlack(uiSize, uiSlack));
    if (!pRoom) return false;
    const size_t uiCapacity = static_cast<size_t>(st.comp_size);
    // The input ends where the room ends. With 1000000 bytes of output and 400000 of input it
    // starts at 600000 plus the slack, and this lead is what the output must not use up too early.
    unsigned char* pIn = pRoom + uiSize + uiSlack - uiCapacity;

    EntryReader reader(nullptr);
    OpenEntry(reader, uiIndex, ZIP_FL_COMPRESSED);
    const size_t uiRead = ReadToEnd(reader, pIn, uiCapacity);

    size_t uiOut = 0;
    const libdeflate_result eResult =
        libdeflate_deflate_decompress(Decompressor(), pIn, uiRead, pRoom, uiSize, &uiOut);
    return eResult == LIBDEFLATE_SUCCESS && uiOut == uiSize && libdeflate_crc32(0, pRoom, uiSize) == st.crc;
}

// Chooses the route for an entry, from the most specific to the general one at the end. The order
// matters: AES entries are dealt with first, so that the later routes need not handle their codes
// when the stored size is known.
void WQZipArchive::Impl::ExtractCommitted(zip_uint64_t uiIndex, WQZipExtractTarget& target)
{
    zip_stat_t st;
    StatEntry(uiIndex, &st);
    // libzip leaks when it opens an entry of a method it cannot decrypt: refuse it first.
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE &&
        !zip_encryption_method_supported(st.encryption_method, 0))
        WQZipThrowError(ZIP_ER_ENCRNOTSUPP);
    // A missing size counts as 0, so an entry that does give bytes ends in a size mismatch.
    uint64_t uiSize = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    if ((st.valid & ZIP_STAT_COMP_SIZE) && (st.valid & ZIP_STAT_COMP_METHOD))
    {
        // Sizes no data of that length could have: refuse before allocating anything.
        bool bImpossible = false;
        if (st.comp_method == ZIP_CM_STORE)
            bImpossible = uiSize > st.comp_size ||
                          (st.encryption_method == ZIP_EM_NONE && uiSize != st.comp_size);
        else if (st.comp_method == ZIP_CM_DEFLATE)
            bImpossible = uiSize / DEFLATE_MAX_RATIO > st.comp_size;
        if (bImpossible) ThrowSizeMismatch();
    }

    const int iAes = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) ? WQZipAesCipher::StrengthOf(st.encryption_method) : 0;
    if (iAes && (st.valid & ZIP_STAT_COMP_SIZE) && st.comp_method == ZIP_CM_DEFLATE)
    {
        ExtractAes(uiIndex, st, iAes, target);
        return;
    }
    if (iAes && (st.valid & ZIP_STAT_COMP_SIZE) && st.comp_method == ZIP_CM_STORE)
    {
        ExtractAesStored(uiIndex, st, iAes, target);
        return;
    }

    // Size 0 is left out because InflateWhole takes a null from Reserve as lack of memory.
    if (st.comp_method == ZIP_CM_DEFLATE && (st.valid & ZIP_STAT_COMP_SIZE) && uiSize > 0 &&
        uiSize < STREAM_FROM && st.comp_size <= uiSize / 2 + WHOLE_INFLATE_SLACK)
    {
        InflateWhole(uiIndex, st, target);
        return;
    }

    // Only where a CRC shows whether the stream stayed ahead of what it inflated.
    if (st.comp_method == ZIP_CM_DEFLATE && (st.valid & ZIP_STAT_COMP_SIZE) && CarriesCrc(st) && uiSize >= STREAM_FROM &&
        uiSize <= TRUSTED_ALLOCATION && InflateInPlace(uiIndex, st, target))
        return;

    // A stored entry of a reader's file is copied straight from the file.
    if (st.comp_method == ZIP_CM_STORE && st.encryption_method == ZIP_EM_NONE &&
        uiSize <= TRUSTED_ALLOCATION)
    {
        EntryReader stored(nullptr);
        OpenEntry(stored, uiIndex, ZIP_FL_COMPRESSED);
        unsigned char* pOut = static_cast<unsigned char*>(target.Reserve(static_cast<size_t>(uiSize)));
        if (!pOut && uiSize > 0) WQZipThrowError(ZIP_ER_MEMORY);
        if (ReadToEnd(stored, pOut, static_cast<size_t>(uiSize)) != uiSize) ThrowSizeMismatch();
        if (CarriesCrc(st) && libdeflate_crc32(0, pOut, static_cast<size_t>(uiSize)) != st.crc)
            WQZipThrowError(ZIP_ER_CRC);
        return;
    }

    // What is left is decoded by libzip, which also compares the CRC when CloseAtEnd reads to the
    // end, so none is worked out here.
    EntryReader reader(nullptr);
    OpenEntry(reader, uiIndex, 0);

    // A size we trust is read straight into the target; a larger one grows as data arrives.
    const bool bDirect = uiSize <= TRUSTED_ALLOCATION;
    MallocBuffer grown;
    size_t uiCapacity = 0;
    unsigned char* pData = FirstOutput(target, uiSize, grown, &uiCapacity);
    uint64_t uiDone = 0;
    while (uiDone < uiSize)
    {
        if (uiDone == uiCapacity)
        {
            size_t uiGrown = static_cast<size_t>(std::min<uint64_t>(uiSize, uint64_t(uiCapacity) * 2));
            unsigned char* pGrown = static_cast<unsigned char*>(std::realloc(grown.m_pData, uiGrown));
            if (!pGrown) WQZipThrowError(ZIP_ER_MEMORY);
            grown.m_pData = pData = pGrown;
            uiCapacity = uiGrown;
        }
        zip_int64_t iRead = reader.Read(pData + uiDone, uiCapacity - uiDone);
        if (iRead < 0) ThrowReadError(reader.Error());
        // The data ended early; CloseAtEnd then gets false and refuses the entry, unless the
        // reader has an error of its own to report.
        if (iRead == 0) break;
        uiDone += static_cast<uint64_t>(iRead);
    }
    CloseAtEnd(reader, uiDone == uiSize);
    // A grown buffer reaches the target only now, once the whole entry has been read and accepted.
    if (!bDirect)
    {
        unsigned char* pOut = static_cast<unsigned char*>(target.Reserve(static_cast<size_t>(uiSize)));
        if (!pOut) WQZipThrowError(ZIP_ER_MEMORY);
        std::memcpy(pOut, grown.m_pData, static_cast<size_t>(uiSize));
    }
}
