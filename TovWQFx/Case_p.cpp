/*
 * Holds the state of one case and moves it between memory and the archive of its file. A case
 * starts with an empty case document or is filled from the file's entries; after that, accepted
 * values stay in memory with a changed flag, while part textures are written at once. At the
 * close, doFinalWrite writes either the whole case or just the flagged parts, depending on whether
 * the case is already entered in the file. Archive access runs through m_file, so detaching it
 * makes those calls log and give up. The list of texture entries is kept by the file's private
 * object, shared by its cases, and matched to the container by a revision number.
 */
#include "Case_p.h"

#include <cstdint>
#include <vector>

#include "rvkAssert.h"
#include "rvkPropertySet.h"
#include "rvkXmlDocument.h"

#include "Convert_p.h"
#include "File.h"
#include "File_p.h"
#include "Log_p.h"
#include "WQOImage.h"
#include "WQOStringArray.h"
#include "WQOWQFxAccess.h"
#include "WQOWQFxCasePropertyValidation.h"
#include "WQOWQFxMainDocument.h"
#include "tovPropertyConvert.h"

namespace tov {
namespace wqfx {

namespace {

// The RGB pixels of a public image; a 0 x 0 image stays empty. False when the pixels do not
// fit the grid library's image.
bool toRgbImage(const Image& image, WQRGBImage* rgb)
{
    const unsigned int width = image.width();
    const unsigned int height = image.height();
    // One zero side is enough: a 0 x 5 image also returns true with the target untouched, so true
    // does not promise that there are pixels.
    if (width == 0 || height == 0) return true;
    // Three bytes per pixel, widened before the multiplication: 40000 x 40000 pixels need
    // 4,800,000,000 bytes, which would wrap in 32-bit arithmetic and give a buffer too small for
    // the copy.
    const size_t byteCount = static_cast<size_t>(width) * 3 * static_cast<size_t>(height);
    std::vector<unsigned char> buffer(byteCount);
    image.getAsRgb(buffer.data(), buffer.size());
    return rgb->SetData(buffer.data(), static_cast<int>(width), static_cast<int>(height));
}

// A new public image (count 0) from RGB pixels, or null when there are none.
const Image* fromRgbImage(const WQRGBImage& rgb)
{
    const WQIntSize2D size = rgb.GetSize();
    // setFromRgb is given no component count and takes three bytes per pixel, so an image with one
    // or four components would be misread; it gives null instead.
    if (size.x <= 0 || size.y <= 0 || !rgb.GetData() || rgb.GetNumComponents() != 3) return nullptr;
    const uint64_t byteCount = static_cast<uint64_t>(size.x) * static_cast<uint64_t>(size.y) * 3;
    // setFromRgb gets a pointer and two sides but no buffer length, so the length has to be proved
    // here. A 100 x 50 image needs 15000 bytes; with 14999 the result is null rather than a read
    // past the end.
    if (static_cast<uint64_t>(rgb.GetDataSize()) < byteCount) return nullptr;
    Image* image = new Image();
    image->setFromRgb(rgb.GetData(), static_cast<unsigned int>(size.x), static_cast<unsigned int>(size.y));
    return image;
}

// The framework form of a collection; empty entries are left out (the schema skips them too).
rvk::ref<rvk::PropertySetCollection> toFrameworkCollection(const PropertySetCollection& collection)
{
    // Built anew at each call, so later changes to the client's collection do not reach the
    // result. Positions can shift: from A, null, B the result holds two sets, with B at index 1.
    rvk::ref<rvk::PropertySetCollection> converted = new rvk::PropertySetCollection();
    for (size_t i = 0; i < collection.count(); ++i)
    {
        const PropertySet* set = collection.propertySet(i);
        if (!set) continue;
        rvk::ref<rvk::PropertySet> convertedSet = PropertyConvert::toRvkPropertySet(*set);
        converted->addPropertySet(convertedSet.p());
    }
    return converted;
}

// A texture name becomes part of an entry name: it must stay a plain name inside the
// texture folder, so that it can neither leave that folder (nor a folder the archive is
// extracted to) nor overwrite another entry.
bool isPlainEntryName(const Str& name)
{
    if (name.isEmpty()) return false;
    // The two dots are looked for anywhere in the name, so "a..b" is refused as well as ".."; a
    // single dot, as in "wheel.left", passes.
    if (name.find(Str("..")) != Str::npos) return false;
    const char16_t* text = name.c_str();
    for (size_t i = 0; i < name.size(); ++i)
    {
        const char16_t c = text[i];
        // Both slashes count as separators, because the texture listing turns '/' into '\\' before
        // it compares folders. A colon introduces a drive on Windows, so it is kept out too.
        if (c < 0x20 || c == 0x7F || c == u'\\' || c == u'/' || c == u':') return false;
    }
    return true;
}

// A folder named by the main document, taken for the entries written into it: backslash-separated
// plain names, none empty.
bool isPlainFolder(const Str& folder)
{
    // Takes the folder apart at each backslash. "Cases\Case3" gives "Cases" (end 5), then "Case3"
    // from position 6, where no further separator is found and the result is true. An empty folder
    // and one with a leading, doubled or trailing backslash fail, since one of their parts is
    // empty.
    const std::u16string units = folder.toStdWString();
    size_t start = 0;
    while (true)
    {
        const size_t end = units.find(u'\\', start);
        const std::u16string part = units.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
        if (!isPlainEntryName(Str(part))) return false;
        if (end == std::u16string::npos) return true;
        start = end + 1;
    }
}

// The description entry a case document names, when it may be written and removed: a plain name
// in the case's folder that is none of the case's other entries.
bool isDescriptionName(const Str& name)
{
    if (!isPlainEntryName(name)) return false;
    // Compared in lower case, so that "CASE.XML" is caught as well. Without this check, a document
    // whose Description element says "Case.xml" would send the description text to the case
    // document's own entry, or have that entry removed when the description is cleared.
    const std::u16string lower = Str(name).toLower().toStdWString();
    return lower != u"case.xml" && lower != u"snapshot.jpeg" && lower != u"wqfxproperties.xml";
}

// addImage puts these round the client's name: "door" in case 3 is stored as
// "Case3\Textures\PartTexture_door.raw". imageName hands the same prefix and suffix to the
// conversion back, so changing one here would affect how textures already in files are found and
// named.
const char16_t* const TEXTURE_FOLDER = u"Textures";
const char16_t* const TEXTURE_PREFIX = u"PartTexture_";
const char16_t* const TEXTURE_SUFFIX = u".raw";

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction

CasePrivate::CasePrivate(File* file, const Str& name, int caseId, int databaseId)
    : m_file(nullptr),
      m_caseId(caseId),
      m_databaseId(databaseId),
      m_name(name),
      m_description(),
      m_isExisting(false),
      m_descriptionChanged(false),
      m_snapshotChanged(false),
      m_propertiesChanged(false),
      m_nameChanged(false),
      m_caseDocumentWritten(false),
      m_caseIndex(-1),
      m_folder()
{
    // m_file is still null during these checks, so an early return leaves a case without archive
    // access. The order matters for the message: Case keeps the first one logged as the reason for
    // the refusal.
    if (!file)
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Given file pointer was NULL. (case id %1).").arg(caseId));
        return;
    }
    if (name.isEmpty())
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Given case name was empty. (case id %1).").arg(caseId));
        return;
    }
    if (caseId < 0)
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Given case id was negative. (case id %1).").arg(caseId));
        return;
    }
    WQString storedName;
    // The converted text is dropped; the conversion runs here just to learn whether the name can
    // be stored. m_name keeps the name as it was given.
    if (!Convert::toStoredText(name, rvk::String("name of case %1").arg(caseId), storedName)) return;
    if (databaseId < 0)
    {
        TOV_WQFX_LOG_ERROR(
            rvk::String("Given database id was negative. (case id %1, database id %2).").arg(caseId).arg(databaseId));
        return;
    }
    if (!file->wqfxAccess())
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Given file was in invalid state. (case id %1). File must be created or "
                                       "opened for append before adding a case.")
                               .arg(caseId));
        return;
    }
    // Its close writes nothing: whatever the case were given would be lost without a word.
    if (file->m_private->m_readOnly)
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Given file was opened for reading only. (case id %1). File must be created or "
                                       "opened for append before adding a case.")
                               .arg(caseId));
        return;
    }

    // The case can reach the archive from here on. Its document exists in memory alone until
    // writeToFile hands it over, but it is made now because addImage refuses to work without one.
    m_file = file;
    if (!createCaseDocument()) TOV_WQFX_LOG_ERROR(rvk::String("Could not create case xml file for id %1.").arg(caseId));
}

