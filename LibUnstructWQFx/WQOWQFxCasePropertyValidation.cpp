/*
 * Checks the property sets of a collection against the compiled-in definitions of their groups.
 * WQFxValidateCaseProperties matches the class type of a set to a group name and calls that
 * group's ValidatePropertySet through a table of function pointers. That template member only
 * supplies its name and definitions to the shared ValidateSet, which examines the properties one
 * by one. A failure lowers the result flag but does not end the walk, so one call can gather
 * messages from several sets. With a null message list the same checks run and only the verdict
 * comes back.
 */
#include "WQOWQFxCasePropertyValidation.h"

#include <cmath>
#include <cstddef>
#include <array>
#include <initializer_list>
#include <string>
#include <utility>

#include "rvkPropertySet.h"
#include "rvkString.h"
#include "rvkVariant.h"
#include "rvkVector3.h"
#include "rvkColor.h"
#include "rvkXmlDocument.h"

namespace {

void AddMessage(std::vector<rvk::String>* paMessages, const rvk::String& message)
{
    if (paMessages) paMessages->push_back(message);
}

// Splits the list at commas and trims each piece, but compares the value untrimmed. With the list
// "a, b" the value "b" matches the second piece, while " b" with a leading blank does not. A legal
// value can therefore never contain a comma itself.
bool IsLegalValue(const rvk::String& value, const char* pszLegalValues)
{
    const std::vector<rvk::String> legalValues = rvk::String(pszLegalValues).split(rvk::String(","));
    for (const rvk::String& legalValue : legalValues)
    {
        if (legalValue.trimmed() == value) return true;
    }
    return false;
}

// The properties entry is XML: a string value holding what XML cannot hold would be cut or
// make the entry unreadable. Empty when every string of the value can be stored.
rvk::String UnstorableText(const rvk::Variant& value)
{
    // The result is worded to follow "it holds" in the message that ValidateSet composes, so it is
    // more than a flag.
    if (value.type() == rvk::Variant::STRING) return rvk::unstorableInXml(value.getString());
    if (value.type() != rvk::Variant::ARRAY) return rvk::String();
    // Arrays may be nested, so each element goes through the same function. The search ends at the
    // first element that cannot be stored, and an empty array counts as storable.
    for (const rvk::Variant& element : value.getArray())
    {
        const rvk::String unstorable = UnstorableText(element);
        if (!unstorable.isEmpty()) return unstorable;
    }
    return rvk::String();
}

// NaN and the infinities have no text the properties entry reads back as a number.
bool IsFinite(const rvk::Variant& value)
{
    switch (value.type())
    {
    // Double and float are tested in their own precision, without a conversion between them.
    case rvk::Variant::DOUBLE: return std::isfinite(value.getDouble());
    case rvk::Variant::FLOAT: return std::isfinite(value.getFloat());
    case rvk::Variant::VEC3D:
    {
        const rvk::Vec3d v = value.getVec3d();
        return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
    }
    case rvk::Variant::COLOR3F:
    {
        const rvk::Color3f c = value.getColor3f();
        return std::isfinite(c.r()) && std::isfinite(c.g()) && std::isfinite(c.b());
    }
    case rvk::Variant::ARRAY:
        // One element that is not finite, at any depth of nesting, rejects the whole array; an
        // empty array passes.
        for (const rvk::Variant& element : value.getArray())
        {
            if (!IsFinite(element)) return false;
        }
        return true;
    // Types not listed above pass without being examined, strings among them.
    default: return true;
    }
}

// Runs a chain of checks on each property: known name, exact type, storable text, finite numbers,
// legal value. The first check that fails ends the chain, so a property yields at most one
// message; a string given for a DOUBLE property gets the type message and nothing else. The order
// matters, because the later branches dereference pDef and the last one reads the value as a
// string. An empty set is valid.
bool ValidateSet(const char* pszGroupName, const WQFxPropDefList& definitions, const rvk::PropertySet& propertySet,
                 std::vector<rvk::String>* paMessages)
{
    bool bValid = true;
    const rvk::String groupName(pszGroupName);
    const std::vector<rvk::String> keys = propertySet.allKeys();
    const std::vector<rvk::Variant> values = propertySet.allValues();

    // The two lists are parallel: the value at i belongs to the key at i. Testing both sizes keeps
    // the access in range should they ever differ in length.
    for (size_t i = 0; i < keys.size() && i < values.size(); ++i)
    {
        const rvk::String& key = keys[i];
        const rvk::Variant& value = values[i];

        const WQFxPropDef* pDef = nullptr;
        // A linear search by exact name; if a name were registered twice, the earlier definition
        // would decide.
        for (const WQFxPropDef* pCandidate : definitions)
        {
            if (rvk::String(pCandidate->GetName()) == key)
            {
                pDef = pCandidate;
                break;
            }
        }

        if (!pDef)
        {
            bValid = false;
            AddMessage(paMessages, rvk::String::compose("Property %1::%2 does not exist.", {groupName, key}));
        }
        else if (value.type() != pDef->GetType())
        {
            // Types are compared exactly and never converted: a FLOAT value is refused where the
            // definition says DOUBLE.
            bValid = false;
            AddMessage(paMessages,
                       rvk::String::compose("Property %1::%2 has illegal data type. Type is '%3' but should be '%4'.",
                                      {groupName, key, rvk::Variant::typeName(value.type()),
                                       rvk::Variant::typeName(pDef->GetType())}));
        }
        else if (!UnstorableText(value).isEmpty())
        {
            bValid = false;
            AddMessage(paMessages, rvk::String::compose("Property %1::%2 has illegal value: it holds %3.",
                                                        {groupName, key, UnstorableText(value)}));
        }
        else if (!IsFinite(value))
        {
            bValid = false;
            AddMessage(paMessages, rvk::String::compose("Property %1::%2 has illegal value: it is not a finite number.",
                                                        {groupName, key}));
        }
        else if (pDef->GetType() == rvk::Variant::STRING && pDef->GetLegalValues()[0] != '\0')
        {
            // Reached only for a STRING property with a list of legal values; an empty list admits
            // any text. A list given for a property of another type is not enforced here and
            // serves the documentation alone.
            const rvk::String text = value.getString();
            if (!IsLegalValue(text, pDef->GetLegalValues()))
            {
                bValid = false;
                AddMessage(paMessages,
                           rvk::String::compose("Property %1::%2 has illegal value. Value is '%3', but legal values are '%4'.",
                                          {groupName, key, text, rvk::String(pDef->GetLegalValues())}));
            }
        }
    }
    return bValid;
}

typedef const char* (*GroupNameFunc)();
typedef bool (*ValidateFunc)(const rvk::PropertySet&, std::vector<rvk::String>*);

// Ties a group's name to its validator. The group is a template argument fixed at compile time,
// while the class type of a set is known only at run time, so the choice is made by searching
// these entries.
struct ValidatedGroup
{
    GroupNameFunc pfnGroupName;
    ValidateFunc pfnValidate;
};

template <WQFxPropGroup GROUP>
constexpr ValidatedGroup MakeValidatedGroup()
{
    return {&WQFxGroupPropDef<GROUP>::GroupName, &WQFxGroupPropDef<GROUP>::ValidatePropertySet};
}

// Expands the indices 0 to N-1 into one entry per group, in enum order, and so depends on the
// validated groups being numbered without gaps.
template <size_t... I>
constexpr auto MakeValidatedGroups(std::index_sequence<I...>)
{
    return std::array<ValidatedGroup, sizeof...(I)>{{MakeValidatedGroup<static_cast<WQFxPropGroup>(I)>()...}};
}

}  // namespace

