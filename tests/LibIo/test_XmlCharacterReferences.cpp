// Texts read as XML readers read them: references, encodings, text split into pieces, attribute
// values and names as expat reads them; what files hold beyond XML (references to characters
// XML forbids, carriage returns kept in text) as it always read; a reference no text can hold
// reads as U+FFFD, counted as a repair.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rvkArray.h"
#include "rvkXmlDocument.h"

using namespace rvk;

namespace {

// What one parse gave: whether it was accepted, the root's own text, its attribute a, and how many
// references or bytes had to be replaced by U+FFFD.
struct Parsed
{
    bool ok;
    std::u16string text;
    std::u16string attribute;
    size_t replaced;
};

// Reads the text into a fresh document and takes the values from a root named R. A refused text,
// or a root of another name, leaves both strings empty, so a caller has to check ok before it
// compares them.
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

// A reference, the units it must read as, and how many repairs a single occurrence counts.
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
    {"&#1;", u"\u0001", 0},
    {"&#x1F;", u"\u001F", 0},
    {"&#xFFFE;", u"\uFFFE", 0},
    {"&#9;&#1;&#x9;", u"\t\u0001\t", 0},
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
            // The x and y on both sides show that the reference takes up just its own characters
            // and leaves its neighbours in place.
            const Parsed p = parse(std::string(declaration) + "<R a=\"x" + r.reference + "y\">x" + r.reference + "y</R>");
            ASSERT_TRUE(p.ok);
            EXPECT_EQ(p.text, u"x" + r.units + u"y");
            EXPECT_EQ(p.attribute, u"x" + r.units + u"y");
            // The reference stands once in the attribute and once in the text, so the repairs
            // count double.
            EXPECT_EQ(p.replaced, 2 * r.replaced);
        }
    }
}

TEST(XmlCharacterReferences, OrdinaryTextAndMarkupAreLeftAlone)
{
    // Each text is decoded once. The escaped ampersand, or &#x26;, gives a plain ampersand, and
    // the #0; after it stays ordinary text; a second pass would turn it into a reference to zero
    // and count a repair.
    const Parsed p = parse("<R a=\"&amp;#0;\">&amp;#0; &#38; &#x26;#0;</R>");
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.text, u"&#0; & &#0;");
    EXPECT_EQ(p.attribute, u"&#0;");
    EXPECT_EQ(p.replaced, 0u);
}

struct Reading
{
    const char* what;
    std::string xml;
    bool ok;
    std::string name;  // of the root, as stored
    std::u16string text;
    std::u16string attribute;
};

TEST(XmlCharacterReferences, TextsReadAsExpatReadsThem)
{
    // The UTF-16 texts hold zero bytes and so are given with their length: two bytes of mark and
    // eight units of two bytes make 18. Text beside elements yields its first piece, while
    // comments, CDATA and instructions do not end a piece. In an attribute a raw tab or line end
    // becomes one blank, CR LF together also one, whereas a referenced one is kept.
    const Reading READINGS[] = {
        {"text split by a comment", "<R>ab<!--c-->cd</R>", true, "R", u"abcd", u""},
        {"text split by CDATA", "<R>ab<![CDATA[<c>]]>d</R>", true, "R", u"ab<c>d", u""},
        {"text split by an instruction", "<R>a<?p x?>b</R>", true, "R", u"ab", u""},
        {"text beside elements", "<R>a<C/>b</R>", true, "R", u"a", u""},
        {"blank text", "<R> \t </R>", true, "R", u" \t ", u""},
        {"layout beside elements", "<R>\n\t<C/>\n</R>", true, "R", u"", u""},
        {"attribute white space", "<R a='x\ty\nz\r\nw'/>", true, "R", u"", u"x y z w"},
        {"attribute references", "<R a='x&#9;y&#10;z&#13;'/>", true, "R", u"", u"x\ty\nz\r"},
        {"a name starting with a colon", "<:R :a='1' a='2'/>", true, ":R", u"", u"2"},
        {"carriage returns kept in text", "<R>a\r\nb\rc<![CDATA[\r]]></R>", true, "R", u"a\r\nb\rc\r", u""},
        {"references in markup left alone", "<R><!--&#1;-->x<![CDATA[&#1;]]></R>", true, "R", u"x&#1;", u""},
        {"a reference with a capital X", "<R>&#X41;</R>", false, "", u"", u""},
        {"a capital X naming 0", "<R>&#X0;</R>", false, "", u"", u""},
        {"a Latin-1 document", "<?xml version='1.0' encoding='ISO-8859-1'?><R a='\xE9'>Caf\xE9</R>", true, "R", u"Caf\u00E9",
         u"\u00E9"},
        {"a US-ASCII document", "<?xml version='1.0' encoding='US-ASCII'?><R>Cafe</R>", true, "R", u"Cafe", u""},
        {"a byte beyond US-ASCII", "<?xml version='1.0' encoding='US-ASCII'?><R>Caf\xE9</R>", false, "", u"", u""},
        {"UTF-16, little end first", std::string("\xFF\xFE<\0R\0>\0\xE9\0<\0/\0R\0>\0", 18), true, "R", u"\u00E9", u""},
        {"UTF-16, big end first", std::string("\xFE\xFF\0<\0R\0>\0\xE9\0<\0/\0R\0>", 18), true, "R", u"\u00E9", u""},
        {"an encoding expat does not read", "<?xml version='1.0' encoding='windows-1252'?><R/>", false, "", u"", u""},
    };
    for (const Reading& r : READINGS)
    {
        SCOPED_TRACE(r.what);
        Array<unsigned char> buffer;
        buffer.assign(reinterpret_cast<const unsigned char*>(r.xml.data()), r.xml.size());
        ref<XmlDocument> doc = XmlDocument::create();
        doc->clear();
        ASSERT_EQ(doc->parseBuffer(buffer), r.ok) << XmlDocument::refusal(buffer).toStdString();
        if (!r.ok) continue;
        // An empty name takes the first root whatever it is called, which the case with the root
        // :R needs.
        const XmlElement* root = doc->rootElement("");
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->name(), String(r.name));
        EXPECT_EQ(root->valueText().toStdWString(), r.text);
        EXPECT_EQ(root->getAttributeString("a", "").toStdWString(), r.attribute);
    }
    Array<unsigned char> buffer;
    const std::string unknown = "<?xml version='1.0' encoding='windows-1252'?><R/>";
    buffer.assign(reinterpret_cast<const unsigned char*>(unknown.data()), unknown.size());
    // The refusal quotes the declared name and lists the encodings that are read, so a change to
    // either has to be made here too.
    EXPECT_EQ(XmlDocument::refusal(buffer).toStdString(),
              "declares the encoding 'windows-1252', which is not read (UTF-8, UTF-16, ISO-8859-1 and US-ASCII are)");
}

}  // namespace
