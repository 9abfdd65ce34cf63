// Texts beyond the bounds on depth, attributes and cost, or not well-formed, are refused as expat
// reads them; texts at the bounds read whole.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "rvkArray.h"
#include "rvkXmlDocument.h"

namespace {

using rvk::String;
using rvk::XmlDocument;
using rvk::XmlElement;

rvk::Array<unsigned char> bytesOf(const std::string& text)
{
    rvk::Array<unsigned char> buffer;
    buffer.assign(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return buffer;
}

std::string repeated(const std::string& piece, size_t count)
{
    std::string text;
    text.reserve(piece.size() * count);
    for (size_t i = 0; i < count; ++i) text += piece;
    return text;
}

// levels elements nested in one another, each followed by the filler.
std::string nested(size_t levels, const std::string& filler = "")
{
    return repeated("<a>" + filler, levels) + repeated("</a>", levels);
}

std::string withAttributes(size_t count)
{
    std::string text = "<r";
    for (size_t i = 0; i < count; ++i) text += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    return text + "/>";
}

const char* const TOO_DEEP = "nests elements deeper than 256 levels";
const char* const TOO_WIDE = "gives an element more than 256 attributes";
const char* const TOO_COSTLY = "costs more to read than the file's stored size allows";
const char* const MALFORMED = "cannot be parsed: ";
const char* const DOCTYPE = "has a document type declaration";

struct Case
{
    const char* what;
    std::string text;
    std::string refusal;  // how the refusal starts; empty: read
    size_t stored;        // the size the text was stored in
};

// Refusals, and texts just within the bounds, as the gate sees them and as the parse takes them.
void expectCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases)
    {
        const rvk::Array<unsigned char> buffer = bytesOf(c.text);
        const std::string refusal = XmlDocument::refusal(buffer, c.stored).toStdString();
        if (c.refusal.empty())
        {
            EXPECT_EQ(refusal, "") << c.what;
        }
        else
        {
            EXPECT_EQ(refusal.compare(0, c.refusal.size(), c.refusal), 0) << c.what << ": " << refusal;
        }
        // Texts of many nodes within the bounds are only measured: the sanitizers make
        // their parse slow.
        if (c.refusal.empty() && c.text.size() > 100000) continue;
        rvk::ref<XmlDocument> document = XmlDocument::create();
        document->clear();
        EXPECT_EQ(document->parseBuffer(buffer, nullptr, c.stored), c.refusal.empty()) << c.what;
        if (!c.refusal.empty())
        {
            EXPECT_EQ(document->rootElement(""), nullptr) << c.what;
        }
    }
}

TEST(XmlBounds, RefusalNamesTheBoundAndNothingIsParsed)
{
    const size_t asIs = SIZE_MAX;
    expectCases({
        {"256 levels", nested(256), "", asIs},
        {"257 levels", nested(257), TOO_DEEP, asIs},
        {"40,000 levels", nested(40000), TOO_DEEP, asIs},
        {"256 attributes", withAttributes(256), "", asIs},
        {"257 attributes", withAttributes(257), TOO_WIDE, asIs},
        {"bytes alone", "<r>" + std::string(rvk::xmlCostBound(10) / rvk::XML_TEXT_COST, 'x') + "</r>", TOO_COSTLY, 10},
        // Each invalid byte is read as U+FFFD, in three.
        {"repaired beyond the bound", "<r>" + std::string(rvk::xmlCostBound(0) / rvk::xmlCost(3, 0) + 1, '\xFF') + "</r>", TOO_COSTLY, 0},
    });
}

