#pragma once

#include "rvkObject.h"
#include "rvkString.h"

namespace rvk {

class PropertySet;
class PropertySetCollection;
class Variant;
class XmlElement;

// Writes property-set collections as XML elements and reads them back. It works on elements
// of a document; creating, printing and parsing the document is the caller's business.
class PropertyXmlSerializer
{
public:
    // Appends a "PropertySetCollection" element as the last child of parent.
    static void toXml(const PropertySetCollection& collection, XmlElement* parent);
    // Appends one new set to collection for each "PropertySet" child of element.
    static void fromXml(const XmlElement& element, PropertySetCollection* collection);

private:
    static void toXmlPropertySet(const PropertySet& propertySet, XmlElement* parent);
    static XmlElement* toXmlVariant(const Variant& variant, XmlElement* parent);
    static void toXmlArray(const Variant& variant, XmlElement* parent);
    static String vec3dToString(const Variant& variant);
    static String color3fToString(const Variant& variant);

    static ref<PropertySet> fromXmlPropertySet(const XmlElement& element);
    static Variant fromXmlVariant(const XmlElement& element);
    static Variant fromXmlArray(const XmlElement& element);
    static Variant vec3dFromString(const String& text);
    static Variant color3fFromString(const String& text);
};

}  // namespace rvk
