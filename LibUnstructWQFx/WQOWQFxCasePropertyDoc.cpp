/*
 * Turns the compiled-in property definitions into one HTML page. A table built at compile time
 * holds, for each validated group, pointers to the functions that return its name, description and
 * definition list. WriteDocument opens the file, walks that table and passes the results to
 * WriteGroup, and every line of text goes through WriteLine into the one open FILE. WriteLine
 * drops its text while no file is open, so the other writing methods have an effect only between
 * the open and the close inside WriteDocument.
 */
#include "WQOWQFxCasePropertyDoc.h"

#include <array>
#include <cstddef>
#include <utility>

#include "WQOUtils.h"
#include "rvkFile.h"
#include "rvkString.h"
#include "rvkVariant.h"

namespace {

// Holds function addresses instead of the texts and lists, so the table can be a compile-time
// constant and the definitions are fetched only when the page is written.
struct DocumentedGroup
{
    const char* (*pfnGroupName)();
    const char* (*pfnGroupDescription)();
    const WQFxPropDefList& (*pfnDefinitions)();
};

template <WQFxPropGroup GROUP>
constexpr DocumentedGroup MakeDocumentedGroup()
{
    return {&WQFxGroupPropDef<GROUP>::GroupName, &WQFxGroupPropDef<GROUP>::GroupDescription,
            &WQFxGroupPropDef<GROUP>::Definitions};
}

// Turns each index into the enum value of the same number, so the validated groups must be
// numbered from 0 without gaps; index 2, for example, yields the entry of WQFX_PROPGROUP_CAMERA. A
// group inserted before WQFX_NUM_VALIDATED_PROPGROUPS gets its entry without a change here.
template <size_t... I>
constexpr auto MakeDocumentedGroups(std::index_sequence<I...>)
{
    return std::array<DocumentedGroup, sizeof...(I)>{{MakeDocumentedGroup<static_cast<WQFxPropGroup>(I)>()...}};
}

// The groups that validation knows, in the order of the page.
constexpr auto sg_aDocumentedGroups = MakeDocumentedGroups(std::make_index_sequence<WQFX_NUM_VALIDATED_PROPGROUPS>());

const char* const sg_apszStyleSheet[] = {
    "  <style type=\"text/css\">",
    "    body, table, div, p, dl {",
    "      color : black;",
    "      font-family: Lucida Grande, Verdana, Geneva, Arial, sans-serif;",
    "      font-size: 12px;",
    "    }",
    "    tr.tableHeader {",
    "      background-color: #e8eef2;",
    "      font-weight: bold;",
    "      border: 1px solid #CCCCCC;",
    "      margin: 2px 0px 2px 0;",
    "      padding: 2px 10px;",
    "    }",
    "    td.indexkey {",
    "      background-color: #e8eef2;",
    "      font-weight: bold;",
    "      border: 1px solid #CCCCCC;",
    "      margin: 2px 0px 2px 0;",
    "      padding: 2px 10px;",
    "    }",
    "    td.indexvalue {",
    "      background-color: #e8eef2;",
    "      border: 1px solid #CCCCCC;",
    "      padding: 2px 10px;",
    "      margin: 2px 0px;",
    "    }",
    "    a::link {",
    "      color: #153788;",
    "      font-weight: normal;",
    "      text-decoration: none;",
    "    }",
    "    a.el {",
    "      color: #153788;",
    "      text-decoration: none;",
    "      font-weight: bold;",
    "    }",
    "    a.elRef {",
    "    }",
    "  </style>",
    "  <br>",
};

}  // namespace

bool WQFxWritePropertyDocumentation(rvk::String fileName)
{
    WQFxPropertyDocWriter writer;
    return writer.WriteDocument(fileName);
}

WQFxPropertyDocWriter::WQFxPropertyDocWriter() : m_pFile(nullptr) {}

WQFxPropertyDocWriter::~WQFxPropertyDocWriter()
{
    // WriteDocument resets the pointer once it has closed the file, so this closes only a file
    // that an early exit, such as an exception, left open.
    if (m_pFile) std::fclose(m_pFile);
}

