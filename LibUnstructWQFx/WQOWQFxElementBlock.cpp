/*
 * Stores an element block as one XML descriptor plus separately named database entries for the
 * arrays, and loads it back. On reading, the root attributes come first because they decide how
 * each group's arrays are interpreted, then the groups, then the user properties; writing follows
 * the same layout and saves the descriptor last. Node positions are 0-based in memory and 1-based
 * in the file, unless the block addresses nodes by ID, which are stored unchanged. The block owns
 * its groups and property arrays, and m_bRead tells the count and peek methods whether to answer
 * from memory or from the descriptor.
 */
#include "WQOWQFxElementBlock.h"

#include <climits>
#include <cstdint>
#include <memory>

#include "WQOConstants.h"
#include "WQOUtils.h"
#include "WQOWQFxDatabase.h"
#include "rvkAssert.h"
#include "rvkXmlDocument.h"

namespace {

// "<base>-NNNN" and "<base>-NNNN<suffix>": the entry names of one element group.
WQString GroupEntryName(const WQString& sBaseName, int iNumber, const char16_t* szSuffix)
{
    // The precision pads the number to at least four digits: base name B, number 7 and suffix
    // "-IDs" give "B-0007-IDs". Larger numbers simply grow, so 12345 gives "B-12345".
    return sBaseName + WQString::Format("-%.4d", iNumber) + WQString(szSuffix);
}

bool HasChild(rvk::XmlElement* pElement, const WQString& sName)
{
    // Lets the reader tell an optional array that is absent, which is accepted, from one that is
    // named but cannot be read, which fails the group.
    return pElement->firstChildElement(sName.ToRvkString()) != nullptr;
}

}  // namespace

// The value -1 stands for "none" in the IDs. A negative m_iCrossSectionsID also keeps the cross
// section arrays out of both reading and writing.
WQFxElementBlock::WQFxElementBlock(WQFxDatabase* pDatabase, int iID)
    : WQFxBlock(pDatabase, iID),
      m_iNodeBlockID(-1),
      m_iCrossSectionsID(-1),
      m_iNumEccPerElement(-1),
      m_bWithID(false),
      m_bMapToNodeIDs(false)
{
    // An inherited member cannot appear in this constructor's initializer list, so it is set in
    // the body.
    m_blockType = WQFX_BLOCK_ELEMENTS;
}

WQFxElementBlock::~WQFxElementBlock()
{
    // Has to happen here: once this destructor ends, the two pointer arrays are gone and the base
    // class can no longer reach what they point to.
    Clear();
}

void WQFxElementBlock::Clear()
{
    // The array holds raw pointers, so the groups are deleted before the slots are dropped.
    // Pointers handed out earlier by GetElementGroup or GetUserProperties dangle from here on.
    for (int i = 0; i < m_apElementGroups.GetSize(); i++)
        delete m_apElementGroups[i];
    m_apElementGroups.RemoveAll();
    for (int i = 0; i < m_apUserProperties.GetSize(); i++)
        delete m_apUserProperties[i];
    m_apUserProperties.RemoveAll();
    // Without this reset the next ReadBlock would return true at once and leave the block empty.
    m_bRead = false;
}

WQFxElementBlockGroup* WQFxElementBlock::GetElementGroup(int iEltGroupIdx)
{
    // The returned group still belongs to the block; callers may change it but must not delete it.
    RVK_ASSERT((iEltGroupIdx >= 0) && (iEltGroupIdx < m_apElementGroups.GetSize()));
    return m_apElementGroups[iEltGroupIdx];
}