// The ids start at -1 and are replaced by readFromFile, so a read that stops before it has the
// case's record leaves them at -1.
CasePrivate::CasePrivate(File* file, int caseIndex)
    : m_file(nullptr),
      m_caseId(-1),
      m_databaseId(-1),
      m_name(),
      m_description(),
      m_isExisting(true),
      m_descriptionChanged(false),
      m_snapshotChanged(false),
      m_propertiesChanged(false),
      m_nameChanged(false),
      m_caseDocumentWritten(false),
      m_caseIndex(-1),
      m_folder()
{
    if (!file)
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Given file pointer was NULL."));
        return;
    }
    // The upper bound is not checked here: readFromFile compares the index with the number of
    // cases once it has access to the file.
    if (caseIndex < 0)
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Given case index was negative."));
        return;
    }
    if (!file->wqfxAccess())
    {
        TOV_WQFX_LOG_ERROR(rvk::String(
            "Given file was in invalid state. File must be created or opened for append before adding a case."));
        return;
    }

    m_file = file;
    // A failed read is logged there; the case keeps what it had read.
    readFromFile(caseIndex);
}

CasePrivate::~CasePrivate() {}

// The case does not own the file, so the pointer is simply dropped. access() returns null
// afterwards, which is what stops the later archive calls.
void CasePrivate::detachFile()
{
    m_file = nullptr;
}

// The reason is turned into text at each log call, so it has to stay valid as long as the case
// does. A null reason would detach the case without marking it as cut off, and later messages
// would then give another cause.
void CasePrivate::cutOff(const char* why)
{
    m_cutOff = why;
    detachFile();
}

