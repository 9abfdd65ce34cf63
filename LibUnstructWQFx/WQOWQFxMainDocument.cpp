/*
 * Keeps the archive's WQF.xml, which registers the databases and cases, parsed and shared by the
 * lookups and edits below. SessionMainDocument reads and checks it on first need and fills two
 * lists of pointers to its elements; later calls work on those. Adding a database or case writes
 * its own document first and then enters it in the shared one, while renaming a case edits the
 * shared one directly. Both end in MainDocumentChanged, which writes WQF.xml at once or, while
 * writes are held, leaves it pending for WriteHeldMainDocument. Because the lists point into the
 * document, document and lists are set and dropped together.
 */
#include "WQOWQFxMainDocument.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "WQOUtils.h"
#include "WQOWQFxAccess.h"
#include "WQOZipArchive.h"
#include "rvkAssert.h"
#include "rvkXmlDocument.h"

// The message expression stands inside the test, so its text is built only when error logging is
// enabled. The do/while makes the macro one statement, usable in an unbraced if. It needs m_logger
// in scope and so works in members only.
#define WQFX_LOG_ERROR(message)                                                                  \
    do                                                                                           \
    {                                                                                            \
        if (m_logger->isErrorEnabled())                                                          \
            m_logger->error((message), rvk::CodeLocation(__FILE__, __PRETTY_FUNCTION__, __LINE__)); \
    } while (false)

namespace {

const char16_t* const MAIN_DOCUMENT = u"WQF.xml";

rvk::String AttributeText(const rvk::XmlElement* pElement, const char* szName, const char* szDefault = "")
{
    return pElement->getAttributeString(szName, rvk::String(szDefault));
}

// The path of the database's own document is not stored in the list but derived from the folder:
// "DB1" gives "DB1", the separator, then "Database.xml". AddToMainDocument builds the name it
// writes to in the same way, so the two must stay in step. A missing ID becomes -1.
void FillDatabaseInfo(const rvk::XmlElement* pChild, WQFxInfoDatabase* pDBInfo)
{
    pDBInfo->iID = pChild->getAttributeInt("ID", -1);
    pDBInfo->sFolder = WQString(AttributeText(pChild, "Folder"));
    pDBInfo->sXmlFile = pDBInfo->sFolder + WQFxPathSeparator() + WQString(u"Database.xml");
    pDBInfo->sName = WQString(AttributeText(pChild, "Name"));
}

// With bWithFullDatabase false, bFullDatabase keeps whatever value the caller's structure had.
void FillCaseInfo(const rvk::XmlElement* pChild, WQFxInfoCase* pCaseInfo, bool bWithFullDatabase)
{
    pCaseInfo->iID = pChild->getAttributeInt("ID", -1);
    pCaseInfo->sFolder = WQString(AttributeText(pChild, "Folder"));
    pCaseInfo->sXmlFile = pCaseInfo->sFolder + WQFxPathSeparator() + WQString(u"Case.xml");
    pCaseInfo->sName = WQString(AttributeText(pChild, "Name"));
    pCaseInfo->iDatabaseID = pChild->getAttributeInt("DatabaseID", -1);
    if (bWithFullDatabase)
    {
        // Lower case first, so "True" and "TRUE" both count as set; a missing attribute or any
        // other text, such as "1", gives false.
        WQString sFull(AttributeText(pChild, "FullDatabase", "False"));
        sFull.MakeLower();
        pCaseInfo->bFullDatabase = sFull == WQString(u"true");
    }
}

}  // namespace