// On refusal the group is not stored, so it still belongs to the caller, who has to delete it.
bool WQFxElementBlock::AddElementGroup(WQFxElementBlockGroup* pGroup)
{
    RVK_ASSERT(pGroup);
    // Tests presence, not length: a group with 10 elements and 3 IDs counts as having IDs. Whether
    // the numbers agree is checked when the block is converted.
    const bool bGroupHasIDs = pGroup->aiElementIDs.GetNumItems() > 0;
    // The first group decides for the block, replacing whatever m_bWithID held before. If it has
    // IDs, a second group without them is refused, and the other way round.
    if (m_apElementGroups.GetSize() == 0)
        m_bWithID = bGroupHasIDs;
    else if (bGroupHasIDs != m_bWithID)
    {
        WQFX_BLOCK_LOG_ERROR(
            rvk::String("Either all element groups must have IDs or none. (Element block ID %1)").arg(m_iID));
        return false;
    }
    m_apElementGroups.Add(pGroup);
    return true;
}

int WQFxElementBlock::GetNumElements()
{
    // Counts without loading any array. This parses the descriptor anew on each call until the
    // block is read or a group is added.
    if (!m_bRead && m_apElementGroups.GetSize() == 0)
    {
        rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
        rvk::XmlElement* pRoot = GetRootElement(doc.p());
        if (!pRoot)
            return 0;
        // The peek also refreshes these three members, so HasIDs, GetNodeBlockID and
        // GetMapToNodeIDs reflect the descriptor afterwards, although m_bRead stays false. The
        // cross section members are not touched.
        m_iNodeBlockID = pRoot->getAttributeInt("NodeBlock", -1);
        m_bMapToNodeIDs = pRoot->getAttributeBool("MapToNodeIDs", false);
        m_bWithID = pRoot->getAttributeBool("WithID", false);

        // Summed in 64 bits because the counts come from the descriptor: two groups of
        // 2,000,000,000 give 4,000,000,000, which is returned as INT_MAX instead of wrapping to a
        // negative number.
        int64_t iSum = 0;
        for (rvk::XmlElement* pGroup = pRoot->firstChildElement("ElementGroup"); pGroup;
             pGroup = pGroup->nextSiblingElement("ElementGroup"))
        {
            rvk::XmlElement* pFile = pGroup->firstChildElement("File");
            // A group without a File child, or with a negative count, adds nothing to the sum.
            const int iNumItems = pFile ? pFile->getAttributeInt("NumItems", 0) : 0;
            if (iNumItems > 0)
                iSum += iNumItems;
        }
        return iSum > INT_MAX ? INT_MAX : static_cast<int>(iSum);
    }

    int iSum = 0;
    for (int i = 0; i < m_apElementGroups.GetSize(); i++)
        iSum += m_apElementGroups[i]->iNumElements;
    return iSum;
}

int WQFxElementBlock::GetNumConnects()
{
    // Counts groups in memory only; unlike GetNumElements it does not consult the descriptor, so
    // an unread block without groups gives 0.
    int iSum = 0;
    for (int i = 0; i < m_apElementGroups.GetSize(); i++)
    {
        const WQFxElementBlockGroup* pGroup = m_apElementGroups[i];
        if (pGroup->elementType == WQFEM_POLYHEDRONS)
        {
            // Polyhedra have no fixed node count per type, so the length comes from the
            // connectivity itself. A non-negative handed-over count takes precedence over the
            // array's current size; a negative one means the array is asked.
            const int iHandedOver = GetHandedOverCount(&pGroup->aiElementNodes);
            iSum += iHandedOver >= 0 ? iHandedOver : pGroup->aiElementNodes.GetNumItems();
        }
        else
            iSum += WQFEMGetNumElementNodes(pGroup->elementType) * pGroup->iNumElements;
    }
    return iSum;
}

// Looks up the node block without loading the connectivity and without changing any member. The
// result -1 can mean either a descriptor that could not be obtained or one without the attribute.
int WQFxElementBlock::PeekNodeBlockID()
{
    if (m_bRead)
        return m_iNodeBlockID;
    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = GetRootElement(doc.p());
    if (!pRoot)
        return -1;
    return pRoot->getAttributeInt("NodeBlock", -1);
}

WQIntArray* WQFxElementBlock::GetUserProperties(int iPropertiesIdx)
{
    // The index runs from 0 to GetNumUserProperties() - 1, and the array returned stays with the
    // block.
    RVK_ASSERT(iPropertiesIdx < m_apUserProperties.GetSize());
    return m_apUserProperties[iPropertiesIdx];
}