// True tells the caller to stop, the opposite sense of takesChanges. The message is logged at each
// refused call, with the name of the operation in it.
bool CasePrivate::answersNothing(const char* operation) const
{
    if (!m_cutOff) return false;
    TOV_WQFX_LOG_ERROR(rvk::String::compose("%1 Case %2 answers nothing: it was cut off from its file.",
                                            {rvk::String(m_cutOff), rvk::String(operation)}));
    return true;
}

// An empty reason is replaced, since the later log messages quote this text as their explanation.
void CasePrivate::refuse(const rvk::String& reason)
{
    m_refusal = reason.isEmpty() ? rvk::String("The case was refused.") : reason;
}

// The gate in front of the setters. The causes are tried one after the other and the first that
// applies ends the call, so one call logs one cause: a case that was refused and later cut off
// reports the cut. The last check also stops a case whose file has no open session.
bool CasePrivate::takesChanges(const char* change) const
{
    if (answersNothing(change)) return false;
    if (isRefused())
    {
        TOV_WQFX_LOG_ERROR(rvk::String::compose("%1 did nothing: the case was refused when it was made. %2",
                                                {rvk::String(change), m_refusal}));
        return false;
    }
    return accessOrLog() != nullptr;
}

// Null has two causes, a detached case and a file without an open session. Nothing is logged here;
// accessOrLog does that.
WQFxAccess* CasePrivate::access() const
{
    return m_file ? m_file->wqfxAccess() : nullptr;
}

// On null the cause has already been logged, so callers return at once without a message of their
// own. The cut from the file is named before the refusal, and a plain missing session comes last.
WQFxAccess* CasePrivate::accessOrLog() const
{
    WQFxAccess* wqfxAccess = access();
    if (wqfxAccess) return wqfxAccess;
    if (m_cutOff)
    {
        TOV_WQFX_LOG_ERROR(rvk::String::compose("%1 The case answers nothing: it was cut off from its file.",
                                                {rvk::String(m_cutOff)}));
        return nullptr;
    }
    if (isRefused())
        TOV_WQFX_LOG_ERROR(rvk::String::compose("The case was refused when it was made. %1", {m_refusal}));
    else
        TOV_WQFX_LOG_ERROR(rvk::String("Case is not part of an open file. (case id %1).").arg(m_caseId));
    return nullptr;
}

// Built from the id alone: id 7 gives "Case7". This is separate from m_folder, which for a case
// read from a file comes from the main document. Snapshot, properties and textures are looked up
// under this name, while writeEnteredCase puts the description and Case.xml under m_folder.
WQString CasePrivate::folderName() const
{
    return WQString::Format("Case%d", m_caseId);
}

WQString CasePrivate::entryName(const char16_t* fileName) const
{
    return folderName() + WQFxPathSeparator() + WQString(fileName);
}

// ---------------------------------------------------------------------------------------------
// Values kept until the close

bool CasePrivate::takesDocumentChange(const char* change) const
{
    if (!takesChanges(change)) return false;
    // A case not yet entered is written by writeToFile, under folderName() and with the document
    // its constructor made. The checks below are for a case that writeEnteredCase will write,
    // which depends on the document as read and on m_folder.
    if (!isEntered()) return true;
    // A read that failed halfway can leave a document without its root element. The setter is
    // refused now, while the caller can still react, instead of the change failing at the close.
    if (m_caseDocument.isNull() || !m_caseDocument->rootElement("Case"))
    {
        TOV_WQFX_LOG_ERROR(rvk::String::compose("%1 did nothing: the case document of case %2 could not be read from the "
                                                "file, so it cannot be written again.",
                                                {rvk::String(change), rvk::String::number(m_caseId)}));
        return false;
    }
    // writeEnteredCase puts this folder in front of entry names, so a value such as "..\Other"
    // would lead its writes and removals out of the case's place in the archive.
    if (!isPlainFolder(m_folder))
    {
        TOV_WQFX_LOG_ERROR(rvk::String::compose("%1 did nothing: the folder '%2' that the main document gives case %3 is "
                                                "not a plain folder name, so nothing is written into it.",
                                                {rvk::String(change), rvk::String(m_folder.toStdWString()),
                                                 rvk::String::number(m_caseId)}));
        return false;
    }
    return true;
}

// Case.xml and the main document both get their name from here, so the two agree. An unnamed case
// with id 4 becomes "Case 4", with a space, unlike its folder "Case4".
rvk::String CasePrivate::storedName() const
{
    return m_name.isEmpty() ? rvk::String("Case %1").arg(m_caseId) : Convert::toWQString(m_name).ToRvkString();
}

void CasePrivate::setName(const Str& name)
{
    if (!takesDocumentChange("setName")) return;
    // An empty name is taken: the file names such a case "Case <id>".
    WQString storedName;
    // The conversion serves as a check and its result is dropped. On failure the earlier name and
    // its flag stay as they were.
    if (!name.isEmpty() && !Convert::toStoredText(name, rvk::String("name of case %1").arg(m_caseId), storedName))
        return;
    // An empty name is kept empty here; storedName puts the substitute in when the name is
    // written.
    m_name = name;
    m_nameChanged = true;
}

