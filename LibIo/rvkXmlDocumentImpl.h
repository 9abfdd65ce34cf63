#pragma once

#include <tinyxml.h>

#include "rvkXmlDocument.h"

namespace rvk {

class XmlElementImpl;

// The document is TinyXML's own document; parsed input is read into a separate TinyXML
// document first and then copied into framework elements.
class XmlDocumentImpl : public XmlDocument, public TiXmlDocument
{
public:
    XmlDocumentImpl();

    void clear() override;
    bool hasError() const override;

    XmlElement* createRootElement(const String& name, int id, const String& xmlNamespace) override;
    const XmlElement* rootElement(const String& name) const override;
    XmlElement* rootElement(const String& name) override;

    bool loadFile(const String& fileName, size_t* replaced = nullptr) override;
    bool saveFile(const String& fileName) const override;
    bool saveFileCompact(const String& fileName) const override;
    bool parseBuffer(const Array<unsigned char>& buffer, size_t* replaced = nullptr, size_t storedBytes = SIZE_MAX) override;
    void printToBuffer(Array<unsigned char>& buffer) const override;
    // True when a name or text of the document holds a NUL character, which XML cannot hold.
    static bool holdsNulCharacter(const XmlDocument& document);

private:
    // *replaced (when given): the parse's replacements and those the copy makes.
    // The source is emptied on the way.
    bool copyParsedDocument(TiXmlDocument& source, size_t parseReplaced, size_t* replaced);
    static void copyAttributesAndTexts(const TiXmlElement& source, XmlElementImpl* target, size_t& replaced);
    static void copyChildElements(TiXmlElement& source, XmlElementImpl* target, size_t& replaced);
};

}  // namespace rvk
