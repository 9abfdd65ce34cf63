#pragma once
// A fixture for the tests that write blocks through a database: an archive created in the test's
// folder with its main document, and one database in it.

#include <string>

#include "WQOWQFxAccess.h"
#include "WQOWQFxDatabase.h"
#include "zip/ZipTestSupport.h"

class WQFxDatabaseArchiveTest : public ZipTest
{
protected:
    explicit WQFxDatabaseArchiveTest(const char* szFile) : m_szFile(szFile) {}

    void SetUp() override
    {
        ZipTest::SetUp();
        m_sPath = Path(m_szFile);
        ASSERT_TRUE(m_access.Open(WQString(m_sPath.c_str()), WQ_ZIP_CREATE));
        ASSERT_TRUE(m_access.WriteMainDocument(*m_access.CreateMainDocument(WQString(u"App"), WQString(u"Vendor"), nullptr)));
        m_pDatabase = new WQFxDatabase(&m_access);
        ASSERT_TRUE(m_pDatabase->Create(WQString(u"Model"), 1, WQString(u"")));
    }

    void TearDown() override
    {
        delete m_pDatabase;
        m_access.Close();
        ZipTest::TearDown();
    }

    std::string m_sPath;
    WQFxAccess m_access;
    WQFxDatabase* m_pDatabase = nullptr;

private:
    const char* m_szFile;
};