void CasePrivate::setDescription(const Str& text)
{
    if (!takesDocumentChange("setDescription")) return;
    // Refused here, as a name is, rather than when the close writes it.
    WQString stored;
    // Runs before the members are touched, so a refused text leaves the earlier description in
    // place.
    if (!Convert::toStoredData(text, rvk::String("description of case %1").arg(m_caseId), stored)) return;
    // The flag is what tells a cleared description from one that was never touched: both have an
    // empty text, but with the flag set writeEnteredCase removes the description from the file.
    m_descriptionChanged = true;
    m_description = text;
}

void CasePrivate::setSnapshot(Image* image)
{
    if (!takesDocumentChange("setSnapshot")) return;
    // The pixels are not read until the close, so the file gets what the image holds at that time.
    // With null, the flag set below makes the close remove the snapshot of a case already entered.
    m_snapshot = image;
    m_snapshotChanged = true;
}

bool CasePrivate::setProperties(PropertySetCollection* properties)
{
    if (!takesChanges("setProperties")) return false;
    if (!properties)
    {
        TOV_WQFX_LOG_ERROR(rvk::String("setProperties was given no property set collection (NULL); the case keeps the "
                                       "properties it had. (case id %1)")
                               .arg(m_caseId));
        return false;
    }

    // A collection the schema refuses would be kept but never written: the case would lose the
    // properties it held. It keeps them instead.
    rvk::ref<rvk::PropertySetCollection> converted = toFrameworkCollection(*properties);
    std::vector<rvk::String> messages;
    if (!WQFxValidateCaseProperties(*converted, &messages))
    {
        for (const rvk::String& message : messages) TOV_WQFX_LOG_ERROR(message);
        TOV_WQFX_LOG_ERROR(rvk::String("setProperties refused the property set collection: it does not conform to the "
                                       "case property schema (the messages before this one say where). The case keeps "
                                       "the properties it had. (case id %1)")
                               .arg(m_caseId));
        return false;
    }

    // The client's own collection is kept, not the converted copy. For an entered case the flag
    // below is what gets it written: altering the held collection without another call to
    // setProperties sets no flag, and the close then leaves the properties entry alone.
    m_properties = properties;
    m_propertiesChanged = true;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Images read from and written to the archive

const Image* CasePrivate::snapshot() const
{
    WQFxAccess* wqfxAccess = accessOrLog();
    if (!wqfxAccess) return nullptr;

    WQRGBImage rgb;
    if (!wqfxAccess->ReadImage(entryName(u"Snapshot.jpeg"), &rgb))
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Not able to read snapshot image"));
        return nullptr;
    }
    // An image that was read but lacks three-component pixels still ends as null here, without a
    // log message.
    return fromRgbImage(rgb);
}

// Sorts the texture entries of the container's listing by folder in one pass, so that asking case
// after case for its textures needs no new listing each time. The revision kept with it tells
// later calls whether the container has changed since.
CaseTextureIndex::CaseTextureIndex(WQFxAccess* access) : m_revision(access->GetRevision())
{
    WQStringArray names;
    access->FindFiles(WQString(), true, &names);
    const WQString suffix = WQFxPathSeparator() + WQString(TEXTURE_FOLDER);
    for (int i = 0; i < names.GetNumItems(); ++i)
    {
        const WQString folder = folderOf(names[i]);
        // The suffix includes the separator, so "Case3\Textures" (14 characters against 9) is
        // taken while "Case3\OldTextures" is not. The strict comparison of lengths demands a
        // folder name in front of it.
        if (folder.Length() > suffix.Length() && folder.Right(suffix.Length()) == suffix)
            m_byFolder[folder].push_back(names[i]);
    }
}

// For "Case3/Textures/PartTexture_door.raw" the slashes become backslashes, the last one is found
// at 14, the folder ends at 13 and begins at 0, and the result is the 14 characters
// "Case3\Textures".
WQString CaseTextureIndex::folderOf(const WQString& entry)
{
    // As the container's listing finds an entry's folder: up to the last separator, without
    // separators at either end.
    WQString name(entry);
    name.ReplaceChar(u'/', u'\\');
    int last = name.Length() - 1;
    while (last >= 0 && name[last] != u'\\') --last;
    int end = last;
    while (end >= 0 && name[end] == u'\\') --end;
    int begin = 0;
    while (begin < name.Length() && name[begin] == u'\\') ++begin;
    // An entry without a separator has no folder, and one such as "\a.raw" has nothing left once
    // the leading separator is skipped (end -1, begin 1). Both give an empty name, which the
    // caller's length check drops.
    if (last < 0 || end < begin) return WQString();
    return name.Mid(begin, end - begin + 1);
}

const std::vector<WQString>& CaseTextureIndex::textures(const WQString& folder) const
{
    // The function returns a reference, so the empty answer needs an object that outlives the
    // call. A reference to a filled list points into the index and is valid only until the index
    // is rebuilt or dropped.
    static const std::vector<WQString> none;
    const auto it = m_byFolder.find(folder);
    return it == m_byFolder.end() ? none : it->second;
}

