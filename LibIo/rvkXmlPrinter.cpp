/*
 * Prints an element that has a text child of its own with the line break and indent switched off
 * between its tags. A count of open elements pairs each entry with its exit, so the layout returns
 * only when the outermost such element closes.
 */
#include "rvkXmlPrinter.h"

namespace rvk {

namespace {

bool holdsText(const TiXmlElement& element)
{
    for (const TiXmlNode* node = element.FirstChild(); node; node = node->NextSibling())
    {
        if (node->ToText()) return true;
    }
    return false;
}

}  // namespace

XmlPrinter::XmlPrinter(const char* indent) : TiXmlPrinter(), m_indent(indent), m_inText(0)
{
    SetIndent(indent);
}

bool XmlPrinter::VisitEnter(const TiXmlElement& element, const TiXmlAttribute* firstAttribute)
{
    if (m_inText > 0)
    {
        ++m_inText;
        return TiXmlPrinter::VisitEnter(element, firstAttribute);
    }
    if (!holdsText(element)) return TiXmlPrinter::VisitEnter(element, firstAttribute);

    // The start tag is indented as any other; from its '>' to the end tag nothing is added.
    m_inText = 1;
    SetLineBreak("");
    const bool result = TiXmlPrinter::VisitEnter(element, firstAttribute);
    SetIndent("");
    return result;
}

bool XmlPrinter::VisitExit(const TiXmlElement& element)
{
    if (m_inText == 0 || --m_inText > 0) return TiXmlPrinter::VisitExit(element);

    // The break returns before the end tag is printed, because it follows that tag; the indent
    // returns after, or white space would precede the end tag.
    SetLineBreak("\n");
    const bool result = TiXmlPrinter::VisitExit(element);
    SetIndent(m_indent);
    return result;
}

}  // namespace rvk
