#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rvkColor.h"
#include "rvkObject.h"
#include "rvkString.h"
#include "rvkVector3.h"

namespace rvk {

template <typename T> class Array;
class XmlElementSink;

// Namespace URI given to every root element written by the system, and to parsed roots that
// carry none.
inline constexpr char XML_DEFAULT_NAMESPACE[] = "urn:torvane:wqfx";

// Bounds on a text read as XML, decided as expat reads it (rvkXmlGate.h): elements open at once
// and attributes of one element, far above what documents of the system hold (a few levels, a
// few dozen attributes); and the cost of reading, one unit a byte of text and XML_NODE_COST a
// node (what a node of the tree takes, in bytes, about), at most XML_COST_PER_STORED_BYTE units
// for each byte the text was stored in, plus XML_COST_FLOOR. The writers refuse a document
// beyond the bounds, which could not be read back.
inline constexpr size_t XML_MAX_DEPTH = 256;
inline constexpr size_t XML_MAX_ATTRIBUTES = 256;
inline constexpr size_t XML_TEXT_COST = 2;
inline constexpr size_t XML_NODE_COST = 256;
// A node read into records rather than a tree: expat's work on it, its text aside (the sink
// charges what it keeps).
inline constexpr size_t XML_RECORD_NODE_COST = 32;
inline constexpr size_t XML_COST_PER_STORED_BYTE = 384;
inline constexpr size_t XML_COST_FLOOR = size_t(144) << 20;
// The units texts stored in storedBytes may cost together.
size_t xmlCostBound(size_t storedBytes);
// What a text costs: its bytes and the nodes read from it.
size_t xmlCost(size_t textBytes, size_t nodes);

// What the element getters read from an attribute's value (null when there is none), for a
// reader that keeps records instead of a tree.
bool xmlBoolValue(const std::string* text, bool defaultValue, bool* found = nullptr);
String xmlStringValue(const std::string* text, const String& defaultValue, bool* found = nullptr);
int xmlIntValue(const std::string* text, int defaultValue, bool* found = nullptr);
float xmlFloatValue(const std::string* text, float defaultValue, bool* found = nullptr);
// The value of an attribute in expat's list (name, value, ..., null); null when there is none.
const char* xmlAttribute(const char** attributes, const char* name);

// What a read found beside the document: U+FFFD given for invalid UTF-8 and for unusable
// character references (references of them), and the units it cost.
struct XmlReadReport
{
    size_t replaced = 0;
    size_t references = 0;
    size_t cost = 0;
};

// What keeps a text out of every XML 1.0 document, to end "... it holds %1.": "a NUL character",
// "U+0001, a character XML cannot hold" (control characters other than tab, line feed and
// carriage return, U+FFFE, U+FFFF) or "U+D800, a surrogate without its pair"; empty when
// nothing does. position, when given, receives the index of that unit.
String unstorableInXml(const String& text, size_t* position = nullptr);
// The same for text stored as standard UTF-8 outside XML (a description, a user text): only a
// NUL or a surrogate without its pair keeps it out.
String unstorableAsUtf8(const String& text, size_t* position = nullptr);

// One element of an XML document. Owned by the node above it: every pointer handed out is
// borrowed and stays valid until the element is removed or its document cleared or destroyed.
// Names, attribute values and texts are stored as UTF-8.
class XmlElement
{
public:
    virtual ~XmlElement() {}

    virtual void setAttributeBool(const String& name, bool value) = 0;
    virtual void setAttributeString(const String& name, const String& value) = 0;
    virtual void setAttributeInt(const String& name, int value) = 0;
    virtual void setAttributeInt64(const String& name, std::int64_t value) = 0;
    virtual void setAttributeFloat(const String& name, float value) = 0;
    virtual void setAttributeDouble(const String& name, double value) = 0;
    virtual void setAttributeVec3d(const String& name, const Vec3d& value) = 0;
    virtual void setAttributeColor3f(const String& name, const Color3f& value) = 0;

