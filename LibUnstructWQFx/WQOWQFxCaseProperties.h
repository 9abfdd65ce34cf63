#pragma once

#include <vector>

namespace rvk {
class PropertySet;
class String;
}

// The definition of one case property. The texts are static literals that live as long as the
// library; the record never owns or copies them.
class WQFxPropDef
{
public:
    // iType is an rvk::Variant type code.
    WQFxPropDef(const char* pszName, int iType, const char* pszDefaultValue, const char* pszLegalValues,
                const char* pszDescription, bool bHidden);

    WQFxPropDef(const WQFxPropDef&) = delete;
    WQFxPropDef& operator=(const WQFxPropDef&) = delete;

    const char* GetName() const { return m_pszName; }
    int GetType() const { return m_iType; }
    // Display text only: never parsed, never applied.
    const char* GetDefaultValue() const { return m_pszDefaultValue; }
    // Comma-separated ("a, b"); empty when any value is allowed.
    const char* GetLegalValues() const { return m_pszLegalValues; }
    // An HTML fragment.
    const char* GetDescription() const { return m_pszDescription; }
    // Left out of the documentation, validated like any other.
    bool IsHidden() const { return m_bHidden; }

private:
    const char* m_pszName;
    int m_iType;
    const char* m_pszDefaultValue;
    const char* m_pszLegalValues;
    const char* m_pszDescription;
    bool m_bHidden;
};

typedef std::vector<const WQFxPropDef*> WQFxPropDefList;

// The property groups, in documentation order. Validation and documentation know the first
// WQFX_NUM_VALIDATED_PROPGROUPS; the groups after them are defined but consulted by nothing.
enum WQFxPropGroup
{
    WQFX_PROPGROUP_BACKGROUND = 0,
    WQFX_PROPGROUP_OVERLAY_IMAGE,
    WQFX_PROPGROUP_CAMERA,
    WQFX_PROPGROUP_RESULT_SELECTION,
    WQFX_PROPGROUP_STATE_SELECTION,
    WQFX_PROPGROUP_COLOR_MAPPER_FILLED_CONTOURS_UNIFORM,
    WQFX_PROPGROUP_COLOR_MAPPER_FILLED_CONTOURS,
    WQFX_PROPGROUP_COLOR_MAPPER_CONTINUOUS,
    WQFX_PROPGROUP_OVERLAY_COLOR_LEGEND,
    WQFX_PROPGROUP_SCALAR_SETTINGS,
    WQFX_PROPGROUP_VECTOR_SETTINGS,
    WQFX_PROPGROUP_PART_SETTINGS,
    WQFX_PROPGROUP_CUTTING_PLANE,
    WQFX_PROPGROUP_ISOSURFACE,
    WQFX_PROPGROUP_ISOVOLUME,
    WQFX_PROPGROUP_PARTICLE_TRACE_GROUP,
    WQFX_PROPGROUP_MIRROR_SETTINGS,
    WQFX_PROPGROUP_VIEWER,
    WQFX_NUM_VALIDATED_PROPGROUPS,

    WQFX_PROPGROUP_OVERLAY_PLOT = WQFX_NUM_VALIDATED_PROPGROUPS,
    WQFX_PROPGROUP_OVERLAY_PLOT_CURVE,
    WQFX_PROPGROUP_SET_SELECTION,
    WQFX_NUM_PROPGROUPS
};

struct WQFxCasePropertyBuilder;

// One class per group. A definition registers itself at the end of its group's list when it is
// constructed; the schema builds every group while the library loads and never changes after.
template <WQFxPropGroup GROUP>
class WQFxGroupPropDef : public WQFxPropDef
{
public:
    // The class type that a property set of this group carries.
    static const char* GroupName();
    // An HTML fragment.
    static const char* GroupDescription();
    // In registration order. Safe to call at any time, also from other static initializers.
    static const WQFxPropDefList& Definitions();

    // Checks one set against this group's definitions; messages are appended when
    // paMessages is not null. Offered by the validated groups only.
    static bool ValidatePropertySet(const rvk::PropertySet& propertySet, std::vector<rvk::String>* paMessages);

private:
    friend struct WQFxCasePropertyBuilder;

    WQFxGroupPropDef(const char* pszName, int iType, const char* pszDefaultValue, const char* pszLegalValues,
                     const char* pszDescription, bool bHidden);

    static void Register(const WQFxPropDef* pDef);
    static WQFxPropDefList& List();
};
