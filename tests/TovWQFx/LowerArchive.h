#pragma once

// A result file written and read through the lower layer alone, with one database (id 1): a
// block's round trip needs no file or database of the public API.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "WQOWQFxAccess.h"
#include "WQOWQFxBlock.h"
#include "WQOWQFxDatabase.h"
#include "rvkXmlDocument.h"

class LowerArchive
{
public:
    // Creates the file with its main document and database 1 holding the blocks, then closes it.
    static ::testing::AssertionResult write(const std::string& path, std::initializer_list<WQFxBlock*> blocks)
    {
        WQFxAccess access;
        if (!access.Open(WQString(path.c_str()), WQ_ZIP_CREATE))
            return ::testing::AssertionFailure() << "cannot create " << path;
        if (!access.WriteMainDocument(*access.CreateMainDocument(WQString(u"App"), WQString(u"Vendor"), nullptr)))
            return ::testing::AssertionFailure() << "main document not written";
        {
            WQFxDatabase database(&access);
            if (!database.Create(WQString(u"Model"), 1, WQString(u"")))
                return ::testing::AssertionFailure() << "database not created";
            for (WQFxBlock* block : blocks)
            {
                if (!block->WriteBlock(&database))
                    return ::testing::AssertionFailure() << describe(block->GetBlockType(), block->GetID())
                                                         << " not written";
            }
            if (!database.WriteTOC()) return ::testing::AssertionFailure() << "table of contents not written";
        }
        if (!access.Close()) return ::testing::AssertionFailure() << "archive not closed";
        return ::testing::AssertionSuccess();
    }

    // Opens the file read-only and parses database 1.
    ::testing::AssertionResult open(const std::string& path)
    {
        if (!m_access.Open(WQString(path.c_str()), WQ_ZIP_READ_ONLY))
            return ::testing::AssertionFailure() << "cannot open " << path;
        m_database.reset(new WQFxDatabase(&m_access));
        if (!m_database->Parse(WQString(u"Database001\\Database.xml"), nullptr))
            return ::testing::AssertionFailure() << "database not parsed";
        return ::testing::AssertionSuccess();
    }

    // The stored block, already read; null, with a failure recorded, when it is missing or
    // cannot be read. The store keeps the reference.
    template <typename LowerBlock = WQFxBlock>
    LowerBlock* read(WQFxBlockType type, int id)
    {
        WQFxBlock* block = m_database ? m_database->GetBlockByID(type, id) : nullptr;
        if (!block)
        {
            ADD_FAILURE() << "no " << describe(type, id);
            return nullptr;
        }
        if (!block->ReadBlock())
        {
            ADD_FAILURE() << describe(type, id) << " not read";
            return nullptr;
        }
        return static_cast<LowerBlock*>(block);
    }

    WQFxDatabase& database() { return *m_database; }

private:
    static std::string describe(WQFxBlockType type, int id)
    {
        return std::string(WQFxGetBlockTypeName(type)) + " block " + std::to_string(id);
    }

    WQFxAccess m_access;
    // Declared after the archive it borrows, so that it goes first.
    std::unique_ptr<WQFxDatabase> m_database;
};