bool WQFxElementBlock::AddUserProperties(const WQIntArray& aiProperties)
{
    // The block keeps its own copy, so the caller's array may be changed or destroyed afterwards.
    // This differs from AddElementGroup, which keeps the pointer it is given.
    m_apUserProperties.Add(new WQIntArray(aiProperties));
    return true;
}

// Relies on m_bWithID, m_bMapToNodeIDs and m_iCrossSectionsID, so ReadBlock must have taken them
// from the root before calling this.
bool WQFxElementBlock::ReadElementGroup(rvk::XmlElement* pGroupElement)
{
    const WQString sType(pGroupElement->getAttributeString("Type", rvk::String()));
    const WQFEMElementType elementType = WQFEMGetElementTypeFromName(sType);
    // Despite its name this is the length of the whole group's connectivity, as WriteElementGroup
    // stores it. It is used for polyhedra only; other types derive the length from the element
    // count.
    const int iNumElementNodes = pGroupElement->getAttributeInt("NumElementNodes", -1);

    // Held by a smart pointer until the very end, so each early return below frees the partly
    // filled group and the block never sees it.
    std::unique_ptr<WQFxElementBlockGroup> pGroup(new WQFxElementBlockGroup);
    pGroup->elementType = elementType;

    WQString sFilename;
    WQString sIDsFilename;
    int iNumItems = -1;
    // The item count of this entry is the number of elements, not the number of connectivity
    // values.
    if (!m_pDatabase->GetFileElement(pGroupElement, &sFilename, &iNumItems, &sIDsFilename))
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("Cannot get element info from Xml (Element block ID %1)").arg(m_iID));
        return false;
    }

    // The counts come from a file: a missing or negative one, or a product beyond the int range,
    // describes no connectivity that could be stored.
    int64_t iNumConnects = 0;
    // With 4 nodes per element, 1000 items ask for 4000 values, while 600,000,000 items would need
    // 2,400,000,000 and are refused below. The 64-bit product is what makes that comparison
    // possible.
    if (elementType == WQFEM_POLYHEDRONS)
        iNumConnects = iNumElementNodes;
    else if (iNumItems >= 0)
        iNumConnects = static_cast<int64_t>(WQFEMGetNumElementNodes(elementType)) * iNumItems;
    // A polyhedron group without the NumElementNodes attribute is stopped here too, since its
    // length is then -1.
    if (iNumItems < 0 || iNumConnects < 0 || iNumConnects > INT_MAX)
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("Error reading element data"));
        return false;
    }
    // A group with no connectivity is valid and skips the read, leaving the node array empty.
    if (iNumConnects > 0 &&
        !m_pDatabase->ReadDataInt(sFilename, &pGroup->aiElementNodes, static_cast<int>(iNumConnects)))
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("Error reading element data"));
        return false;
    }

    pGroup->iNumElements = iNumItems;

    // A blank ID entry name is tolerated here even when the root promises IDs. The ID array then
    // stays empty, and CreateDataFEMElements refuses a non-empty group in that condition.
    if (m_bWithID && !sIDsFilename.IsBlank() &&
        !m_pDatabase->ReadDataInt(sIDsFilename, &pGroup->aiElementIDs, iNumItems))
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("Error reading element data"));
        return false;
    }

    WQString sEntry;
    int iCount = -1;
    // No child means the elements follow group order, so the index array is left empty.
    if (HasChild(pGroupElement, WQ_FX_ELEMENT_ELEMENT_INDICES))
    {
        // The lookup must come first, because it supplies the entry name and count that the read
        // uses.
        if (!m_pDatabase->GetFileElement(pGroupElement, WQ_FX_ELEMENT_ELEMENT_INDICES, &sEntry, &iCount) ||
            !m_pDatabase->ReadDataInt(sEntry, &pGroup->aiElementIndices, iCount))
        {
            WQFX_BLOCK_LOG_ERROR(rvk::String("Error reading element indices"));
            return false;
        }
    }

    // Without a cross section ID on the root, a mapping in the group is ignored rather than
    // treated as an error.
    if (m_iCrossSectionsID >= 0 && HasChild(pGroupElement, WQ_FX_ELEMENT_CROSS_SECTION_MAPPING))
    {
        // All three arrays belong together: a missing one is a broken descriptor.
        WQString sDirections;
        WQString sEccentricities;
        int iNumDirections = -1;
        int iNumEccentricities = -1;
        // The chain runs strictly in order: each lookup fills the name and count for the read
        // right after it, and the first failure ends it.
        if (!m_pDatabase->GetFileElement(pGroupElement, WQ_FX_ELEMENT_CROSS_SECTION_MAPPING, &sEntry, &iCount) ||
            !m_pDatabase->ReadDataInt(sEntry, &pGroup->aiCrossSectionMapping, iCount) ||
            !m_pDatabase->GetFileElement(pGroupElement, WQ_FX_ELEMENT_DIRECTIONS, &sDirections, &iNumDirections) ||
            !m_pDatabase->ReadDataVector(sDirections, &pGroup->avDirections, iNumDirections) ||
            !m_pDatabase->GetFileElement(pGroupElement, WQ_FX_ELEMENT_ECCENTRICITIES, &sEccentricities,
                                         &iNumEccentricities) ||
            !m_pDatabase->ReadDataVector(sEccentricities, &pGroup->avEccentricities, iNumEccentricities))
        {
            WQFX_BLOCK_LOG_ERROR(rvk::String("Error reading element data"));
            return false;
        }
    }

    struct PolyhedronArray
    {
        const WQString& sChild;
        WQIntArray* paiData;
    };
    // Pairs each child name with the array it fills. WriteElementGroup has a matching table, so an
    // array added to one must be added to the other.
    const PolyhedronArray aPolyhedronArrays[] = {
        {WQ_FX_ELEMENT_POLYHEDRON_ELEMENT_NODE_COUNTS, &pGroup->aiPolyhedronElementNodeCounts},
        {WQ_FX_ELEMENT_POLYHEDRON_FACE_COUNTS, &pGroup->aiPolyhedronFaceCounts},
        {WQ_FX_ELEMENT_POLYHEDRON_FACE_LOCAL_NODES, &pGroup->aiPolyhedronFaceLocalNodes},
        {WQ_FX_ELEMENT_POLYHEDRON_FACE_NODE_COUNTS, &pGroup->aiPolyhedronFaceNodeCounts},
    };
    for (const PolyhedronArray& array : aPolyhedronArrays)
    {
        // Absence is accepted because groups of other element types are written without these
        // children.
        if (!HasChild(pGroupElement, array.sChild))
            continue;
        if (!m_pDatabase->GetFileElement(pGroupElement, array.sChild, &sEntry, &iCount) ||
            !m_pDatabase->ReadDataInt(sEntry, array.paiData, iCount))
        {
            WQFX_BLOCK_LOG_ERROR(rvk::String("Error reading polyhedrons (%1)").arg(array.sChild.ToRvkString()));
            return false;
        }
    }

    const int iNumStored = pGroup->aiElementNodes.GetNumItems();
    // Undoes the shift applied on writing: stored positions 1, 2, 5 become 0, 1, 4. Node IDs are
    // left alone, since they are names and not positions.
    if (!m_bMapToNodeIDs && iNumStored > 0 &&
        !WQArrayOneToZeroBased(pGroup->aiElementNodes.GetPtr(), iNumStored))
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("Internal WQF Error!"));
        return false;
    }

    // Ownership passes to the block. Going past AddElementGroup keeps m_bWithID as the descriptor
    // states it, rather than deriving it from the first group.
    m_apElementGroups.Add(pGroup.release());
    return true;
}