const CaseTextureIndex& CaseTextureIndex::of(std::unique_ptr<CaseTextureIndex>& kept, WQFxAccess* access)
{
    // A new index is built when there is none or when the container's revision has moved on. That
    // destroys the old one, so lists obtained from it earlier must not be used after this call.
    if (!kept || kept->m_revision != access->GetRevision()) kept = std::make_unique<CaseTextureIndex>(access);
    return *kept;
}

// Brings the index up to date after a single write, so that adding many textures does not cause a
// new listing for each. The two revisions are those of the container just before and just after
// that write.
void CaseTextureIndex::written(std::unique_ptr<CaseTextureIndex>& kept, uint64_t before, uint64_t after,
                               const WQString& folder, const WQString& entry)
{
    if (!kept) return;
    // The index may be carried forward only if it was current before the write. At revision 12,
    // with a write from 12 to 13, it moves on to 13; at revision 10 something else changed in
    // between, and moving it on would hide that change. It is dropped then, and the next call to
    // of() builds a new one.
    if (kept->m_revision != before)
    {
        kept.reset();
        return;
    }
    kept->m_revision = after;
    // Named as the listing reports it.
    WQString name(entry);
    name.ReplaceChar(u'/', u'\\');
    std::vector<WQString>& names = kept->m_byFolder[folder];
    // A replaced texture is taken out before it is appended, so it counts once. It moves to the
    // end of the list, which shifts the indexes of the textures that stood behind it. erase
    // returns the next position, so the loop must not step on after it.
    for (std::vector<WQString>::iterator it = names.begin(); it != names.end();)
        it = *it == name ? names.erase(it) : it + 1;
    names.push_back(name);
}

WQString CasePrivate::textureFolder() const
{
    WQString folder = folderName() + WQFxPathSeparator() + WQString(TEXTURE_FOLDER);
    // The index files its lists under names from folderOf, which have backslashes alone. This name
    // has to be spelled the same way, or the lookup would find nothing.
    folder.ReplaceChar(u'/', u'\\');
    return folder;
}

const std::vector<WQString>& CasePrivate::textures(WQFxAccess* wqfxAccess) const
{
    // m_file is used without a check, so callers must have received a non-null access from
    // accessOrLog first.
    return CaseTextureIndex::of(m_file->m_private->caseTextures(), wqfxAccess).textures(textureFolder());
}

size_t CasePrivate::imageCount() const
{
    WQFxAccess* wqfxAccess = accessOrLog();
    if (!wqfxAccess) return 0;
    return textures(wqfxAccess).size();
}

Str CasePrivate::imageName(size_t index) const
{
    WQFxAccess* wqfxAccess = accessOrLog();
    if (!wqfxAccess) return Str();

    const std::vector<WQString>& names = textures(wqfxAccess);
    if (index >= names.size())
    {
        TOV_WQFX_LOG_ERROR(rvk::String("No image was found at index %1").arg(static_cast<unsigned long long>(index)));
        return Str();
    }
    return Convert::entryLeafName(names[index], TEXTURE_PREFIX, TEXTURE_SUFFIX);
}

const Image* CasePrivate::image(size_t index) const
{
    WQFxAccess* wqfxAccess = accessOrLog();
    if (!wqfxAccess) return nullptr;

    // The list is fetched at each call, so the index refers to the container as it is now. An
    // addImage between imageCount and this call can change which texture an index means.
    const std::vector<WQString>& names = textures(wqfxAccess);
    if (index >= names.size())
    {
        TOV_WQFX_LOG_ERROR(rvk::String("No image was found at index %1").arg(static_cast<unsigned long long>(index)));
        return nullptr;
    }
    // A copy: a read that fails may end the session, and the listing with it.
    const WQString entry = names[index];
    // The container checks a raw entry against its header; a 0 x 0 or damaged one is refused.
    WQRGBImage rgb;
    if (!wqfxAccess->ReadImage(entry, &rgb))
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Not able to read image: %1").arg(entry.ToRvkString()));
        return nullptr;
    }
    return fromRgbImage(rgb);
}

