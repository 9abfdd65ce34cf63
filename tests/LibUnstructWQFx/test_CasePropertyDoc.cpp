/*
 * Checks the HTML documentation page that WQFxWritePropertyDocumentation writes into a temporary
 * folder. The page is examined as raw bytes, line by line against fixed text, and as a tree, after
 * xmllint has turned the HTML into XML that the rvk parser can read. The expected table rows come
 * from the schema itself through documentedGroups(), with hidden definitions skipped, so the
 * tables must follow the library's lists in order. Further tests cover raw markup, overwriting,
 * failed writes and file names outside ASCII.
 */
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "WQOWQFxCasePropertyDoc.h"
#include "rvkObject.h"
#include "rvkString.h"
#include "rvkVariant.h"
#include "rvkXmlDocument.h"

namespace fs = std::filesystem;

using rvk::String;
using rvk::XmlElement;

namespace {

struct GroupView
{
    std::string name;
    std::string description;
    const WQFxPropDefList* pDefinitions;
};

template <size_t... I>
std::vector<GroupView> documentedGroups(std::index_sequence<I...>)
{
    return {GroupView{WQFxGroupPropDef<static_cast<WQFxPropGroup>(I)>::GroupName(),
                      WQFxGroupPropDef<static_cast<WQFxPropGroup>(I)>::GroupDescription(),
                      &WQFxGroupPropDef<static_cast<WQFxPropGroup>(I)>::Definitions()}...};
}

// Only the validated groups, 18 of them, get a section on the page, so index g here is also the
// number of the heading and of the table.
std::vector<GroupView> documentedGroups()
{
    return documentedGroups(std::make_index_sequence<WQFX_NUM_VALIDATED_PROPGROUPS>());
}

// Turns a null element into a marker text, so a lookup that found nothing shows up as a readable
// mismatch instead of a null dereference.
std::string text(const XmlElement* pElement)
{
    return pElement ? std::string(pElement->valueText().toUtf8().ptr()) : std::string("<missing>");
}

// Collects direct children in document order, either all or those with the given name; deeper
// descendants are not visited. A null parent gives an empty vector, which a size check then
// reports.
std::vector<const XmlElement*> children(const XmlElement* pParent, const char* name = nullptr)
{
    std::vector<const XmlElement*> out;
    if (!pParent) return out;
    for (const XmlElement* p = name ? pParent->firstChildElement(name) : pParent->firstChildElement(); p;
         p = name ? p->nextSiblingElement(name) : p->nextSiblingElement())
    {
        out.push_back(p);
    }
    return out;
}

// Splits at newlines and drops them. A final newline adds no empty last entry, whereas the blank
// line after the body tag counts as a line of its own.
std::vector<std::string> lines(const std::string& bytes)
{
    std::vector<std::string> out;
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The page must begin with exactly these bytes: the 52 lines of the head plus the heading of the
// first section. A line added here also shifts the line numbers used in the test of the page text.
const char* const HEAD =
    "<HTML>\n"
    "<HEAD>\n"
    "<TITLE>Torvane WQFx File Format - Properties Documentation</TITLE>\n"
    "  <style type=\"text/css\">\n"
    "    body, table, div, p, dl {\n"
    "      color : black;\n"
    "      font-family: Lucida Grande, Verdana, Geneva, Arial, sans-serif;\n"
    "      font-size: 12px;\n"
    "    }\n"
    "    tr.tableHeader {\n"
    "      background-color: #e8eef2;\n"
    "      font-weight: bold;\n"
    "      border: 1px solid #CCCCCC;\n"
    "      margin: 2px 0px 2px 0;\n"
    "      padding: 2px 10px;\n"
    "    }\n"
    "    td.indexkey {\n"
    "      background-color: #e8eef2;\n"
    "      font-weight: bold;\n"
    "      border: 1px solid #CCCCCC;\n"
    "      margin: 2px 0px 2px 0;\n"
    "      padding: 2px 10px;\n"
    "    }\n"
    "    td.indexvalue {\n"
    "      background-color: #e8eef2;\n"
    "      border: 1px solid #CCCCCC;\n"
    "      padding: 2px 10px;\n"
    "      margin: 2px 0px;\n"
    "    }\n"
    "    a::link {\n"
    "      color: #153788;\n"
    "      font-weight: normal;\n"
    "      text-decoration: none;\n"
    "    }\n"
    "    a.el {\n"
    "      color: #153788;\n"
    "      text-decoration: none;\n"
    "      font-weight: bold;\n"
    "    }\n"
    "    a.elRef {\n"
    "    }\n"
    "  </style>\n"
    "  <br>\n"
    "</HEAD>\n"
    "<BODY>\n"
    "\n"
    "<div class=\"contents\">\n"
    "<h1>Torvane WQFx File Format - Properties Documentation</h1>\n"
    "  <p>This file contains a detailed description of each property available in the WQFx format.\n"
    "     This documentation is a part of the Torvane Export documentation and describes the contents of the "
    "PropertySetCollection specified in tov::wqfx::Case::setProperties()</p>\n"
    "  <hr>\n"
    "</div>\n"
    "<h2>Class type='background'</h2>\n";

const char* const TABLE_HEADER =
    "<table width='100%'><tr class='tableHeader'><td width='220'>Property name</td><td width='80'>Type</td>"
    "<td width='70'>Default Value</td><td width='200'>Legal Values</td><td>Description</td></tr>";

class CasePropertyDocTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tov-propdoc-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs the writable buffer of
        // pattern; only afterwards does pattern hold the real folder name.
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        m_dir = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    String path(const std::string& name) const { return String::fromUtf8((m_dir / name).string().c_str()); }

    // Binary mode keeps the bytes as written, which the search for carriage returns and the
    // comparison with HEAD depend on. A file that cannot be opened gives an empty string.
    static std::string fileBytes(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    fs::path m_dir;
};

}  // namespace

TEST_F(CasePropertyDocTest, PageTextHeadSectionsAndFooter)
{
    // The clock the page takes its stamp from: time() may read a coarser one that lags behind it.
    const auto now = [] { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); };
    const std::time_t before = now();
    ASSERT_TRUE(WQFxWritePropertyDocumentation(path("props.html")));
    const std::time_t after = now();