// Builds a new document in memory and leaves writing it to the caller. When piTime is given it
// must point to seven ints, since all seven are copied although only six are used: {2024, 3, 7, 9,
// 5, 2, 0} gives "2024-03-07" and "09:05:02", the forms GetExportDateTime parses. A null reference
// is returned as soon as one element cannot be added.
rvk::ref<rvk::XmlDocument> WQFxAccess::CreateMainDocument(const WQString& sExportApplication,
                                                         const WQString& sVendorName, const int* piTime)
{
    int aiTime[7] = {0, 0, 0, 0, 0, 0, 0};
    if (piTime)
    {
        for (int i = 0; i < 7; ++i) aiTime[i] = piTime[i];
    }
    else
    {
        WQGetTime(aiTime, true);
    }
    const WQString sDate = WQString::Format("%.4d-%.2d-%.2d", aiTime[0], aiTime[1], aiTime[2]);
    const WQString sTime = WQString::Format("%.2d:%.2d:%.2d", aiTime[3], aiTime[4], aiTime[5]);

    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    RVK_ASSERT(doc.notNull());

    rvk::XmlElement* pRoot = doc->createRootElement("WQF", -1, rvk::XML_DEFAULT_NAMESPACE);
    if (!pRoot) return rvk::ref<rvk::XmlDocument>();
    rvk::XmlElement* pFileInfo = pRoot->addChildElement("FileInfo", rvk::String());
    if (!pFileInfo) return rvk::ref<rvk::XmlDocument>();
    if (!pFileInfo->addChildElement("ExportDate", sDate) || !pFileInfo->addChildElement("ExportTime", sTime) ||
        !pFileInfo->addChildElement("ExportApplication", sExportApplication) ||
        !pFileInfo->addChildElement("VendorName", sVendorName) ||
        !pFileInfo->addChildElement("DigitalSignature", rvk::String()))
    {
        return rvk::ref<rvk::XmlDocument>();
    }
    // Both lists are made now, while still empty, because AddToMainDocument only looks them up and
    // fails when one is absent.
    if (!pRoot->addChildElement("Cases", rvk::String()) || !pRoot->addChildElement("Databases", rvk::String()))
        return rvk::ref<rvk::XmlDocument>();
    return doc;
}

// Checks the root element only. A missing list of databases or cases passes here and is reported
// by the methods that need that list.
bool WQFxAccess::ReadAndValidateMainDocumentFile(rvk::XmlDocument* pDoc)
{
    RVK_ASSERT(pDoc);
    if (!InternalReadXmlFile(WQString(MAIN_DOCUMENT), LOG_ON, pDoc))
    {
        WQFX_LOG_ERROR(rvk::String("Error reading main document (WQF.xml) file."));
        return false;
    }
    if (!pDoc->rootElement("WQF"))
    {
        WQFX_LOG_ERROR(rvk::String("Error validating main document file, <WQF> missing"));
        return false;
    }
    return true;
}

// Members are set only after the read and the checks have succeeded, so a failure leaves no
// half-filled session and the next call tries again. The returned pointer belongs to the session:
// ForgetMainDocument can end its life, so code that writes to the archive while using it must hold
// a reference, as AddToMainDocument does.
rvk::XmlDocument* WQFxAccess::SessionMainDocument()
{
    if (m_mainDocument.isNull())
    {
        rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
        if (!ReadAndValidateMainDocumentFile(doc.p())) return nullptr;
        MainDocumentList databases, cases;
        databases.Fill(GetDatabasesRoot(doc.p()));
        cases.Fill(GetCasesRoot(doc.p()));
        // Each database and case has a document of its own in the archive: a longer list is no
        // real file, and building every member it names would cost without bound.
        const size_t uiListed = databases.apElements.size() + cases.apElements.size();
        // Without an archive the count is 0, so a document that lists anything is refused. With 4
        // entries, 3 databases and 2 cases make 5 and are refused too. A negative count is raised
        // to 0 before the cast, which would otherwise turn it into a huge limit.
        const int iEntries = m_pZipArchive ? m_pZipArchive->GetCount() : 0;
        if (uiListed > static_cast<size_t>(std::max(iEntries, 0)))
        {
            WQFX_LOG_ERROR(rvk::String::compose(
                "The main document (WQF.xml) lists %1 databases and cases, more than the %2 entries of the file hold.",
                {rvk::String::number(static_cast<unsigned long long>(uiListed)), rvk::String::number(iEntries)}));
            return nullptr;
        }
        // The list pointers lead into this document, and the reference stored here is what keeps
        // them valid.
        m_mainDocument = doc;
        m_databaseList = std::move(databases);
        m_caseList = std::move(cases);
    }
    return m_mainDocument.p();
}

