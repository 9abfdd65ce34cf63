#include "rvkXmlDocumentImpl.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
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
    return stored == SIZE_MAX ? size : stored;
}

// Bytes beyond the bound are refused before they are copied; each invalid byte may take three
// once repaired, so the repaired text is measured again by the gate.
String gate(const XmlPreparedText& prepared, size_t costBound, XmlElementSink* sink = nullptr)
{
    return xmlGate(prepared.text.c_str(), prepared.size(), costBound, nullptr, sink);
}

String tooLarge(size_t size, size_t costBound)
{
    if (size <= costBound) return String();
    return String::compose("costs more to read than its stored size allows (%1 bytes of text, at most %2 units)",
                           {String::number(static_cast<unsigned long long>(size)),
                            String::number(static_cast<unsigned long long>(costBound))});
}

// TinyXML only parses what the gate accepted: its parse recurses once per level.
String parseText(TiXmlDocument& parsed, const char* bytes, size_t size, size_t costBound, size_t& replaced)
{
    String why = tooLarge(size, costBound);
    if (!why.isEmpty()) return why;
    XmlPreparedText prepared;
    prepareXmlText(bytes, size, prepared);
    why = gate(prepared, costBound);
    if (!why.isEmpty()) return why;
    replaced += prepared.replaced;
    parsed.Parse(prepared.text.c_str(), nullptr, prepared.utf8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY);
    if (parsed.Error()) return String::compose("could not be parsed (%1)", {String(parsed.ErrorDesc())});
    return String();
}

// parseBuffer's bytes: a zero byte ends the text where it is and a closing '>' is kept; any
// other last byte (typically a line feed) gives way to the terminator.
size_t parsedLength(const char* bytes, size_t size)
{
    const char last = bytes[size - 1];
    return (last == '\0' || last == '>') ? size : size - 1;
}

