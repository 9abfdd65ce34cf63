#pragma once

#include <tinyxml.h>

namespace rvk {

// TinyXML's printer, except that an element holding text (a CDATA section, or text beside child
// elements) is printed without line breaks or indentation inside it: TinyXML puts a CDATA section
// on an indented line of its own, and every XML reader but TinyXML's takes that white space as part
// of the element's text.
class XmlPrinter : public TiXmlPrinter
{
public:
    explicit XmlPrinter(const char* indent);

    bool VisitEnter(const TiXmlElement& element, const TiXmlAttribute* firstAttribute) override;
    bool VisitExit(const TiXmlElement& element) override;

private:
    const char* m_indent;
    // Elements open inside (and including) the outermost element holding text.
    int m_inText;
};

}  // namespace rvk
