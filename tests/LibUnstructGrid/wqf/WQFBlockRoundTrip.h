#pragma once

// Writing legacy blocks in each form through the parser and reading them back as a client
// would: ParseFile, then ReadBlock on the stored block.

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "WQFSampleBlocks.h"
#include "WQFTestSupport.h"
#include "WQOWQFBlocks.h"

namespace wqftest {

enum class Form
{
    Ascii,
    Binary,
    Compressed
};

constexpr Form kAllForms[] = {Form::Ascii, Form::Binary, Form::Compressed};
constexpr Form kBinaryForms[] = {Form::Binary, Form::Compressed};

using wqfsample::ArrayOf;

inline const char* FormName(Form f)
{
    return f == Form::Ascii ? "ascii" : (f == Form::Binary ? "binary" : "compressed");
}

class WQFBlockTest : public WQFTest
{
protected:
    // A new file of the form holding the blocks that fill() adds to the writer, each written
    // with WriteBlock; bExpectWritten false expects every write to fail.
    std::string WriteBlocks(Form form, const std::function<void(WQFParser*)>& fill, bool bExpectWritten = true)
    {
        const std::string sPath = Path(std::string("blocks_") + FormName(form) + ".wqf");
        WQFParser writer(W(""));
        writer.SetOutputFileName(W(sPath));
        EXPECT_TRUE(writer.CreateOutputFile(form != Form::Ascii, form == Form::Compressed));
        fill(&writer);
        for (int i = 0; i < writer.GetTotalNumBlocks(); ++i)
            EXPECT_EQ(bExpectWritten, writer.GetBlock(i)->WriteBlock()) << i << "\n" << AllMessages();
        EXPECT_TRUE(writer.CloseOutputFile());
        return sPath;
    }

    // The parsed file, or null when the parse fails.
    std::unique_ptr<WQFParser> ParsedFile(const std::string& sPath, bool bVerify = false)
    {
        std::unique_ptr<WQFParser> pParser(new WQFParser(W(sPath)));
        pParser->SetSkipBlockVerification(!bVerify);
        if (!pParser->ParseFile(nullptr)) return nullptr;
        return pParser;
    }

    // Parses the file and reads every stored block; the first failure ends it.
    bool ParseAndRead(const std::string& sPath)
    {
        std::unique_ptr<WQFParser> pParser = ParsedFile(sPath);
        if (!pParser) return false;
        for (int i = 0; i < pParser->GetTotalNumBlocks(); ++i)
            if (!pParser->GetBlock(i)->ReadBlock()) return false;
        return true;
    }

    // The stored block of that type and ID, read; null (with a failed expectation) otherwise.
    template <class Block>
    Block* ReadBack(WQFParser* pParser, WQFBlockType type, int iID)
    {
        WQFBlock* pBlock = pParser ? pParser->GetBlock(type, iID) : nullptr;
        EXPECT_NE(nullptr, pBlock) << AllMessages();
        if (!pBlock) return nullptr;
        EXPECT_TRUE(pBlock->ReadBlock()) << AllMessages();
        return static_cast<Block*>(pBlock);
    }

    // The lines of an ASCII file from the given header line up to the next block or the end.
    static std::string BlockText(const std::string& sPath, const std::string& sHeaderLine)
    {
        const std::string sText = ReadText(sPath);
        const size_t iStart = sText.find(sHeaderLine + "\n");
        if (iStart == std::string::npos) return "<no block '" + sHeaderLine + "' in:\n" + sText + ">";
        const size_t iEnd = sText.find("\n*", iStart + 1);
        return sText.substr(iStart, iEnd == std::string::npos ? std::string::npos : iEnd + 1 - iStart);
    }

    // A file of the file header and one hand-built binary block; bBigEndian writes the other
    // byte order on this machine.
    std::string BinaryFixture(const std::string& sName, bool bBigEndian, bool bCompressed,
                              const std::function<void(BinaryWriter&)>& build)
    {
        BinaryWriter w(bBigEndian);
        w.FileHeader(bCompressed);
        build(w);
        const std::string sPath = Path(sName);
        w.Save(sPath);
        return sPath;
    }
};

// A hand-made binary file (compressed or not) and the message its read must log.
struct HostileBinaryCase
{
    const char* szName;
    bool bCompressed;
    std::function<void(BinaryWriter&)> build;
    const char* szMessage;
};

}  // namespace wqftest
