/*
 * Stores an element's name, attributes and text in a TinyXML element, converting between String
 * and UTF-8 at this border. Setters turn typed values into text, and getters look the text up and
 * parse it, several of them through the free xml...Value functions that readers without a tree
 * share. Numbers are mostly read with an explicit locale, so the process locale does not change
 * them. Navigation casts TinyXML's pointers back to XmlElementImpl, which requires the elements of
 * a tree to be created as that class. Texts a reader might drop as blank are marked as CDATA.
 */
#include "rvkXmlElementImpl.h"

#include <cctype>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "rvkNumberText.h"
#include "rvkNumericLocale.h"
#include "rvkUtf16.h"

namespace rvk {

namespace {

// Stands for FLT_MAX and DBL_MAX in single-number attributes. Setters and getters must agree on
// it, and documents already stored contain it.
const char* const UNDEFINED_TEXT = "Undefined";

// Six significant digits where they read back exactly, else as many as the value needs.
std::string numberText(double value)
{
    return exactNumberText(value, 'g', 6);
}

std::string numberText(float value)
{
    // Kept apart from the double version because 0.1f reads back from "0.1" as a float, but
    // widened to double it would need 0.10000000149011612.
    return exactNumberText(value, 'g', 6);
}

// Each type is read as itself: a float read through a double may round twice.
inline double readNumber(const char* text, char** end, double)
{
    // The unnamed last parameter only selects the overload, so templates can pass T() to read
    // their own type.
    return strtod_l(text, end, cLocale());
}

inline float readNumber(const char* text, char** end, float)
{
    return strtof_l(text, end, cLocale());
}

// A number at the start of the text, as the C "%lf" scan reads it; false when there is none.
template <typename T>
bool scanNumber(const std::string& text, T& value)
{
    char* end = nullptr;
    const T read = readNumber(text.c_str(), &end, T());
    // An end pointer that has not moved means no number was found, and value keeps what it held.
    // Text after a number is ignored: "12.5abc" gives 12.5.
    if (end == text.c_str()) return false;
    value = read;
    return true;
}

// Three pieces separated by blanks; anything else is not a triple. A piece that is no number is 0.
template <typename T>
bool splitTriple(const std::string& text, T values[3])
{
    std::vector<String> pieces = String(text).split(" ");
    if (pieces.size() != 3)
    {
        return false;
    }
    for (int i = 0; i < 3; ++i)
    {
        // No end pointer is passed, so a bad piece goes unnoticed: "1 x 3" gives 1, 0, 3. The
        // temporary from toAscii lives until the end of this statement, long enough for the call.
        values[i] = readNumber(pieces[i].toAscii().ptr(), nullptr, T());
    }
    return true;
}

}  // namespace

namespace {

// The reason a text cannot be stored, naming its first offending unit; empty when it can. Only
// XML refuses control characters and the two noncharacters.
String unstorable(const String& text, bool inXml, size_t* position)
{
    const size_t count = text.size();
    for (size_t i = 0; i < count; ++i)
    {
        const char16_t c = text[i];
        const char* why = nullptr;
        // Tested first because both kinds of storage refuse it, and its message carries no code.
        if (c == 0)
        {
            if (position) *position = i;
            return String("a NUL character");
        }
        // A proper pair moves i past its second half, which would otherwise be judged alone and
        // reported as unpaired. For the units D83D DE00 at 4 and 5, i becomes 5 here and 6 in the
        // loop, and why stays null.
        if (inXml && ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF))
            why = ", a character XML cannot hold";
        else if (utf16::pairAt(text.c_str(), i, count))
            ++i;
        else if (utf16::isSurrogate(c))
            why = ", a surrogate without its pair";
        if (why)
        {
            // Room for "U+", four hex digits and the terminator, 7 characters; a 16-bit unit
            // cannot need more. The value 1 is padded to "U+0001".
            char code[8];
            std::snprintf(code, sizeof(code), "U+%04X", static_cast<unsigned>(c));
            if (position) *position = i;
            return String(code) + String(why);
        }
    }
    return String();
}

}  // namespace

String unstorableInXml(const String& text, size_t* position)
{
    return unstorable(text, true, position);
}

String unstorableAsUtf8(const String& text, size_t* position)
{
    return unstorable(text, false, position);
}

XmlElementImpl::XmlElementImpl(const String& name) : XmlElement(), TiXmlElement(utf8(name))
{
}

// The tag keeps this constructor apart from the one taking a String, so a name already in UTF-8 is
// stored without conversion.
XmlElementImpl::XmlElementImpl(const std::string& utf8Name, Utf8Tag) : XmlElement(), TiXmlElement(utf8Name)
{
}

