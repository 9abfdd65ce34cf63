/*
 * Tests how an interface is found and created through a directory of factories, and how query
 * specs hold geometries and turn ids into indices. TestFactory accepts input by a flag and builds
 * its type number into its texts, so results show which factory was chosen and in what order. The
 * spec tests follow the reference count of a geometry through setting, copying and clearing, and
 * then resolve items against a geometry with known ids.
 */
#include <gtest/gtest.h>

#include <string>

#include "AssertCapture.h"
#include "DataModelSupport.h"
#include "FakeDataInterface.h"
#include "WQODataInterface.h"
#include "WQODataQuerySpecs.h"
#include "rvkString.h"

namespace {

// Converts to std::string so that texts can be compared with plain literals.
std::string Narrow(const WQString& s)
{
    return rvk::String(s.AsWideChar()).toStdString();
}

// A factory kind that accepts inputs by a flag and names itself by its type.
class TestFactory : public WQDataInterfaceFactory
{
public:
    // The type is a member of the base class, so it is assigned in the body; an initialiser list
    // cannot name it.
    TestFactory(int iType, bool bAccepts) : m_bAccepts(bAccepts) { m_type = iType; }
    WQDataInterfaceInfo GetInfo() const override
    {
        return WQDataInterfaceInfo(u"T", WQString::Format("desc %d", m_type), WQString::Format("*.%d", m_type));
    }
    bool CanHandle(const WQStringArray&) const override { return m_bAccepts; }
    // The interface takes the factory's type, which lets a test see which factory created it.
    WQDataInterface* CreateInterface() const override { return new FakeDataInterface(m_type); }

private:
    bool m_bAccepts;
};

}  // namespace

TEST(DataInterface, FactoriesAndInterfaces)
{
    TestFactory factory(0, false);
    EXPECT_EQ(0, factory.GetType());
    EXPECT_TRUE(factory.GetComputeNodeAverages());
    EXPECT_FALSE(factory.GetSecondaryFlag());
    EXPECT_EQ("UNKNOWN", Narrow(WQDataInterfaceInfo().GetName()));

    FakeDataInterface fake(7);
    EXPECT_EQ(7, fake.GetType());
    EXPECT_FALSE(fake.IsOpen());
    // Closing an interface that was not opened counts as success.
    EXPECT_TRUE(fake.Close());
    EXPECT_FALSE(fake.IsOpen());
    EXPECT_FALSE(fake.Reserved1(nullptr, 0, nullptr));
    EXPECT_FALSE(fake.Reserved6(0, 0, nullptr));

    FakeDataInterface other(7);
    other.SetComputeNodeAverages(false);
    // The setting is copied although the call returns false, as the next check shows, so the
    // return value must not be taken as a failure to copy.
    EXPECT_FALSE(fake.CopySettings(&other));
    EXPECT_FALSE(fake.GetComputeNodeAverages());
    // Settings can only be copied between objects of the same type; 7 and 8 trip the assertion.
    FakeDataInterface foreign(8);
    EXPECT_RVK_ASSERT(fake.CopySettings(&foreign), "m_type == pFactory->GetType()");
    EXPECT_RVK_ASSERT(fake.CopySettings(static_cast<const WQDataInterface*>(nullptr)), "pInterface");
}

TEST(DataInterface, Directory)
{
    int iManager = 0;
    WQDataInterfaceDirectory directory(&iManager);
    WQStringArray asFiles;
    // Without factories the search returns type 0.
    EXPECT_EQ(0, directory.FindType(asFiles));
    WQStringArray asMasks;
    // An existing entry shows that GetFileMasks appends to the array and does not clear it.
    asMasks.Append(u"before");
    directory.GetFileMasks(&asMasks);
    EXPECT_EQ(1, asMasks.GetNumItems());

    EXPECT_TRUE(directory.AddFactory(new TestFactory(1, false)));
    EXPECT_TRUE(directory.AddFactory(new TestFactory(2, true)));
    EXPECT_TRUE(directory.AddFactory(new TestFactory(3, true)));
    TestFactory* pDuplicate = new TestFactory(2, true);
    EXPECT_FALSE(directory.AddFactory(pDuplicate));
    // A factory whose type is already present is refused and stays with the caller, who has to
    // delete it. The accepted ones are left to the directory.
    delete pDuplicate;
    EXPECT_EQ(3, directory.GetNumFactories());
    // Factories are asked in order and the first that accepts wins: 1 declines, 2 accepts, 3 is
    // not needed.
    EXPECT_EQ(2, directory.FindType(asFiles));
    EXPECT_TRUE(directory.AddFactoryFirst(new TestFactory(4, true)));
    EXPECT_EQ(4, directory.FindType(asFiles));

    WQStringArray asDescriptions;
    directory.GetFileDescriptions(&asDescriptions);
    // The order is now 4, 1, 2, 3 behind the "before" entry, so "*.4" is at index 1 and "*.3" at
    // index 4.
    directory.GetFileMasks(&asMasks);
    ASSERT_EQ(4, asDescriptions.GetNumItems());
    EXPECT_EQ("desc 4", Narrow(asDescriptions[0]));
    EXPECT_EQ("*.4", Narrow(asMasks[1]));
    EXPECT_EQ("*.3", Narrow(asMasks[4]));

    WQDataInterface* pInterface = directory.CreateInterface(3);
    ASSERT_NE(nullptr, pInterface);
    EXPECT_EQ(3, pInterface->GetType());
    // The created interface belongs to the caller.
    delete pInterface;
    EXPECT_EQ(nullptr, directory.CreateInterface(9));
    EXPECT_FALSE(directory.RemoveFactory(9));
    EXPECT_TRUE(directory.RemoveFactory(4));
    EXPECT_EQ(2, directory.FindType(asFiles));
    EXPECT_EQ(nullptr, directory.GetFactoryByType(4));
    EXPECT_RVK_ASSERT(WQDataInterfaceDirectory(nullptr), "pParentDataManager");
}