bool CasePrivate::addImage(const Str& name, Image* image)
{
    // The texture is written within this call, so there is no changed flag to set and nothing left
    // for the close. All checks on the image and its name come before the write, so a call they
    // refuse leaves the archive as it was.
    WQFxAccess* wqfxAccess = accessOrLog();
    if (!wqfxAccess) return false;

    if (!image)
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Image object is invalid. Image pointer is NULL."));
        return false;
    }
    if (!isPlainEntryName(name))
    {
        TOV_WQFX_LOG_ERROR(rvk::String::compose("Invalid image name '%1'. An image name must not be empty nor hold "
                                                "'\\', '/', '..', ':' or control characters. (case id %2)",
                                                {rvk::String(name.toStdWString()), rvk::String::number(m_caseId)}));
        return false;
    }
    // Half of a surrogate pair stands for no character and has no valid UTF-8 form, so it is
    // refused before it becomes part of an entry name.
    if (Convert::holdsLoneSurrogate(name))
    {
        TOV_WQFX_LOG_ERROR(rvk::String::compose("Invalid image name '%1'. An image name must not hold a surrogate "
                                                "without its pair. (case id %2)",
                                                {rvk::String(name.toStdWString()), rvk::String::number(m_caseId)}));
        return false;
    }
    if (m_caseDocument.isNull())
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Case document did not exist, call create() before if using delayed writing."));
        return false;
    }
    const rvk::XmlElement* caseRoot = m_caseDocument->rootElement("Case");
    RVK_ASSERT_MSG(caseRoot, "Case document is invalid. Case folder not found.");

    const WQString entry = folderName() + WQFxPathSeparator() + WQString(TEXTURE_FOLDER) + WQFxPathSeparator() +
                           WQString(TEXTURE_PREFIX) + Convert::toWQString(name) + WQString(TEXTURE_SUFFIX);
    WQRGBImage rgb;
    // Taken before the write, so that CaseTextureIndex::written can tell whether the kept index
    // was current up to this point.
    const uint64_t before = wqfxAccess->GetRevision();
    // The conversion comes first: pixels that do not fit the library's image never reach the
    // archive.
    if (!toRgbImage(*image, &rgb) || !wqfxAccess->WriteImage(entry, rgb))
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Error writing the image to the WQFx file."));
        return false;
    }
    // Reached after a successful write only. After a failed one the index is left as it is, and
    // its revision decides at the next lookup whether it still holds.
    CaseTextureIndex::written(m_file->m_private->caseTextures(), before, wqfxAccess->GetRevision(), textureFolder(),
                              entry);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Final write

bool CasePrivate::doFinalWrite()
{
    // A new case not yet entered is written in full; afterwards (and for a case read from the
    // file) only what changed since is written again.
    if (!isEntered())
    {
        if (!writeToFile())
        {
            // The text is logged as it always has been, spelling included.
            TOV_WQFX_LOG_ERROR(rvk::String("Eror writing case."));
            return false;
        }
        return true;
    }

    // Nothing was changed since the case was read or last written, so the archive is not touched
    // and the close goes on. The four flags are cleared only once a write has gone through to its
    // end.
    if (!m_descriptionChanged && !m_snapshotChanged && !m_propertiesChanged && !m_nameChanged) return true;
    if (!writeEnteredCase())
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Error writing case."));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Case documents

bool CasePrivate::createCaseDocument()
{
    if (m_caseId < 0)
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Case id %1 is invalid.").arg(m_caseId));
        return false;
    }
    if (m_caseDocument.notNull())
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Case document already created"));
        return false;
    }
    m_caseDocument = rvk::XmlDocument::create();
    if (m_caseDocument.isNull())
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Failed to create case document"));
        return false;
    }
    // The id goes in with the root element; writeToFile adds the other attributes later. A root
    // that could not be made is not logged here, as the constructor logs the false result.
    return m_caseDocument->createRootElement("Case", m_caseId, rvk::XML_DEFAULT_NAMESPACE) != nullptr;
}

// Writes a new case in full. Description and snapshot come first, because their elements must be
// in the document before AddCase receives it: this method does not write the document again
// afterwards. The properties follow last, in an entry of their own.
bool CasePrivate::writeToFile()
{
    WQFxAccess* wqfxAccess = accessOrLog();
    if (!wqfxAccess) return false;

    if (m_caseDocument.isNull())
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Case document did not exist, call create() before if using delayed writing."));
        return false;
    }
    rvk::XmlElement* root = m_caseDocument->rootElement("Case");
    if (!root)
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Could not find root element for case."));
        return false;
    }

    root->setAttributeString("Name", storedName());
    root->setAttributeInt("DatabaseID", m_databaseId);
    root->setAttributeString("Folder", folderName().ToRvkString());
    root->setAttributeString("WQFxProperties", "WQFxProperties.xml");
    root->setAttributeString("FullDatabase", "true");

    // An empty description leaves neither an element nor an entry. Looking for the element first
    // keeps it single when this runs again after a failed close.
    if (!m_description.isEmpty())
    {
        rvk::XmlElement* description = root->firstChildElement("Description");
        if (!description) description = root->addChildElement("Description", "Description.html");
        if (!description) return false;
        if (!wqfxAccess->WriteDataString(entryName(u"Description.html"), Convert::toWQString(m_description)))
        {
            TOV_WQFX_LOG_ERROR(rvk::String("Error writing the case description image to the WQFx file."));
            return false;
        }
    }

    if (m_snapshot.get())
    {
        // One element, also when a failed close made this run a second time.
        if (!root->firstChildElement("Snapshot")) root->addChildElement("Snapshot", "Snapshot.jpeg");
        WQRGBImage rgb;
        if (!toRgbImage(*m_snapshot.get(), &rgb) || !wqfxAccess->WriteImage(entryName(u"Snapshot.jpeg"), rgb))
        {
            TOV_WQFX_LOG_ERROR(rvk::String("Error writing the snapshot image to the WQFx file."));
            return false;
        }
    }

    if (!isEntered())
    {
        if (!wqfxAccess->AddCase(m_caseDocument.p(), true))
        {
            TOV_WQFX_LOG_ERROR(rvk::String("Error adding the case document to the WQFx file."));
            return false;
        }
        // From now on the case is changed where it was entered, as one read from the file is.
        int caseCount = 0;
        // The case just added is the last one, so with 5 cases its index is 4. writeEnteredCase
        // needs the index to rename the case in the main document.
        if (wqfxAccess->GetNumCases(&caseCount)) m_caseIndex = caseCount - 1;
        // takesDocumentChange and writeEnteredCase work with m_folder from now on, so it has to
        // match the "Folder" attribute given to the document above.
        m_folder = Convert::toStr(folderName());
        m_caseDocumentWritten = true;
    }

    // If this fails, the case is already entered and its flags are still set. The next close
    // therefore goes through writeEnteredCase and tries the properties again instead of adding the
    // case a second time.
    if (!writeProperties(wqfxAccess)) return false;

    // Written: a later close writes only what changes from now on.
    m_descriptionChanged = false;
    m_snapshotChanged = false;
    m_propertiesChanged = false;
    m_nameChanged = false;
    return true;
}