XmlElementImpl* XmlElementImpl::fromUtf8Name(const std::string& utf8Name)
{
    // The caller owns the element until it is linked into a tree.
    return new XmlElementImpl(utf8Name, Utf8Tag());
}

std::string XmlElementImpl::utf8(const String& text)
{
    return text.toStandardUtf8();
}

XmlElementImpl* XmlElementImpl::fromTiXml(TiXmlElement* element)
{
    // An unchecked cast: it holds because the elements of a tree are made by this class. A null
    // pointer stays null, which the navigation methods rely on to report that there is no such
    // element.
    return static_cast<XmlElementImpl*>(element);
}

const XmlElementImpl* XmlElementImpl::fromTiXml(const TiXmlElement* element)
{
    return static_cast<const XmlElementImpl*>(element);
}

// ---------------------------------------------------------------------------------------------
// Attribute setters

void XmlElementImpl::setAttributeBool(const String& name, bool value)
{
    SetAttribute(utf8(name), std::string(value ? "true" : "false"));
}

void XmlElementImpl::setAttributeString(const String& name, const String& value)
{
    SetAttribute(utf8(name), utf8(value));
}

void XmlElementImpl::setAttributeInt(const String& name, int value)
{
    SetAttribute(utf8(name), value);
}

void XmlElementImpl::setAttributeInt64(const String& name, std::int64_t value)
{
    // Written as text because TinyXML's integer setter takes an int, through which 5000000000
    // would typically arrive as 705032704.
    SetAttribute(utf8(name), utf8(String(static_cast<long long>(value))));
}

void XmlElementImpl::setAttributeFloat(const String& name, float value)
{
    // Only the positive maximum means undefined; -FLT_MAX is written as a number.
    SetAttribute(utf8(name), value == FLT_MAX ? std::string(UNDEFINED_TEXT) : numberText(value));
}

void XmlElementImpl::setAttributeDouble(const String& name, double value)
{
    SetAttribute(utf8(name), value == DBL_MAX ? std::string(UNDEFINED_TEXT) : numberText(value));
}

void XmlElementImpl::setAttributeVec3d(const String& name, const Vec3d& value)
{
    // Single blanks are what splitTriple separates at. Components are written as numbers even at
    // DBL_MAX, since the word for undefined would be read back as 0.
    SetAttribute(utf8(name), numberText(value.x()) + " " + numberText(value.y()) + " " + numberText(value.z()));
}

void XmlElementImpl::setAttributeColor3f(const String& name, const Color3f& value)
{
    SetAttribute(utf8(name), numberText(value.r()) + " " + numberText(value.g()) + " " + numberText(value.b()));
}

// ---------------------------------------------------------------------------------------------
// Attribute getters

bool xmlBoolValue(const std::string* text, bool defaultValue, bool* found)
{
    if (found) *found = false;

    if (!text || text->empty())
    {
        return defaultValue;
    }

    // Set before the text is understood: "maybe" returns the default with found true, while an
    // absent or empty value leaves it false.
    if (found) *found = true;

    // The first character decides, so "10" counts as true and "0.5" as false; words are compared
    // in lower case further down.
    if ((*text)[0] == '1') return true;
    if ((*text)[0] == '0') return false;

    String lower = String(*text).toLower();
    if (lower == u"yes" || lower == u"on" || lower == u"true") return true;
    if (lower == u"no" || lower == u"off" || lower == u"false") return false;

    return defaultValue;
}

String xmlStringValue(const std::string* text, const String& defaultValue, bool* found)
{
    if (found) *found = false;

    // Unlike for the other types, an empty value counts as found here and is returned as an empty
    // string.
    if (!text)
    {
        return defaultValue;
    }

    if (found) *found = true;
    return String::fromUtf8(text->c_str());
}

int xmlIntValue(const std::string* text, int defaultValue, bool* found)
{
    if (found) *found = false;

    // As the tree's own attribute query reads it.
    int value = 0;
    // Leading blanks and trailing text are accepted, so " 12abc" gives 12. Text without a number,
    // empty text included, leaves found false, which differs from the bool and float readers.
    if (!text || std::sscanf(text->c_str(), "%d", &value) != 1)
    {
        return defaultValue;
    }

    if (found) *found = true;
    return value;
}

