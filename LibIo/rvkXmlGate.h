#pragma once

#include <cstddef>
#include <string>

#include "rvkString.h"
#include "rvkXmlDocument.h"

namespace rvk {

// What a text that was read holds at most: elements open at once, attributes of one element,
// and nodes (elements, attributes, declarations, texts kept, comments, CDATA sections and
// processing instructions).
struct XmlReadCounts
{
    size_t depth = 0;
    size_t attributes = 0;
    size_t nodes = 0;
};

// Receives a document as expat reads it. Names, attribute values and texts are UTF-8; depth 1 is
// the root. A text is the character data between two tags, its pieces split by comments, CDATA
// sections and instructions joined; a text of only white space beside child elements (layout) is
// not handed on, one forming an element's whole content is.
class XmlElementSink
{
public:
    virtual ~XmlElementSink() {}
    // Attributes are name, value, ..., null. Answering false stops the read with why as the
    // refusal or, when why is left empty, as a read that has what it needs.
    virtual bool element(size_t depth, const char* name, const char** attributes, String& why) = 0;
    virtual void text(size_t /*depth*/, const std::string& /*text*/) {}
    virtual void end(size_t /*depth*/) {}
    // What a node read costs, in units (xmlCost): what it takes in a tree, unless the sink keeps
    // less of it.
    virtual size_t nodeCost() const { return XML_NODE_COST; }
    // Units an element costs beyond its nodes, for what the sink makes of it; asked, with the
    // element's attributes as element() gets them, before element().
    virtual size_t keptCost(size_t /*depth*/, const char* /*name*/, const char** /*attributes*/) { return 0; }
};

// Reads stored bytes as XML with expat, in one pass, and hands what it reads to sink (which may
// be null: the text is then only judged). The bytes end at their first zero byte unless they are
// UTF-16. A document is read in the encoding it declares (UTF-8 when it declares none; expat
// reads UTF-8, UTF-16, ISO-8859-1 and US-ASCII); in one read as UTF-8, each invalid subpart
// reads as U+FFFD. What files hold beyond XML reads as it always has: a character reference to
// a character XML forbids (a control character, a surrogate, U+FFFE, U+FFFF) gives that
// character, one to 0 or beyond U+10FFFF gives U+FFFD; with keepCarriageReturns, a carriage
// return in text (CDATA included) reads as it stands instead of as a line feed. replaced counts
// the U+FFFD given for invalid bytes and unusable references, and the cost of what was read.
// Refused: a document type or entity declaration, elements nested deeper than XML_MAX_DEPTH, an
// element with more than XML_MAX_ATTRIBUTES attributes, and a cost beyond costBound
// (xmlCostBound). Empty when read to the end (or to where the sink had what it needed);
// otherwise why, to end "its XML %1.".
String readXml(const char* bytes, size_t size, size_t costBound, bool keepCarriageReturns, XmlElementSink* sink,
               XmlReadReport* report = nullptr, XmlReadCounts* counts = nullptr);

}  // namespace rvk
