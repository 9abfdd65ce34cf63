#pragma once

// A legacy property group: the settings of one object of a result view (a view, a frame set's
// scalar result, a part ...). The class type says what kind of object, the context integers
// say which one; the group owns its typed values and holds one reference on each child group.

#include "WQOArray.h"
#include "WQOBaseAPI.h"
#include "WQODataMetaData.h"
#include "WQOPropertyValue.h"

class WQStringArray;
class WQResultIDArray;

// Built-in class types; 100 and 129 are accepted without a name.
constexpr int WQ_CT_VIEW_SETTINGS = 101;
constexpr int WQ_CT_BACKGROUND = 102;
constexpr int WQ_CT_ANIMATION_CONTROL = 103;
constexpr int WQ_CT_ANIMATION_FRAME = 104;
constexpr int WQ_CT_NAVIGATION_SETUP = 105;
constexpr int WQ_CT_FRAME_SET_ATTRIBUTES = 107;
constexpr int WQ_CT_SCALAR_SETTINGS = 108;
constexpr int WQ_CT_VECTOR_SETTINGS = 109;
constexpr int WQ_CT_COLOR_LEGEND_SETTINGS = 110;
constexpr int WQ_CT_COLOR_LEGEND_LEVEL = 111;
constexpr int WQ_CT_CLIPPING_SETTINGS = 112;
constexpr int WQ_CT_SET_ATTRIBUTES = 113;
constexpr int WQ_CT_FRAME_GENERATOR_SETTINGS = 114;
constexpr int WQ_CT_CUTPLANE = 115;
constexpr int WQ_CT_ISO_SURFACE = 116;
constexpr int WQ_CT_PARTICLE_TRACE = 117;
constexpr int WQ_CT_PARTICLE_TRACE_ATTRIBUTES = 118;
constexpr int WQ_CT_PART_ATTRIBUTES = 119;
constexpr int WQ_CT_MIRROR_SETTINGS = 120;
constexpr int WQ_CT_CUT_SURFACE = 121;
constexpr int WQ_CT_VIEW_TEXT = 122;
constexpr int WQ_CT_ANNOTATION = 123;
constexpr int WQ_CT_PARTICLE_TRACE_METHOD = 124;
constexpr int WQ_CT_EMBEDDED_2D_PLOT = 125;
constexpr int WQ_CT_EMBEDDED_2D_PLOT_CURVE = 126;
constexpr int WQ_CT_NAVIGATION_CUBE = 127;
constexpr int WQ_CT_LIGHTING = 128;
// Every number from here up is a user class with a free number of contexts.
constexpr int WQ_CT_USER_CLASS_BASE = 500;

// A context integer holding this has not been set.
constexpr int WQ_CONTEXT_UNSET = 2147483646;

class WQLegacyPropertyGroupAPI : public WQRefCountClass
{
public:
    WQLegacyPropertyGroupAPI();
    WQLegacyPropertyGroupAPI(const WQLegacyPropertyGroupAPI&) = delete;
    WQLegacyPropertyGroupAPI& operator=(const WQLegacyPropertyGroupAPI&) = delete;
    ~WQLegacyPropertyGroupAPI() override;

    // Identity and class; setting the class type resets the contexts.
    void SetClassType(int iClassType);
    int GetClassType() const { return m_iClassType; }
    void SetID(int iID);
    int GetID() const { return m_iGroupID; }
    bool HasID(int iID) const { return m_iGroupID == iID; }

    // Contexts. A built-in class has a fixed count (-1 for a user class).
    static int GetNumContextsForClass(int iClassType);
    int GetNumContexts() const { return m_aiContext.GetNumItems(); }
    const WQIntArray& GetContext() const { return m_aiContext; }
    int GetContext(int iIndex) const { return m_aiContext[iIndex]; }
    void SetContext(int iIndex, int iValue);
    void SetContext(const WQIntArray& aiContext);
    // User classes only; entries beyond the old count start unset.
    void SetNumContexts(int iNumContexts);
    // Every context present and set.
    bool IsValid() const;