const rvk::XmlDocument* WQFxAccess::GetMainDocument()
{
    return SessionMainDocument();
}

// Drops the document with everything derived from it; the lists must go too, or their pointers
// would lead into a released document. The hold itself stays in force.
void WQFxAccess::ForgetMainDocument()
{
    // Must come before the pending mark is cleared: it turns unwritten changes into a recorded
    // loss, which WriteHeldMainDocument later reports as a failure.
    if (m_bMainDocumentPending) m_bMainDocumentLost = true;
    m_bMainDocumentPending = false;
    m_mainDocument = nullptr;
    m_asDatabaseFolders.clear();
    m_databaseList = MainDocumentList();
    m_caseList = MainDocumentList();
}

// The order matters: ForgetMainDocument may set the lost mark for changes of the previous session,
// and clearing the mark afterwards keeps that loss from failing the first held write of the new
// one.
void WQFxAccess::BeginMainDocumentSession()
{
    ForgetMainDocument();
    m_bHoldMainDocument = false;
    m_bMainDocumentLost = false;
}

// To be called after each edit of the session's document. While writes are held, true means only
// that the change is noted. Otherwise a failed write drops the edited document, so that later
// lookups read the archive again and do not show an entry that was never stored; szNotRewritten is
// the text logged then.
bool WQFxAccess::MainDocumentChanged(const char* szNotRewritten)
{
    if (m_bHoldMainDocument)
    {
        m_bMainDocumentPending = true;
        return true;
    }
    if (m_mainDocument.notNull() && WriteMainDocument(*m_mainDocument)) return true;
    ForgetMainDocument();
    WQFX_LOG_ERROR(rvk::String(szNotRewritten));
    return false;
}

// Ends the hold whatever the outcome, so later changes are written at once again. With nothing
// pending it succeeds without touching the archive. A loss is reported by one call only, as its
// mark is cleared there, and it is tested first because new entries may have become pending since
// the loss.
bool WQFxAccess::WriteHeldMainDocument()
{
    m_bHoldMainDocument = false;
    if (m_bMainDocumentLost)
    {
        // Entries held for it were dropped with the document (an archive error, or WQF.xml
        // written meanwhile): writing what is left would lose them without a word.
        m_bMainDocumentLost = false;
        WQFX_LOG_ERROR(rvk::String("The main document (WQF.xml) was dropped with databases or cases entered in it "
                                   "and not yet written."));
        return false;
    }
    if (!m_bMainDocumentPending) return true;
    // Still pending when the write fails: a later close tries again.
    if (m_mainDocument.isNull() || !WriteXmlEntry(WQString(MAIN_DOCUMENT), *m_mainDocument, true))
    {
        WQFX_LOG_ERROR(rvk::String("Could not overwrite main document with new database and case info"));
        return false;
    }
    m_bMainDocumentPending = false;
    return true;
}

void WQFxAccess::ForgetMainDocument(const WQString& sFilename)
{
    // Entry names are matched without regard to case or separator.
    WQString sName(sFilename);
    // The whole name is compared, not just its last part: "wqf.XML" drops the document, while
    // "sub/WQF.xml" becomes "sub\WQF.xml" and does not.
    sName.ReplaceChar(u'/', u'\\');
    if (sName.AsUpper() == WQString(MAIN_DOCUMENT).AsUpper()) ForgetMainDocument();
}

// Lists every child element whatever its name. A null root gives an empty list, the same as a root
// without children, which is why the callers test for the root separately.
void WQFxAccess::MainDocumentList::Fill(const rvk::XmlElement* pRoot)
{
    *this = MainDocumentList();
    if (!pRoot) return;
    for (const rvk::XmlElement* p = pRoot->firstChildElement(); p; p = p->nextSiblingElement()) Add(p);
}