// The whole file, or false when it cannot be read.
bool readAll(std::FILE* file, std::string& bytes)
{
    char chunk[65536];
    size_t count = 0;
    while ((count = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
    {
        bytes.append(chunk, count);
    }
    return !std::ferror(file);
}

// Line ends as XML reads them from a file: CR LF and a lone CR become LF.
void toLineFeeds(std::string& text)
{
    size_t out = 0;
    for (size_t in = 0; in < text.size(); ++in)
    {
        if (text[in] == '\r')
        {
            text[out++] = '\n';
            if (in + 1 < text.size() && text[in + 1] == '\n') ++in;
        }
        else
        {
            text[out++] = text[in];
        }
    }
    text.resize(out);
}

// The stored bytes, with each invalid UTF-8 subpart replaced; replaced counts them. Character
// references can still make bytes that are not UTF-8. Valid text, nearly all, is not copied.
const std::string& validUtf8(const std::string& bytes, std::string& repaired, size_t& replaced)
{
    if (String::isValidUtf8(bytes.data(), bytes.size())) return bytes;
    repaired = bytes;
    replaced += String::repairUtf8(repaired);
    return repaired;
}

bool holdsNul(const std::string& bytes)
{
    return bytes.find('\0') != std::string::npos;
}

bool holdsNul(const TiXmlNode& node)
{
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

}  // namespace

// ---------------------------------------------------------------------------------------------
// XmlDocument

ref<XmlDocument> XmlDocument::create()
{
    ref<XmlDocument> document = new XmlDocumentImpl;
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
    TiXmlDocument::Clear();
}

bool XmlDocumentImpl::hasError() const
{
    return Error();
}

XmlElement* XmlDocumentImpl::createRootElement(const String& name, int id, const String& xmlNamespace)
{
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
    if (!name.isEmpty() && root->ValueStr() != XmlElementImpl::utf8(name))
    {
        return nullptr;
    }
    return XmlElementImpl::fromTiXml(root);
}

XmlElement* XmlDocumentImpl::rootElement(const String& name)
{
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
    const bool read = readAll(file, bytes);
    std::fclose(file);
    if (!read)
    {
        return false;
    }
    toLineFeeds(bytes);

    TiXmlDocument parsed;
    size_t count = 0;
    if (!parseText(parsed, bytes.data(), bytes.size(), xmlCostBound(bytes.size()), count).isEmpty())
    {
        return false;
    }
    return copyParsedDocument(parsed, count, replaced);
}

bool XmlDocumentImpl::saveFile(const String& fileName) const
{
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
    std::ofstream stream(fileName.toSystemBytes(), std::ios::out | std::ios::trunc);
    if (!stream.is_open())
    {
        return false;
    }

    stream << static_cast<const TiXmlDocument&>(*this);
    stream.flush();
    if (!stream.good())
    {
        return false;
    }
    stream.close();
    return !stream.fail();
}

bool XmlDocumentImpl::parseBuffer(const Array<unsigned char>& buffer, size_t* replaced, size_t storedBytes)
{
    if (replaced) *replaced = 0;
    const size_t size = buffer.size();
    if (size == 0)
    {
        clear();
        return true;
    }

    const char* bytes = reinterpret_cast<const char*>(buffer.ptr());
    TiXmlDocument parsed;
    size_t count = 0;
    if (!parseText(parsed, bytes, parsedLength(bytes, size), xmlCostBound(storedSize(storedBytes, size)), count).isEmpty())
    {
        return false;
    }
    return copyParsedDocument(parsed, count, replaced);
}

String XmlDocument::refusal(const Array<unsigned char>& buffer, size_t storedBytes)
{
    if (buffer.size() == 0) return String();
    const char* bytes = reinterpret_cast<const char*>(buffer.ptr());
    const size_t length = parsedLength(bytes, buffer.size());
    const size_t costBound = xmlCostBound(storedSize(storedBytes, buffer.size()));
    const String why = tooLarge(length, costBound);
    if (!why.isEmpty()) return why;
    XmlPreparedText prepared;
    prepareXmlText(bytes, length, prepared);
    return gate(prepared, costBound);
}

String XmlDocument::stream(const Array<unsigned char>& buffer, XmlElementSink& sink, size_t storedBytes, size_t* replaced)
{
    if (replaced) *replaced = 0;
    if (buffer.size() == 0) return String();
    const char* bytes = reinterpret_cast<const char*>(buffer.ptr());
    const size_t length = parsedLength(bytes, buffer.size());
    const size_t costBound = xmlCostBound(storedSize(storedBytes, buffer.size()));
    String why = tooLarge(length, costBound);
    if (!why.isEmpty()) return why;
    XmlPreparedText prepared;
    prepareXmlText(bytes, length, prepared);
    // Judged whole before the sink sees an element, as a parsed text is.
    why = gate(prepared, costBound);
    if (why.isEmpty()) why = gate(prepared, costBound, &sink);
    if (why.isEmpty() && replaced) *replaced = prepared.replaced;
    return why;
}

bool XmlDocumentImpl::holdsNulCharacter(const XmlDocument& document)
{
    const XmlDocumentImpl* impl = dynamic_cast<const XmlDocumentImpl*>(&document);
    return impl && holdsNul(static_cast<const TiXmlNode&>(*impl));
}

void XmlDocumentImpl::printToBuffer(Array<unsigned char>& buffer) const
{
    XmlPrinter printer("\t");
    Accept(&printer);

    buffer.assign(reinterpret_cast<const unsigned char*>(printer.CStr()), printer.Size());
}

// ---------------------------------------------------------------------------------------------
// Copying a parsed document into framework elements

bool XmlDocumentImpl::copyParsedDocument(TiXmlDocument& source, size_t parseReplaced, size_t* replaced)
{
    TiXmlElement* sourceRoot = source.FirstChildElement();
    if (!sourceRoot)
    {
        return false;
    }

    size_t count = parseReplaced;
    std::string repaired;
    XmlElementImpl* root = XmlElementImpl::fromUtf8Name(validUtf8(sourceRoot->ValueStr(), repaired, count));
    if (!LinkEndChild(root))
    {
        return false;
    }
    // A namespace of the source takes this place; a root without one keeps the default.
    root->SetAttribute("xmlns", XML_DEFAULT_NAMESPACE);

    copyAttributesAndTexts(*sourceRoot, root, count);
    copyChildElements(*sourceRoot, root, count);
    if (replaced) *replaced = count;
    return true;
}

void XmlDocumentImpl::copyAttributesAndTexts(const TiXmlElement& source, XmlElementImpl* target, size_t& replaced)
{
    std::string repairedName;
    std::string repairedValue;
    for (const TiXmlAttribute* attribute = source.FirstAttribute(); attribute; attribute = attribute->Next())
    {
        target->SetAttribute(validUtf8(attribute->NameTStr(), repairedName, replaced),
                             validUtf8(attribute->ValueStr(), repairedValue, replaced));
    }

    for (const TiXmlNode* node = source.FirstChild(); node; node = node->NextSibling())
    {
        if (node->ToText())
        {
            TiXmlNode* copy = target->InsertEndChild(*node);
            const std::string& value = node->ValueStr();
            if (copy && !String::isValidUtf8(value.data(), value.size()))
            {
                std::string repaired = value;
                replaced += String::repairUtf8(repaired);
                copy->SetValue(repaired);
            }
        }
    }
}

void XmlDocumentImpl::copyChildElements(TiXmlElement& source, XmlElementImpl* target, size_t& replaced)
{
    // Depth first without recursion. Each source element goes as soon as its copy is complete,
    // so that the two trees are never both whole in memory.
    struct Level
    {
        TiXmlElement* source;
        TiXmlElement* next;
        XmlElementImpl* target;
    };
    std::vector<Level> levels;
    levels.push_back({&source, source.FirstChildElement(), target});
    while (!levels.empty())
    {
        Level& level = levels.back();
        TiXmlElement* child = level.next;
        if (!child)
        {
            TiXmlElement* done = level.source;
            levels.pop_back();
            if (!levels.empty()) levels.back().source->RemoveChild(done);
            continue;
        }
        level.next = child->NextSiblingElement();
        XmlElementImpl* parentCopy = level.target;

        std::string repaired;
        XmlElementImpl* copy = XmlElementImpl::fromUtf8Name(validUtf8(child->ValueStr(), repaired, replaced));
        copyAttributesAndTexts(*child, copy, replaced);
        if (!parentCopy->LinkEndChild(copy))
        {
            continue;
        }
        levels.push_back({child, child->FirstChildElement(), copy});
    }
}

}  // namespace rvk