    // Each getter sets *found (when given) to whether a value was there, and returns
    // defaultValue when it was not or could not be read.
    virtual bool getAttributeBool(const String& name, bool defaultValue, bool* found = nullptr) const = 0;
    virtual String getAttributeString(const String& name, const String& defaultValue, bool* found = nullptr) const = 0;
    virtual int getAttributeInt(const String& name, int defaultValue, bool* found = nullptr) const = 0;
    virtual std::int64_t getAttributeInt64(const String& name, std::int64_t defaultValue, bool* found = nullptr) const = 0;
    virtual float getAttributeFloat(const String& name, float defaultValue, bool* found = nullptr) const = 0;
    virtual double getAttributeDouble(const String& name, double defaultValue, bool* found = nullptr) const = 0;
    virtual Vec3d getAttributeVec3d(const String& name, const Vec3d& defaultValue, bool* found = nullptr) const = 0;
    virtual Color3f getAttributeColor3f(const String& name, const Color3f& defaultValue, bool* found = nullptr) const = 0;

    // Appends every attribute, in stored order; the lists are not cleared first.
    virtual void getAttributes(std::vector<String>& names, std::vector<String>& values) const = 0;

    virtual const XmlElement* firstChildElement(const String& name) const = 0;
    virtual XmlElement* firstChildElement(const String& name) = 0;
    virtual const XmlElement* firstChildElement() const = 0;
    virtual XmlElement* firstChildElement() = 0;
    virtual const XmlElement* nextSiblingElement(const String& name) const = 0;
    virtual XmlElement* nextSiblingElement(const String& name) = 0;
    virtual const XmlElement* nextSiblingElement() const = 0;
    virtual XmlElement* nextSiblingElement() = 0;

    virtual XmlElement* addChildElement(const String& name, const String& valueText) = 0;
    virtual bool removeChildElement(XmlElement* element) = 0;

    virtual String name() const = 0;
    virtual String valueText() const = 0;
    virtual bool setValueText(const String& text) = 0;
};

// An XML document. It owns its whole node tree.
class XmlDocument : public Object
{
public:
    // A new document holding only the XML declaration.
    static ref<XmlDocument> create();

    // Process-wide: whether text is read with its white space as written.
    static void setPreserveWhiteSpace(bool preserve);

    ~XmlDocument() override {}

    virtual void clear() = 0;
    virtual bool hasError() const = 0;

    // Appends a root element; the namespace is set when not empty, the id when 0 or more.
    virtual XmlElement* createRootElement(const String& name, int id, const String& xmlNamespace) = 0;
    // The first element of the document, when its name matches (an empty name matches any).
    virtual const XmlElement* rootElement(const String& name) const = 0;
    virtual XmlElement* rootElement(const String& name) = 0;

    // Loading and parsing append the root found after what the document holds, and leave the
    // document unchanged when they fail. The text read is outside input: every name, attribute
    // value and text that is not valid UTF-8 is stored with each invalid subpart replaced by
    // U+FFFD, and *replaced (when given) counts those replacements.
    virtual bool loadFile(const String& fileName, size_t* replaced = nullptr) = 0;
    virtual bool saveFile(const String& fileName) const = 0;
    virtual bool saveFileCompact(const String& fileName) const = 0;
    // A text that is not well-formed or goes beyond the bounds above is not parsed; storedBytes
    // is the size it was stored in (compressed), the buffer's own size when it is not given.
    virtual bool parseBuffer(const Array<unsigned char>& buffer, size_t* replaced = nullptr,
                             size_t storedBytes = SIZE_MAX) = 0;
    // parseBuffer within costBound units (SIZE_MAX: what the buffer's own size allows),
    // answering why it refused the buffer, to end "its XML %1."; empty when it read.
    virtual String readBuffer(const Array<unsigned char>& buffer, size_t costBound = SIZE_MAX,
                              XmlReadReport* report = nullptr) = 0;
    // Why parseBuffer refuses the buffer, to end "its XML %1." ("nests elements deeper than 256
    // levels"); empty when it reads.
    static String refusal(const Array<unsigned char>& buffer, size_t storedBytes = SIZE_MAX);
    // Reads the buffer as parseBuffer does, handing what it reads to sink instead of building a
    // tree; why it stopped, empty when it read to the end or the sink had what it needed.
    static String stream(const Array<unsigned char>& buffer, XmlElementSink& sink, size_t costBound = SIZE_MAX,
                         XmlReadReport* report = nullptr);
    // Why a reader refuses the buffer within costBound units, and what it costs; empty when it reads.
    static String judge(const Array<unsigned char>& buffer, size_t costBound, XmlReadReport* report,
                        XmlElementSink* sink = nullptr);
    // Replaces the buffer's content with the printed document, without a terminating zero.
    virtual void printToBuffer(Array<unsigned char>& buffer) const = 0;
};

}  // namespace rvk