// Defined in this source file and not in the header, so other source files can link only to the
// instantiations listed below.
template <WQFxPropGroup GROUP>
bool WQFxGroupPropDef<GROUP>::ValidatePropertySet(const rvk::PropertySet& propertySet,
                                                 std::vector<rvk::String>* paMessages)
{
    return ValidateSet(GroupName(), Definitions(), propertySet, paMessages);
}

// One explicit instantiation for each of the 18 validated groups. A new validated group needs a
// line here before other source files can call its ValidatePropertySet. The groups after
// WQFX_NUM_VALIDATED_PROPGROUPS have none, so such a call for them does not link.
template bool WQFxGroupPropDef<WQFX_PROPGROUP_BACKGROUND>::ValidatePropertySet(const rvk::PropertySet&, std::vector<rvk::String>*);
template bool WQFxGroupPropDef<WQFX_PROPGROUP_OVERLAY_IMAGE>::ValidatePropertySet(const rvk::PropertySet&, std::vector<rvk::String>*);
template bool WQFxGroupPropDef<WQFX_PROPGROUP_CAMERA>::ValidatePropertySet(const rvk::PropertySet&, std::vector<rvk::String>*);
template bool WQFxGroupPropDef<WQFX_PROPGROUP_RESULT_SELECTION>::ValidatePropertySet(const rvk::PropertySet&, std::vector<rvk::String>*);
template bool WQFxGroupPropDef<WQFX_PROPGROUP_STATE_SELECTION>::ValidatePropertySet(const rvk::PropertySet&, std::vector<rvk::String>*);
template bool WQFxGroupPropDef<WQFX_PROPGROUP_COLOR_MAPPER_FILLED_CONTOURS_UNIFORM>::ValidatePropertySet(const rvk::PropertySet&, std::vector<rvk::String>*);
template bool WQFxGroupPropDef<WQFX_PROPGROUP_COLOR_MAPPER_FILLED_CONTOURS>::ValidatePropertySet(const rvk::PropertySet&, std::vector<rvk::String>*);
template bool WQFxGroupPropDef<WQFX_PROPGROUP_COLOR_MAPPER_CONTINUOUS>::ValidatePropertySet(const rvk::PropertySet&, std::vector<rvk::String>*);
template bool WQFxGroupPropDef<WQFX_PROPGROUP_OVERLAY_COLOR_LEGEND>::ValidatePropertySet(const rvk::PropertySet&, std::vector<rvk::String>*);
template bool WQFxGroupPropDef<WQFX_PROPGROUP_SCALAR_SETTINGS>::ValidatePropertySet(const rvk::PropertySet&, std::vector<rvk::String>*);
template bool WQFxGroupPropDef<WQFX_PROPGROUP_VECTOR_SETTINGS>::ValidatePropertySet(const rvk::PropertySet&, std::vector<rvk::String>*);
template bool WQFxGroupPropDef<WQFX_PROPGROUP_PART_SETTINGS>::ValidatePropertySet(const rvk::PropertySet&, std::vector<rvk::String>*);
template bool WQFxGroupPropDef<WQFX_PROPGROUP_CUTTING_PLANE>::ValidatePropertySet(const rvk::PropertySet&, std::vector<rvk::String>*);
template bool WQFxGroupPropDef<WQFX_PROPGROUP_ISOSURFACE>::ValidatePropertySet(const rvk::PropertySet&, std::vector<rvk::String>*);
template bool WQFxGroupPropDef<WQFX_PROPGROUP_ISOVOLUME>::ValidatePropertySet(const rvk::PropertySet&, std::vector<rvk::String>*);
template bool WQFxGroupPropDef<WQFX_PROPGROUP_PARTICLE_TRACE_GROUP>::ValidatePropertySet(const rvk::PropertySet&, std::vector<rvk::String>*);
template bool WQFxGroupPropDef<WQFX_PROPGROUP_MIRROR_SETTINGS>::ValidatePropertySet(const rvk::PropertySet&, std::vector<rvk::String>*);
template bool WQFxGroupPropDef<WQFX_PROPGROUP_VIEWER>::ValidatePropertySet(const rvk::PropertySet&, std::vector<rvk::String>*);