// Keeps two orders: apElements in document order for access by index, and aIDs as pairs of ID and
// position, sorted for the binary search in FindByID. IDs 7, 3, 7 give the pairs (3,1), (7,0),
// (7,2).
void WQFxAccess::MainDocumentList::Add(const rvk::XmlElement* pElement)
{
    // The position is the size before the push below, that is, the index the element is about to
    // get. An element without an ID is filed under -1.
    const std::pair<int, size_t> id(pElement->getAttributeInt("ID", -1), apElements.size());
    apElements.push_back(pElement);
    aIDs.insert(std::upper_bound(aIDs.begin(), aIDs.end(), id), id);
}

const rvk::XmlElement* WQFxAccess::MainDocumentList::FindByID(int iID) const
{
    // The first of that ID in the document, as a walk through the list finds it.
    const auto found = std::lower_bound(aIDs.begin(), aIDs.end(), std::pair<int, size_t>(iID, 0));
    return found != aIDs.end() && found->first == iID ? apElements[found->second] : nullptr;
}

bool WQFxAccess::WriteMainDocument(const rvk::XmlDocument& doc)
{
    return WriteXmlFile(WQString(MAIN_DOCUMENT), doc, true);
}

// A missing document, root or list all come out as null, so callers need a single test.
// GetCasesRoot and GetFileInfoElement work the same way.
rvk::XmlElement* WQFxAccess::GetDatabasesRoot(rvk::XmlDocument* pDoc)
{
    rvk::XmlElement* pRoot = pDoc ? pDoc->rootElement("WQF") : nullptr;
    return pRoot ? pRoot->firstChildElement("Databases") : nullptr;
}

rvk::XmlElement* WQFxAccess::GetCasesRoot(rvk::XmlDocument* pDoc)
{
    rvk::XmlElement* pRoot = pDoc ? pDoc->rootElement("WQF") : nullptr;
    return pRoot ? pRoot->firstChildElement("Cases") : nullptr;
}

rvk::XmlElement* WQFxAccess::GetFileInfoElement(rvk::XmlDocument* pDoc, const WQString& sName)
{
    rvk::XmlElement* pRoot = pDoc ? pDoc->rootElement("WQF") : nullptr;
    rvk::XmlElement* pFileInfo = pRoot ? pRoot->firstChildElement("FileInfo") : nullptr;
    return pFileInfo ? pFileInfo->firstChildElement(sName.ToRvkString()) : nullptr;
}

bool WQFxAccess::GetNumDatabases(int* piNumDatabases)
{
    RVK_ASSERT(piNumDatabases);
    *piNumDatabases = 0;
    rvk::XmlDocument* pDoc = SessionMainDocument();
    if (!pDoc) return false;
    // Without this test a document lacking the list would be reported as holding zero databases,
    // because its list is empty in both cases.
    if (!GetDatabasesRoot(pDoc))
    {
        WQFX_LOG_ERROR(rvk::String("Databases root not found in main document"));
        return false;
    }
    *piNumDatabases = static_cast<int>(m_databaseList.apElements.size());
    return true;
}

bool WQFxAccess::GetNumCases(int* piNumCases)
{
    RVK_ASSERT(piNumCases);
    *piNumCases = 0;
    rvk::XmlDocument* pDoc = SessionMainDocument();
    if (!pDoc) return false;
    if (!GetCasesRoot(pDoc))
    {
        WQFX_LOG_ERROR(rvk::String("Cases root not found in main document"));
        return false;
    }
    *piNumCases = static_cast<int>(m_caseList.apElements.size());
    return true;
}

