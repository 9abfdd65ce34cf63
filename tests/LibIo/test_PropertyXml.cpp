/*
 * Checks how property sets are written to XML and read back, both as exact text and as values. The
 * helpers form a chain: single() wraps one value in a collection, written() prints it, parsed()
 * turns text back into a document, and read() appends the sets found there to a target. Round-trip
 * tests compare the result with the source, while others feed hand-written XML or inspect the
 * printed bytes. Reading is not a strict inverse of writing, so some tests build a separate
 * expected set that leaves out what gets dropped.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <stdexcept>
#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "rvkArray.h"
#include "rvkColor.h"
#include "rvkPropertySet.h"
#include "rvkPropertyXmlSerializer.h"
#include "rvkVariant.h"
#include "rvkVector3.h"
#include "rvkXmlDocument.h"

namespace {

using rvk::PropertySet;
using rvk::PropertySetCollection;
using rvk::PropertyXmlSerializer;
using rvk::String;
using rvk::Variant;
using rvk::XmlDocument;
using rvk::XmlElement;

std::string printed(const XmlDocument& document)
{
    rvk::Array<unsigned char> buffer;
    document.printToBuffer(buffer);
    // The length is passed explicitly, so the result does not depend on a terminating zero in the
    // buffer.
    return std::string(reinterpret_cast<const char*>(buffer.ptr()), buffer.size());
}

rvk::ref<XmlDocument> parsed(const std::string& text)
{
    rvk::Array<unsigned char> buffer(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    rvk::ref<XmlDocument> document = XmlDocument::create();
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. A failed parse is recorded and the document is still returned.
    EXPECT_TRUE(document->parseBuffer(buffer)) << text;
    return document;
}

// The collection written under a root element "Props" of a new document, as printed bytes.
std::string written(const PropertySetCollection& collection)
{
    rvk::ref<XmlDocument> document = XmlDocument::create();
    XmlElement* root = document->createRootElement("Props", -1, rvk::XML_DEFAULT_NAMESPACE);
    PropertyXmlSerializer::toXml(collection, root);
    return printed(*document);
}

// Reads the first collection element under the root of the printed text, appending to target.
void read(const std::string& text, PropertySetCollection* target)
{
    rvk::ref<XmlDocument> document = parsed(text);
    const XmlElement* root = document->rootElement(String());
    // A fatal failure here leaves only this helper. The caller runs on with its target unchanged,
    // so callers check the count before they index into it.
    ASSERT_NE(nullptr, root);
    const XmlElement* element = root->firstChildElement("PropertySetCollection");
    ASSERT_NE(nullptr, element);
    PropertyXmlSerializer::fromXml(*element, target);
}

// One set of class type "T" holding the single value v under key "k".
rvk::ref<PropertySetCollection> single(const Variant& v)
{
    rvk::ref<PropertySetCollection> collection = new PropertySetCollection;
    rvk::ref<PropertySet> set = new PropertySet("T");
    set->setValue("k", v);
    collection->addPropertySet(set.p());
    return collection;
}

// Text of the value element written for v.
std::string valueElementText(const Variant& v)
{
    // The text is taken from a parsed document instead of cut out of the printed bytes, so escapes
    // are already undone.
    rvk::ref<XmlDocument> document = parsed(written(*single(v)));
    const XmlElement* e = document->rootElement("Props")
                              ->firstChildElement("PropertySetCollection")
                              ->firstChildElement("PropertySet")
                              ->firstChildElement();
    EXPECT_NE(nullptr, e);
    return e ? e->valueText().toStdString() : std::string();
}

// Writes v alone and reads it into a fresh collection. If the set does not arrive, a default
// Variant comes back, so the caller's comparison fails without touching a set that is not there.
Variant roundTrip(const Variant& v)
{
    rvk::ref<PropertySetCollection> back = new PropertySetCollection;
    read(written(*single(v)), back.p());
    EXPECT_EQ(1u, back->count());
    return back->count() == 1 ? back->propertySet(0)->value("k") : Variant();
}

TEST(PropertyXml, SetRoundTripDropsEmptyKeyAndInvalidElements)
{
    PropertySetCollection collection;
    rvk::ref<PropertySet> view = new PropertySet("View");
    // The empty key is written, as the Int check below shows, but is gone from allKeys() after
    // reading.
    view->setValue("", Variant(1));
    // The largest 32-bit unsigned value does not fit a signed int, so it shows that the UInt type
    // survives.
    view->setValue("a", Variant(4294967295u));
    view->setValue("b", Variant(1.0 / 3.0));
    // The invalid first element is skipped on writing, so the array shrinks from two elements to
    // one and 5 moves to index 0.
    view->setValue("c", Variant(std::vector<Variant>{Variant(), Variant(5)}));
    view->setValue("d", Variant(String("  x ")));
    collection.addPropertySet(view.p());

    const std::string text = written(collection);
    EXPECT_NE(std::string::npos, text.find("\t<PropertySetCollection>\n\t\t<PropertySet classType=\"View\">\n")) << text;
    EXPECT_NE(std::string::npos, text.find("<Int key=\"\">1</Int>")) << text;
    EXPECT_NE(std::string::npos, text.find("<UInt key=\"a\">4294967295</UInt>")) << text;
    EXPECT_NE(std::string::npos, text.find("<Array key=\"c\">\n\t\t\t\t<Int>5</Int>\n\t\t\t</Array>")) << text;
    EXPECT_NE(std::string::npos, text.find("<String key=\"d\">  x </String>")) << text;

    PropertySetCollection back;
    read(text, &back);
    ASSERT_EQ(1u, back.count());
    const PropertySet* set = back.propertySet(0);
    EXPECT_EQ((std::vector<String>{"a", "b", "c", "d"}), set->allKeys());
    EXPECT_EQ(String("  x "), set->value("d").getString());

    // Built by hand because comparing with the source would fail: the empty key and the invalid
    // array element are lost on the way.
    PropertySet expected("View");
    expected.setValue("a", Variant(4294967295u));
    expected.setValue("b", Variant(1.0 / 3.0));
    expected.setValue("c", Variant(std::vector<Variant>{Variant(5)}));
    expected.setValue("d", Variant(String("  x ")));
    EXPECT_TRUE(expected == *set);
}

TEST(PropertyXml, ValueTextForms)
{
    struct Case
    {
        Variant value;
        const char* text;
    };
    // The float 0.1f must give "0.1" and not the digits it has when widened to double. Vector and
    // colour components are joined by single spaces, each in its own short form.
    const Case cases[] = {
        {Variant(-5), "-5"},
        {Variant(4294967295u), "4294967295"},
        {Variant(0.1), "0.1"},
        {Variant(1e20), "1e+20"},
        {Variant(123456789012.5), "123456789012.5"},
        {Variant(0.1f), "0.1"},
        {Variant(true), "true"},
        {Variant(false), "false"},
        {Variant(rvk::Vec3d(1, 0.5, -2e-5)), "1 0.5 -2e-05"},
        {Variant(rvk::Color3f(0.5f, 0.25f, 1.0f)), "0.5 0.25 1"},
        {Variant(String()), ""},
        {Variant(String(u"\u00e9 & <")), "\xC3\xA9 & <"},
    };
    for (const Case& c : cases)
    {
        // Parsed back, so escaping is undone and the stored UTF-8 bytes compared.
        rvk::ref<XmlDocument> document = parsed(written(*single(c.value)));
        const XmlElement* e = document->rootElement("Props")
                                  ->firstChildElement("PropertySetCollection")
                                  ->firstChildElement("PropertySet")
                                  ->firstChildElement();
        ASSERT_NE(nullptr, e);
        const rvk::CharArray utf8 = e->valueText().toUtf8();
        EXPECT_EQ(c.text, std::string(utf8.ptr(), utf8.size())) << Variant::typeName(c.value.type()).toStdString();
    }
    // Checked on the printed text, since a parsed document would not tell a self-closing element
    // from an open and close pair.
    EXPECT_NE(std::string::npos, written(*single(Variant(String()))).find("<String key=\"k\" />"));
}

TEST(PropertyXml, NumbersThatShortFormsWouldChangeReadBackUnchanged)
{
    // Each value needs more digits than a common short form gives. With six digits 1234567.0f
    // would become 1.23457e+06, which reads back as 1234570, and DBL_MAX rounded to 15 digits lies
    // above the double range.
    const Variant values[] = {
        Variant(1.0 / 3.0),
        Variant(DBL_MAX),
        Variant(-DBL_MAX),
        Variant(0.1 + 0.2),
        Variant(1e-300),
        Variant(FLT_MAX),
        Variant(1234567.0f),
        Variant(1.0f / 3.0f),
        Variant(rvk::Vec3d(1.0 / 3.0, DBL_MAX, 2.0 / 7.0)),
        Variant(rvk::Color3f(1.0f / 255.0f, 1.0f / 3.0f, FLT_MAX)),
    };
    for (const Variant& v : values)
    {
        // The comparison allows no tolerance, so a change in the last bit fails. The written text
        // is added to the message to show which digits were lost.
        EXPECT_TRUE(v == roundTrip(v)) << valueElementText(v);
    }
    // The short form stays wherever it already reads back exactly.
    EXPECT_EQ("0.1", valueElementText(Variant(0.1)));
    // Sixteen digits are needed here: fifteen would read back as a different double.
    EXPECT_EQ("0.3333333333333333", valueElementText(Variant(1.0 / 3.0)));
    EXPECT_EQ("1234567", valueElementText(Variant(1234567.0f)));
}

TEST(PropertyXml, ReadingRules)
{
    // Keys that are missing from the expected set below belong to elements the reader must skip
    // without giving up on the rest of the set.
    const std::string text =
        "<Props><PropertySetCollection>"
        "<PropertySet classType=\"T\">"
        "<INT key=\"i\">42</INT>"
        "<int key=\"j\"> 7xyz</int>"
        "<Int key=\"bigInt\">2147483648</Int>"
        "<UInt key=\"u\">-1</UInt>"
        "<uint key=\"u2\">4294967296</uint>"
        "<UINT key=\"u3\">4294967295</UINT>"
        "<Double key=\"dbad\">abc</Double>"
        "<double key=\"d\">2.5e3x</double>"
        "<FLOAT key=\"f\">0.25</FLOAT>"
        "<Bool key=\"b1\">True</Bool>"
        "<bool key=\"b2\">1</bool>"
        "<Bool key=\"b3\"></Bool>"
        "<Vec3d key=\"v1\">1   2  3</Vec3d>"
        "<Vec3d key=\"v2\">1 2</Vec3d>"
        "<Vec3d key=\"v3\">1 x 3</Vec3d>"
        "<color3f key=\"c1\">0.5 0.25 1</color3f>"
        "<Color3f key=\"c2\">0.5 0.25</Color3f>"
        "<String key=\"s\"/>"
        "<STRING key=\"s2\"> a </STRING>"
        "<Int>3</Int>"
        "<Int key=\"\">3</Int>"
        "<Unknown key=\"x\">1</Unknown>"
        "<Int key=\"dup\">1</Int>"
        "<Int key=\"dup\">2</Int>"
        "<Array key=\"arr\"><Int key=\"ignored\">1</Int><Double>bad</Double><array><String>n</String></array></Array>"
        "<Array key=\"empty\"/>"
        "</PropertySet>"
        "<propertyset classType=\"ignored\"/>"
        "<Other/>"
        "<PropertySet/>"
        "</PropertySetCollection></Props>";

    PropertySetCollection collection;
    read(text, &collection);
    // Value tags match in any case, but set tags do not: the lower-case propertyset is skipped
    // along with Other. The PropertySet without a class type still counts, which makes two.
    ASSERT_EQ(2u, collection.count());

    PropertySet expected("T");
    expected.setValue("i", Variant(42));
    // The leading blank and the trailing letters of " 7xyz" are ignored. Out of range is
    // different: bigInt is one above the largest int, and u and u2 lie just outside the unsigned
    // range, so those three keys are dropped.
    expected.setValue("j", Variant(7));
    expected.setValue("u3", Variant(4294967295u));
    // The number is read up to the x, so 2.5e3 gives 2500, while "abc" has no leading number and
    // drops its key.
    expected.setValue("d", Variant(2500.0));
    expected.setValue("f", Variant(0.25f));
    expected.setValue("b1", Variant(true));
    // Only a form of "true" gives true here. "1" and empty text become false and keep their keys,
    // unlike malformed numbers.
    expected.setValue("b2", Variant(false));
    expected.setValue("b3", Variant(false));
    // Runs of blanks between components are accepted. Too few components, as in v2 and c2, or a
    // component that is not a number, as in v3, drop the whole value.
    expected.setValue("v1", Variant(rvk::Vec3d(1, 2, 3)));
    expected.setValue("c1", Variant(rvk::Color3f(0.5f, 0.25f, 1.0f)));
    expected.setValue("s", Variant(String()));
    expected.setValue("s2", Variant(String(" a ")));
    // The later of two elements with the same key wins.
    expected.setValue("dup", Variant(2));
    // Inside an array a key is ignored and a bad number is left out without a gap, so the nested
    // array follows directly after 1.
    expected.setValue("arr", Variant(std::vector<Variant>{Variant(1), Variant(std::vector<Variant>{Variant("n")})}));
    expected.setValue("empty", Variant(std::vector<Variant>()));

    const PropertySet* set = collection.propertySet(0);
    EXPECT_TRUE(expected == *set);
    std::string keys;
    for (const String& k : set->allKeys()) keys += k.toStdString() + ",";
    // Spelling out the keys shows what was dropped. The order is alphabetical and not that of the
    // input, which starts with i.
    EXPECT_EQ("arr,b1,b2,b3,c1,d,dup,empty,f,i,j,s,s2,u3,v1,", keys);

    EXPECT_EQ(String(), collection.propertySet(1)->classType());
    EXPECT_TRUE(collection.propertySet(1)->isEmpty());
}

TEST(PropertyXml, EmptyCollectionsAndSets)
{
    PropertySetCollection empty;
    const std::string emptyText = written(empty);
    // An empty collection still writes its own element, which read() requires to be present.
    EXPECT_NE(std::string::npos, emptyText.find("<Props xmlns=\"urn:torvane:wqfx\">\n\t<PropertySetCollection />\n</Props>"))
        << emptyText;

    PropertySetCollection target;
    read(emptyText, &target);
    EXPECT_EQ(0u, target.count());

    // A set of only invalid values, and one with an empty class type.
    PropertySetCollection sets;
    rvk::ref<PropertySet> onlyInvalid = new PropertySet("E");
    // The invalid value writes no child element, so the set prints as self-closing and later
    // equals a plain empty set of type "E".
    onlyInvalid->setValue("x", Variant());
    sets.addPropertySet(onlyInvalid.p());
    sets.addPropertySet(new PropertySet(String()));
    const std::string text = written(sets);
    EXPECT_NE(std::string::npos, text.find("\t\t<PropertySet classType=\"E\" />\n\t\t<PropertySet classType=\"\" />\n")) << text;

    // Reading appends to what the collection holds.
    read(text, &target);
    read(text, &target);
    // Two sets per reading make four, so indexes 2 and 3 below are the pair added by the second
    // one.
    ASSERT_EQ(4u, target.count());
    EXPECT_TRUE(PropertySet("E") == *target.propertySet(2));
    EXPECT_TRUE(PropertySet(String()) == *target.propertySet(3));
}

TEST(PropertyXml, SetsKeepTheirOrderAndNestedArraysRoundTrip)
{
    PropertySetCollection collection;
    // A repeated type that is out of alphabetical order would expose sorting by type or merging of
    // sets with the same type.
    const char* types[] = {"B", "A", "B"};
    const Variant nested(std::vector<Variant>{
        Variant(std::vector<Variant>{Variant(1.5), Variant(std::vector<Variant>())}),
        Variant(rvk::Color3f(0.0f, 1.0f, 0.5f)),
        Variant(true),
    });
    for (int i = 0; i < 3; ++i)
    {
        rvk::ref<PropertySet> set = new PropertySet(types[i]);
        // The index tells the two "B" sets apart, so swapping them would be noticed.
        set->setValue("n", Variant(i));
        set->setValue("nested", nested);
        collection.addPropertySet(set.p());
    }

    PropertySetCollection back;
    read(written(collection), &back);
    ASSERT_EQ(3u, back.count());
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(*collection.propertySet(i) == *back.propertySet(i)) << i;
    }
}

TEST(PropertyXml, PreconditionsAreAsserted)
{
    ConsoleCapture console;
    PropertySetCollection collection;
    EXPECT_THROW(PropertyXmlSerializer::toXml(collection, nullptr), std::logic_error);

    // The two children differ only in letter case, so the second isolates the check of the element
    // name.
    rvk::ref<XmlDocument> document = parsed("<Props><PropertySetCollection/><propertysetcollection/></Props>");
    const XmlElement* good = document->rootElement("Props")->firstChildElement();
    const XmlElement* wrongCase = good->nextSiblingElement();
    // The element is valid here, so only the null target can cause the throw.
    EXPECT_THROW(PropertyXmlSerializer::fromXml(*good, nullptr), std::logic_error);
    EXPECT_THROW(PropertyXmlSerializer::fromXml(*wrongCase, &collection), std::logic_error);
    // The root holds a valid collection element, but fromXml wants that element itself and does
    // not search below the one it is given.
    EXPECT_THROW(PropertyXmlSerializer::fromXml(*document->rootElement("Props"), &collection), std::logic_error);
    // The rejected calls must leave the target as it was.
    EXPECT_EQ(0u, collection.count());
}

}  // namespace