// A read costs what it takes: the bytes, the nodes, copies made of the text, substitutes for
// references and what expat holds at its peak. Read within exactly that, refused one unit short,
// the same as a tree and as a judgement.
TEST(XmlBounds, AReadFitsExactlyWhatItTakes)
{
    const struct
    {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty elements", "<r>" + repeated("<a/>", 2000) + "</r>"},
        {"attributes", "<r>" + repeated(withAttributes(40), 20) + "</r>"},
        {"references XML forbids", "<r a='" + repeated("&#1;", 500) + "'>" + repeated("&#0;", 3000) + "</r>"},
        {"one long attribute", "<r a='" + std::string(200000, 'v') + "'/>"},
        {"invalid bytes", "<r>" + std::string(3000, '\xFF') + "</r>"},
        {"text and CDATA", "<r>" + repeated("<t>text</t><![CDATA[x]]>", 500) + "</r>"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const rvk::Array<unsigned char> buffer = bytesOf(c.text);
        rvk::XmlReadReport measured;
        ASSERT_EQ(XmlDocument::judge(buffer, SIZE_MAX, &measured).toStdString(), "");
        ASSERT_GT(measured.cost, rvk::xmlCost(c.text.size(), 0));
        EXPECT_EQ(XmlDocument::judge(buffer, measured.cost, nullptr).toStdString(), "");
        const std::string refusal = XmlDocument::judge(buffer, measured.cost - 1, nullptr).toStdString();
        EXPECT_EQ(refusal.compare(0, std::strlen(TOO_COSTLY), TOO_COSTLY), 0) << refusal;

        rvk::ref<XmlDocument> within = XmlDocument::create();
        rvk::XmlReadReport read;
        EXPECT_EQ(within->readBuffer(buffer, measured.cost, &read).toStdString(), "");
        EXPECT_EQ(read.cost, measured.cost);
        rvk::ref<XmlDocument> beyond = XmlDocument::create();
        beyond->clear();
        EXPECT_NE(beyond->readBuffer(buffer, measured.cost - 1).toStdString(), "");
        EXPECT_EQ(beyond->rootElement(""), nullptr);
    }
}

// What one parser reads as markup the other must not read as text: the gate is expat, which
// refuses what is not well-formed, and TinyXML parses only what it accepted.
TEST(XmlBounds, MarkupIsJudgedByAParser)
{
    const size_t asIs = SIZE_MAX;
    expectCases({
        // TinyXML reads a reference up to the next ';', swallowing the end tags on the way.
        {"end tags inside a reference", repeated("<a>&#</a>#65;", 1000) + repeated("</a>", 2), MALFORMED, asIs},
        {"attributes inside a reference", "<r a='&#' b='1' c='#65;'/>", MALFORMED, asIs},
        {"an unterminated reference", "<r>&#65</r>", MALFORMED, asIs},
        {"an undeclared entity", "<r>&e;</r>", MALFORMED, asIs},
        {"a document type", "<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>", DOCTYPE, asIs},
        {"a document type without entities", "<!DOCTYPE r><r/>", DOCTYPE, asIs},
        {"a mismatched end tag", "<r><a></b></r>", MALFORMED, asIs},
        {"two roots", "<r/><r/>", MALFORMED, asIs},
        {"a declaration inside", "<r><?xml version=\"1.0\"?></r>", MALFORMED, asIs},
        {"a byte order mark in a tag", "<r \xEF\xBB\xBF a='1'/>", MALFORMED, asIs},
        {"markup in an instruction", "<r><?p <a><a> ?></r>", "", asIs},
        {"an instruction named like the declaration", "<r><?xml-p version=\"?><a>\"?></a></r>", "", asIs},
        {"a raw control character", "<r>\x01</r>", MALFORMED, asIs},
        {"end tags in a comment", nested(257, "<!-- </a> -->"), TOO_DEEP, asIs},
        {"end tags in CDATA", nested(257, "<![CDATA[</a>]]>"), TOO_DEEP, asIs},
        {"end tags in quoted values", repeated("<a b=\"&lt;/a>\" c='&lt;/a>'>", 257) + repeated("</a>", 257), TOO_DEEP, asIs},
        {"a byte order mark first", "\xEF\xBB\xBF<?xml version=\"1.0\"?><r/>", "", asIs},
        {"instructions, comments and CDATA", "<r>" + repeated("<a><?p ?><!-- x --><![CDATA[<]]></a>", 300) + "</r>", "", asIs},
        {"text with markup characters", "<r>" + repeated("<a b='>'>&lt;/a&gt; ]]&gt; --&gt;</a>", 300) + "</r>", "", asIs},
        {"references XML forbids", "<r a='&#1;&#xFFFE;'>&#x1F;&#xD800;</r>", "", asIs},
    });
}

TEST(XmlBounds, ADocumentAtTheBoundsIsCopiedWhole)
{
    rvk::ref<XmlDocument> deep = XmlDocument::create();
    ASSERT_TRUE(deep->parseBuffer(bytesOf(repeated("<a>", 255) + "<leaf x='1'>text</leaf>" + repeated("</a>", 255))));
    const XmlElement* element = deep->rootElement("a");
    for (int level = 1; level < 256 && element; ++level) element = element->firstChildElement();
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->name().toStdString(), "leaf");
    EXPECT_EQ(element->getAttributeInt("x", 0), 1);
    EXPECT_EQ(element->valueText().toStdString(), "text");

    rvk::ref<XmlDocument> wide = XmlDocument::create();
    ASSERT_TRUE(wide->parseBuffer(bytesOf(withAttributes(256))));
    std::vector<String> names;
    std::vector<String> values;
    wide->rootElement("r")->getAttributes(names, values);
    ASSERT_EQ(names.size(), 257u);  // the namespace first
    for (size_t i = 0; i < 256; ++i)
    {
        ASSERT_EQ(names[i + 1].toStdString(), "a" + std::to_string(i));
        ASSERT_EQ(values[i + 1].toStdString(), std::to_string(i));
    }
}

}  // namespace