// The index follows document order and must lie between 0 and the count from GetNumDatabases less
// one. An index outside that range is a broken precondition, caught by the asserts, and not a
// failure reported to the caller.
bool WQFxAccess::GetDatabaseByIndex(int iIdx, WQFxInfoDatabase* pDBInfo)
{
    RVK_ASSERT(iIdx >= 0);
    RVK_ASSERT(pDBInfo);
    rvk::XmlDocument* pDoc = SessionMainDocument();
    if (!pDoc) return false;
    RVK_ASSERT(GetDatabasesRoot(pDoc));
    const rvk::XmlElement* pChild =
        static_cast<size_t>(iIdx) < m_databaseList.apElements.size() ? m_databaseList.apElements[static_cast<size_t>(iIdx)] : nullptr;
    RVK_ASSERT(pChild);
    FillDatabaseInfo(pChild, pDBInfo);
    return true;
}

// False means the list could not be read. An unknown ID still returns true, with iID left at -1
// and the other fields untouched, so callers must look at iID as well.
bool WQFxAccess::GetDatabaseByID(int iID, WQFxInfoDatabase* pDBInfo)
{
    RVK_ASSERT(pDBInfo);
    pDBInfo->iID = -1;
    rvk::XmlDocument* pDoc = SessionMainDocument();
    if (!pDoc) return false;
    if (!GetDatabasesRoot(pDoc))
    {
        WQFX_LOG_ERROR(rvk::String("Databases root not found in main document"));
        return false;
    }
    if (const rvk::XmlElement* pChild = m_databaseList.FindByID(iID)) FillDatabaseInfo(pChild, pDBInfo);
    return true;
}

// Same index rules as GetDatabaseByIndex. This is the lookup that also fills bFullDatabase.
bool WQFxAccess::GetCaseByIndex(int iIdx, WQFxInfoCase* pCaseInfo)
{
    RVK_ASSERT(iIdx >= 0);
    RVK_ASSERT(pCaseInfo);
    rvk::XmlDocument* pDoc = SessionMainDocument();
    if (!pDoc) return false;
    RVK_ASSERT(GetCasesRoot(pDoc));
    const rvk::XmlElement* pChild =
        static_cast<size_t>(iIdx) < m_caseList.apElements.size() ? m_caseList.apElements[static_cast<size_t>(iIdx)] : nullptr;
    RVK_ASSERT(pChild);
    FillCaseInfo(pChild, pCaseInfo, true);
    return true;
}

// Reports an unknown ID as GetDatabaseByID does: true with iID at -1. bFullDatabase is not filled
// here, even when the case is found.
bool WQFxAccess::GetCaseByID(int iID, WQFxInfoCase* pCaseInfo)
{
    RVK_ASSERT(pCaseInfo);
    pCaseInfo->iID = -1;
    rvk::XmlDocument* pDoc = SessionMainDocument();
    if (!pDoc) return false;
    if (!GetCasesRoot(pDoc))
    {
        WQFX_LOG_ERROR(rvk::String("Cases root not found in main document"));
        return false;
    }
    if (const rvk::XmlElement* pChild = m_caseList.FindByID(iID)) FillCaseInfo(pChild, pCaseInfo, false);
    return true;
}

// What differs between entering a database and entering a case in the main document.
struct WQFxAccess::MainDocumentEntry
{
    const char* szRoot;
    const char16_t* szDocumentName;
    // Finds the list element in the document, while pList names the session's index of the same
    // list. The two must be of the same kind, or new elements would be indexed under the wrong
    // one.
    rvk::XmlElement* (*GetListRoot)(rvk::XmlDocument*);
    MainDocumentList WQFxAccess::*pList;
    // Copied in this order from the document's root; an absent one gives its default.
    struct Attribute
    {
        const char* szName;
        const char* szDefault;
    };
    const Attribute* pAttributes;
    // Must equal the number of rows behind pAttributes, as the copy loop has nothing else to stop
    // it.
    int iNumAttributes;
    const char* szRootMissing;
    const char* szListMissing;
    const char* szNotRewritten;
};