    const std::string page = fileBytes(m_dir / "props.html");
    EXPECT_EQ(std::string(HEAD), page.substr(0, std::string(HEAD).size()));
    EXPECT_EQ(std::string::npos, page.find('\r'));

    // The sum below comes to 330 lines. Counted from 0, the first section starts at 52 with its
    // heading, followed by the description at 53, the table header at 54 and the first row at 55.
    const std::vector<std::string> all = lines(page);
    // Head 52 lines, per section 4 plus its documented rows (202 in all), footer 4.
    ASSERT_EQ(52u + 18u * 4u + 202u + 4u, all.size());
    EXPECT_EQ("<p>Background colours: one uniform colour, or a top and a bottom colour for a graded background.</p>",
              all[53]);
    EXPECT_EQ(TABLE_HEADER, all[54]);
    EXPECT_EQ("<tr><td width='220'>single_background_color</td><td width='80'>Color3f</td><td width='70'></td>"
              "<td width='200'></td><td>uniform background colour</td></tr>",
              all[55]);

    const std::vector<std::string> tail(all.end() - 3, all.end());
    EXPECT_EQ((std::vector<std::string>{"</p>", "</BODY>", "</HTML>"}), tail);
    EXPECT_EQ("</HTML>\n", page.substr(page.size() - 8));