bool WQFxElementBlock::ReadBlock()
{
    // A block already loaded is not read again; call Clear first to force a reload.
    if (m_bRead)
        return true;
    if (!CheckDatabaseForRead())
        return false;

    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = GetRootElement(doc.p());
    if (!pRoot)
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("Invalid XML"));
        return false;
    }

    // These five must be set before the group loop, because ReadElementGroup consults them to
    // decide which arrays to load and whether to shift the node positions.
    m_iNodeBlockID = pRoot->getAttributeInt("NodeBlock", -1);
    m_bMapToNodeIDs = pRoot->getAttributeBool("MapToNodeIDs", false);
    m_bWithID = pRoot->getAttributeBool("WithID", false);
    m_iCrossSectionsID = pRoot->getAttributeInt("CrossSectionsID", -1);
    m_iNumEccPerElement = pRoot->getAttributeInt("NumEccPerElement", -1);

    for (rvk::XmlElement* pGroup = pRoot->firstChildElement("ElementGroup"); pGroup;
         pGroup = pGroup->nextSiblingElement("ElementGroup"))
    {
        // Groups are appended one at a time. If one fails, those before it remain in the block
        // while m_bRead stays false, until Clear removes them.
        if (!ReadElementGroup(pGroup))
            return false;
    }

    for (rvk::XmlElement* pProperties = pRoot->firstChildElement("Properties"); pProperties;
         pProperties = pProperties->nextSiblingElement("Properties"))
    {
        WQString sFilename;
        int iNumItems = -1;
        // A Properties element without a usable file reference is skipped, whereas data that is
        // referenced but unreadable fails the block.
        if (!m_pDatabase->GetFileElement(pProperties, &sFilename, &iNumItems, nullptr))
            continue;
        WQIntArray aiProperties;
        if (!m_pDatabase->ReadDataInt(sFilename, &aiProperties, iNumItems))
        {
            WQFX_BLOCK_LOG_ERROR(rvk::String("Error reading element data"));
            return false;
        }
        AddUserProperties(aiProperties);
    }

    // Set only after the groups and properties are in place; from now on the counts and the node
    // block ID are answered from memory.
    m_bRead = true;
    return true;
}

