// Texts beyond the bounds on depth, attributes and nodes are refused before they are parsed,
// however their markup hides or shows end tags; texts at the bounds parse and copy whole.

#include <gtest/gtest.h>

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
const std::string TOO_MANY = "holds more than " + std::to_string(rvk::XML_MAX_NODES) + " elements, attributes and other nodes";
const std::string TOO_LARGE = "is larger than " + std::to_string(rvk::XML_MAX_BYTES >> 20) + " MiB";
const size_t NODES = rvk::XML_MAX_NODES;

struct Case
{
    const char* what;
    std::string text;
    std::string refusal;  // empty: within every bound
};

TEST(XmlBounds, RefusalNamesTheBoundAndNothingIsParsed)
{
    const Case cases[] = {
        {"256 levels", nested(256), ""},
        {"257 levels", nested(257), TOO_DEEP},
        {"40,000 levels", nested(40000), TOO_DEEP},
        {"256 attributes", withAttributes(256), ""},
        {"257 attributes", withAttributes(257), TOO_WIDE},
        {"nodes at the bound", "<r>" + repeated("<a/>", NODES - 1) + "</r>", ""},
        {"a node more", "<r>" + repeated("<a/>", NODES) + "</r>", TOO_MANY},
        {"comments count", "<r>" + repeated("<!---->", NODES) + "</r>", TOO_MANY},
        {"texts count", "<r>" + repeated("x<b/>", NODES / 2) + "</r>", TOO_MANY},
        {"attributes count", "<r>" + repeated("<a b='' c='' d=''/>", NODES / 4) + "</r>", TOO_MANY},
        {"blank texts do not count", "<r>" + repeated(" \t\n<a/>", NODES - 1) + "</r>", ""},
        {"bytes at the bound", "<r>" + std::string(rvk::XML_MAX_BYTES - 7, 'x') + "</r>", ""},
        {"a byte more", "<r>" + std::string(rvk::XML_MAX_BYTES - 6, 'x') + "</r>", TOO_LARGE},
        // Each invalid byte is stored as U+FFFD, in three.
        {"repaired beyond the bound", "<r>" + std::string(rvk::XML_MAX_BYTES / 3 + 1, '\xFF') + "</r>", TOO_LARGE},
    };
    for (const Case& c : cases)
    {
        const rvk::Array<unsigned char> buffer = bytesOf(c.text);
        EXPECT_EQ(XmlDocument::boundExceeded(buffer).toStdString(), c.refusal) << c.what;
        // Texts of many nodes within the bounds are only measured: the sanitizers make
        // their parse slow.
        if (c.refusal.empty() && c.text.size() > 100000) continue;
        rvk::ref<XmlDocument> document = XmlDocument::create();
        document->clear();
        EXPECT_EQ(document->parseBuffer(buffer), c.refusal.empty()) << c.what;
        if (!c.refusal.empty())
        {
            EXPECT_EQ(document->rootElement(""), nullptr) << c.what;
        }
    }
}

// An end tag TinyXML does not read as one must not be taken for one, or a text could nest without
// limit; and one it does read must not be missed, or real documents would be refused.
TEST(XmlBounds, DepthIsCountedAsTheParserReadsTheMarkup)
{
    const Case cases[] = {
        {"in a comment", nested(257, "<!-- </a> -->"), TOO_DEEP},
        {"in CDATA", nested(257, "<![CDATA[</a>]]>"), TOO_DEEP},
        {"in a quoted value", repeated("<a b=\"</a>\" c='</a>'>", 257) + repeated("</a>", 257), TOO_DEEP},
        {"in a declaration's value", nested(257, "<?xml version=\"</a>\" ?>"), TOO_DEEP},
        {"after a byte order mark in a tag", repeated("<a \xEF\xBB\xBF b=\"</a>\">", 257) + repeated("</a>", 257), TOO_DEEP},
        // An unknown node ends at its first '>', so what follows is markup again.
        {"after an unknown node", "<r>" + repeated("<a><!x></a>", 300) + "</r>", ""},
        {"after a processing instruction", "<r>" + repeated("<a><?p ?></a>", 300) + "</r>", ""},
        {"closed siblings", "<r>" + repeated("<a b='>'></a>", 300) + "</r>", ""},
        {"empty elements", "<r>" + repeated("<a/>", 300) + "</r>", ""},
        {"text with markup characters", "<r>" + repeated("<a>&lt;/a&gt; ]]&gt; --&gt;</a>", 300) + "</r>", ""},
    };
    for (const Case& c : cases)
    {
        const rvk::Array<unsigned char> buffer = bytesOf(c.text);
        EXPECT_EQ(XmlDocument::boundExceeded(buffer).toStdString(), c.refusal) << c.what;
        rvk::ref<XmlDocument> document = XmlDocument::create();
        EXPECT_EQ(document->parseBuffer(buffer), c.refusal.empty()) << c.what;
    }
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