// Works in an order that keeps the list honest: the entry's own document is stored first, and only
// then is it registered, so a failed write registers nothing. bOverwrite applies to that document
// alone; WQF.xml itself is always overwritten.
bool WQFxAccess::AddToMainDocument(const rvk::XmlDocument* pDoc, bool bOverwrite, const MainDocumentEntry& entry)
{
    RVK_ASSERT(pDoc);
    // Held: writing the entry document below must not take it away.
    rvk::ref<rvk::XmlDocument> mainDoc = SessionMainDocument();
    if (mainDoc.isNull()) return false;

    const rvk::XmlElement* pSource = pDoc->rootElement(entry.szRoot);
    if (!pSource)
    {
        WQFX_LOG_ERROR(rvk::String(entry.szRootMissing));
        return false;
    }
    const WQString sEntry =
        WQString(AttributeText(pSource, "Folder")) + WQFxPathSeparator() + WQString(entry.szDocumentName);
    if (!WriteXmlFile(sEntry, *pDoc, bOverwrite))
    {
        WQFX_LOG_ERROR(rvk::String("Error writing Xml file."));
        return false;
    }
    rvk::XmlElement* pListRoot = entry.GetListRoot(mainDoc.p());
    if (!pListRoot)
    {
        WQFX_LOG_ERROR(rvk::String(entry.szListMissing));
        return false;
    }
    // The new element takes the name of the source's root, so a database is listed as <Database>
    // and a case as <Case>.
    rvk::XmlElement* pChild = pListRoot->addChildElement(pSource->name(), rvk::String());
    if (pChild)
    {
        for (int i = 0; i < entry.iNumAttributes; i++)
        {
            const MainDocumentEntry::Attribute& attribute = entry.pAttributes[i];
            pChild->setAttributeString(attribute.szName, AttributeText(pSource, attribute.szName, attribute.szDefault));
        }
    }
    // The session's document now holds the new entry: it is read again unless written as it is.
    if (!pChild || mainDoc.p() != m_mainDocument.p())
    {
        // The two pointers differ when the session dropped its document while the entry document
        // was being written. The new element then sits in a document that only mainDoc keeps
        // alive, and listing it would leave a dangling pointer after the return.
        ForgetMainDocument();
        WQFX_LOG_ERROR(rvk::String(entry.szNotRewritten));
        return false;
    }
    (this->*entry.pList).Add(pChild);
    // The list already holds the entry, so lookups find it even while the write is held; if the
    // write fails, document and list are dropped together.
    return MainDocumentChanged(entry.szNotRewritten);
}

bool WQFxAccess::AddDatabase(const rvk::XmlDocument* pDoc, bool bOverwrite)
{
    // The 3 in ENTRY counts these rows; a row added without raising it would not be copied.
    static const MainDocumentEntry::Attribute ATTRIBUTES[] = {{"ID", ""}, {"Name", ""}, {"Folder", ""}};
    static const MainDocumentEntry ENTRY = {"Database",
                                            u"Database.xml",
                                            &WQFxAccess::GetDatabasesRoot,
                                            &WQFxAccess::m_databaseList,
                                            ATTRIBUTES,
                                            3,
                                            "<Database> not found in database Xml document.",
                                            "Database root not found in main document",
                                            "Could not overwrite main document with new database info"};
    return AddToMainDocument(pDoc, bOverwrite, ENTRY);
}

bool WQFxAccess::AddCase(const rvk::XmlDocument* pDoc, bool bOverwrite)
{
    // FullDatabase has a default of its own: a case document without it is registered as "False",
    // which FillCaseInfo reads as false.
    static const MainDocumentEntry::Attribute ATTRIBUTES[] = {
        {"ID", ""}, {"Name", ""}, {"DatabaseID", ""}, {"Folder", ""}, {"FullDatabase", "False"}};
    static const MainDocumentEntry ENTRY = {"Case",
                                            u"Case.xml",
                                            &WQFxAccess::GetCasesRoot,
                                            &WQFxAccess::m_caseList,
                                            ATTRIBUTES,
                                            5,
                                            "<Case> not found in case Xml document.",
                                            "Could not find case root element in main document",
                                            "Could not overwrite main document with new case info"};
    return AddToMainDocument(pDoc, bOverwrite, ENTRY);
}

