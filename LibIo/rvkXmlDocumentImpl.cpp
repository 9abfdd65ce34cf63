#include "rvkXmlDocumentImpl.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "rvkArray.h"
#include "rvkFile.h"
#include "rvkXmlElementImpl.h"

namespace rvk {

namespace {

// TinyXML steps over a UTF-8 sequence as a whole, as far as its lead byte says, even when the
// text ends inside it; then it reads and parses whatever follows the end. So it is only given a
// copy that ends at the first zero byte and carries as many zero bytes after it as the longest
// sequence has.
const size_t LONGEST_UTF8_SEQUENCE = 4;

// The text is outside input. Invalid UTF-8 is replaced before TinyXML sees it, which would
// otherwise step over a delimiter that follows a cut sequence.
bool parseText(TiXmlDocument& parsed, const char* bytes, size_t size, size_t& replaced)
{
    if (const void* zero = std::memchr(bytes, '\0', size))
    {
        size = static_cast<size_t>(static_cast<const char*>(zero) - bytes);
    }
    std::string text;
    text.reserve(size + LONGEST_UTF8_SEQUENCE);
    text.assign(bytes, size);
    replaced += String::repairUtf8(text);
    text.append(LONGEST_UTF8_SEQUENCE, '\0');

    parsed.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    return !parsed.Error();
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
// references can still make bytes that are not UTF-8.
std::string validUtf8(const std::string& bytes, size_t& replaced)
{
    std::string valid = bytes;
    replaced += String::repairUtf8(valid);
    return valid;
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
    if (!parseText(parsed, bytes.data(), bytes.size(), count))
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

    bool saved = TiXmlDocument::SaveFile(file);
    // The buffered bytes reach the file only here; a failure now is a failed save.
    if (std::fclose(file) != 0)
    {
        saved = false;
    }
    return saved;
}

bool XmlDocumentImpl::saveFileCompact(const String& fileName) const
{
    // The file system takes paths as UTF-8.
    std::ofstream stream(fileName.toUtf8().ptr(), std::ios::out | std::ios::trunc);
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

bool XmlDocumentImpl::parseBuffer(const Array<unsigned char>& buffer, size_t* replaced)
{
    if (replaced) *replaced = 0;
    const size_t size = buffer.size();
    if (size == 0)
    {
        clear();
        return true;
    }

    const char* bytes = reinterpret_cast<const char*>(buffer.ptr());
    const char last = bytes[size - 1];
    // A zero byte ends the text where it is and a closing '>' is kept; any other last byte
    // (typically a line feed) gives way to the terminator.
    const size_t length = (last == '\0' || last == '>') ? size : size - 1;

    TiXmlDocument parsed;
    size_t count = 0;
    if (!parseText(parsed, bytes, length, count))
    {
        return false;
    }
    return copyParsedDocument(parsed, count, replaced);
}

void XmlDocumentImpl::printToBuffer(Array<unsigned char>& buffer) const
{
    TiXmlPrinter printer;
    printer.SetIndent("\t");
    Accept(&printer);

    buffer.assign(reinterpret_cast<const unsigned char*>(printer.CStr()), printer.Size());
}

// ---------------------------------------------------------------------------------------------
// Copying a parsed document into framework elements

bool XmlDocumentImpl::copyParsedDocument(const TiXmlDocument& source, size_t parseReplaced, size_t* replaced)
{
    const TiXmlElement* sourceRoot = source.FirstChildElement();
    if (!sourceRoot)
    {
        return false;
    }

    size_t count = parseReplaced;
    XmlElementImpl* root = XmlElementImpl::fromUtf8Name(validUtf8(sourceRoot->ValueStr(), count));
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
    for (const TiXmlAttribute* attribute = source.FirstAttribute(); attribute; attribute = attribute->Next())
    {
        target->SetAttribute(validUtf8(attribute->NameTStr(), replaced), validUtf8(attribute->ValueStr(), replaced));
    }

    for (const TiXmlNode* node = source.FirstChild(); node; node = node->NextSibling())
    {
        if (node->ToText())
        {
            TiXmlNode* copy = target->InsertEndChild(*node);
            std::string value = node->ValueStr();
            const size_t count = String::repairUtf8(value);
            if (copy && count > 0)
            {
                replaced += count;
                copy->SetValue(value);
            }
        }
    }
}

void XmlDocumentImpl::copyChildElements(const TiXmlElement& source, XmlElementImpl* target, size_t& replaced)
{
    for (const TiXmlElement* child = source.FirstChildElement(); child; child = child->NextSiblingElement())
    {
        XmlElementImpl* copy = XmlElementImpl::fromUtf8Name(validUtf8(child->ValueStr(), replaced));
        copyAttributesAndTexts(*child, copy, replaced);
        if (!target->LinkEndChild(copy))
        {
            continue;
        }
        copyChildElements(*child, copy, replaced);
    }
}

}  // namespace rvk