bool WQFxElementBlock::WriteElementGroup(rvk::XmlElement* pRoot, const WQString& sBaseName, int iGroupNumber,
                                         const WQFxElementBlockGroup* pGroup)
{
    // The group element is filled step by step while the arrays are stored. If any step fails,
    // WriteBlock gives up before saving the descriptor.
    rvk::XmlElement* pGroupElement = pRoot->addChildElement("ElementGroup", rvk::String());
    pGroupElement->setAttributeString("Type", WQFEMGetElementTypeName(pGroup->elementType).ToRvkString());
    // The total length of the connectivity. The reader cannot do without it for polyhedra, as it
    // has no other way to know how many values to load.
    pGroupElement->setAttributeInt("NumElementNodes", pGroup->aiElementNodes.GetNumItems());

    // For group 2 these names end in "-0002", "-0002-IDs" and "-0002-ElementIndices".
    const WQString sName = GroupEntryName(sBaseName, iGroupNumber, u"");
    const WQString sIDsName = GroupEntryName(sBaseName, iGroupNumber, u"-IDs");
    const WQString sIndicesName = GroupEntryName(sBaseName, iGroupNumber, u"-ElementIndices");

    // The ID entry gets no child element of its own; its name travels with the main file reference
    // added further down.
    if (m_bWithID && !m_pDatabase->WriteDataInt(sIDsName, pGroup->aiElementIDs, 1))
        return false;

    // Leaving out an empty array keeps the child out of the descriptor, which the reader takes to
    // mean group order.
    if (pGroup->aiElementIndices.GetNumItems() > 0)
    {
        if (!m_pDatabase->WriteDataInt(sIndicesName, pGroup->aiElementIndices, 1))
            return false;
        m_pDatabase->AddFileElement(pGroupElement, WQ_FX_ELEMENT_ELEMENT_INDICES, sIndicesName,
                                    pGroup->aiElementIndices.GetNumItems());
    }

    if (m_bMapToNodeIDs)
    {
        if (!m_pDatabase->WriteDataInt(sName, pGroup->aiElementNodes, 1))
            return false;
    }
    else
    {
        // 1-based in the file. Shifted in place for the write and back afterwards, also when the
        // write throws: a copy would double the memory of the block's largest array.
        WQIntArray& aiNodes = const_cast<WQIntArray&>(pGroup->aiElementNodes);
        // A negative position would be unreadable once stored, the largest would overflow.
        const int* piNodes = aiNodes.GetPtr();
        // The check runs before anything is shifted, so a refusal leaves the array as it was. A
        // position of -1 would otherwise be stored as 0, which is no 1-based position.
        for (int i = 0; i < aiNodes.GetNumItems(); i++)
        {
            if (piNodes[i] < 0 || piNodes[i] == INT_MAX)
            {
                WQFX_BLOCK_LOG_ERROR(rvk::String("Invalid node index %1 in element block (block ID %2)")
                                         .arg(piNodes[i])
                                         .arg(m_iID));
                return false;
            }
        }
        // During the write, positions 0, 4, 7 read 1, 5, 8 in the group itself, so nothing else
        // may use this array until the guard leaves scope.
        struct CShift
        {
            // A reference, not a copy, so the array must outlive the guard; here it belongs to the
            // group, which does.
            WQIntArray& aiData;
            explicit CShift(WQIntArray& a) : aiData(a) { Add(1); }
            ~CShift() { Add(-1); }
            void Add(int iDelta)
            {
                int* piData = aiData.GetPtr();
                for (int i = 0; i < aiData.GetNumItems(); i++) piData[i] += iDelta;
            }
        } shift(aiNodes);
        if (!m_pDatabase->WriteDataInt(sName, aiNodes, 1))
            return false;
    }

    // The count passed is the number of elements, from which the reader recomputes the
    // connectivity length. An empty ID name tells it that there are no IDs to load.
    if (!m_pDatabase->AddFileElement(pGroupElement, sName, pGroup->iNumElements, m_bWithID ? sIDsName : WQString(u"")))
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("Error adding '%1' to database.").arg(sName.ToRvkString()));
        return false;
    }

    // Mirrors the condition on reading. The three arrays are written as a set because the reader
    // rejects a group that has the mapping but lacks one of the others.
    if (m_iCrossSectionsID >= 0 && pGroup->aiCrossSectionMapping.GetNumItems() > 0)
    {
        // The reader takes entry names from the descriptor, not from these suffixes, so the
        // suffixes need not resemble the child names.
        const WQString sMappingName = GroupEntryName(sBaseName, iGroupNumber, u"-ExpansionMapping");
        const WQString sDirectionsName = GroupEntryName(sBaseName, iGroupNumber, u"-Directions");
        const WQString sEccentricitiesName = GroupEntryName(sBaseName, iGroupNumber, u"-Eccentricities");
        if (!m_pDatabase->WriteDataInt(sMappingName, pGroup->aiCrossSectionMapping, 1) ||
            !m_pDatabase->WriteDataVector(sDirectionsName, pGroup->avDirections) ||
            !m_pDatabase->WriteDataVector(sEccentricitiesName, pGroup->avEccentricities))
            return false;
        // References are added after all three writes have succeeded, so the group never names an
        // entry from a set that was only partly stored.
        m_pDatabase->AddFileElement(pGroupElement, WQ_FX_ELEMENT_CROSS_SECTION_MAPPING, sMappingName,
                                    pGroup->aiCrossSectionMapping.GetNumItems());
        m_pDatabase->AddFileElement(pGroupElement, WQ_FX_ELEMENT_DIRECTIONS, sDirectionsName,
                                    pGroup->avDirections.GetNumItems());
        m_pDatabase->AddFileElement(pGroupElement, WQ_FX_ELEMENT_ECCENTRICITIES, sEccentricitiesName,
                                    pGroup->avEccentricities.GetNumItems());
    }

    if (pGroup->elementType == WQFEM_POLYHEDRONS)
    {
        struct PolyhedronArray
        {
            const WQString& sChild;
            const char16_t* szSuffix;
            const WQIntArray& aiData;
        };
        // These arrays are written without an emptiness test, so a polyhedron group has all four
        // children even when it has no elements.
        const PolyhedronArray aPolyhedronArrays[] = {
            {WQ_FX_ELEMENT_POLYHEDRON_ELEMENT_NODE_COUNTS, u"-PolyhedronStartNodes",
             pGroup->aiPolyhedronElementNodeCounts},
            {WQ_FX_ELEMENT_POLYHEDRON_FACE_COUNTS, u"-PolyhedronFaceCounts", pGroup->aiPolyhedronFaceCounts},
            {WQ_FX_ELEMENT_POLYHEDRON_FACE_LOCAL_NODES, u"-PolyhedronFaceLocalNodes",
             pGroup->aiPolyhedronFaceLocalNodes},
            {WQ_FX_ELEMENT_POLYHEDRON_FACE_NODE_COUNTS, u"-PolyhedronFaceNodeCounts",
             pGroup->aiPolyhedronFaceNodeCounts},
        };
        for (const PolyhedronArray& array : aPolyhedronArrays)
        {
            if (!m_pDatabase->WriteDataInt(GroupEntryName(sBaseName, iGroupNumber, array.szSuffix), array.aiData, 1))
                return false;
        }
        // A second pass over the same table, so that no reference is added until the four arrays
        // are stored. Both passes build the name from the same suffix and therefore agree.
        for (const PolyhedronArray& array : aPolyhedronArrays)
            m_pDatabase->AddFileElement(pGroupElement, array.sChild,
                                        GroupEntryName(sBaseName, iGroupNumber, array.szSuffix),
                                        array.aiData.GetNumItems());
    }
    return true;
}