// Renames the case in the main document only; the case's own document is not touched. Unlike
// GetCaseByIndex, a wrong index is logged and returned as a failure.
bool WQFxAccess::SetCaseName(int iIdx, const WQString& sName)
{
    if (!SessionMainDocument()) return false;
    if (iIdx < 0 || static_cast<size_t>(iIdx) >= m_caseList.apElements.size())
    {
        WQFX_LOG_ERROR(rvk::String("Could not find case at index %1 in main document.").arg(iIdx));
        return false;
    }
    // The session owns the document; its lists only hand the elements out as const.
    rvk::XmlElement* pCase = const_cast<rvk::XmlElement*>(m_caseList.apElements[static_cast<size_t>(iIdx)]);
    // The element is edited in place and its ID stays the same, so neither order in m_caseList
    // needs updating.
    pCase->setAttributeString("Name", sName.ToRvkString());
    return MainDocumentChanged("Could not overwrite main document with new case info");
}

// Returns false only when the main document is unavailable. A missing or blank date or time
// returns true with *pbValid false and the time all zero. Either output may be null; piTime needs
// room for seven ints, of which the last stays 0.
bool WQFxAccess::GetExportDateTime(int* piTime, bool* pbValid)
{
    if (piTime)
    {
        for (int i = 0; i < 7; ++i) piTime[i] = 0;
    }
    if (pbValid) *pbValid = false;

    rvk::XmlDocument* pDoc = SessionMainDocument();
    if (!pDoc) return false;
    const rvk::XmlElement* pRootElement = pDoc->rootElement("WQF");
    RVK_ASSERT(pRootElement);

    const rvk::XmlElement* pDate = GetFileInfoElement(pDoc, WQString(u"ExportDate"));
    const rvk::XmlElement* pTime = GetFileInfoElement(pDoc, WQString(u"ExportTime"));
    if (!pDate || !pTime) return true;
    const rvk::String sDate = pDate->valueText();
    const rvk::String sTime = pTime->valueText();
    if (WQString(sDate).IsBlank() || WQString(sTime).IsBlank()) return true;

    int aiTime[7] = {0, 0, 0, 0, 0, 0, 0};
    // sscanf returns how many numbers it stored, and validity asks for three from each text.
    // "2024-03" stores two, so piTime gets 2024 and 3 with a day of 0, while *pbValid stays false.
    const int iDateRead = std::sscanf(sDate.toUtf8().ptr(), "%d-%d-%d", &aiTime[0], &aiTime[1], &aiTime[2]);
    const int iTimeRead = std::sscanf(sTime.toUtf8().ptr(), "%d:%d:%d", &aiTime[3], &aiTime[4], &aiTime[5]);
    if (piTime)
    {
        for (int i = 0; i < 6; ++i) piTime[i] = aiTime[i];
    }
    if (pbValid) *pbValid = iDateRead == 3 && iTimeRead == 3;
    return true;
}

bool WQFxAccess::IsDisplayModelOnly(bool* pbDisplayModelOnly)
{
    rvk::XmlDocument* pDoc = SessionMainDocument();
    if (!pDoc) return false;
    const rvk::XmlElement* pRootElement = pDoc->rootElement("WQF");
    RVK_ASSERT(pRootElement);
    const rvk::XmlElement* pExportType = GetFileInfoElement(pDoc, WQString(u"ExportType"));
    // CreateMainDocument writes no ExportType, so its documents end here until one is added. False
    // then means unknown, and *pbDisplayModelOnly is left as it was.
    if (!pExportType) return false;
    if (pbDisplayModelOnly) *pbDisplayModelOnly = pExportType->valueText() == rvk::String("DisplayModelOnly");
    return true;
}
