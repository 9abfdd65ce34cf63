#pragma once

// Helpers of the legacy block tests: files written in each form through the parser, the client's
// road back (ParseFile, ReadBlock, VerifyBlock), and tables of files that must fail.

#include <functional>
#include <string>
#include <vector>

#include "WQFTestSupport.h"
#include "WQOWQFBlocks.h"

namespace wqftest {

enum class Form
{
    Ascii,
    Binary,
    Compressed
};

inline const char* FormName(Form form)
{
    return form == Form::Ascii ? "ascii" : (form == Form::Binary ? "binary" : "compressed");
}

constexpr Form kAllForms[] = {Form::Ascii, Form::Binary, Form::Compressed};

// A file that must fail: an ASCII body (after the file header line) or a binary one built value
// by value after the file header; the message must be logged.
struct FailingFile
{
    const char* szName;
    std::string sAscii;
    std::function<void(BinaryWriter&)> buildBinary;
    const char* szMessage;
    bool bCompressed = false;
};

class WQFBlockTest : public WQFTest
{
protected:
    // Writes the blocks that build adds to the parser into a new file of the form.
    std::string WriteFile(Form form, const std::string& sName, const std::function<void(WQFParser*)>& build)
    {
        const std::string sPath = Path(sName + "_" + FormName(form) + ".wqf");
        WQFParser writer(W(""));
        writer.SetOutputFileName(W(sPath));
        EXPECT_TRUE(writer.CreateOutputFile(form != Form::Ascii, form == Form::Compressed));
        build(&writer);
        for (int i = 0; i < writer.GetTotalNumBlocks(); ++i)
            EXPECT_TRUE(writer.GetBlock(i)->WriteBlock()) << AllMessages();
        EXPECT_TRUE(writer.CloseOutputFile());
        return sPath;
    }

    // The client's road: parse (with verification), read and verify every block.
    bool ParseReadVerify(WQFParser* pParser)
    {
        pParser->SetSkipBlockVerification(false);
        if (!pParser->ParseFile(nullptr)) return false;
        for (int i = 0; i < pParser->GetTotalNumBlocks(); ++i)
            if (!pParser->GetBlock(i)->ReadBlock() || !pParser->GetBlock(i)->VerifyBlock()) return false;
        return true;
    }

    void ExpectFailures(const std::vector<FailingFile>& files)
    {
        for (const FailingFile& f : files)
        {
            SCOPED_TRACE(f.szName);
            ClearMessages();
            const std::string sPath = Path("failing.wqf");
            if (f.buildBinary)
            {
                BinaryWriter w(false);
                w.FileHeader(f.bCompressed);
                f.buildBinary(w);
                w.Save(sPath);
            }
            else
            {
                WriteText(sPath, "*WQF-1.00\n" + f.sAscii);
            }
            WQFParser parser(W(sPath));
            EXPECT_FALSE(ParseReadVerify(&parser));
            EXPECT_TRUE(Logged(f.szMessage)) << AllMessages();
        }
    }

    // A file of one block text (after the file header line), parsed with verification off.
    bool ParseText(WQFParser* pParser, const std::string& sPath, const std::string& sBody)
    {
        WriteText(sPath, "*WQF-1.00\n" + sBody);
        pParser->SetFileName(W(sPath));
        return pParser->ParseFile(nullptr);
    }
};

}  // namespace wqftest
