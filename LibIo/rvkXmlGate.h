#pragma once

#include <cstddef>
#include <string>

#include "rvkString.h"

namespace rvk {

// A text as the gate and TinyXML are given it. It is outside input: it ends at its first zero
// byte, invalid UTF-8 is replaced (TinyXML would otherwise step over a delimiter that follows a
// cut sequence), and so is a character reference to a code point no text can hold (0, or above
// U+10FFFF), which would cut the text or vanish in the parser; replaced counts both. utf8:
// whether it is parsed as UTF-8, which it is unless its declaration names another encoding.
struct XmlPreparedText
{
    std::string text;  // followed by zero bytes, TinyXML's padding
    bool utf8 = true;
    size_t replaced = 0;
    size_t size() const;
};
void prepareXmlText(const char* bytes, size_t size, XmlPreparedText& prepared);

// What a text the gate accepted holds at most: elements open at once, attributes of one element,
// and nodes (elements, attributes, declarations, texts, comments, CDATA sections and processing
// instructions; a run of text between two pieces of markup is one node).
struct XmlGateCounts
{
    size_t depth = 0;
    size_t attributes = 0;
    size_t nodes = 0;
};

// Receives each element as the gate reads it: depth 1 is the root, attributes are name, value,
// ..., null, all UTF-8. Answering false stops the read with why as the refusal, or, when why is
// left empty, as a read that has what it needs.
class XmlElementSink
{
public:
    virtual ~XmlElementSink() {}
    virtual bool element(size_t depth, const char* name, const char** attributes, String& why) = 0;
};

// Reads text (UTF-8, no zero byte) with expat, which decides whether it is well-formed, and
// refuses a document type, a depth or an element's attributes beyond the bounds, and a cost
// beyond costBound (xmlCostBound). Empty when accepted; otherwise why, to end "its XML %1.".
// A character reference to a character XML 1.0 forbids (a control character, a surrogate) is
// read as any other reference: TinyXML takes it, and files hold them.
String xmlGate(const char* text, size_t size, size_t costBound, XmlGateCounts* counts = nullptr,
               XmlElementSink* sink = nullptr);

}  // namespace rvk