    // Local time, without leading zeros.
    const std::string footerLine = all[all.size() - 4];
    const std::string prefix = "<hr><p>File updated: ";
    ASSERT_EQ(0u, footerLine.find(prefix)) << footerLine;
    ASSERT_EQ("<br>", footerLine.substr(footerLine.size() - 4)) << footerLine;
    std::vector<std::string> fields;
    {
        const std::string stamp = footerLine.substr(prefix.size(), footerLine.size() - prefix.size() - 4);
        std::string field;
        // The separators in the order they must occur: two hyphens, a blank, two colons. Each is
        // accepted only when its turn comes, so a clock part of 9:5:0 gives the fields 9, 5 and 0,
        // and any other character that is not a digit fails the test.
        const std::string separators = "-- ::";
        size_t next = 0;
        for (char c : stamp)
        {
            if (next < separators.size() && c == separators[next])
            {
                fields.push_back(field);
                field.clear();
                ++next;
            }
            else
            {
                ASSERT_TRUE(c >= '0' && c <= '9') << footerLine;
                field += c;
            }
        }
        fields.push_back(field);
    }
    ASSERT_EQ(6u, fields.size()) << footerLine;
    for (const std::string& field : fields)
    {
        ASSERT_FALSE(field.empty()) << footerLine;
        EXPECT_TRUE(field == "0" || field[0] != '0') << footerLine;
    }
    // Converts the fields back to clock time: tm counts years from 1900 and months from 0, and -1
    // for the daylight flag lets mktime work out whether summer time applies. The result must lie
    // between the times taken before and after the call.
    std::tm written = {};
    written.tm_year = std::stoi(fields[0]) - 1900;
    written.tm_mon = std::stoi(fields[1]) - 1;
    written.tm_mday = std::stoi(fields[2]);
    written.tm_hour = std::stoi(fields[3]);
    written.tm_min = std::stoi(fields[4]);
    written.tm_sec = std::stoi(fields[5]);
    written.tm_isdst = -1;
    const std::time_t t = std::mktime(&written);
    EXPECT_LE(before, t);
    EXPECT_GE(after, t);
}