//==================================================================================================
// Query specifications
//==================================================================================================

TEST(DataQuerySpecs, ResultAndSetSpecsHoldTheirGeometries)
{
    WQFEMResultSpec spec;
    EXPECT_EQ(-1, spec.GetResultID());
    EXPECT_EQ(1, spec.GetReserved());
    EXPECT_EQ(nullptr, spec.GetFEMGeometry());

    WQDataFEMGeometry* pGeometry = NewTwoQuadGeometry(4, {1});
    spec.SetFEMGeometry(pGeometry);
    // Setting the same geometry twice must not count twice: one reference for the creator and one
    // for the spec.
    spec.SetFEMGeometry(pGeometry);
    EXPECT_EQ(2, pGeometry->GetRefCount());
    {
        WQFEMResultSpec copy(spec);
        EXPECT_EQ(3, pGeometry->GetRefCount());
        WQFEMResultSpec assigned;
        assigned = copy;
        // Creator, spec, copy and assigned hold one reference each; the last two are given back at
        // the end of the block.
        EXPECT_EQ(4, pGeometry->GetRefCount());
    }
    EXPECT_EQ(2, pGeometry->GetRefCount());
    spec.SetFEMGeometry(nullptr);
    EXPECT_EQ(1, pGeometry->GetRefCount());

    WQDataFEMGeometryPtrArray apGeometries;
    apGeometries.Add(pGeometry);
    // An empty entry has to be tolerated when the array is taken over and when it is searched by
    // id.
    apGeometries.Add(nullptr);
    WQFEMSetSpec setSpec;
    setSpec.SetFEMGeometries(apGeometries);
    // The pointer array takes no reference itself; the second one belongs to setSpec.
    EXPECT_EQ(2, pGeometry->GetRefCount());
    EXPECT_EQ(pGeometry, setSpec.GetFEMGeometryByID(4));
    EXPECT_EQ(nullptr, setSpec.GetFEMGeometryByID(5));
    WQFEMSetSpec setCopy(setSpec);
    EXPECT_EQ(3, pGeometry->GetRefCount());
    setCopy.SetFEMGeometries(WQDataFEMGeometryPtrArray());
    EXPECT_EQ(2, pGeometry->GetRefCount());
    pGeometry->Release();
}

TEST(DataQuerySpecs, QuerySpecResolvesItemIDs)
{
    WQFEMQuerySpec spec;
    // Indexed by result type: type 1 has one component, types 2 and 3 have three, type 5 has six,
    // and the others return -1.
    const int expected[] = {-1, 1, 3, 3, -1, 6, -1};
    for (int t = 0; t <= 6; ++t)
    {
        spec.SetResultType(t);
        EXPECT_EQ(expected[t], spec.GetNumComponents()) << t;
    }
    EXPECT_FALSE(spec.ResolveItemIndices());

    WQDataFEMGeometry* pGeometry = NewTwoQuadGeometry(4, {3, 7});
    spec.SetFEMGeometry(pGeometry);
    pGeometry->Release();
    // With a geometry but no items there is nothing to resolve, which counts as success.
    EXPECT_TRUE(spec.ResolveItemIndices());

    WQGeoItemArray aItems;
    // The pairs hold index and id, with -1 for an index not yet known. Part id 7 is second in {3,
    // 7} and becomes index 1; node id 102 becomes index 2.
    aItems.Add(WQGeoItem(WQIntPair(-1, 7), WQIntPair(-1, 102), 4));
    aItems.Add(WQGeoItem(WQIntPair(-1, 9), WQIntPair(5, 102), 255));
    aItems.Add(WQGeoItem(WQIntPair(-1, 7), WQIntPair(-1, 555), 255));
    spec.SetItems(aItems);
    spec.SetResultMapping(WQFEM_RESMAPPING_NODES);
    // Returns true even though two of the three items have ids that cannot be found. Callers have
    // to look for index -1 in the items.
    ASSERT_TRUE(spec.ResolveItemIndices());
    EXPECT_EQ(WQIntPair(1, 7), spec.GetItem(0)->m_part);
    EXPECT_EQ(WQIntPair(2, 102), spec.GetItem(0)->m_item);
    EXPECT_EQ(4, spec.GetItem(0)->m_ubSubIndex);
    EXPECT_EQ(WQIntPair(-1, 9), spec.GetItem(1)->m_part);  // unknown part: its item stays
    EXPECT_EQ(WQIntPair(5, 102), spec.GetItem(1)->m_item);
    EXPECT_EQ(WQIntPair(-1, 555), spec.GetItem(2)->m_item);

    // Replaces the whole list with this one item. The mapping decides where the id is looked up:
    // 1201 is searched among the elements and gives index 1.
    spec.SetItem(WQGeoItem(WQIntPair(-1, 3), WQIntPair(-1, 1201), 255));
    spec.SetResultMapping(WQFEM_RESMAPPING_ELEMENTS);
    ASSERT_TRUE(spec.ResolveItemIndices());
    EXPECT_EQ(WQIntPair(1, 1201), spec.GetItem(0)->m_item);
    WQFEMQuerySpec copy(spec);
    EXPECT_EQ(1, copy.GetNumItems());
    // Without a defined mapping it is unclear whether ids mean nodes or elements, so resolving
    // asserts.
    copy.SetResultMapping(WQFEM_RESMAPPING_UNDEFINED);
    EXPECT_RVK_ASSERT(copy.ResolveItemIndices(), "0");
    EXPECT_RVK_ASSERT(spec.GetItem(1), "iIndex >= 0 && iIndex < m_nSize");
}
