// A stored text is read or refused as expat, given those bytes, reads or refuses it: nothing is
// cut from its end or added to it first, in UTF-8 or in UTF-16 of either byte order.

#include <gtest/gtest.h>

#include <expat.h>

#include <algorithm>
#include <string>

#include "rvkArray.h"
#include "rvkXmlDocument.h"

namespace {

using rvk::XmlDocument;

// ASCII text as UTF-16 in one byte order, with or without its byte order mark.
std::string utf16(const std::string& text, bool bigEndian, bool mark)
{
    std::string out;
    // ASCII is one byte per character in UTF-8, so the loop can widen each byte to one two-byte
    // unit. The mark takes three bytes here and is treated apart.
    const std::string units = mark ? "\xEF\xBB\xBF" + text : text;  // the mark stands as U+FEFF
    for (size_t i = 0; i < units.size(); ++i)
    {
        unsigned high = 0;
        unsigned low = static_cast<unsigned char>(units[i]);
        // The three bytes of the mark become one unit, so two more are skipped beyond the loop's
        // own step. Big endian gives FE FF and little endian FF FE, while '<' gives 00 3C and 3C
        // 00.
        if (mark && i == 0)
        {
            high = 0xFE;
            low = 0xFF;
            i += 2;
        }
        out += static_cast<char>(bigEndian ? high : low);
        out += static_cast<char>(bigEndian ? low : high);
    }
    return out;
}

// Recognises either byte order mark, or an unmarked text whose first character is '<', by the zero
// byte beside it. Fewer than two bytes, or an unmarked text starting with anything else, count as
// not UTF-16.
bool isUtf16(const std::string& bytes)
{
    if (bytes.size() < 2) return false;
    const unsigned char a = static_cast<unsigned char>(bytes[0]);
    const unsigned char b = static_cast<unsigned char>(bytes[1]);
    return (a == 0xFE && b == 0xFF) || (a == 0xFF && b == 0xFE) || (a == '<' && b == 0) || (a == 0 && b == '<');
}

// expat's own verdict on the text a stored entry holds: up to its first zero byte, unless UTF-16.
bool expatReads(const std::string& stored)
{
    // UTF-16 text is full of zero bytes, so it must not be cut at the first one. Without a zero
    // byte find() returns npos, which min() lowers to the size, keeping the whole text.
    const std::string text = isUtf16(stored) ? stored : stored.substr(0, std::min(stored.find('\0'), stored.size()));
    XML_Parser parser = XML_ParserCreate(nullptr);
    // XML_TRUE marks this as the last piece, so expat reports an unclosed element or half a
    // character as an error instead of waiting for more input.
    const bool read = XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return read;
}

// The length is passed along with the pointer, so zero bytes inside the text reach the buffer too.
rvk::Array<unsigned char> bytesOf(const std::string& text)
{
    rvk::Array<unsigned char> buffer;
    buffer.assign(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return buffer;
}

TEST(XmlExpatVerdicts, TheEndOfATextIsJudgedAsExpatJudgesIt)
{
    const std::string doc = "<StateInfo ID=\"1\"><State ID=\"1\"/></StateInfo>";
    // Used for the two marked forms. The unmarked forms carry no declaration, so their encoding
    // has to be found from the first bytes.
    const std::string declared = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + doc;
    const struct
    {
        const char* name;
        std::string tail;
        bool expected;  // what expat says, checked below as well
    } tails[] = {
        {"nothing", "", true},
        {"a line feed", "\n", true},
        {"CR LF", "\r\n", true},
        {"blanks and tabs", " \t \n", true},
        {"a comment", "<!-- c -->\n", true},
        {"an instruction", "<?p x?>", true},
        {"one junk byte", "x", false},
        {"junk after a line feed", "\nx", false},
        {"a second root", "<R/>", false},
        {"a reference", "&#65;", false},
        {"an unfinished tag", "<", false},
    };
    // Every tail is tried in five encodings, and the verdict must be the same in each.
    for (const auto& tail : tails)
    {
        const struct
        {
            const char* form;
            std::string bytes;
        } forms[] = {
            {"UTF-8", doc + tail.tail},
            {"UTF-16LE", utf16(doc + tail.tail, false, false)},
            {"UTF-16BE", utf16(doc + tail.tail, true, false)},
            {"UTF-16LE with its mark", utf16(declared + tail.tail, false, true)},
            {"UTF-16BE with its mark", utf16(declared + tail.tail, true, true)},
        };
        for (const auto& form : forms)
        {
            SCOPED_TRACE(std::string(form.form) + ", then " + tail.name);
            // Holds the table itself against expat first. If this fails, the expectation is wrong,
            // not the document class, and the test stops there.
            ASSERT_EQ(tail.expected, expatReads(form.bytes));
            rvk::ref<XmlDocument> document = XmlDocument::create();
            document->clear();
            EXPECT_EQ(tail.expected, document->parseBuffer(bytesOf(form.bytes)));
            // The two entry points must agree: the refusal text is empty exactly where parsing
            // succeeds.
            EXPECT_EQ(tail.expected, XmlDocument::refusal(bytesOf(form.bytes)).isEmpty());
            if (tail.expected)
            {
                const rvk::XmlElement* root = document->rootElement("StateInfo");
                ASSERT_NE(nullptr, root);
                ASSERT_NE(nullptr, root->firstChildElement());
                // The fallback of 0 differs from the stored 1, so an attribute lost in decoding
                // would show.
                EXPECT_EQ(1, root->firstChildElement()->getAttributeInt("ID", 0));
            }
        }
    }
}

TEST(XmlExpatVerdicts, ZeroBytesAndHalfCharacters)
{
    // The zero bytes below are added as std::string(n, '\0'), since a literal "\0" converted to a
    // string would end at once and add nothing.
    const std::string doc = "<R a=\"1\"/>";
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"UTF-8 ending in a zero byte", doc + std::string(1, '\0')},
        {"UTF-8 with junk after a zero byte", doc + std::string(1, '\0') + "junk"},
        {"UTF-16LE ending in half a character", utf16(doc, false, false) + std::string(1, '\0')},
        {"UTF-16BE ending in half a line feed", utf16(doc, true, false) + std::string(1, '\0')},
        {"UTF-16BE ending in a zero character", utf16(doc, true, false) + std::string(2, '\0')},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        rvk::ref<XmlDocument> document = XmlDocument::create();
        document->clear();
        // No verdict is written in the table; expat supplies it on each run. For the two UTF-8
        // cases the helper cuts at the zero byte, leaving the well-formed document, while the
        // UTF-16 cases go to expat with their odd or zero tail.
        EXPECT_EQ(expatReads(c.bytes), document->parseBuffer(bytesOf(c.bytes)));
        EXPECT_EQ(expatReads(c.bytes), XmlDocument::refusal(bytesOf(c.bytes)).isEmpty());
    }
}

// A CDATA section's mark ends with its text, empty or not: the text after it is read as expat
// reads it.
TEST(XmlExpatVerdicts, AnEmptyCdataSectionLeavesTheNextTextAlone)
{
    const struct
    {
        const char* name;
        std::string first;
    } cases[] = {
        {"empty", "<![CDATA[]]>"},
        {"empty, twice", "<![CDATA[]]><![CDATA[]]>"},
        {"blank", "<![CDATA[ ]]>"},
        {"with text", "<![CDATA[v]]>"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        rvk::ref<XmlDocument> document = XmlDocument::create();
        document->clear();
        ASSERT_TRUE(document->parseBuffer(
            bytesOf("<r><String key=\"k0\">" + c.first + "</String><String key=\"k1\">   </String></r>")));
        // The chain goes through the root and its first child unchecked, which relies on the
        // successful parse asserted before it.
        const rvk::XmlElement* second = document->rootElement("r")->firstChildElement()->nextSiblingElement();
        ASSERT_NE(nullptr, second);
        // The three blanks must survive whatever stood in the element before. They are plain text,
        // so a CDATA mark left over from the first element, or one dropped too early, must not
        // change how they are read.
        EXPECT_EQ(rvk::String("   "), second->valueText());
    }
}

}  // namespace