TEST_F(CasePropertyDocTest, ParsedPageHoldsOneTablePerGroupWithItsDocumentedRows)
{
    ASSERT_TRUE(WQFxWritePropertyDocumentation(path("props.html")));

    // Not XHTML by design (unclosed <br>, <hr>, a <br> in the head): read it with the HTML
    // parser and walk the tree it gives, without the document type XML documents may not have.
    const std::string command = "xmllint --html --xmlout --dropdtd '" + (m_dir / "props.html").string() + "' > '" +
                                (m_dir / "props.xml").string() + "' 2>/dev/null";
    // The HTML parser lowers tag names, so the lookups below use html and body although the page
    // writes them in capitals. Its messages are discarded, but the exit status must be 0, which
    // also fails when xmllint is not installed.
    ASSERT_EQ(0, std::system(command.c_str()));
    rvk::ref<rvk::XmlDocument> document = rvk::XmlDocument::create();
    document->clear();
    ASSERT_TRUE(document->loadFile(path("props.xml")));

    const XmlElement* pHtml = document->rootElement("html");
    ASSERT_NE(nullptr, pHtml);
    const XmlElement* pHead = pHtml->firstChildElement("head");
    EXPECT_EQ("Torvane WQFx File Format - Properties Documentation", text(pHead ? pHead->firstChildElement("title") : nullptr));
    ASSERT_NE(nullptr, pHead);
    EXPECT_NE(nullptr, pHead->firstChildElement("style"));
    const XmlElement* pBody = pHtml->firstChildElement("body");
    ASSERT_NE(nullptr, pBody);

    std::vector<std::string> layout;
    for (const XmlElement* p : children(pBody))
    {
        const std::string name = p->name().toUtf8().ptr();
        // Line breaks are skipped, as the parser may move the br from the head, where HTML does
        // not allow it, into the body.
        if (name != "br") layout.push_back(name);
    }
    std::vector<std::string> expectedLayout = {"div"};
    for (size_t i = 0; i < 18; ++i)
    {
        // One triple for each section: with the div in front and the footer's hr and p behind,
        // that is 1 + 54 + 2 = 57 elements.
        for (const char* name : {"h2", "p", "table"}) expectedLayout.push_back(name);
    }
    expectedLayout.push_back("hr");
    expectedLayout.push_back("p");
    EXPECT_EQ(expectedLayout, layout);

    const std::vector<const XmlElement*> h2 = children(pBody, "h2");
    const std::vector<const XmlElement*> tables = children(pBody, "table");
    const std::vector<GroupView> groups = documentedGroups();
    ASSERT_EQ(groups.size(), h2.size());
    ASSERT_EQ(groups.size(), tables.size());

    for (size_t g = 0; g < groups.size(); ++g)
    {
        SCOPED_TRACE(groups[g].name);
        EXPECT_EQ("Class type='" + groups[g].name + "'", text(h2[g]));
        // Markup in a description becomes child elements when parsed, so only the plain text up to
        // the first bracket is compared. Without a bracket, find gives npos and substr the whole
        // text.
        EXPECT_EQ(groups[g].description.substr(0, groups[g].description.find('<')), text(h2[g]->nextSiblingElement()));

        const std::vector<const XmlElement*> rows = children(tables[g], "tr");
        std::vector<const WQFxPropDef*> documented;
        for (const WQFxPropDef* pDef : *groups[g].pDefinitions)
        {
            if (!pDef->IsHidden()) documented.push_back(pDef);
        }
        ASSERT_EQ(documented.size() + 1, rows.size());

        std::vector<std::string> header;
        for (const XmlElement* pCell : children(rows[0], "td")) header.push_back(text(pCell));
        EXPECT_EQ((std::vector<std::string>{"Property name", "Type", "Default Value", "Legal Values", "Description"}),
                  header);

        for (size_t r = 0; r < documented.size(); ++r)
        {
            const std::vector<const XmlElement*> cells = children(rows[r + 1], "td");
            // The fifth cell, the description, is not compared row by row: it can hold markup and
            // entities, so its parsed text can differ from GetDescription().
            ASSERT_EQ(5u, cells.size());
            EXPECT_EQ(documented[r]->GetName(), text(cells[0]));
            EXPECT_EQ(rvk::Variant::typeName(documented[r]->GetType()).toUtf8().ptr(), text(cells[1]));
            EXPECT_EQ(documented[r]->GetDefaultValue(), text(cells[2])) << documented[r]->GetName();
            EXPECT_EQ(documented[r]->GetLegalValues(), text(cells[3])) << documented[r]->GetName();
        }
    }

    // Spot checks of what the tables show.
    EXPECT_EQ(22u, children(tables[11], "tr").size());  // part_settings: 21 of 26
    EXPECT_EQ(15u, children(tables[8], "tr").size());   // overlay_color_legend: 14 of 15
    EXPECT_EQ(6u, children(tables[3], "tr").size());    // result_selection: 5 of 6
    EXPECT_EQ(6u, children(tables[9], "tr").size());    // scalar_settings: 5 of 6
    // Finds a row by the text of its first cell and returns the texts of its cells, or an empty
    // vector if no row has that key; hence the checks for 5 cells before single ones are read.
    auto row = [&](size_t table, const std::string& key) -> std::vector<std::string> {
        for (const XmlElement* pRow : children(tables[table], "tr"))
        {
            std::vector<std::string> cells;
            for (const XmlElement* pCell : children(pRow, "td")) cells.push_back(text(pCell));
            if (!cells.empty() && cells[0] == key) return cells;
        }
        return {};
    };
    const std::vector<std::string> autoRange = row(9, "auto_range_mode");
    ASSERT_EQ(5u, autoRange.size());
    EXPECT_EQ("off, all_items, visible_items", autoRange[2]);
    EXPECT_EQ("", autoRange[3]);
    const std::vector<std::string> marker = row(8, "marker_position");
    ASSERT_EQ(5u, marker.size());
    EXPECT_EQ("Array", marker[1]);
    EXPECT_EQ("above, below", marker[3]);
    const std::vector<std::string> colorsAtValues = row(7, "colors_at_values");
    ASSERT_EQ(5u, colorsAtValues.size());
    EXPECT_NE(std::string::npos, colorsAtValues[4].find("<value,color>"));
    EXPECT_TRUE(row(11, "contour_lines_visible").empty());
}