bool WQFxValidateCaseProperties(const rvk::PropertySetCollection& collection, std::vector<rvk::String>* paMessages)
{
    // Constant data: usable from any static initializer.
    static constexpr auto s_aGroups = MakeValidatedGroups(std::make_index_sequence<WQFX_NUM_VALIDATED_PROPGROUPS>());

    // Stays true for an empty collection. Sets are judged separately, so two sets of the same
    // class type are both checked and the repetition is not reported.
    bool bValid = true;
    for (size_t i = 0; i < collection.count(); ++i)
    {
        const rvk::PropertySet* pSet = collection.propertySet(i);
        // A null entry is passed over without a message and does not affect the result.
        if (!pSet) continue;

        const rvk::String classType = pSet->classType();
        const ValidatedGroup* pGroup = nullptr;
        for (const ValidatedGroup& group : s_aGroups)
        {
            if (rvk::String(group.pfnGroupName()) == classType)
            {
                pGroup = &group;
                break;
            }
        }

        if (pGroup)
        {
            // Runs also after an earlier failure, so that its messages are collected too.
            bValid = pGroup->pfnValidate(*pSet, paMessages) && bValid;
        }
        else
        {
            // Sets of the groups defined after WQFX_NUM_VALIDATED_PROPGROUPS, such as
            // WQFX_PROPGROUP_OVERLAY_PLOT, end up here too, because the table has no entry for
            // them. The properties of such a set are not examined.
            bValid = false;
            AddMessage(paMessages, rvk::String::compose("Property group '%1' does not exist.", {classType}));
        }
    }
    return bValid;
}
