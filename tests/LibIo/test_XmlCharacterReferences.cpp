// Character references read as XML reads them: documents are UTF-8 unless they declare
// otherwise, and a reference no text can hold reads as U+FFFD, counted as a repair.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rvkArray.h"
#include "rvkXmlDocument.h"

using namespace rvk;

namespace {

struct Parsed
{
    bool ok;
    std::u16string text;
    std::u16string attribute;
    size_t replaced;
};

Parsed parse(const std::string& xml)
{
    Array<unsigned char> buffer;
    buffer.assign(reinterpret_cast<const unsigned char*>(xml.data()), xml.size());
    ref<XmlDocument> doc = XmlDocument::create();
    Parsed result{false, u"", u"", 0};
    result.ok = doc->parseBuffer(buffer, &result.replaced);
    const XmlElement* root = result.ok ? doc->rootElement("R") : nullptr;
    if (!root) return result;
    result.text = root->valueText().toStdWString();
    result.attribute = root->getAttributeString("a", "").toStdWString();
    return result;
}

struct Reference
{
    const char* reference;
    std::u16string units;
    size_t replaced;
};

const Reference REFERENCES[] = {
    {"&#xE9;", u"\u00E9", 0},
    {"&#233;", u"\u00E9", 0},
    {"&#x20AC;", u"\u20AC", 0},
    {"&#x100;", u"\u0100", 0},
    {"&#x1F600;", u"\U0001F600", 0},
    {"&#xD800;", std::u16string(1, char16_t(0xD800)), 0},
    {"&#0;", u"\uFFFD", 1},
    {"&#x0000;", u"\uFFFD", 1},
    {"&#x110000;", u"\uFFFD", 1},
    {"&#99999999999999;", u"\uFFFD", 1},
};

const char* const DECLARATIONS[] = {"", "<?xml version=\"1.0\"?>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"};

TEST(XmlCharacterReferences, ReadTheSameWithAndWithoutADeclaration)
{
    for (const char* declaration : DECLARATIONS)
    {
        for (const Reference& r : REFERENCES)
        {
            SCOPED_TRACE(std::string(declaration) + " " + r.reference);
            const Parsed p = parse(std::string(declaration) + "<R a=\"x" + r.reference + "y\">x" + r.reference + "y</R>");
            ASSERT_TRUE(p.ok);
            EXPECT_EQ(p.text, u"x" + r.units + u"y");
            EXPECT_EQ(p.attribute, u"x" + r.units + u"y");
            EXPECT_EQ(p.replaced, 2 * r.replaced);
        }
    }
}

TEST(XmlCharacterReferences, OrdinaryTextAndMarkupAreLeftAlone)
{
    const Parsed p = parse("<R a=\"&amp;#0;\">&amp;#0; &#38; &#x26;#0;</R>");
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.text, u"&#0; & &#0;");
    EXPECT_EQ(p.attribute, u"&#0;");
    EXPECT_EQ(p.replaced, 0u);
}

}  // namespace