bool CasePrivate::writeProperties(WQFxAccess* wqfxAccess)
{
    // A case without a collection is no failure; it simply gets no properties entry.
    if (!m_properties.get()) return true;
    // Validated again here: the collection is shared with the client, who may have changed it
    // since setProperties took it. One that fails now is not written, and the close fails: the
    // file would not hold what the case held.
    rvk::ref<rvk::PropertySetCollection> converted = toFrameworkCollection(*m_properties.get());
    std::vector<rvk::String> messages;
    if (!WQFxValidateCaseProperties(*converted, &messages))
    {
        for (const rvk::String& message : messages) TOV_WQFX_LOG_ERROR(message);
        TOV_WQFX_LOG_ERROR(rvk::String("The property set collection of case %1 no longer conforms to the case property "
                                       "schema: it was changed after setProperties took it. No properties entry is "
                                       "written and the close fails; correct the collection or set another with "
                                       "setProperties, then close again.")
                               .arg(m_caseId));
        return false;
    }
    return wqfxAccess->WriteProperties(entryName(u"WQFxProperties.xml"), *converted);
}

// Writes the flagged changes of a case the file already has. Changes to the document are gathered
// in memory while the description and snapshot entries are written, then the document is written
// once, then the name in the main document and the properties.
bool CasePrivate::writeEnteredCase()
{
    WQFxAccess* wqfxAccess = accessOrLog();
    if (!wqfxAccess) return false;
    rvk::XmlElement* root = m_caseDocument.notNull() ? m_caseDocument->rootElement("Case") : nullptr;
    if (!root)
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Could not find root element for case."));
        return false;
    }
    // The next open follows the main document's folder and the elements of this document; the
    // rest of the document and the entries no change touches stay as the file has them.
    const WQString folder = Convert::toWQString(m_folder) + WQFxPathSeparator();
    // Set when an attribute or element changes, not when just an entry's content does. A new text
    // for a description whose element already has a usable name rewrites that one entry and leaves
    // Case.xml alone.
    bool documentChanged = false;

    if (m_nameChanged)
    {
        root->setAttributeString("Name", storedName());
        documentChanged = true;
    }

    if (m_descriptionChanged && m_description.isEmpty())
    {
        // Each round removes the element it found, so the loop ends and also clears a document
        // with several Description elements.
        while (rvk::XmlElement* element = root->firstChildElement("Description"))
        {
            const Str named = Convert::toStr(WQString(element->valueText()));
            // The name is checked before anything is removed. If the element says "Snapshot.jpeg",
            // the element goes but the snapshot entry stays.
            if (isDescriptionName(named) && !wqfxAccess->RemoveFile(folder + Convert::toWQString(named)))
            {
                TOV_WQFX_LOG_ERROR(rvk::String("Could not remove the description of case %1.").arg(m_caseId));
                return false;
            }
            root->removeChildElement(element);
            documentChanged = true;
        }
    }
    else if (m_descriptionChanged)
    {
        rvk::XmlElement* element = root->firstChildElement("Description");
        // An element with a usable name of its own, such as "Notes.html", keeps it and the text
        // goes into that entry. A missing element, or one that names another of the case's
        // entries, is set to "Description.html" instead.
        if (!element || !isDescriptionName(Convert::toStr(WQString(element->valueText()))))
        {
            if (!element) element = root->addChildElement("Description", "Description.html");
            if (!element || !element->setValueText("Description.html")) return false;
            documentChanged = true;
        }
        const WQString entry = folder + WQString(element->valueText());
        if (!wqfxAccess->WriteDataString(entry, Convert::toWQString(m_description)))
        {
            TOV_WQFX_LOG_ERROR(rvk::String("Error writing the case description image to the WQFx file."));
            return false;
        }
    }

    if (m_snapshotChanged)
    {
        // Where the snapshot getter reads it.
        const WQString entry = entryName(u"Snapshot.jpeg");
        if (m_snapshot.get())
        {
            // An element already there is kept as it is, and the new pixels replace the entry
            // without a change to the document.
            if (!root->firstChildElement("Snapshot"))
            {
                root->addChildElement("Snapshot", "Snapshot.jpeg");
                documentChanged = true;
            }
            WQRGBImage rgb;
            if (!toRgbImage(*m_snapshot.get(), &rgb) || !wqfxAccess->WriteImage(entry, rgb))
            {
                TOV_WQFX_LOG_ERROR(rvk::String("Error writing the snapshot image to the WQFx file."));
                return false;
            }
        }
        else
        {
            // The text of these elements is not used as a name: the entry removed below is the
            // fixed one under folderName(), so no name check is needed as it is for the
            // description.
            while (rvk::XmlElement* element = root->firstChildElement("Snapshot"))
            {
                root->removeChildElement(element);
                documentChanged = true;
            }
            if (!wqfxAccess->RemoveFile(entry))
            {
                TOV_WQFX_LOG_ERROR(rvk::String("Could not remove the snapshot of case %1.").arg(m_caseId));
                return false;
            }
        }
    }

    if (documentChanged && !wqfxAccess->WriteXmlFile(folder + WQString(u"Case.xml"), *m_caseDocument, true))
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Error writing the case document to the WQFx file."));
        return false;
    }
    // The name is stored twice, in Case.xml and in the main document. readFromFile takes it from
    // the case's record, not from the Case.xml attribute, so without this step the next open would
    // show the old name.
    if (m_nameChanged && !wqfxAccess->SetCaseName(m_caseIndex, WQString(storedName())))
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Could not rename case %1 in the main document.").arg(m_caseId));
        return false;
    }
    if (m_propertiesChanged && !writeProperties(wqfxAccess)) return false;

    m_descriptionChanged = false;
    m_snapshotChanged = false;
    m_propertiesChanged = false;
    m_nameChanged = false;
    return true;
}

