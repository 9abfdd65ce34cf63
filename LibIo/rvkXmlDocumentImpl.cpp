/*
 * Reads XML into a TinyXML tree, prints that tree, and checks or streams XML without keeping one.
 * File and buffer loads meet in XmlDocumentImpl::read, which has readXml drive a TreeBuilder and
 * links the finished root into the document once the read has succeeded. The static checks on
 * XmlDocument call readXml directly, with the caller's sink or none. Saving and printing walk the
 * tree with a printer into memory first. The white space setting is one TinyXML flag shared by the
 * process: create sets it, and the builder consults it for each text it is handed.
 */
#include "rvkXmlDocumentImpl.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "rvkArray.h"
#include "rvkFile.h"
#include "rvkXmlElementImpl.h"
#include "rvkXmlPrinter.h"
#include "rvkXmlGate.h"

namespace rvk {

namespace {

// The stored size of a text given none: as it is, uncompressed.
size_t storedSize(size_t stored, size_t size)
{
    // A buffer of 5000 bytes unpacked from 800 stored ones is measured by 800; without a stored
    // size, by its own 5000.
    return stored == SIZE_MAX ? size : stored;
}

// The whole file, or false when it cannot be read.
bool readAll(std::FILE* file, std::string& bytes)
{
    char chunk[65536];
    size_t count = 0;
    // fread answers 0 both at the end of the file and on an error, so ferror decides below whether
    // the bytes are complete.
    while ((count = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
    {
        bytes.append(chunk, count);
    }
    return !std::ferror(file);
}

bool holdsNul(const std::string& bytes)
{
    return bytes.find('\0') != std::string::npos;
}

bool holdsNul(const TiXmlNode& node)
{
    // The value of an element node is its tag name and that of a text node its text, so one test
    // serves both before the children are walked.
    if (holdsNul(node.ValueStr())) return true;
    if (const TiXmlElement* element = node.ToElement())
    {
        for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next())
        {
            if (holdsNul(attribute->NameTStr()) || holdsNul(attribute->ValueStr())) return true;
        }
    }
    for (const TiXmlNode* child = node.FirstChild(); child; child = child->NextSibling())
    {
        if (holdsNul(*child)) return true;
    }
    return false;
}

// White space condensed as TinyXML condenses it: runs become one blank, none at either end.
std::string condensed(const std::string& text)
{
    std::string out;
    bool blank = false;
    for (char c : text)
    {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
        {
            // A run is only remembered here and written before the next other character, so a run
            // at the end does not come out, and one at the start is dropped because out is still
            // empty: "  a   b " becomes "a b".
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// Builds the framework's tree from what expat reads, apart from the document until the read
// succeeded. An element's texts go ahead of its child elements; the root takes the default
// namespace first, which one of its own replaces in place.
class TreeBuilder : public XmlElementSink
{
public:
    TreeBuilder() = default;
    TreeBuilder(const TreeBuilder&) = delete;
    TreeBuilder& operator=(const TreeBuilder&) = delete;
    // Frees the partly built tree after a refused read; after take the pointer is null and nothing
    // is deleted.
    ~TreeBuilder() override { delete m_root; }

    bool element(size_t depth, const char* name, const char** attributes, String&) override
    {
        XmlElementImpl* element = XmlElementImpl::fromUtf8Name(name);
        if (depth == 1)
        {
            element->SetAttribute("xmlns", XML_DEFAULT_NAMESPACE);
            m_root = element;
        }
        else
        {
            // The last open entry is the parent, which relies on each element call being matched
            // by its end call.
            Open& parent = m_open.back();
            parent.element->LinkEndChild(element);
            if (!parent.firstElement) parent.firstElement = element;
        }
        for (; attributes[0]; attributes += 2) element->SetAttribute(attributes[0], attributes[1]);
        m_open.push_back({element, nullptr});
        return true;
    }

    void text(size_t, const std::string& text) override
    {
        Open& open = m_open.back();
        const bool condense = TiXmlBase::IsWhiteSpaceCondensed();
        if (condense && condensed(text).empty()) return;
        TiXmlText* node = XmlElementImpl::newText(condense ? condensed(text) : text);
        // Until a child element exists a text can be linked at the end; afterwards it goes in
        // ahead of the first one, so a text a, a child b and a text c are stored as a, c, b.
        if (!open.firstElement)
        {
            open.element->LinkEndChild(node);
            return;
        }
        open.element->InsertBeforeChild(open.firstElement, *node);
        // InsertBeforeChild stores a clone, unlike LinkEndChild, which takes the node over, so
        // this node still belongs to the builder.
        delete node;
    }

    void end(size_t) override { m_open.pop_back(); }

    XmlElementImpl* take()
    {
        // Ownership passes to the caller, who must link or delete the tree.
        XmlElementImpl* root = m_root;
        m_root = nullptr;
        return root;
    }

private:
    struct Open
    {
        XmlElementImpl* element;
        TiXmlElement* firstElement;
    };
    XmlElementImpl* m_root = nullptr;
    std::vector<Open> m_open;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// XmlDocument

ref<XmlDocument> XmlDocument::create()
{
    ref<XmlDocument> document = new XmlDocumentImpl;
    // Resets the process-wide flag on each call, so a caller who wants white space condensed must
    // say so after create and before reading.
    setPreserveWhiteSpace(true);
    return document;
}

void XmlDocument::setPreserveWhiteSpace(bool preserve)
{
    TiXmlBase::SetCondenseWhiteSpace(!preserve);
}

// ---------------------------------------------------------------------------------------------
// XmlDocumentImpl

XmlDocumentImpl::XmlDocumentImpl() : XmlDocument(), TiXmlDocument()
{
    LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", "yes"));
}

void XmlDocumentImpl::clear()
{
    // Deletes the declaration along with the elements, and leaves element pointers handed out
    // before dangling.
    TiXmlDocument::Clear();
}

bool XmlDocumentImpl::hasError() const
{
    return Error();
}

XmlElement* XmlDocumentImpl::createRootElement(const String& name, int id, const String& xmlNamespace)
{
    // A second call appends a further root, while rootElement goes on answering the first.
    XmlElementImpl* root = new XmlElementImpl(name);
    // LinkEndChild deletes the node itself when it refuses it.
    if (!LinkEndChild(root))
    {
        return nullptr;
    }

    if (!xmlNamespace.isEmpty())
    {
        root->setAttributeString("xmlns", xmlNamespace);
    }
    if (id >= 0)
    {
        root->setAttributeInt("ID", id);
    }
    return root;
}

const XmlElement* XmlDocumentImpl::rootElement(const String& name) const
{
    const TiXmlElement* root = FirstChildElement();
    if (!root)
    {
        return nullptr;
    }
    // Names are compared as UTF-8, and for the first element alone; a later root of that name is
    // not searched for.
    if (!name.isEmpty() && root->ValueStr() != XmlElementImpl::utf8(name))
    {
        return nullptr;
    }
    return XmlElementImpl::fromTiXml(root);
}

XmlElement* XmlDocumentImpl::rootElement(const String& name)
{
    // The cast to const selects the other overload; without it this method would call itself
    // endlessly.
    return const_cast<XmlElement*>(static_cast<const XmlDocumentImpl*>(this)->rootElement(name));
}

bool XmlDocumentImpl::loadFile(const String& fileName, size_t* replaced)
{
    if (replaced) *replaced = 0;
    std::FILE* file = File::fopen(fileName, "rb");
    if (!file)
    {
        return false;
    }

    std::string bytes;
    const bool whole = readAll(file, bytes);
    std::fclose(file);
    if (!whole)
    {
        return false;
    }
    // Read from a file, line ends are read as XML reads them.
    XmlReadReport report;
    // The member is called through this because the local result has the same name. A refused read
    // fills in only the cost, so the count passed on below stays 0.
    const bool read = this->read(bytes.data(), bytes.size(), xmlCostBound(bytes.size()), false, &report).isEmpty();
    if (replaced) *replaced = report.replaced;
    return read;
}

bool XmlDocumentImpl::saveFile(const String& fileName) const
{
    // Mode "w" empties an existing file at once, so its old content is gone even when the save
    // then returns false.
    std::FILE* file = File::fopen(fileName, "w");
    if (!file)
    {
        return false;
    }

    // TinyXML's layout, four blanks a level, through the printer that adds nothing to a text.
    XmlPrinter printer("    ");
    Accept(&printer);
    bool saved = std::fwrite(printer.CStr(), 1, printer.Size(), file) == printer.Size();
    // The buffered bytes reach the file only here; a failure now is a failed save.
    if (std::fclose(file) != 0)
    {
        saved = false;
    }
    return saved;
}

bool XmlDocumentImpl::saveFileCompact(const String& fileName) const
{
    // Through File::fopen, as every file of the library, so no program this process starts
    // inherits it.
    std::FILE* file = File::fopen(fileName, "w");
    if (!file)
    {
        return false;
    }

    // TinyXML's stream form: no indentation, no line breaks.
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    Accept(&printer);
    bool saved = std::fwrite(printer.CStr(), 1, printer.Size(), file) == printer.Size();
    if (std::fclose(file) != 0)
    {
        saved = false;
    }
    return saved;
}

bool XmlDocumentImpl::parseBuffer(const Array<unsigned char>& buffer, size_t* replaced, size_t storedBytes)
{
    XmlReadReport report;
    // The bound follows the stored size: 1 MiB stored allows 1048576 * 384 + 150994944 = 553648128
    // units, however large the unpacked buffer is.
    const bool read = readBuffer(buffer, xmlCostBound(storedSize(storedBytes, buffer.size())), &report).isEmpty();
    if (replaced) *replaced = read ? report.replaced : 0;
    return read;
}

String XmlDocumentImpl::readBuffer(const Array<unsigned char>& buffer, size_t costBound, XmlReadReport* report)
{
    if (report) *report = XmlReadReport();
    const size_t size = buffer.size();
    // An empty buffer counts as read and empties the document, whereas other buffers append their
    // root to what is there.
    if (size == 0)
    {
        clear();
        return String();
    }
    const char* bytes = reinterpret_cast<const char*>(buffer.ptr());
    return read(bytes, size, costBound == SIZE_MAX ? xmlCostBound(size) : costBound, true, report);
}

String XmlDocumentImpl::read(const char* bytes, size_t size, size_t costBound, bool keepCarriageReturns, XmlReadReport* report)
{
    TreeBuilder builder;
    XmlReadReport read;
    const String why = readXml(bytes, size, costBound, keepCarriageReturns, &builder, &read);
    // The cost is reported for a refused text too; the replacement counts only once the root is in
    // the document.
    if (report) report->cost = read.cost;
    if (!why.isEmpty()) return why;
    XmlElementImpl* root = builder.take();
    if (!root || !LinkEndChild(root)) return String("holds no element");
    if (report) *report = read;
    return String();
}

String XmlDocument::refusal(const Array<unsigned char>& buffer, size_t storedBytes)
{
    return judge(buffer, xmlCostBound(storedSize(storedBytes, buffer.size())), nullptr);
}

String XmlDocument::judge(const Array<unsigned char>& buffer, size_t costBound, XmlReadReport* report, XmlElementSink* sink)
{
    if (report) *report = XmlReadReport();
    if (buffer.size() == 0) return String();
    const char* bytes = reinterpret_cast<const char*>(buffer.ptr());
    // The bound goes on as given: SIZE_MAX is not turned into one derived from the buffer's size,
    // as stream and readBuffer do.
    return readXml(bytes, buffer.size(), costBound, true, sink, report);
}

String XmlDocument::stream(const Array<unsigned char>& buffer, XmlElementSink& sink, size_t costBound, XmlReadReport* report)
{
    if (report) *report = XmlReadReport();
    if (buffer.size() == 0) return String();
    const char* bytes = reinterpret_cast<const char*>(buffer.ptr());
    return readXml(bytes, buffer.size(), costBound == SIZE_MAX ? xmlCostBound(buffer.size()) : costBound,
                   true, &sink, report);
}

bool XmlDocumentImpl::holdsNulCharacter(const XmlDocument& document)
{
    // A document of another implementation gives null here and is answered with false.
    const XmlDocumentImpl* impl = dynamic_cast<const XmlDocumentImpl*>(&document);
    return impl && holdsNul(static_cast<const TiXmlNode&>(*impl));
}

void XmlDocumentImpl::printToBuffer(Array<unsigned char>& buffer) const
{
    // One tab a level, where saveFile indents by four blanks.
    XmlPrinter printer("\t");
    Accept(&printer);

    buffer.assign(reinterpret_cast<const unsigned char*>(printer.CStr()), printer.Size());
}

}  // namespace rvk