    // Values, in insertion order; several may carry one ID.
    int GetNumValues() const { return m_apValues.GetSize(); }
    WQPropertyValue* GetValueByIndex(int iIndex);
    const WQPropertyValue* GetValueByIndex(int iIndex) const;
    int FindValueIndex(int iID, int iStartIndex) const;
    WQPropertyValue* FindValue(int iID);
    const WQPropertyValue* FindValue(int iID) const;
    int GetNumValuesWithID(int iPropertyID) const;
    // The first value with the ID when bFindExisting and there is one, else a new one.
    WQPropertyValue* GetValue(int iPropertyID, bool bFindExisting);
    void RemoveAllValues();
    // Room for that many more values, for a caller that knows how many it adds.
    void ReserveValues(int iNumMore);

    bool SetInt(int iPropertyID, int iValue, bool bFindExisting);
    bool SetFloat(int iPropertyID, float fValue, bool bFindExisting);
    bool SetBool(int iPropertyID, bool bValue, bool bFindExisting);
    bool SetVector(int iPropertyID, const WQVector& vValue, bool bFindExisting);
    bool SetMatrix(int iPropertyID, const WQMatrix4& mValue, bool bFindExisting);
    bool SetResultID(int iPropertyID, const WQResultID& resultID, bool bFindExisting);
    bool SetString(int iPropertyID, const WQString& sValue, bool bFindExisting);
    bool SetByteColor(int iPropertyID, const WQByteColor& color, bool bFindExisting);
    // Components in 0 .. 1, each scaled by 255 and truncated.
    bool SetByteColor(int iPropertyID, const float* pfColor, bool bFindExisting);
    bool SetRefPointer(int iPropertyID, WQRefCountClass* pObject, bool bFindExisting);
    bool SetRGBAColor(int iPropertyID, const WQRGBAColor& color, bool bFindExisting);
    bool SetPartItem(int iPropertyID, const WQPartItem& partItem, bool bFindExisting);

    // Multi-valued properties: one new value per element.
    bool AddIntValues(int iPropertyID, const WQIntArray* paiValues);
    bool AddStringValues(int iPropertyID, const WQStringArray* pasValues);
    bool AddResultIDValues(int iPropertyID, const WQResultIDArray* paValues);
    // Collect every value with the ID; a value of a type that does not fit ends with false.
    bool GetIntValues(int iPropertyID, WQIntArray* paiValues) const;
    bool GetResultIDValues(int iPropertyID, WQResultIDArray* paValues) const;

    // The first value with the ID, or the default when there is none.
    int GetInt(int iPropertyID, int iDefault) const;
    float GetFloat(int iPropertyID, float fDefault) const;
    bool GetBool(int iPropertyID, bool bDefault) const;
    WQVector GetVector(int iPropertyID, const WQVector& vDefault) const;
    WQMatrix4 GetMatrix(int iPropertyID, const WQMatrix4& mDefault) const;
    WQResultID GetResultID(int iPropertyID, const WQResultID& defaultID) const;
    WQString GetString(int iPropertyID, const WQString& sDefault) const;
    WQByteColor GetByteColor(int iPropertyID, const WQByteColor& defaultColor) const;
    WQPartItem GetPartItem(int iPropertyID, const WQPartItem& defaultItem) const;

    // Child groups; getters add no reference for the caller.
    int GetNumGroups() const { return m_papGroups->GetSize(); }
    // Refuses the group itself and any group that already holds this one below it.
    bool AddGroup(WQLegacyPropertyGroupAPI* pGroup);
    WQLegacyPropertyGroupAPI* GetGroup(int iIndex);
    const WQLegacyPropertyGroupAPI* GetGroup(int iIndex) const;
    // -1 for either criterion means "any".
    int FindGroupIndex(int iID, int iGroupType, int iStartIndex) const;
    void RemoveGroupsOfClass(int iClassType);
    bool RemoveAllGroups();
    int GetNextFreeGroupID() const;

    static bool IsExtendedPropertyID(int iPropertyID);

private:
    bool Contains(const WQLegacyPropertyGroupAPI* pGroup) const;

    int m_iClassType;
    int m_iGroupID;
    WQPropertyValueIPArray m_apValues;
    WQPropertyGroupIPArray* m_papGroups;
    WQIntArray m_aiContext;
};
