#pragma once

#include <string>

#include <tinyxml.h>

#include "rvkXmlDocument.h"

namespace rvk {

// A framework element that is at the same time a node of the TinyXML tree, so that an element
// found by navigating the tree is the element handed to callers. Every element node of a
// document's tree is one of these.
class XmlElementImpl : public XmlElement, public TiXmlElement
{
public:
    explicit XmlElementImpl(const String& name);
    // From a name that is already UTF-8 (parsed elements keep their bytes).
    static XmlElementImpl* fromUtf8Name(const std::string& utf8Name);
    // A text node for UTF-8 text, written as setValueText writes it.
    static TiXmlText* newText(const std::string& utf8Text);

    void setAttributeBool(const String& name, bool value) override;
    void setAttributeString(const String& name, const String& value) override;
    void setAttributeInt(const String& name, int value) override;
    void setAttributeInt64(const String& name, std::int64_t value) override;
    void setAttributeFloat(const String& name, float value) override;
    void setAttributeDouble(const String& name, double value) override;
    void setAttributeVec3d(const String& name, const Vec3d& value) override;
    void setAttributeColor3f(const String& name, const Color3f& value) override;

    bool getAttributeBool(const String& name, bool defaultValue, bool* found = nullptr) const override;
    String getAttributeString(const String& name, const String& defaultValue, bool* found = nullptr) const override;
    int getAttributeInt(const String& name, int defaultValue, bool* found = nullptr) const override;
    std::int64_t getAttributeInt64(const String& name, std::int64_t defaultValue, bool* found = nullptr) const override;
    float getAttributeFloat(const String& name, float defaultValue, bool* found = nullptr) const override;
    double getAttributeDouble(const String& name, double defaultValue, bool* found = nullptr) const override;
    Vec3d getAttributeVec3d(const String& name, const Vec3d& defaultValue, bool* found = nullptr) const override;
    Color3f getAttributeColor3f(const String& name, const Color3f& defaultValue, bool* found = nullptr) const override;

    void getAttributes(std::vector<String>& names, std::vector<String>& values) const override;

    const XmlElement* firstChildElement(const String& name) const override;
    XmlElement* firstChildElement(const String& name) override;
    const XmlElement* firstChildElement() const override;
    XmlElement* firstChildElement() override;
    const XmlElement* nextSiblingElement(const String& name) const override;
    XmlElement* nextSiblingElement(const String& name) override;
    const XmlElement* nextSiblingElement() const override;
    XmlElement* nextSiblingElement() override;

    XmlElement* addChildElement(const String& name, const String& valueText) override;
    bool removeChildElement(XmlElement* element) override;

    String name() const override;
    String valueText() const override;
    bool setValueText(const String& text) override;

    // The framework element of a TinyXML element of a framework tree (null stays null).
    static XmlElementImpl* fromTiXml(TiXmlElement* element);
    static const XmlElementImpl* fromTiXml(const TiXmlElement* element);

    static std::string utf8(const String& text);

private:
    struct Utf8Tag {};
    XmlElementImpl(const std::string& utf8Name, Utf8Tag);
};

}  // namespace rvk
