#pragma once

// Descriptors read straight from expat's events into a block's records, with no tree, and what
// such a read costs: one rule for the block that reads a descriptor and the writer that judges it.

#include <cstddef>
#include <string>
#include <vector>

#include "WQOArray.h"
#include "WQOWQFxBlock.h"
#include "rvkString.h"
#include "rvkXmlGate.h"

// Units what a descriptor's records take in memory, element by element, as they are read.
class WQFxDescriptorCost
{
public:
    // The block type whose reader keeps records of a descriptor with this root (state info,
    // geometry, results); WQFX_BLOCK_NONE for a descriptor read as a tree.
    static WQFxBlockType RecordKind(const char* szRoot);

    explicit WQFxDescriptorCost(WQFxBlockType kind) : m_kind(kind) {}
    size_t Kept(size_t uiDepth, const char* szName, const char** attributes);

private:
    WQFxBlockType m_kind;
    size_t m_uiGeometryCount = 0;
    bool m_bCurrentForm = false;
};

// What a reader of the file charges for an entry whose root is sRoot, element by element, for
// judging a document as it is written: a table of contents, its records' blocks too; a
// descriptor its block reads into records, what those records take; any other, its tree.
class WQFxEntryCost : public rvk::XmlElementSink
{
public:
    explicit WQFxEntryCost(const std::string& sRoot);
    bool element(size_t, const char*, const char**, rvk::String&) override { return true; }
    size_t nodeCost() const override;
    size_t keptCost(size_t uiDepth, const char* szName, const char** attributes) override;

private:
    bool m_bTOC;
    bool m_bRecords;
    WQFxDescriptorCost m_records;
};

// Reads a descriptor's root and hands the elements below it to the block's reader. A refusal
// keeps nothing more but lets the text read on, so a text that does not parse is reported as
// such, as a read into a tree would report it.
class WQFxDescriptorSink : public rvk::XmlElementSink
{
public:
    explicit WQFxDescriptorSink(WQFxBlockType kind) : m_cost(kind) {}

    bool element(size_t uiDepth, const char* szName, const char** attributes, rvk::String& sWhy) final;
    void text(size_t uiDepth, const std::string& sText) final;
    void end(size_t uiDepth) final;
    size_t nodeCost() const final { return rvk::XML_RECORD_NODE_COST; }
    size_t keptCost(size_t uiDepth, const char* szName, const char** attributes) final
    {
        return m_cost.Kept(uiDepth, szName, attributes);
    }

    // The root's name, then its attribute names and values.
    const std::vector<std::string>& GetRoot() const { return m_asRoot; }
    bool IsRefused() const { return m_bRefused; }
    const rvk::String& GetRefusal() const { return m_sRefusal; }

protected:
    virtual void Root(const char** /*attributes*/) {}
    virtual void Element(size_t uiDepth, const char* szName, const char** attributes) = 0;
    virtual void Text(size_t /*uiDepth*/, const std::string& /*sText*/) {}
    virtual void End(size_t /*uiDepth*/) {}
    void Refuse(const rvk::String& sMessage);

    // An attribute's value as the tree's getters are given it: null when there is none.
    static const std::string* Attribute(const char** attributes, const char* szName, std::string& sHolder);

private:
    WQFxDescriptorCost m_cost;
    std::vector<std::string> m_asRoot;
    bool m_bRefused = false;
    rvk::String m_sRefusal;
};

// The numbers of an element's child elements, each its first text read as an int (0 when it has
// none), as WQFxXmlReadIntArray reads them from a tree.
class WQFxIntArrayRecord
{
public:
    // The array element at uiDepth fills paiValues.
    void Start(size_t uiDepth, WQIntArray* paiValues);
    void Element(size_t uiDepth);
    void Text(size_t uiDepth, const std::string& sText);
    void End(size_t uiDepth);

private:
    size_t m_uiDepth = 0;
    WQIntArray* m_paiValues = nullptr;
    bool m_bInValue = false;
    bool m_bHasText = false;
    std::string m_sText;
};
