/*
 * Builds XML documents in memory, prints them to buffers or files, reads them back and compares
 * bytes, values and structure. Most tests go through a few helpers that turn text into a byte
 * buffer and a document into a string, so that a whole tree can be compared in one step. Parsing
 * appends to what a document already holds, which is why many tests clear it first, while a
 * refused text must leave it as it was. The switch for preserving white space is shared by all
 * documents, and a test that changes it has to set it back. Some file and text tests also ask
 * xmllint or Python, run as separate programs, what they read.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "ConsoleCapture.h"
#include "DecimalCommaLocale.h"
#include "rvkArray.h"
#include "rvkXmlDocument.h"

namespace {

using rvk::String;
using rvk::XmlDocument;
using rvk::XmlElement;

// What a newly created document prints before its first root. It stays through a parse and goes
// away with clear, so expected texts start with it or not depending on whether the document was
// cleared.
const char* const DECLARATION = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n";

// The length comes from the buffer, which carries no terminator. Printing a document with nothing
// in it throws, so this must not be called on a cleared one unless the throw is expected.
std::string printed(const XmlDocument& document)
{
    rvk::Array<unsigned char> buffer;
    document.printToBuffer(buffer);
    return std::string(reinterpret_cast<const char*>(buffer.ptr()), buffer.size());
}

// An empty text leaves the buffer unassigned, which parseBuffer takes as a request to clear the
// document and answers with true.
bool parse(XmlDocument& document, const std::string& text)
{
    rvk::Array<unsigned char> buffer;
    if (!text.empty())
    {
        buffer.assign(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    }
    return document.parseBuffer(buffer);
}

// The bytes of a literal that holds zero bytes, without its terminator.
template <size_t N>
std::string raw(const char (&text)[N])
{
    // N counts the terminator the compiler adds, hence N - 1. Taking the length from the type
    // keeps zero bytes inside the literal, where a constructor from a pointer would stop at the
    // first.
    return std::string(text, N - 1);
}

// A document parsed from text into a cleared document (no declaration of its own).
rvk::ref<XmlDocument> parsed(const std::string& text)
{
    // Clearing removes the declaration that create puts in, so the result prints from its root on.
    // The check is an EXPECT because an ASSERT cannot leave a function that returns a value; after
    // a failure the caller still gets a document, though one without a root.
    rvk::ref<XmlDocument> document = XmlDocument::create();
    document->clear();
    EXPECT_TRUE(parse(*document, text)) << text;
    return document;
}

// The stored text of one attribute, byte for byte (ASCII in these tests).
std::string storedText(const XmlElement* element, const char* name)
{
    // Goes through the list of attributes and not through a typed getter, so a test sees the text
    // as written and not a value converted from it. The marker for a missing name differs from the
    // empty text, which is a valid value.
    std::vector<String> names;
    std::vector<String> values;
    element->getAttributes(names, values);
    for (size_t i = 0; i < names.size(); ++i)
    {
        if (names[i] == String(name)) return values[i].toStdString();
    }
    return "<missing>";
}

// The names come in stored order, which is also what the tests on the place of xmlns rely on.
std::vector<std::string> attributeNames(const XmlElement* element)
{
    std::vector<String> names;
    std::vector<String> values;
    element->getAttributes(names, values);
    std::vector<std::string> result;
    for (const String& n : names) result.push_back(n.toStdString());
    return result;
}

// The document the byte-exact checks are made on.
rvk::ref<XmlDocument> sampleDocument()
{
    // The values are chosen for their text forms: 0.1 is short, DBL_MAX is written as the word
    // Undefined, and 1234567 needs more than six digits and must not turn into 1.23457e+06.
    rvk::ref<XmlDocument> document = XmlDocument::create();
    XmlElement* root = document->createRootElement("WQF", 7, "urn:x");
    XmlElement* e = root->addChildElement("E", String());
    e->setAttributeDouble("a", 0.1);
    e->setAttributeDouble("b", DBL_MAX);
    e->setAttributeVec3d("v", rvk::Vec3d(1, 2.5, 1234567));
    return document;
}

// Buffers are indented with a tab for each level; files written by saveFile use four blanks
// instead. A change to sampleDocument has to be made here as well.
const std::string SAMPLE_BODY = "<WQF xmlns=\"urn:x\" ID=\"7\">\n\t<E a=\"0.1\" b=\"Undefined\" v=\"1 2.5 1234567\" />\n</WQF>\n";

// ---------------------------------------------------------------------------------------------
// Printing and parsing buffers

TEST(XmlDocument, PrintsExactBytesAndParsesThemBack)
{
    rvk::ref<XmlDocument> document = sampleDocument();

    rvk::Array<unsigned char> buffer;
    document->printToBuffer(buffer);
    const std::string bytes(reinterpret_cast<const char*>(buffer.ptr()), buffer.size());
    EXPECT_EQ(DECLARATION + SAMPLE_BODY, bytes);
    EXPECT_EQ(std::string::npos, bytes.find('\0'));

    // The same document is used again. Without clearing it the parsed root would be appended
    // behind the old one, and rootElement would go on finding the old one.
    document->clear();
    ASSERT_TRUE(document->parseBuffer(buffer));

    const XmlElement* root = document->rootElement("WQF");
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(7, root->getAttributeInt("ID", -1));
    const XmlElement* e = root->firstChildElement("E");
    ASSERT_NE(nullptr, e);
    bool found = false;
    // DBL_MAX went out as Undefined, so getting it back with found set shows that the word is read
    // as a value and not as a missing attribute.
    EXPECT_EQ(DBL_MAX, e->getAttributeDouble("b", 0.0, &found));
    EXPECT_TRUE(found);
    EXPECT_EQ(0.1, e->getAttributeDouble("a", 0.0));
    EXPECT_TRUE(rvk::Vec3d(1, 2.5, 1234567) == e->getAttributeVec3d("v", rvk::Vec3d(0, 0, 0)));

    // A cleared document has no declaration left, so the reprint starts at the root.
    EXPECT_EQ(SAMPLE_BODY, printed(*document));
}

TEST(XmlDocument, NewDocumentHoldsOnlyTheDeclaration)
{
    rvk::ref<XmlDocument> document = XmlDocument::create();
    // The returned reference is the single owner.
    EXPECT_EQ(1, document->refCount());
    EXPECT_EQ(DECLARATION, printed(*document));
    EXPECT_EQ(nullptr, document->rootElement(String()));
    EXPECT_FALSE(document->hasError());
}

TEST(XmlDocument, PrintingAnEmptyDocumentFailsTheArrayAssertion)
{
    rvk::ref<XmlDocument> document = XmlDocument::create();
    document->clear();

    rvk::Array<unsigned char> buffer;
    const unsigned char before[] = {'x', 'y'};
    // The two bytes stand for earlier content: the size checked at the end shows that the failed
    // print did not touch the array.
    buffer.assign(before, 2);

    ConsoleCapture console;
    EXPECT_THROW(document->printToBuffer(buffer), std::logic_error);
    // The failed condition is written to the console besides being thrown; capturing it lets the
    // test check the condition's text.
    EXPECT_NE(std::string::npos, console.text().find("(size > 0)"));
    EXPECT_EQ(2u, buffer.size());
}

TEST(XmlDocument, ParseBufferReadsTheBytesAsTheyStand)
{
    struct Case
    {
        std::string text;
        bool ok;
    };
    // The text with a zero byte is given its length, 11 characters and the zero, since a plain
    // literal would lose the zero. The refused texts break off early, leave something after the
    // root, mismatch a tag or have no root at all.
    const Case cases[] = {
        {"<R a=\"1\" />\n", true},
        {"<R a=\"1\" />", true},
        {std::string("<R a=\"1\" />\0", 12), true},  // a text ends at its first zero byte
        {"<R a=\"1\">", false},                       // unclosed
        {"<R a=\"1\" /", false},
        {"<R a=\"1\" />x", false},                    // a byte after the root
        {"<R><S></R>", false},
        {"<?xml version=\"1.0\" ?>\n", false},  // no root element
        {"just text", false},
    };
    for (const Case& c : cases)
    {
        rvk::ref<XmlDocument> document = sampleDocument();
        // The document has a root before the parse, so one comparison can tell an append from a
        // refusal: the text printed before is either followed by the new root or stays exactly the
        // same.
        const std::string before = printed(*document);
        EXPECT_EQ(c.ok, parse(*document, c.text)) << c.text;
        if (c.ok)
        {
            // Appended after the existing root; the first root stays the one found.
            EXPECT_EQ(before + "<R xmlns=\"" + rvk::XML_DEFAULT_NAMESPACE + "\" a=\"1\" />\n", printed(*document));
            // An empty name finds the first root. Asking for R finds nothing even though R was
            // appended, because the name is compared with that first root and not searched for
            // among later ones.
            EXPECT_EQ(String("WQF"), document->rootElement(String())->name());
            EXPECT_EQ(nullptr, document->rootElement("R"));
        }
        else
        {
            EXPECT_EQ(before, printed(*document)) << c.text;
        }
        // A refusal is told by the return value alone; the document carries no error state
        // afterwards.
        EXPECT_FALSE(document->hasError());
    }
}

TEST(XmlDocument, ParsingAnEmptyBufferClearsTheDocument)
{
    rvk::ref<XmlDocument> document = sampleDocument();
    // An empty buffer counts as success, unlike a text without a root element, which is refused
    // and changes nothing.
    EXPECT_TRUE(parse(*document, std::string()));
    EXPECT_EQ(nullptr, document->rootElement(String()));
    ConsoleCapture console;
    EXPECT_THROW(printed(*document), std::logic_error);
}

// TinyXML reads a text with a UTF-8 declaration in steps of whole UTF-8 sequences, as long as
// each lead byte says. Texts that end, or meet a zero byte, inside a sequence are followed by
// markup that would complete the document if the parse went on past the end.
const std::string UTF8_DECLARATION = "<?xml version='1.0' encoding='UTF-8'?>";

TEST(XmlDocument, NothingBeyondTheEndOfTheTextIsParsed)
{
    struct Case
    {
        const char* name;
        std::string text;    // the buffer
        std::string beyond;  // memory that follows it
    };
    // The lead byte EC announces three bytes, so a step by its length would cover EC, the zero and
    // the X, and land on the quote. The rest would then close the value and the element, and a
    // text that ends at the zero would pass for a complete document.
    const std::string markup = raw("x\xEC\0X' c='d'/>");
    const Case cases[] = {
        {"2-byte lead, own terminator", UTF8_DECLARATION + raw("<a b='\xC3\0"), "' c='d'/>"},
        {"3-byte lead, own terminator", UTF8_DECLARATION + raw("<a b='\xEC\0"), "X' c='d'/>"},
        {"4-byte lead, own terminator", UTF8_DECLARATION + raw("<a b='\xF0\0"), "XX' c='d'/>"},
        {"3-byte lead, then the line feed that gives way", UTF8_DECLARATION + "<a b='\xEC\n", ""},
        {"lead and zero inside, closing '>'", UTF8_DECLARATION + "<a b='" + markup, ""},
        {"lead and zero inside, own terminator", UTF8_DECLARATION + "<a b='" + markup + '\0', ""},
        {"lead and zero inside, line feed", UTF8_DECLARATION + "<a b='" + markup + '\n', ""},
        {"lead and zero inside element text", UTF8_DECLARATION + raw("<a>x\xEC\0X</a>"), ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The buffer's storage goes on with the bytes beyond, as heap memory left by earlier work.
        rvk::Array<unsigned char> buffer;
        // Both parts are written first, then the size is set back and the text alone is written
        // again. Reserving the full length up front keeps the adds from moving the storage, so the
        // bytes beyond still lie right behind the end the parser is given.
        buffer.reserve(c.text.size() + c.beyond.size());
        for (char b : c.text + c.beyond) buffer.add(static_cast<unsigned char>(b));
        buffer.setSizeZero();
        for (char b : c.text) buffer.add(static_cast<unsigned char>(b));

        rvk::ref<XmlDocument> document = sampleDocument();
        const std::string before = printed(*document);
        // The same refusal is expected whether the tempting bytes lie outside the buffer or behind
        // a zero inside it, and the document must not have gained half a root.
        EXPECT_FALSE(document->parseBuffer(buffer));
        EXPECT_EQ(before, printed(*document));
    }

    // Complete sequences before the end parse as they stand.
    rvk::ref<XmlDocument> document = parsed(UTF8_DECLARATION + "<a b='\xC3\xA9'>\xF0\x9F\x98\x80</a>");
    const XmlElement* root = document->rootElement("a");
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(String(u"\u00e9"), root->getAttributeString("b", String()));
    EXPECT_EQ(String(u"\U0001F600"), root->valueText());
}

TEST(XmlDocument, ParsedRootGetsTheDefaultNamespaceFirst)
{
    rvk::ref<XmlDocument> document = parsed("<R a=\"1\" b=\"2\" />");
    const XmlElement* root = document->rootElement("R");
    ASSERT_NE(nullptr, root);
    // The source has no xmlns, yet it comes first, ahead of the attributes that were written.
    EXPECT_EQ((std::vector<std::string>{"xmlns", "a", "b"}), attributeNames(root));
    EXPECT_EQ(rvk::XML_DEFAULT_NAMESPACE, storedText(root, "xmlns"));

    // A namespace of its own replaces the default in the first place.
    document = parsed("<R a=\"1\" xmlns=\"urn:y\" />");
    root = document->rootElement("R");
    // Here xmlns stands second in the source but is still listed first, and once: the default is
    // replaced and not joined by another entry.
    EXPECT_EQ((std::vector<std::string>{"xmlns", "a"}), attributeNames(root));
    EXPECT_EQ("urn:y", storedText(root, "xmlns"));
}

TEST(XmlDocument, ParsedTreeIsCopiedTextsFirstWithoutOtherNodes)
{
    rvk::ref<XmlDocument> document = XmlDocument::create();
    // The document is not cleared, so its own declaration is still there, and the output shows
    // that the parsed one was not added as a second.
    ASSERT_TRUE(parse(*document,
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<R><!-- note --><C k=\"v\"><G>g</G></C>tail<?pi x?><D>d</D></R>\n"));

    // The document keeps its own declaration; the parsed one, the comment and the
    // instruction are gone; the root's text moved ahead of its elements, and nothing is added
    // to it: an element holding text is printed on one line.
    EXPECT_EQ(std::string(DECLARATION) + "<R xmlns=\"" + rvk::XML_DEFAULT_NAMESPACE +
                  "\">tail<C k=\"v\"><G>g</G></C><D>d</D></R>\n",
              printed(*document));

    XmlElement* root = document->rootElement("R");
    EXPECT_EQ(String("tail"), root->valueText());
    XmlElement* g = root->firstChildElement("C")->firstChildElement();
    ASSERT_NE(nullptr, g);
    EXPECT_EQ(String("G"), g->name());
    EXPECT_EQ(String("g"), g->valueText());
    // Parsed elements are framework elements all the way down: they can be changed.
    g->setAttributeInt("n", 3);
    // Looked up again from the root, so the change is seen in the tree itself and not just through
    // the pointer that made it.
    EXPECT_EQ(3, document->rootElement("R")->firstChildElement("C")->firstChildElement("G")->getAttributeInt("n", 0));
}

TEST(XmlDocument, WhiteSpaceIsPreservedFromCreateOn)
{
    const std::string text = "<R><S>  a\n\n b </S></R>";

    // The switch is static and holds for all documents. Creating one turns preserving on again, so
    // this first call must have no effect on the parse below.
    XmlDocument::setPreserveWhiteSpace(false);
    rvk::ref<XmlDocument> document = XmlDocument::create();  // switches preserving back on
    document->clear();
    ASSERT_TRUE(parse(*document, text));
    EXPECT_EQ(String("  a\n\n b "), document->rootElement("R")->firstChildElement("S")->valueText());

    // Clearing does not touch the switch, so this time the text is condensed: the outer blanks go,
    // and the blank, two line feeds and blank between a and b shrink to one blank.
    XmlDocument::setPreserveWhiteSpace(false);
    document->clear();
    ASSERT_TRUE(parse(*document, text));
    EXPECT_EQ(String("a b"), document->rootElement("R")->firstChildElement("S")->valueText());
    // Put back for the tests that follow in the same process, whose texts depend on white space
    // being kept.
    XmlDocument::setPreserveWhiteSpace(true);
}

TEST(XmlDocument, NonAsciiTextRoundTripsAsUtf8)
{
    const String text(u"\u00e9\u20ac <&> \"q\"");
    rvk::ref<XmlDocument> document = XmlDocument::create();
    XmlElement* root = document->createRootElement("R", -1, String());
    root->setAttributeString("s", text);
    root->addChildElement("T", text);

    const std::string bytes = printed(*document);
    // The same string appears as an attribute and as element text. Characters beyond ASCII are
    // written as their UTF-8 bytes, while the markup characters and the quotes are escaped.
    EXPECT_NE(std::string::npos, bytes.find("\xC3\xA9\xE2\x82\xAC &lt;&amp;&gt; &quot;q&quot;")) << bytes;

    rvk::ref<XmlDocument> copy = parsed(bytes);
    EXPECT_EQ(text, copy->rootElement("R")->getAttributeString("s", String()));
    EXPECT_EQ(text, copy->rootElement("R")->firstChildElement("T")->valueText());
}

// Parsed text is outside input: what is not UTF-8 is stored as U+FFFD, and counted.
TEST(XmlDocument, TextThatIsNotUtf8ReadsWithReplacementCharacters)
{
    struct Case
    {
        const char* what;
        std::string text;
        size_t replaced;
        std::u16string a;
        std::u16string t;
    };
    // A sequence cut short counts once, not once per byte: E2 82 before the quote is one
    // replacement, F0 9F in the text a second, which makes 2. In a Latin-1 document each byte is a
    // character of its own, so FF is valid there and nothing is counted.
    const std::vector<Case> cases = {
        {"a Windows-1252 byte", UTF8_DECLARATION + "<R a='x\x85y'><T>t\x85</T></R>", 2, u"x\uFFFDy", u"t\uFFFD"},
        // TinyXML itself would step over the quote that follows the cut sequence
        {"a sequence cut short before a delimiter", UTF8_DECLARATION + "<R a='z\xE2\x82' b='c'><T>\xF0\x9F</T></R>", 2,
         u"z\uFFFD", u"\uFFFD"},
        // A declared encoding is read as declared.
        {"a character reference of a Latin-1 document", "<?xml version='1.0' encoding='ISO-8859-1'?><R a='&#133;'><T>v</T></R>",
         0, u"\u0085", u"v"},
        {"bytes of a Latin-1 document", "<?xml version='1.0' encoding='iso-8859-1'?><R a='Caf\xE9'><T>\xFF</T></R>", 0,
         u"Caf\u00E9", u"\u00FF"},
        {"valid text", UTF8_DECLARATION + "<R a='\xC3\xA9'><T>\xE2\x82\xAC</T></R>", 0, u"\u00e9", u"\u20ac"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        rvk::ref<XmlDocument> document = XmlDocument::create();
        rvk::Array<unsigned char> buffer;
        buffer.assign(reinterpret_cast<const unsigned char*>(c.text.data()), c.text.size());
        // No case expects 99, so a count that parseBuffer failed to write would show, above all
        // where zero is expected.
        size_t replaced = 99;
        ASSERT_TRUE(document->parseBuffer(buffer, &replaced));
        EXPECT_EQ(c.replaced, replaced);
        const XmlElement* root = document->rootElement("R");
        ASSERT_NE(nullptr, root);
        EXPECT_EQ(String(c.a), root->getAttributeString("a", String()));
        EXPECT_EQ(String(c.t), root->firstChildElement("T")->valueText());
        std::vector<String> names, values;
        root->getAttributes(names, values);
        EXPECT_FALSE(printed(*document).empty());
    }
}

// ---------------------------------------------------------------------------------------------
// Root elements

TEST(XmlDocument, RootElementAttributesAndLookup)
{
    rvk::ref<XmlDocument> document = XmlDocument::create();
    // An id of -1 and an empty namespace write no attribute at all, in contrast to id 0 further
    // down.
    XmlElement* root = document->createRootElement("Root", -1, String());
    ASSERT_NE(nullptr, root);
    EXPECT_TRUE(attributeNames(root).empty());

    EXPECT_EQ(root, document->rootElement("Root"));
    EXPECT_EQ(root, document->rootElement(String()));
    EXPECT_EQ(nullptr, document->rootElement("root"));

    // id 0 is written; there is no check against a second root.
    XmlElement* second = document->createRootElement("Two", 0, "urn:x");
    EXPECT_EQ((std::vector<std::string>{"xmlns", "ID"}), attributeNames(second));
    EXPECT_EQ("0", storedText(second, "ID"));
    EXPECT_EQ(root, document->rootElement(String()));
    // A second root is kept and printed, but lookups consider the first one, so it is reachable
    // just through the pointer createRootElement returned.
    EXPECT_EQ(nullptr, document->rootElement("Two"));
    EXPECT_EQ(std::string(DECLARATION) + "<Root />\n<Two xmlns=\"urn:x\" ID=\"0\" />\n", printed(*document));

    const XmlDocument& constDocument = *document;
    EXPECT_EQ(root, constDocument.rootElement("Root"));
}

// ---------------------------------------------------------------------------------------------
// Attributes

class XmlElementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The root starts without attributes, so the tests see just what they set. The element
        // belongs to the tree of the document; the fixture holds the reference to keep it usable
        // for the whole test.
        m_document = XmlDocument::create();
        m_element = m_document->createRootElement("R", -1, String());
    }

    rvk::ref<XmlDocument> m_document;
    XmlElement* m_element = nullptr;
};

TEST_F(XmlElementTest, SetterTextForms)
{
    // The setters take different types, so each case carries a small function. The lambdas capture
    // nothing, which lets them convert to a plain function pointer.
    struct Case
    {
        void (*set)(XmlElement*);
        const char* text;
    };
    // A number is written with six significant digits if that text reads back as the same value,
    // otherwise with the fewest digits that do. So 5e-324 stays 4.94066e-324, while the float
    // 123456.789f, which six digits would turn into 123457, becomes 123456.79. The largest value
    // of each type is written as Undefined; its negative is an ordinary number.
    const Case cases[] = {
        {[](XmlElement* e) { e->setAttributeDouble("x", 0.1); }, "0.1"},
        {[](XmlElement* e) { e->setAttributeDouble("x", 100.0); }, "100"},
        {[](XmlElement* e) { e->setAttributeDouble("x", 1e6); }, "1e+06"},
        {[](XmlElement* e) { e->setAttributeDouble("x", 0.00001); }, "1e-05"},
        {[](XmlElement* e) { e->setAttributeDouble("x", -0.0); }, "-0"},
        // Six digits that would not read back give way to the shortest text that does.
        {[](XmlElement* e) { e->setAttributeDouble("x", 123456.789); }, "123456.789"},
        {[](XmlElement* e) { e->setAttributeDouble("x", 1234567.0); }, "1234567"},
        {[](XmlElement* e) { e->setAttributeDouble("x", 0.12345678901234); }, "0.12345678901234"},
        {[](XmlElement* e) { e->setAttributeDouble("x", 5e-324); }, "4.94066e-324"},
        {[](XmlElement* e) { e->setAttributeDouble("x", DBL_MAX); }, "Undefined"},
        {[](XmlElement* e) { e->setAttributeDouble("x", -DBL_MAX); }, "-1.7976931348623157e+308"},
        {[](XmlElement* e) { e->setAttributeFloat("x", FLT_MAX); }, "Undefined"},
        {[](XmlElement* e) { e->setAttributeFloat("x", -FLT_MAX); }, "-3.4028235e+38"},
        {[](XmlElement* e) { e->setAttributeFloat("x", 0.1f); }, "0.1"},
        {[](XmlElement* e) { e->setAttributeFloat("x", 1.0000001f); }, "1.0000001"},
        {[](XmlElement* e) { e->setAttributeFloat("x", 0.33333334f); }, "0.33333334"},
        {[](XmlElement* e) { e->setAttributeFloat("x", 123456.789f); }, "123456.79"},
        {[](XmlElement* e) { e->setAttributeBool("x", true); }, "true"},
        {[](XmlElement* e) { e->setAttributeBool("x", false); }, "false"},
        {[](XmlElement* e) { e->setAttributeInt("x", -42); }, "-42"},
        {[](XmlElement* e) { e->setAttributeInt64("x", -9000000000LL); }, "-9000000000"},
        {[](XmlElement* e) { e->setAttributeVec3d("x", rvk::Vec3d(-1, 0.25, 1e-7)); }, "-1 0.25 1e-07"},
        {[](XmlElement* e) { e->setAttributeVec3d("x", rvk::Vec3d(1.0 / 3, 2.5, 1e300)); },
         "0.3333333333333333 2.5 1e+300"},
        {[](XmlElement* e) { e->setAttributeColor3f("x", rvk::Color3f(0.5f, 0.25f, 1.0f)); }, "0.5 0.25 1"},
        {[](XmlElement* e) { e->setAttributeColor3f("x", rvk::Color3f(0.2f, 1.0f / 3, 1.0f)); }, "0.2 0.33333334 1"},
        {[](XmlElement* e) { e->setAttributeString("x", String()); }, ""},
    };
    for (const Case& c : cases)
    {
        // All cases write the same attribute, so each one also has to replace the text the case
        // before left behind.
        c.set(m_element);
        EXPECT_EQ(c.text, storedText(m_element, "x"));
    }
}

// Gives the bytes of a value in memory order as hexadecimal. Comparing these is stricter than ==,
// which takes 0.0 and -0.0 as equal and a NaN as unequal to itself. memcpy reads the bytes without
// breaking the aliasing rules.
template <typename T>
std::string bitText(T value)
{
    unsigned char b[sizeof(T)];
    std::memcpy(b, &value, sizeof(T));
    std::string text;
    // Two digits and the terminator snprintf adds.
    char hex[3];
    for (unsigned char c : b)
    {
        std::snprintf(hex, sizeof hex, "%02x", c);
        text += hex;
    }
    return text;
}

// Written, printed, parsed and read: the same bits, in any host locale.
TEST(XmlNumberAttributes, ReadBackBitForBit)
{
    // The values cover numbers that need all their digits, the smallest normal and subnormal ones,
    // negative zero and both ends of the range, where a rounding or a lost sign would show.
    const float floats[] = {0.1f, 1.0000001f, 0.33333334f, 123456.789f, 1e-7f, FLT_MIN, 1e-45f, -1e-40f,
                            -0.0f, -FLT_MAX, FLT_MAX, 3.0e38f, 16777215.0f};
    const double doubles[] = {0.1, 123456.789, 1e-7, 0.12345678901234, 1.0 / 3, DBL_MAX, -DBL_MAX, DBL_MIN,
                              5e-324, -1e-310, -0.0, 1e22, 1e16 + 2, 0.30000000000000004};
    DecimalCommaLocale locale;
    ASSERT_DECIMAL_COMMA_LOCALE(locale);
    rvk::ref<XmlDocument> written = XmlDocument::create();
    XmlElement* root = written->createRootElement("R", -1, String());
    for (size_t i = 0; i < sizeof floats / sizeof floats[0]; ++i)
    {
        const float f = floats[i];
        XmlElement* e = root->addChildElement("F", String());
        e->setAttributeFloat("v", f);
        // The triple adds the negated value and a third of it, which rarely has a short text. It
        // also covers the largest value as a component: that one must come back, so it is written
        // as a number here and not as Undefined, which a triple reads as 0.
        e->setAttributeColor3f("c", rvk::Color3f(f, -f, f / 3));
    }
    for (size_t i = 0; i < sizeof doubles / sizeof doubles[0]; ++i)
    {
        const double d = doubles[i];
        XmlElement* e = root->addChildElement("D", String());
        e->setAttributeDouble("v", d);
        e->setAttributeVec3d("c", rvk::Vec3d(d, -d, d / 3));
    }
    rvk::Array<unsigned char> buffer;
    written->printToBuffer(buffer);
    const std::string bytes(reinterpret_cast<const char*>(buffer.ptr()), buffer.size());
    // Attributes are separated by blanks and no value holds a comma, so a single comma in the
    // output would mean that the locale reached a number.
    EXPECT_EQ(std::string::npos, bytes.find(',')) << bytes;

    rvk::ref<XmlDocument> read = XmlDocument::create();
    ASSERT_TRUE(read->parseBuffer(buffer));
    const XmlElement* e = read->rootElement("R")->firstChildElement("F");
    // The elements were written in array order, so the index and the sibling move together. The
    // null check comes before the element is used and stops the test if one is missing.
    for (size_t i = 0; i < sizeof floats / sizeof floats[0]; ++i, e = e->nextSiblingElement("F"))
    {
        const float f = floats[i];
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(bitText(f), bitText(e->getAttributeFloat("v", 0.0f))) << i;
        const rvk::Color3f c = e->getAttributeColor3f("c", rvk::Color3f(0, 0, 0));
        // The three components are joined into one text, so an exchange of two of them fails as
        // well as a changed bit.
        EXPECT_EQ(bitText(f) + bitText(-f) + bitText(f / 3), bitText(c.r()) + bitText(c.g()) + bitText(c.b())) << i;
    }
    e = read->rootElement("R")->firstChildElement("D");
    for (size_t i = 0; i < sizeof doubles / sizeof doubles[0]; ++i, e = e->nextSiblingElement("D"))
    {
        const double d = doubles[i];
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(bitText(d), bitText(e->getAttributeDouble("v", 0.0))) << i;
        const rvk::Vec3d v = e->getAttributeVec3d("c", rvk::Vec3d(0, 0, 0));
        EXPECT_EQ(bitText(d) + bitText(-d) + bitText(d / 3), bitText(v.x()) + bitText(v.y()) + bitText(v.z())) << i;
    }
}

TEST(XmlNumberAttributes, NanKeepsItsSign)
{
    rvk::ref<XmlDocument> document = XmlDocument::create();
    XmlElement* e = document->createRootElement("R", -1, String());
    // A NaN equals nothing, itself included, so the sign is checked with signbit. One value is
    // negative and the other positive, which rules out a reader that gives all NaNs the same sign.
    e->setAttributeFloat("f", -std::nanf(""));
    e->setAttributeDouble("d", std::nan(""));
    const float f = e->getAttributeFloat("f", 0.0f);
    const double d = e->getAttributeDouble("d", 0.0);
    EXPECT_TRUE(std::isnan(f) && std::signbit(f));
    EXPECT_TRUE(std::isnan(d) && !std::signbit(d));
}

// A float attribute is read as a float: through a double, a text just above the midpoint of
// two floats would round to the midpoint first, and then to the even neighbour below.
TEST(XmlNumberAttributes, FloatTextIsReadAsAFloat)
{
    rvk::ref<XmlDocument> document = XmlDocument::create();
    XmlElement* e = document->createRootElement("R", -1, String());
    // Floats just above 1 are 2^-23 apart, so 1 + 2^-24, or 1.000000059604644775390625, is the
    // midpoint. The text lies 1e-30 above it and must round up to 1.00000012. A double cannot hold
    // that small excess and would leave the midpoint, which rounds to 1.
    e->setAttributeString("x", "1.000000059604644775390625000001");
    // The components of a colour have to be read the same way, so the same text stands in first
    // place.
    e->setAttributeString("c", "1.000000059604644775390625000001 0 0");
    EXPECT_EQ(bitText(1.00000012f), bitText(e->getAttributeFloat("x", 0.0f)));
    EXPECT_EQ(bitText(1.00000012f), bitText(e->getAttributeColor3f("c", rvk::Color3f(0, 0, 0)).r()));
}

TEST_F(XmlElementTest, ExistingAttributeKeepsItsPlace)
{
    m_element->setAttributeInt("a", 1);
    m_element->setAttributeInt("b", 2);
    // Setting an attribute again changes its text, even to another kind of value, but does not
    // move it behind b.
    m_element->setAttributeString("a", "new");
    EXPECT_EQ(std::string(DECLARATION) + "<R a=\"new\" b=\"2\" />\n", printed(*m_document));
}

TEST_F(XmlElementTest, GetterResults)
{
    // One stored text and what each getter makes of it. Value and found flag are kept apart
    // because they do not go together: a text can be found and still yield the default.
    struct Case
    {
        const char* text;  // null: attribute missing
        bool boolValue;
        bool boolFound;
        int intValue;
        bool intFound;
        float floatValue;
        bool floatFound;
    };
    // Defaults: bool true, int -1, float -1.
    const Case cases[] = {
        {nullptr, true, false, -1, false, -1.0f, false},
        {"", true, false, -1, false, -1.0f, false},
        {"1", true, true, 1, true, 1.0f, true},
        {"10", true, true, 10, true, 10.0f, true},
        {"0.5", false, true, 0, true, 0.5f, true},
        {"Yes", true, true, -1, false, -1.0f, true},
        {"TRUE", true, true, -1, false, -1.0f, true},
        {"on", true, true, -1, false, -1.0f, true},
        {"Off", false, true, -1, false, -1.0f, true},
        {"False", false, true, -1, false, -1.0f, true},
        {"no", false, true, -1, false, -1.0f, true},
        {"maybe", true, true, -1, false, -1.0f, true},
        {"12abc", true, true, 12, true, 12.0f, true},
        {" -7", true, true, -7, true, -7.0f, true},
        {"2.5e1xyz", true, true, 2, true, 25.0f, true},
        {"Undefined", true, true, -1, false, FLT_MAX, true},
    };
    // The integer getter needs a number at the start and otherwise reports not found. The floating
    // ones report any text that is not empty as found, and give the default if it holds no number,
    // as for Yes. In 2.5e1xyz the integer stops at the point and gives 2, while the float takes
    // the exponent and gives 25.
    for (const Case& c : cases)
    {
        rvk::ref<XmlDocument> document = XmlDocument::create();
        XmlElement* e = document->createRootElement("R", -1, String());
        if (c.text) e->setAttributeString("x", c.text);
        const std::string label = c.text ? c.text : "<missing>";

        // The flag starts as the opposite of what is expected, so a getter that never writes it
        // fails the check. The same is done before each of the later calls.
        bool found = !c.boolFound;
        EXPECT_EQ(c.boolValue, e->getAttributeBool("x", true, &found)) << label;
        EXPECT_EQ(c.boolFound, found) << label;
        found = !c.intFound;
        EXPECT_EQ(c.intValue, e->getAttributeInt("x", -1, &found)) << label;
        EXPECT_EQ(c.intFound, found) << label;
        found = !c.floatFound;
        EXPECT_EQ(c.floatValue, e->getAttributeFloat("x", -1.0f, &found)) << label;
        EXPECT_EQ(c.floatFound, found) << label;
        found = !c.floatFound;
        // Undefined stands for the largest value of the type asked for, FLT_MAX as a float and
        // DBL_MAX as a double, so the expected value cannot simply be widened. The other values in
        // the table are exact in both types.
        const double expectedDouble = c.floatValue == FLT_MAX ? DBL_MAX : static_cast<double>(c.floatValue);
        EXPECT_EQ(expectedDouble, e->getAttributeDouble("x", -1.0, &found)) << label;
        EXPECT_EQ(c.floatFound, found) << label;
    }
}

TEST_F(XmlElementTest, Int64AndStringGetters)
{
    m_element->setAttributeInt64("big", 9000000000LL);
    m_element->setAttributeString("word", "x1");
    m_element->setAttributeString("empty", String());

    bool found = false;
    EXPECT_EQ(9000000000LL, m_element->getAttributeInt64("big", -1, &found));
    EXPECT_TRUE(found);
    EXPECT_EQ(-1, m_element->getAttributeInt64("word", -1, &found));
    EXPECT_FALSE(found);
    EXPECT_EQ(-1, m_element->getAttributeInt64("missing", -1, &found));
    EXPECT_FALSE(found);
    // The 32-bit scan does not see the large value as it is.
    EXPECT_NE(9000000000LL, m_element->getAttributeInt("big", -1));

    // An attribute with an empty text exists, so a string getter returns the empty text and not
    // the default. For the numeric getters an empty text counts as not found.
    EXPECT_EQ(String(), m_element->getAttributeString("empty", "dflt", &found));
    EXPECT_TRUE(found);
    EXPECT_EQ(String("dflt"), m_element->getAttributeString("missing", "dflt", &found));
    EXPECT_FALSE(found);
    // Names match exactly.
    EXPECT_EQ(String("dflt"), m_element->getAttributeString("Word", "dflt", &found));
    EXPECT_FALSE(found);
    // A null found flag is allowed everywhere.
    EXPECT_EQ(String("x1"), m_element->getAttributeString("word", String()));
}

TEST_F(XmlElementTest, TripleGetters)
{
    // The two defaults differ from each other and from all parsed results, so it is clear which of
    // them came back.
    const rvk::Vec3d dv(9, 9, 9);
    const rvk::Color3f dc(0.5f, 0.5f, 0.5f);
    struct Case
    {
        const char* text;
        rvk::Vec3d value;
        bool found;
    };
    // A text with two or four parts is found but gives the default as a whole and not a partly
    // filled triple. With three parts, each one that is not a number reads as 0, and that includes
    // Undefined, which a single attribute reads as the largest value.
    const Case cases[] = {
        {nullptr, dv, false},
        {"", dv, false},
        {"1 2 3", rvk::Vec3d(1, 2, 3), true},
        {"  1   2  3  ", rvk::Vec3d(1, 2, 3), true},
        {"1 2", dv, true},
        {"1 2 3 4", dv, true},
        {"a b c", rvk::Vec3d(0, 0, 0), true},
        {"0.25 Undefined -4e2", rvk::Vec3d(0.25, 0, -400), true},
    };
    for (const Case& c : cases)
    {
        rvk::ref<XmlDocument> document = XmlDocument::create();
        XmlElement* e = document->createRootElement("R", -1, String());
        if (c.text) e->setAttributeString("x", c.text);
        const std::string label = c.text ? c.text : "<missing>";

        bool found = !c.found;
        EXPECT_TRUE(c.value == e->getAttributeVec3d("x", dv, &found)) << label;
        EXPECT_EQ(c.found, found) << label;

        // The table lists the vector alone. Where it expects the vector's default, the colour's
        // own default takes its place; otherwise the components are narrowed to float, which is
        // exact for all the values listed.
        const rvk::Color3f expected = c.value == dv ? dc
                                                    : rvk::Color3f(static_cast<float>(c.value.x()), static_cast<float>(c.value.y()),
                                                                   static_cast<float>(c.value.z()));
        found = !c.found;
        EXPECT_TRUE(expected == e->getAttributeColor3f("x", dc, &found)) << label;
        EXPECT_EQ(c.found, found) << label;
    }
}

TEST_F(XmlElementTest, GetAttributesAppends)
{
    m_element->setAttributeInt("a", 1);
    m_element->setAttributeString("b", "two");
    // The entries already in the lists show that the call neither clears nor overwrites them, so a
    // caller who wants just one element's attributes has to pass empty lists.
    std::vector<String> names{"keep"};
    std::vector<String> values{"kept"};
    m_element->getAttributes(names, values);
    EXPECT_EQ((std::vector<String>{"keep", "a", "b"}), names);
    EXPECT_EQ((std::vector<String>{"kept", "1", "two"}), values);
}

// ---------------------------------------------------------------------------------------------
// Children and text

TEST_F(XmlElementTest, NavigationSkipsTextAndMatchesNamesExactly)
{
    // The text is the first child node, so an element search that did not skip it would return it
    // or stop there.
    m_element->setValueText("t");
    XmlElement* a1 = m_element->addChildElement("A", String());
    XmlElement* b = m_element->addChildElement("B", "bee");
    XmlElement* a2 = m_element->addChildElement("A", String());

    EXPECT_EQ(a1, m_element->firstChildElement());
    EXPECT_EQ(a1, m_element->firstChildElement("A"));
    EXPECT_EQ(b, m_element->firstChildElement("B"));
    EXPECT_EQ(nullptr, m_element->firstChildElement("a"));
    EXPECT_EQ(b, a1->nextSiblingElement());
    // With a name, the search steps over siblings that do not match: from the first A it passes B
    // and reaches the second A.
    EXPECT_EQ(a2, a1->nextSiblingElement("A"));
    EXPECT_EQ(nullptr, a2->nextSiblingElement());
    EXPECT_EQ(nullptr, a2->nextSiblingElement("A"));
    EXPECT_EQ(nullptr, b->firstChildElement());
    EXPECT_EQ(String("bee"), b->valueText());

    // The const overloads have to find the same elements; the casts below choose them on pointers
    // that are not const.
    const XmlElement* constElement = m_element;
    EXPECT_EQ(a1, constElement->firstChildElement());
    EXPECT_EQ(b, constElement->firstChildElement("B"));
    EXPECT_EQ(a2, static_cast<const XmlElement*>(b)->nextSiblingElement());
    EXPECT_EQ(a2, static_cast<const XmlElement*>(a1)->nextSiblingElement("A"));
}

TEST_F(XmlElementTest, ValueText)
{
    EXPECT_EQ(String(), m_element->valueText());

    // Without a text child the text goes after the elements.
    m_element->addChildElement("C", String());
    EXPECT_TRUE(m_element->setValueText("after"));
    EXPECT_EQ(std::string(DECLARATION) + "<R><C />after</R>\n", printed(*m_document));

    // With one, the first text is replaced in place.
    EXPECT_TRUE(m_element->setValueText("again"));
    // Just one text is left: a second text node would print as afteragain.
    EXPECT_EQ(String("again"), m_element->valueText());
    EXPECT_EQ(std::string(DECLARATION) + "<R><C />again</R>\n", printed(*m_document));

    // An empty text given to addChildElement makes no text node.
    m_element->addChildElement("D", String());
    EXPECT_NE(std::string::npos, printed(*m_document).find("<D />"));
}

// What another XML reader (Python's, over expat) takes as the text of each element X of the
// printed document, in document order, as hexadecimal UTF-8; each element's texts are joined.
std::vector<std::string> otherReadersTexts(const std::string& printedBytes)
{
    // mkstemp creates the file and writes the chosen name into this array, so the path can be used
    // for the command and the removal further down.
    char path[] = "/tmp/xml-other-reader-XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    if (fd < 0) return {};
    EXPECT_EQ(static_cast<ssize_t>(printedBytes.size()), write(fd, printedBytes.data(), printedBytes.size()));
    close(fd);
    // Hexadecimal output keeps each text on one line even if it contains line feeds itself. The
    // Python code stands in single quotes for the shell and so uses double quotes alone; the path
    // follows as its argument.
    const std::string command = std::string("python3 -c 'import sys, xml.etree.ElementTree as E\n"
                                            "for e in E.parse(sys.argv[1]).getroot().iter(\"X\"):\n"
                                            "    print(\"\".join(e.itertext()).encode(\"utf-8\").hex())' ") +
                                path;
    std::vector<std::string> texts;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        // An empty text still prints an empty line and so keeps its place in the list. A line
        // holds up to 2047 bytes of text, at two digits a byte plus the line feed; a longer one
        // would be split into two entries.
        char line[4096];
        while (std::fgets(line, sizeof(line), pipe))
        {
            std::string text(line);
            if (!text.empty() && text.back() == '\n') text.pop_back();
            texts.push_back(text);
        }
        EXPECT_EQ(0, pclose(pipe));
    }
    std::remove(path);
    return texts;
}

std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    // Taken as unsigned, because a signed char above 7F would give a negative index. For example
    // EF gives digits 14 and 15, written as ef.
    for (unsigned char c : bytes)
    {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

// No reader finds white space the printer added: an element holding text gets nothing between its
// tags but that text, also when it is only white space (a CDATA section, for TinyXML drops blank
// text) or stands beside child elements.
TEST_F(XmlElementTest, EveryReaderReadsTheTextAsWritten)
{
    const struct
    {
        const char* what;
        std::string text;
        // XML turns a carriage return inside CDATA into a line feed, and TinyXML drops a text of
        // only white space that is not CDATA: a blank text holding one cannot reach both readers.
        std::string othersRead;
    } cases[] = {
        {"blanks", "   ", "   "},
        {"a line feed", "\n", "\n"},
        {"a tab", "\t", "\t"},
        {"blanks around a line feed", " \n ", " \n "},
        {"a byte order mark", "\xEF\xBB\xBF", "\xEF\xBB\xBF"},
        {"marks and a blank", "\xEF\xBB\xBF \xEF\xBB\xBF", "\xEF\xBB\xBF \xEF\xBB\xBF"},
        {"leading and trailing blanks", "  a b  ", "  a b  "},
        {"a text with line ends", "a\r\nb\n", "a\r\nb\n"},
        {"markup", "<&]]>", "<&]]>"},
        {"a carriage return alone", "\r", "\n"},
        {"white space with a carriage return", " \r\n\t ", " \n\t "},
    };
    // The element N has no text of its own and is therefore laid out on several lines, while each
    // X inside it must stay on one. Both rules are visible in the first printed line checked
    // below.
    XmlElement* nested = m_element->addChildElement("N", String());
    for (const auto& c : cases)
    {
        nested->addChildElement("X", String::fromUtf8(c.text.c_str()));
    }
    // Text beside child elements: those are printed without line breaks too.
    XmlElement* mixed = m_element->addChildElement("X", String());
    mixed->addChildElement("C", String())->addChildElement("G", "g");
    // The text is added after the child element. Python joins all text below X, g and then tail,
    // while valueText returns just the text directly in it, hence the two different expectations
    // at the end.
    mixed->setValueText("tail");
    const std::string bytes = printed(*m_document);
    // A blank text goes out as CDATA without anything around it. A line break or tab between the
    // tags and the section would reach other readers as part of the text.
    EXPECT_NE(std::string::npos, bytes.find("\t<N>\n\t\t<X><![CDATA[   ]]></X>\n")) << bytes;
    EXPECT_NE(std::string::npos, bytes.find("\t<X><C><G>g</G></C>tail</X>\n</R>\n")) << bytes;

    rvk::ref<XmlDocument> ours = XmlDocument::create();
    ours->clear();
    ASSERT_TRUE(parse(*ours, bytes));
    const XmlElement* read = ours->rootElement("R")->firstChildElement("N")->firstChildElement("X");
    const std::vector<std::string> others = otherReadersTexts(bytes);
    // One entry for each case and one for the mixed element. Counting first also keeps the index
    // in the loop below within the list.
    ASSERT_EQ(sizeof(cases) / sizeof(cases[0]) + 1, others.size()) << bytes;
    size_t i = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_NE(nullptr, read);
        // Our own reader must return the text as it was set, carriage returns included, although
        // the other reader is allowed to see a line feed in their place.
        EXPECT_EQ(c.text, read->valueText().toStandardUtf8());
        EXPECT_EQ(hex(c.othersRead), others[i++]);
        read = read->nextSiblingElement("X");
    }
    EXPECT_EQ(hex("gtail"), others.back());
    EXPECT_EQ(String("tail"), ours->rootElement("R")->firstChildElement("X")->valueText());
}

// Earlier versions put a CDATA section on an indented line of its own; it reads as before.
TEST(XmlDocument, ACdataSectionOnALineOfItsOwnReadsAsBefore)
{
    // The line breaks and tabs around the section are blank text outside CDATA and are dropped;
    // the three blanks inside it are kept. Were the layout kept too, the value would start with a
    // line feed.
    rvk::ref<XmlDocument> document =
        parsed("<R>\n\t<X>\n\t\t<![CDATA[   ]]>\n\t</X>\n\t<Y>\n\t\t<![CDATA[\xEF\xBB\xBF]]>\n\t</Y>\n</R>\n");
    EXPECT_EQ(String("   "), document->rootElement("R")->firstChildElement("X")->valueText());
    EXPECT_EQ(String(u"\uFEFF"), document->rootElement("R")->firstChildElement("Y")->valueText());
}

TEST_F(XmlElementTest, RemoveChildElementOnlyRemovesDirectChildren)
{
    XmlElement* child = m_element->addChildElement("C", String());
    XmlElement* grandchild = child->addChildElement("G", "g");
    m_element->addChildElement("D", String());
    const std::string before = printed(*m_document);

    // Each of these is refused without a change: an element two levels down, null, the element
    // itself, and an element of the same name from another document. It is the parent that
    // decides, not the name.
    EXPECT_FALSE(m_element->removeChildElement(grandchild));
    EXPECT_FALSE(m_element->removeChildElement(nullptr));
    EXPECT_FALSE(m_element->removeChildElement(m_element));
    rvk::ref<XmlDocument> other = XmlDocument::create();
    EXPECT_FALSE(m_element->removeChildElement(other->createRootElement("C", -1, String())));
    EXPECT_EQ(before, printed(*m_document));

    // Removing the child takes its whole subtree along. Neither of the two pointers is used after
    // this.
    EXPECT_TRUE(m_element->removeChildElement(child));
    EXPECT_EQ(std::string(DECLARATION) + "<R>\n\t<D />\n</R>\n", printed(*m_document));
    EXPECT_EQ(String("D"), m_element->firstChildElement()->name());
}

// ---------------------------------------------------------------------------------------------
// Files

class XmlFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "rvk_xml_XXXXXX").string();
        // The name is completed in place in the string's own storage, so m_dir may be set only
        // after the call. Each test gets a folder of its own, which TearDown removes with all its
        // files.
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        m_dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    String path(const std::string& name) const { return String::fromUtf8((m_dir / name).string().c_str()); }

    // Opened as binary, so that line ends are compared as they are on disk.
    static std::string fileBytes(const std::filesystem::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    // Returns the status of the command: 0 means that xmllint ran and found the file well-formed.
    // Its messages are discarded.
    static int xmllint(const std::filesystem::path& p)
    {
        const std::string command = "xmllint --noout '" + p.string() + "' 2>/dev/null";
        return std::system(command.c_str());
    }

    std::filesystem::path m_dir;
};

TEST_F(XmlFileTest, SaveFileAndLoadItBack)
{
    rvk::ref<XmlDocument> document = sampleDocument();
    document->rootElement("WQF")->addChildElement("S", u"\u00e9 x ");
    const String file = path(u8"caf\u00e9.xml");
    ASSERT_TRUE(document->saveFile(file));

    // The file is looked up through the standard library under the name with the accent, so a name
    // written in another encoding would not be found.
    const std::filesystem::path onDisk = m_dir / u8"caf\u00e9.xml";
    ASSERT_TRUE(std::filesystem::exists(onDisk));
    EXPECT_EQ(std::string(DECLARATION) +
                  "<WQF xmlns=\"urn:x\" ID=\"7\">\n    <E a=\"0.1\" b=\"Undefined\" v=\"1 2.5 1234567\" />\n"
                  "    <S>\xC3\xA9 x </S>\n</WQF>\n",
              fileBytes(onDisk));
    EXPECT_EQ(0, xmllint(onDisk));

    rvk::ref<XmlDocument> loaded = XmlDocument::create();
    loaded->clear();
    ASSERT_TRUE(loaded->loadFile(file));
    // The loaded file prints with tabs again, since the indentation in the file is not kept as
    // text. The seven characters cut off are the end tag and its line feed, </WQF> and \n, so that
    // the added element can be placed before them.
    EXPECT_EQ(SAMPLE_BODY.substr(0, SAMPLE_BODY.size() - 7) + "\t<S>\xC3\xA9 x </S>\n</WQF>\n", printed(*loaded));

    // Loading into a document that has a root appends a second one.
    ASSERT_TRUE(loaded->loadFile(file));
    EXPECT_EQ(loaded->rootElement(String()), loaded->rootElement("WQF"));
    EXPECT_EQ(2u, [&] {
        const std::string text = printed(*loaded);
        size_t n = 0;
        // The blank after the name keeps the search from counting end tags, so the two hits are
        // two root elements.
        for (size_t p = text.find("<WQF "); p != std::string::npos; p = text.find("<WQF ", p + 1)) ++n;
        return n;
    }());
}

TEST_F(XmlFileTest, SaveFileAddsNothingToABlankText)
{
    rvk::ref<XmlDocument> document = XmlDocument::create();
    document->createRootElement("R", -1, String())->addChildElement("B", "  \t ");
    const String file = path("blank.xml");
    ASSERT_TRUE(document->saveFile(file));
    EXPECT_EQ(std::string(DECLARATION) + "<R>\n    <B><![CDATA[  \t ]]></B>\n</R>\n", fileBytes(m_dir / "blank.xml"));
    const std::string command = "xmllint --xpath 'string(//B)' '" + (m_dir / "blank.xml").string() + "'";
    std::string read;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[64];
        // Read in blocks and by count, since the answer ends in white space that has to be
        // compared exactly.
        for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;) read.append(buffer, n);
        EXPECT_EQ(0, pclose(pipe));
    }
    // xmllint ends its answer with a line feed of its own.
    EXPECT_EQ("  \t \n", read);
}

TEST_F(XmlFileTest, SaveFileCompactWritesOneLine)
{
    rvk::ref<XmlDocument> document = sampleDocument();
    const String file = path("compact.xml");
    ASSERT_TRUE(document->saveFileCompact(file));
    // Even the line feed after the declaration is left out. Loading the file again gives the usual
    // layout, which shows that the difference lies in the writing and not in the tree.
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>"
              "<WQF xmlns=\"urn:x\" ID=\"7\"><E a=\"0.1\" b=\"Undefined\" v=\"1 2.5 1234567\" /></WQF>",
              fileBytes(m_dir / "compact.xml"));
    EXPECT_EQ(0, xmllint(m_dir / "compact.xml"));

    rvk::ref<XmlDocument> loaded = XmlDocument::create();
    loaded->clear();
    ASSERT_TRUE(loaded->loadFile(file));
    EXPECT_EQ(SAMPLE_BODY, printed(*loaded));
}

TEST_F(XmlFileTest, FailedWritesAreReported)
{
    rvk::ref<XmlDocument> document = sampleDocument();
    EXPECT_FALSE(document->saveFile(path("missing/dir.xml")));
    EXPECT_FALSE(document->saveFileCompact(path("missing/dir.xml")));
    // On Linux this device can be opened, but a write to it fails for lack of space. It covers a
    // failure that appears only while writing or closing, where the missing folder already fails
    // on opening. Systems without the device skip this part.
    if (std::filesystem::exists("/dev/full"))
    {
        EXPECT_FALSE(document->saveFile("/dev/full"));
        EXPECT_FALSE(document->saveFileCompact("/dev/full"));
    }
}

TEST_F(XmlFileTest, FailedLoadsLeaveTheDocumentUnchanged)
{
    rvk::ref<XmlDocument> document = sampleDocument();
    const std::string before = printed(*document);

    EXPECT_FALSE(document->loadFile(path("none.xml")));

    // The stream is a temporary, so the file is written out and closed at the end of the
    // statement, before it is loaded.
    std::ofstream(m_dir / "bad.xml") << "<R><S></R>\n";
    EXPECT_FALSE(document->loadFile(path("bad.xml")));

    std::ofstream(m_dir / "noroot.xml") << "<?xml version=\"1.0\" ?>\n<!-- nothing -->\n";
    EXPECT_FALSE(document->loadFile(path("noroot.xml")));

    // One comparison after all three failures is enough, as any of them that altered the document
    // would still show here.
    EXPECT_EQ(before, printed(*document));
    EXPECT_FALSE(document->hasError());
}

TEST_F(XmlFileTest, LoadedTextThatIsNotUtf8ReadsWithReplacementCharacters)
{
    std::ofstream(m_dir / "cp1252.xml", std::ios::binary) << UTF8_DECLARATION << "<R a='x\x85y'>t\xE2\x82</R>\n";
    rvk::ref<XmlDocument> document = XmlDocument::create();
    size_t replaced = 99;
    ASSERT_TRUE(document->loadFile(path("cp1252.xml"), &replaced));
    // The byte 85 counts once, and E2 82, cut off by the end tag, counts once for both bytes.
    EXPECT_EQ(2u, replaced);
    EXPECT_EQ(String(u"x\uFFFDy"), document->rootElement("R")->getAttributeString("a", String()));
    EXPECT_EQ(String(u"t\uFFFD"), document->rootElement("R")->valueText());
}

TEST_F(XmlFileTest, LoadedTextEndsAtTheEndOfTheFileAndAtItsFirstZeroByte)
{
    rvk::ref<XmlDocument> document = sampleDocument();
    const std::string before = printed(*document);
    // The same traps as for buffers, now read from a file: the first file ends inside a sequence,
    // the second has a zero byte there and markup behind it that would complete the element.
    const std::pair<const char*, std::string> files[] = {
        {"3-byte lead at the end", UTF8_DECLARATION + "<a b='\xEC"},
        {"lead and zero inside", UTF8_DECLARATION + raw("<a b='x\xEC\0X' c='d'/>")},
    };
    for (const auto& [name, bytes] : files)
    {
        SCOPED_TRACE(name);
        std::ofstream(m_dir / "cut.xml", std::ios::binary) << bytes;
        EXPECT_FALSE(document->loadFile(path("cut.xml")));
        EXPECT_EQ(before, printed(*document));
    }

    // Line ends read from a file are line feeds, CR LF and lone CR alike.
    std::ofstream(m_dir / "crlf.xml", std::ios::binary) << "<R a=\"x\r\ny\rz\">\r\n\t<S>t\r\n</S>\r\n</R>\r\n";
    rvk::ref<XmlDocument> loaded = XmlDocument::create();
    loaded->clear();
    ASSERT_TRUE(loaded->loadFile(path("crlf.xml")));
    // The expected side is parsed from the same text with line feeds alone. The conversion belongs
    // to loading a file, as parseBuffer keeps carriage returns in element text. In the attribute
    // both forms end up as blanks.
    EXPECT_EQ(printed(*parsed("<R a=\"x\ny\nz\">\n\t<S>t\n</S>\n</R>\n")), printed(*loaded));
}

}  // namespace

// A host in a decimal-comma locale reads and writes the same numbers.
TEST(XmlDocument, NumbersIgnoreTheHostLocale)
{
    // Set up before anything is parsed, so that reading and writing both happen under it. With a
    // comma as the decimal sign, a conversion that followed the locale would stop at the point and
    // read 0.5 as 0.
    DecimalCommaLocale locale;
    ASSERT_DECIMAL_COMMA_LOCALE(locale);
    const std::string text = "<R f=\"0.5\" d=\"2.5\" v=\"0.5 1.5 2.5\"/>";
    rvk::Array<unsigned char> buffer;
    buffer.resize(text.size());
    for (size_t i = 0; i < text.size(); i++) buffer.set(i, static_cast<unsigned char>(text[i]));
    rvk::ref<XmlDocument> doc = XmlDocument::create();
    ASSERT_TRUE(doc->parseBuffer(buffer));
    XmlElement* e = doc->rootElement("R");
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(0.5f, e->getAttributeFloat("f", 0.0f));
    EXPECT_EQ(2.5, e->getAttributeDouble("d", 0.0));
    EXPECT_TRUE(rvk::Vec3d(0.5, 1.5, 2.5) == e->getAttributeVec3d("v", rvk::Vec3d(0, 0, 0)));

    // A fraction is written under the same locale, so that the printed text needs a decimal sign
    // and would show a comma if the locale were used.
    e->setAttributeDouble("d", 0.25);
    // This array hides the helper function of the same name, so the bytes are turned into a string
    // here by hand.
    rvk::Array<unsigned char> printed;
    doc->printToBuffer(printed);
    const std::string bytes(reinterpret_cast<const char*>(printed.ptr()), printed.size());
    EXPECT_NE(std::string::npos, bytes.find("d=\"0.25\"")) << bytes;
}
