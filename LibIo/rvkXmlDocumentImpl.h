#pragma once

#include <tinyxml.h>

#include "rvkXmlDocument.h"

namespace rvk {

class XmlElementImpl;

// The document is TinyXML's own document; what expat reads is built into it as framework
// elements.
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
    String readBuffer(const Array<unsigned char>& buffer, size_t costBound = SIZE_MAX, XmlReadReport* report = nullptr) override;
    void printToBuffer(Array<unsigned char>& buffer) const override;
    // True when a name or text of the document holds a NUL character, which XML cannot hold.
    static bool holdsNulCharacter(const XmlDocument& document);

private:
    // Appends the root read from the text, or leaves the document as it was and says why.
    String read(const char* bytes, size_t size, size_t costBound, bool keepCarriageReturns, XmlReadReport* report);
};

}  // namespace rvk