bool WQFxPropertyDocWriter::WriteDocument(const rvk::String& fileName)
{
    // A handle left by an interrupted earlier call is closed first; overwriting it would leak the
    // open file.
    if (m_pFile)
    {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }

    // The name reaches the file system as UTF-8, so a name outside ASCII names the file meant.
    m_pFile = rvk::File::fopen(fileName, rvk::String("w"));
    if (!m_pFile) return false;

    WriteLine("<HTML>");
    WriteLine("<HEAD>");
    WriteLine("<TITLE>Torvane WQFx File Format - Properties Documentation</TITLE>");
    WriteStyleSheet();
    WriteLine("</HEAD>");
    WriteLine("<BODY>\n");
    WriteLine("<div class=\"contents\">");
    WriteLine("<h1>Torvane WQFx File Format - Properties Documentation</h1>");
    WriteLine("  <p>This file contains a detailed description of each property available in the WQFx format.");
    WriteLine("     This documentation is a part of the Torvane Export documentation and describes the contents of the "
              "PropertySetCollection specified in tov::wqfx::Case::setProperties()</p>");
    WriteLine("  <hr>");
    WriteLine("</div>");

    for (const DocumentedGroup& group : sg_aDocumentedGroups)
    {
        WriteGroup(group.pfnGroupName(), group.pfnGroupDescription(), group.pfnDefinitions());
    }

    // Only the first six of the seven slots are printed.
    int aiTime[7] = {};
    WQGetTime(aiTime, true);
    WriteLine(rvk::String("<hr><p>File updated: %1-%2-%3 %4:%5:%6<br>")
                  .arg(aiTime[0])
                  .arg(aiTime[1])
                  .arg(aiTime[2])
                  .arg(aiTime[3])
                  .arg(aiTime[4])
                  .arg(aiTime[5]));
    WriteLine("</p>");
    WriteLine("</BODY>");
    WriteLine("</HTML>");

    // A page cut short (a full disk) is a failure, not a written page.
    const bool bWritten = !std::ferror(m_pFile);
    // The stream's error flag has to be read before this call, because the stream is gone
    // afterwards. fclose can itself fail while handing over the last buffered data, so its result
    // counts as well.
    const bool bClosed = std::fclose(m_pFile) == 0;
    // Keeps the destructor from closing the same file a second time.
    m_pFile = nullptr;
    return bWritten && bClosed;
}

void WQFxPropertyDocWriter::WriteLine(const rvk::String& text)
{
    if (!m_pFile) return;

    const rvk::CharArray narrow = text.toAscii();
    // Results are not checked line by line: a failed write sets the stream's error flag, which
    // stays set until WriteDocument tests it at the end.
    std::fwrite(narrow.ptr(), 1, narrow.size(), m_pFile);
    std::fputc('\n', m_pFile);
    std::fflush(m_pFile);
}

void WQFxPropertyDocWriter::WriteStyleSheet()
{
    for (const char* pszLine : sg_apszStyleSheet)
    {
        WriteLine(pszLine);
    }
}

// Writes a heading, the description and one table; a group with no visible definitions still gets
// its heading and header row. The texts are inserted without escaping, which lets a description
// carry markup and means that the other literals must be valid HTML too.
void WQFxPropertyDocWriter::WriteGroup(const char* pszGroupName, const char* pszGroupDescription,
                                       const WQFxPropDefList& definitions)
{
    WriteLine(rvk::String("<h2>Class type='") + rvk::String(pszGroupName) + rvk::String("'</h2>"));
    WriteLine(rvk::String("<p>%1</p>").arg(rvk::String(pszGroupDescription)));
    WriteLine("<table width='100%'><tr class='tableHeader'><td width='220'>Property name</td><td width='80'>Type</td>"
              "<td width='70'>Default Value</td><td width='200'>Legal Values</td><td>Description</td></tr>");

    for (const WQFxPropDef* pDef : definitions)
    {
        if (!pDef || pDef->IsHidden()) continue;

        // The five arguments follow the column order of the header row above, and the cell widths
        // repeat those given there, so a change to the columns has to be made in both places.
        WriteLine(rvk::String("<tr><td width='220'>%1</td><td width='80'>%2</td><td width='70'>%3</td>"
                              "<td width='200'>%4</td><td>%5</td></tr>")
                      .arg(rvk::String(pDef->GetName()))
                      .arg(rvk::Variant::typeName(pDef->GetType()))
                      .arg(rvk::String(pDef->GetDefaultValue()))
                      .arg(rvk::String(pDef->GetLegalValues()))
                      .arg(rvk::String(pDef->GetDescription())));
    }

    WriteLine("</table>");
}