float xmlFloatValue(const std::string* text, float defaultValue, bool* found)
{
    if (found) *found = false;

    if (!text || text->empty())
    {
        return defaultValue;
    }

    if (found) *found = true;

    // The reverse of setAttributeFloat, and an exact comparison: "undefined" would go on to the
    // number scan, fail there and give the default.
    if (*text == UNDEFINED_TEXT)
    {
        return FLT_MAX;
    }

    float value = 0.0f;
    if (!scanNumber(*text, value))
    {
        return defaultValue;
    }
    return value;
}

const char* xmlAttribute(const char** attributes, const char* name)
{
    // Names stand at even places and values at odd ones, so stepping by two keeps a value from
    // being taken for a name.
    for (; attributes[0]; attributes += 2)
        if (std::strcmp(attributes[0], name) == 0) return attributes[1];
    return nullptr;
}

bool XmlElementImpl::getAttributeBool(const String& name, bool defaultValue, bool* found) const
{
    // Attribute answers null for a missing name, which the shared reader turns into the default.
    return xmlBoolValue(Attribute(utf8(name)), defaultValue, found);
}

String XmlElementImpl::getAttributeString(const String& name, const String& defaultValue, bool* found) const
{
    return xmlStringValue(Attribute(utf8(name)), defaultValue, found);
}

int XmlElementImpl::getAttributeInt(const String& name, int defaultValue, bool* found) const
{
    return xmlIntValue(Attribute(utf8(name)), defaultValue, found);
}

std::int64_t XmlElementImpl::getAttributeInt64(const String& name, std::int64_t defaultValue, bool* found) const
{
    if (found) *found = false;

    std::int64_t value = 0;
    // Fails both for a missing attribute and for text that does not start with an integer, so
    // found is false in either case.
    if (QueryValueAttribute(utf8(name), &value) != TIXML_SUCCESS)
    {
        return defaultValue;
    }

    if (found) *found = true;
    return value;
}

float XmlElementImpl::getAttributeFloat(const String& name, float defaultValue, bool* found) const
{
    return xmlFloatValue(Attribute(utf8(name)), defaultValue, found);
}

double XmlElementImpl::getAttributeDouble(const String& name, double defaultValue, bool* found) const
{
    if (found) *found = false;

    const std::string utf8Name = utf8(name);
    const std::string* text = Attribute(utf8Name);
    if (!text || text->empty())
    {
        return defaultValue;
    }

    if (found) *found = true;

    // The same steps as xmlFloatValue, carried out in double so that no digits are lost through a
    // float.
    if (*text == UNDEFINED_TEXT)
    {
        return DBL_MAX;
    }

    double value = 0.0;
    if (!scanNumber(*text, value))
    {
        return defaultValue;
    }
    return value;
}

Vec3d XmlElementImpl::getAttributeVec3d(const String& name, const Vec3d& defaultValue, bool* found) const
{
    if (found) *found = false;

    const std::string* text = Attribute(utf8(name));
    if (!text || text->empty())
    {
        return defaultValue;
    }

    // A value that is not a triple, such as "1 2", returns the default but still counts as found.
    if (found) *found = true;

    // Left unset because splitTriple fills all three before it returns true, and they are not used
    // otherwise.
    double v[3];
    if (!splitTriple(*text, v))
    {
        return defaultValue;
    }
    return Vec3d(v[0], v[1], v[2]);
}

Color3f XmlElementImpl::getAttributeColor3f(const String& name, const Color3f& defaultValue, bool* found) const
{
    if (found) *found = false;

    const std::string* text = Attribute(utf8(name));
    if (!text || text->empty())
    {
        return defaultValue;
    }

    if (found) *found = true;

    // The float array makes splitTriple read with strtof_l, matching the float digits
    // setAttributeColor3f writes.
    float c[3];
    if (!splitTriple(*text, c))
    {
        return defaultValue;
    }
    return Color3f(c[0], c[1], c[2]);
}

void XmlElementImpl::getAttributes(std::vector<String>& names, std::vector<String>& values) const
{
    for (const TiXmlAttribute* attribute = FirstAttribute(); attribute; attribute = attribute->Next())
    {
        // Name and value are added together, so lists of equal length on entry stay parallel.
        names.push_back(String(attribute->NameTStr()));
        values.push_back(String(attribute->ValueStr()));
    }
}

// ---------------------------------------------------------------------------------------------
// Navigation

const XmlElement* XmlElementImpl::firstChildElement(const String& name) const
{
    // Texts and comments between the elements are skipped. To visit all children of one name,
    // follow this with nextSiblingElement of the same name until it gives null.
    return fromTiXml(FirstChildElement(utf8(name)));
}