bool WQFxElementBlock::WriteBlock()
{
    RVK_ASSERT(m_pDatabase);
    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = CreateRootElement(doc.p());
    pRoot->setAttributeInt("NodeBlock", m_iNodeBlockID);
    pRoot->setAttributeBool("MapToNodeIDs", m_bMapToNodeIDs);
    pRoot->setAttributeBool("WithID", m_bWithID);
    // When left out, the reader falls back to -1 for both, the same values a new block starts
    // with.
    if (m_iCrossSectionsID >= 0)
    {
        pRoot->setAttributeInt("CrossSectionsID", m_iCrossSectionsID);
        pRoot->setAttributeInt("NumEccPerElement", m_iNumEccPerElement);
    }

    // Shared prefix of the block's data entries; the group or property number and the suffix keep
    // them apart.
    const WQString sBaseName = GetDescriptorName();
    // Numbering in entry names starts at 1, hence the j - 1 for the array position.
    for (int j = 1; j <= m_apElementGroups.GetSize(); j++)
    {
        const WQFxElementBlockGroup* pGroup = m_apElementGroups[j - 1];
        RVK_ASSERT(pGroup);
        if (!WriteElementGroup(pRoot, sBaseName, j, pGroup))
            return false;
    }

    for (int k = 1; k <= m_apUserProperties.GetSize(); k++)
    {
        const WQIntArray* paiProperties = m_apUserProperties[k - 1];
        // The number still advances past an empty array: if the second of three is empty, the
        // names use 0001 and 0003. After reading, the arrays close up, so the former third one is
        // found at index 1.
        if (!paiProperties || paiProperties->GetNumItems() == 0)
            continue;
        rvk::XmlElement* pProperties = pRoot->addChildElement("Properties", rvk::String());
        const WQString sName = GroupEntryName(sBaseName, k, u"-Properties");
        if (!m_pDatabase->WriteDataInt(sName, *paiProperties, 1))
            return false;
        m_pDatabase->AddFileElement(pProperties, sName, paiProperties->GetNumItems(), WQString(u""));
    }

    // Comes last because the loops above fill the document, and because a failed array write
    // returns before a descriptor naming it is saved.
    if (!WriteDescriptor(*doc))
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("File write error"));
        return false;
    }
    return true;
}

