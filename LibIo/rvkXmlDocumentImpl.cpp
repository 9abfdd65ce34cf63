#include "rvkXmlDocumentImpl.h"

#include <cstdio>
#include <fstream>
#include <string>

#include "rvkArray.h"
#include "rvkFile.h"
#include "rvkXmlElementImpl.h"

namespace rvk {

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

bool XmlDocumentImpl::loadFile(const String& fileName)
{
    std::FILE* file = File::fopen(fileName, "rb");
    if (!file)
    {
        return false;
    }

    TiXmlDocument parsed;
    bool loaded = parsed.LoadFile(file, TIXML_DEFAULT_ENCODING);
    std::fclose(file);

    if (!loaded)
    {
        return false;
    }
    return copyParsedDocument(parsed);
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

bool XmlDocumentImpl::parseBuffer(const Array<unsigned char>& buffer)
{
    const size_t size = buffer.size();
    if (size == 0)
    {
        clear();
        return true;
    }

    const char* bytes = reinterpret_cast<const char*>(buffer.ptr());
    std::string terminated;
    const char* text = bytes;
    if (bytes[size - 1] != '\0')
    {
        // Keep a closing '>'; any other last byte (typically a line feed) gives way to the
        // terminator.
        terminated.assign(bytes, bytes[size - 1] == '>' ? size : size - 1);
        text = terminated.c_str();
    }

    TiXmlDocument parsed;
    parsed.Parse(text, nullptr, TIXML_DEFAULT_ENCODING);
    if (parsed.Error())
    {
        return false;
    }
    return copyParsedDocument(parsed);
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

bool XmlDocumentImpl::copyParsedDocument(const TiXmlDocument& source)
{
    const TiXmlElement* sourceRoot = source.FirstChildElement();
    if (!sourceRoot)
    {
        return false;
    }

    XmlElementImpl* root = XmlElementImpl::fromUtf8Name(sourceRoot->ValueStr());
    if (!LinkEndChild(root))
    {
        return false;
    }
    // A namespace of the source takes this place; a root without one keeps the default.
    root->SetAttribute("xmlns", XML_DEFAULT_NAMESPACE);

    copyAttributesAndTexts(*sourceRoot, root);
    copyChildElements(*sourceRoot, root);
    return true;
}

void XmlDocumentImpl::copyAttributesAndTexts(const TiXmlElement& source, XmlElementImpl* target)
{
    for (const TiXmlAttribute* attribute = source.FirstAttribute(); attribute; attribute = attribute->Next())
    {
        target->SetAttribute(attribute->NameTStr(), attribute->ValueStr());
    }

    for (const TiXmlNode* node = source.FirstChild(); node; node = node->NextSibling())
    {
        if (node->ToText())
        {
            target->InsertEndChild(*node);
        }
    }
}

void XmlDocumentImpl::copyChildElements(const TiXmlElement& source, XmlElementImpl* target)
{
    for (const TiXmlElement* child = source.FirstChildElement(); child; child = child->NextSiblingElement())
    {
        XmlElementImpl* copy = XmlElementImpl::fromUtf8Name(child->ValueStr());
        copyAttributesAndTexts(*child, copy);
        if (!target->LinkEndChild(copy))
        {
            continue;
        }
        copyChildElements(*child, copy);
    }
}

}  // namespace rvk
