/*
 * Converts property sets to XML elements and back. Writing goes from the collection to its sets
 * and then to one element per value, whose name gives the type, whose text holds the value and
 * whose attribute holds the key. Reading walks the same levels and picks the parser by element
 * name. Arrays recurse through the same variant functions in both directions. An invalid variant
 * is the common signal for nothing usable: the loops on both sides skip it and carry on.
 */
#include "rvkPropertyXmlSerializer.h"

#include <vector>

#include "rvkAssert.h"
#include "rvkColor.h"
#include "rvkNumberText.h"
#include "rvkPropertySet.h"
#include "rvkVariant.h"
#include "rvkVector3.h"
#include "rvkXmlDocument.h"

namespace rvk {

namespace {

// Fifteen significant digits (six for a float) is the written form; a value they would not read
// back exactly gets the shortest text that does, so a written set reads back unchanged.
String doubleText(double value)
{
    // The double sum 0.1 + 0.2 shows the need: fifteen digits give 0.3, which reads back as a
    // different double, so 0.30000000000000004 is written.
    return String(exactNumberText(value, 'g', 15));
}

String floatText(float value)
{
    // For the float 16777216 six digits give 1.67772e+07, which reads back as 16777200, so a
    // longer text is needed.
    return String(exactNumberText(value, 'g', 6));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Writing

void PropertyXmlSerializer::toXml(const PropertySetCollection& collection, XmlElement* parent)
{
    RVK_ASSERT(parent);

    // The element is added even for an empty collection, which therefore reads back as a
    // collection without sets.
    XmlElement* collectionElement = parent->addChildElement("PropertySetCollection", String());
    RVK_ASSERT(collectionElement);

    for (size_t i = 0; i < collection.count(); ++i)
    {
        const PropertySet* propertySet = collection.propertySet(i);
        RVK_ASSERT(propertySet);
        toXmlPropertySet(*propertySet, collectionElement);
    }
}

void PropertyXmlSerializer::toXmlPropertySet(const PropertySet& propertySet, XmlElement* parent)
{
    RVK_ASSERT(parent);

    XmlElement* setElement = parent->addChildElement("PropertySet", String());
    RVK_ASSERT(setElement);
    setElement->setAttributeString("classType", propertySet.classType());

    // The two lists are parallel: the value at position i belongs to the key at position i.
    std::vector<String> keys = propertySet.allKeys();
    std::vector<Variant> values = propertySet.allValues();
    RVK_ASSERT(keys.size() == values.size());

    for (size_t i = 0; i < keys.size(); ++i)
    {
        // An unset value leaves no trace in the XML, so its key is missing after reading. The
        // check also meets the precondition of toXmlVariant.
        if (!values[i].isValid())
        {
            continue;
        }
        XmlElement* valueElement = toXmlVariant(values[i], setElement);
        RVK_ASSERT(valueElement);
        // The key is added here and not in toXmlVariant, because array elements pass through that
        // function too and have no key.
        valueElement->setAttributeString("key", keys[i]);
    }
}

XmlElement* PropertyXmlSerializer::toXmlVariant(const Variant& variant, XmlElement* parent)
{
    RVK_ASSERT(parent);
    RVK_ASSERT(variant.isValid());

    // The element names must match those fromXmlVariant knows, apart from case. A new variant type
    // needs a case here and a branch there; without the case the result is null, which fails the
    // assertion in toXmlPropertySet.
    switch (variant.type())
    {
        case Variant::INT:
            return parent->addChildElement("Int", String(variant.getInt()));
        case Variant::UINT:
            return parent->addChildElement("UInt", String(variant.getUInt()));
        case Variant::DOUBLE:
            return parent->addChildElement("Double", doubleText(variant.getDouble()));
        case Variant::FLOAT:
            return parent->addChildElement("Float", floatText(variant.getFloat()));
        case Variant::BOOL:
            return parent->addChildElement("Bool", variant.getBool() ? "true" : "false");
        case Variant::VEC3D:
            return parent->addChildElement("Vec3d", vec3dToString(variant));
        case Variant::COLOR3F:
            return parent->addChildElement("Color3f", color3fToString(variant));
        case Variant::STRING:
            return parent->addChildElement("String", variant.getString());
        case Variant::ARRAY:
        {
            XmlElement* arrayElement = parent->addChildElement("Array", String());
            if (arrayElement)
            {
                // Elements that are arrays themselves come back here through toXmlVariant, so
                // nesting becomes nested Array elements.
                toXmlArray(variant, arrayElement);
            }
            return arrayElement;
        }
        case Variant::INVALID:
            break;
    }
    return nullptr;
}

void PropertyXmlSerializer::toXmlArray(const Variant& variant, XmlElement* parent)
{
    RVK_ASSERT(variant.type() == Variant::ARRAY);

    std::vector<Variant> elements = variant.getArray();
    for (const Variant& element : elements)
    {
        // Invalid elements are dropped without a placeholder, so later ones move up: an array of
        // 1, invalid, 3 is written as two elements.
        if (element.isValid())
        {
            toXmlVariant(element, parent);
        }
    }
}

String PropertyXmlSerializer::vec3dToString(const Variant& variant)
{
    RVK_ASSERT(variant.type() == Variant::VEC3D);

    Vec3d v = variant.getVec3d();
    // Exactly one space stands between the numbers, as in "1 2.5 -3", because vec3dFromString
    // splits the text at spaces and wants three pieces.
    return doubleText(v.x()) + " " + doubleText(v.y()) + " " + doubleText(v.z());
}

String PropertyXmlSerializer::color3fToString(const Variant& variant)
{
    RVK_ASSERT(variant.type() == Variant::COLOR3F);

    Color3f c = variant.getColor3f();
    return floatText(c.r()) + " " + floatText(c.g()) + " " + floatText(c.b());
}

// ---------------------------------------------------------------------------------------------
// Reading

void PropertyXmlSerializer::fromXml(const XmlElement& element, PropertySetCollection* collection)
{
    RVK_ASSERT(collection);
    RVK_ASSERT(element.name() == u"PropertySetCollection");

    // Only children named PropertySet are visited; other elements are passed over. Sets already in
    // the collection are not cleared here.
    for (const XmlElement* setElement = element.firstChildElement("PropertySet"); setElement;
         setElement = setElement->nextSiblingElement("PropertySet"))
    {
        ref<PropertySet> propertySet = fromXmlPropertySet(*setElement);
        collection->addPropertySet(propertySet.p());
    }
}

ref<PropertySet> PropertyXmlSerializer::fromXmlPropertySet(const XmlElement& element)
{
    RVK_ASSERT(element.name() == u"PropertySet");

    // A missing classType attribute is accepted and gives a set with an empty class type.
    ref<PropertySet> propertySet = new PropertySet(element.getAttributeString("classType", String()));

    for (const XmlElement* valueElement = element.firstChildElement(); valueElement;
         valueElement = valueElement->nextSiblingElement())
    {
        Variant value = fromXmlVariant(*valueElement);
        // A value that cannot be read, or has no key, costs only that one entry; the rest of the
        // set is still loaded.
        if (!value.isValid())
        {
            continue;
        }
        String key = valueElement->getAttributeString("key", String());
        if (key.isEmpty())
        {
            continue;
        }
        propertySet->setValue(key, value);
    }

    return propertySet;
}

Variant PropertyXmlSerializer::fromXmlVariant(const XmlElement& element)
{
    // Value element names are matched without regard to case, so Vec3d and vec3d are the same
    // type, unlike the names of the set and the collection.
    const String name = element.name().toLower();
    const String text = element.valueText();
    bool ok = false;

    if (name == u"int")
    {
        int value = text.toInt(&ok);
        // Failed number parsing returns an invalid variant, which callers can tell apart from a
        // real 0.
        return ok ? Variant(value) : Variant();
    }
    if (name == u"uint")
    {
        unsigned int value = text.toUInt(&ok);
        return ok ? Variant(value) : Variant();
    }
    if (name == u"double")
    {
        double value = text.toDouble(&ok);
        return ok ? Variant(value) : Variant();
    }
    if (name == u"float")
    {
        float value = text.toFloat(&ok);
        return ok ? Variant(value) : Variant();
    }
    if (name == u"bool")
    {
        // This branch has no failure case: "TRUE" gives true, and other text, including "1" or
        // nothing, gives false.
        return Variant(text.toLower() == u"true");
    }
    if (name == u"vec3d")
    {
        return vec3dFromString(text);
    }
    if (name == u"color3f")
    {
        return color3fFromString(text);
    }
    if (name == u"string")
    {
        // Empty text is a valid string value, so an empty string property is kept.
        return Variant(text);
    }
    if (name == u"array")
    {
        // Array content lies in child elements, so the element itself is passed on instead of its
        // text.
        return fromXmlArray(element);
    }
    // An unknown element name ends here and is skipped by the callers like an unreadable value.
    return Variant();
}

Variant PropertyXmlSerializer::fromXmlArray(const XmlElement& element)
{
    RVK_ASSERT(element.name().toLower() == u"array");

    std::vector<Variant> elements;
    for (const XmlElement* child = element.firstChildElement(); child; child = child->nextSiblingElement())
    {
        Variant value = fromXmlVariant(*child);
        // An unreadable child is left out and the ones after it move up, so positions can differ
        // from those in the XML.
        if (value.isValid())
        {
            elements.push_back(value);
        }
    }
    return Variant(elements);
}

Variant PropertyXmlSerializer::vec3dFromString(const String& text)
{
    std::vector<String> pieces = text.split(" ");
    // Too few or too many numbers reject the whole vector; "1 2" does not become a vector with a
    // zero filled in.
    if (pieces.size() != 3)
    {
        return Variant();
    }

    double v[3];
    for (int i = 0; i < 3; ++i)
    {
        bool ok = false;
        v[i] = pieces[i].toDouble(&ok);
        if (!ok)
        {
            return Variant();
        }
    }
    return Variant(Vec3d(v[0], v[1], v[2]));
}

// Works like vec3dFromString but parses with float precision, matching the texts color3fToString
// writes. Components are not limited to a range here.
Variant PropertyXmlSerializer::color3fFromString(const String& text)
{
    std::vector<String> pieces = text.split(" ");
    if (pieces.size() != 3)
    {
        return Variant();
    }

    float c[3];
    for (int i = 0; i < 3; ++i)
    {
        bool ok = false;
        c[i] = pieces[i].toFloat(&ok);
        if (!ok)
        {
            return Variant();
        }
    }
    return Variant(Color3f(c[0], c[1], c[2]));
}

}  // namespace rvk