// Fills the case step by step and stops at the first failure, keeping what it has so far. The
// values are set directly and not through the setters, so no changed flag is raised and a case
// that is just read is not written at the close.
bool CasePrivate::readFromFile(int caseIndex)
{
    WQFxAccess* wqfxAccess = accessOrLog();
    if (!wqfxAccess) return false;

    int caseCount = 0;
    // With 3 cases the indexes 0 to 2 are valid. This failure is not logged here; Case supplies a
    // reason of its own when none was captured.
    if (!wqfxAccess->GetNumCases(&caseCount) || caseIndex < 0 || caseIndex >= caseCount) return false;

    WQFxInfoCase info;
    if (!wqfxAccess->GetCaseByIndex(caseIndex, &info))
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Could not find case at index %1.").arg(caseIndex));
        return false;
    }
    // The id must be set before the properties are read, because entryName derives their folder
    // from it.
    m_caseId = info.iID;
    m_databaseId = info.iDatabaseID;
    m_name = Convert::toStr(info.sName);
    m_caseIndex = caseIndex;
    m_folder = Convert::toStr(info.sFolder);

    RVK_ASSERT(m_caseDocument.isNull());
    m_caseDocument = rvk::XmlDocument::create();
    // On failure the document object stays, but without a readable root. takesDocumentChange looks
    // for that root and refuses later changes that would have to be written into it.
    if (!wqfxAccess->ReadXmlFile(info.sXmlFile, m_caseDocument.p()))
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Could not extract case document for case at index %1.").arg(caseIndex));
        return false;
    }
    const rvk::XmlElement* root = m_caseDocument->rootElement("Case");
    if (!root)
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Invalid Case.xml file."));
        return false;
    }

    m_description = Str();
    if (const rvk::XmlElement* description = root->firstChildElement("Description"))
    {
        const WQString entry = info.sFolder + WQFxPathSeparator() + WQString(description->valueText());
        // An element whose entry does not exist counts as an empty description and the read goes
        // on. An entry that exists but cannot be read ends it, before the properties are reached.
        if (wqfxAccess->FileExists(entry))
        {
            WQString text;
            if (!wqfxAccess->ReadDataString(entry, &text))
            {
                TOV_WQFX_LOG_ERROR(rvk::String("Could not read case description specified in Case.xml."));
                return false;
            }
            m_description = Convert::toStr(text);
        }
    }

    // A properties entry that cannot be read leaves the case without properties.
    const WQString propertiesEntry = entryName(u"WQFxProperties.xml");
    if (wqfxAccess->FileExists(propertiesEntry))
    {
        // Read into a separate collection first, so an entry that fails partway adds none of its
        // sets to the case.
        rvk::ref<rvk::PropertySetCollection> read = new rvk::PropertySetCollection();
        if (wqfxAccess->ReadProperties(propertiesEntry, read.p()))
        {
            if (!m_properties.get()) m_properties = new PropertySetCollection();
            for (size_t i = 0; i < read->count(); ++i)
            {
                const rvk::PropertySet* set = read->propertySet(i);
                RVK_ASSERT(set);
                PtrRef<PropertySet> converted = PropertyConvert::fromRvkPropertySet(*set);
                m_properties->addPropertySet(converted.get());
            }
        }
    }
    return true;
}

}  // namespace wqfx
}  // namespace tov