XmlElement* XmlElementImpl::firstChildElement(const String& name)
{
    return fromTiXml(FirstChildElement(utf8(name)));
}

const XmlElement* XmlElementImpl::firstChildElement() const
{
    return fromTiXml(FirstChildElement());
}

XmlElement* XmlElementImpl::firstChildElement()
{
    return fromTiXml(FirstChildElement());
}

const XmlElement* XmlElementImpl::nextSiblingElement(const String& name) const
{
    return fromTiXml(NextSiblingElement(utf8(name)));
}

XmlElement* XmlElementImpl::nextSiblingElement(const String& name)
{
    return fromTiXml(NextSiblingElement(utf8(name)));
}

const XmlElement* XmlElementImpl::nextSiblingElement() const
{
    return fromTiXml(NextSiblingElement());
}

XmlElement* XmlElementImpl::nextSiblingElement()
{
    return fromTiXml(NextSiblingElement());
}

// ---------------------------------------------------------------------------------------------
// Children and text

XmlElement* XmlElementImpl::addChildElement(const String& name, const String& valueText)
{
    XmlElementImpl* element = new XmlElementImpl(name);
    // An empty text adds no node; valueText answers an empty string either way.
    if (!valueText.isEmpty())
    {
        element->setValueText(valueText);
    }
    // LinkEndChild deletes the node itself when it refuses it.
    if (!LinkEndChild(element))
    {
        return nullptr;
    }
    return element;
}

bool XmlElementImpl::removeChildElement(XmlElement* element)
{
    // Only our own elements can be children; anything else is not one.
    XmlElementImpl* child = dynamic_cast<XmlElementImpl*>(element);
    // An element from elsewhere, a deeper descendant or null is refused, because only a direct
    // child may be handed to RemoveChild.
    if (!child || child->Parent() != this)
    {
        return false;
    }
    // Deletes the child with everything below it, so pointers into that subtree must not be used
    // afterwards.
    return RemoveChild(child);
}

String XmlElementImpl::name() const
{
    return String(ValueStr());
}

String XmlElementImpl::valueText() const
{
    for (const TiXmlNode* node = FirstChild(); node; node = node->NextSibling())
    {
        if (const TiXmlText* text = node->ToText())
        {
            // The first text node is the value; further ones are not joined to it. It is also the
            // node setValueText overwrites, so a text set there is the one read here.
            return String::fromUtf8(text->Value());
        }
    }
    return String();
}

namespace {

// Earlier versions' reader drops an element text of only white space and byte order marks (U+FEFF,
// U+FFFE, U+FFFF); such a text is written as a CDATA section, which it keeps as it stands.
bool isDroppedByReader(const std::string& bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        // Made unsigned because isspace is undefined for negative values, which a plain char gives
        // for bytes from 0x80 up where it is signed.
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        // Each mark takes three bytes: i moves two here and one in the loop. A mark cut off by the
        // end does not match, since compare stops at the end of the string.
        if (c == 0xEF && (bytes.compare(i, 3, "\xEF\xBB\xBF") == 0 || bytes.compare(i, 3, "\xEF\xBF\xBE") == 0 ||
                          bytes.compare(i, 3, "\xEF\xBF\xBF") == 0))
            i += 2;
        else if (!std::isspace(c))
            return false;
    }
    // An empty string ends here as well, so callers test for it first to keep it out of CDATA.
    return true;
}

}  // namespace

TiXmlText* XmlElementImpl::newText(const std::string& utf8Text)
{
    TiXmlText* textNode = new TiXmlText(utf8Text);
    // Two blanks become CDATA, while "a " and an empty text stay ordinary text. The caller owns
    // the node until it is linked.
    textNode->SetCDATA(!utf8Text.empty() && isDroppedByReader(utf8Text));
    return textNode;
}

bool XmlElementImpl::setValueText(const String& text)
{
    const std::string bytes = utf8(text);
    const bool blank = !bytes.empty() && isDroppedByReader(bytes);

    for (TiXmlNode* node = FirstChild(); node; node = node->NextSibling())
    {
        if (TiXmlText* textNode = node->ToText())
        {
            textNode->SetValue(bytes);
            // Set on every change, so a node that held only blanks turns back into ordinary text
            // when it receives words.
            textNode->SetCDATA(blank);
            return true;
        }
    }
    // Without a text node yet, the new one goes behind any child elements; valueText finds it
    // there because it skips other nodes.
    TiXmlText* textNode = new TiXmlText(bytes);
    textNode->SetCDATA(blank);
    LinkEndChild(textNode);
    return true;
}

}  // namespace rvk