TEST_F(CasePropertyDocTest, RawMarkupOfTheSchemaGoesIntoThePageUnchanged)
{
    ASSERT_TRUE(WQFxWritePropertyDocumentation(path("props.html")));
    const std::string page = fileBytes(m_dir / "props.html");
    EXPECT_NE(std::string::npos, page.find("&lt;value,color&gt;"));
    EXPECT_NE(std::string::npos, page.find("PartTexture_<texture_image_name>"));
    EXPECT_NE(std::string::npos, page.find("IsoVolTexture_<texture_image_name>"));
    EXPECT_NE(std::string::npos, page.find("opened.<br>Only"));
    // These must not occur anywhere in the page, descriptions included: groups beyond the
    // validated ones and hidden definitions. The prefix contour_lines_ covers six hidden keys at
    // once, five of part_settings and contour_lines_result_id.
    for (const char* absent : {"overlay_plot", "set_selection", "max_num_tick_marks", "num_contour_levels",
                               "contour_lines_", "context_overlay_plot_id"})
    {
        EXPECT_EQ(std::string::npos, page.find(absent)) << absent;
    }
}

TEST_F(CasePropertyDocTest, RewritingReplacesTheEarlierPage)
{
    {
        // The inner block closes the file, so the filler is written out before the page is.
        // Appending would leave the x characters in front, and overwriting without truncating
        // would leave some behind a shorter page.
        std::ofstream junk(m_dir / "props.html", std::ios::binary);
        junk << std::string(100000, 'x');
    }
    ASSERT_TRUE(WQFxWritePropertyDocumentation(path("props.html")));
    const std::string page = fileBytes(m_dir / "props.html");
    EXPECT_EQ(0u, page.find("<HTML>\n"));
    EXPECT_EQ(std::string::npos, page.find("xxx"));
    EXPECT_EQ("</HTML>\n", page.substr(page.size() - 8));
}

TEST_F(CasePropertyDocTest, FailuresAreReported)
{
    // A folder that does not exist: nothing is created.
    EXPECT_FALSE(WQFxWritePropertyDocumentation(path("missing/props.html")));
    EXPECT_FALSE(fs::exists(m_dir / "missing"));

    // A page cut short is no written page.
    if (fs::exists("/dev/full"))
    {
        // This device can be opened, but writes to it fail for lack of space. With buffered output
        // that may surface only on flushing or closing, so the result must take that step into
        // account.
        EXPECT_FALSE(WQFxWritePropertyDocumentation("/dev/full"));
    }

    // A writer without a file writes nothing and does not crash.
    WQFxPropertyDocWriter writer;
    writer.WriteLine("nothing");
    writer.WriteStyleSheet();
}

TEST_F(CasePropertyDocTest, NamesOutsideAsciiNameTheFileMeant)
{
    // The name holds an a-umlaut and a euro sign, which Latin-1 does not have. The name with two
    // question marks is what a conversion that replaces each character it cannot represent would
    // produce.
    ASSERT_TRUE(WQFxWritePropertyDocumentation(path(u8"eigenschaften-\u00e4\u20ac.html")));
    EXPECT_TRUE(fs::exists(m_dir / u8"eigenschaften-\u00e4\u20ac.html"));
    EXPECT_FALSE(fs::exists(m_dir / "eigenschaften-??.html"));
}
