/*
 * Pins the behaviour of the parameter objects for cut planes, iso surfaces and iso volumes: their
 * defaults, when a setter raises the change counter, what equality compares and how an object is
 * found by ID in a list. The counter ties these together, since copies carry it along and equality
 * takes it into account. Two objects with the same settings can therefore still compare unequal.
 */
#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "WQOCutPlaneParameters.h"
#include "WQOIsoSurfaceParameters.h"
#include "WQOIsoVolumeParameters.h"

namespace {

TEST(WQExtractionParameters, CutPlaneDefaults)
{
    const WQCutPlaneParameters p;
    EXPECT_EQ(-1, p.GetID());
    EXPECT_TRUE(p.GetName() == WQString("Cutting plane"));
    EXPECT_EQ(WQVector(0, 0, 0), p.GetPoint());
    EXPECT_EQ(WQVector(0, 0, 1), p.GetNormal());
    EXPECT_TRUE(p.GetScalarResultID() == WQ_UNDEFINED_RESULT_ID);
    EXPECT_TRUE(p.GetVectorResultID() == WQ_UNDEFINED_RESULT_ID);
    EXPECT_TRUE(p.GetOption1());
    EXPECT_FALSE(p.GetOption2());
    // The default is the float 0.1 widened to double, so a comparison with the double 0.1 would
    // fail.
    EXPECT_EQ(0.10000000149011612, p.GetSpacing());
    EXPECT_TRUE(p.GetSpacingOption());
    EXPECT_EQ(0.5, p.GetValue1());
    EXPECT_EQ(0.5, p.GetValue2());
    EXPECT_EQ(0.0, p.GetValue3());
    EXPECT_EQ(1e-10, p.GetTolerance());
    EXPECT_EQ(0, p.GetChangeCount());
    EXPECT_EQ(0, p.GetTransformations().GetNumItems());
    // Starting from 9 shows that the call really writes the zeros.
    unsigned char ubMask = 9, ubCriterion = 9;
    p.GetElementVisibility(&ubMask, &ubCriterion);
    EXPECT_EQ(0, ubMask);
    EXPECT_EQ(0, ubCriterion);
    EXPECT_RVK_ASSERT(p.GetElementVisibility(nullptr, &ubCriterion), "pubElementVisibleMask");
    EXPECT_RVK_ASSERT(p.GetElementVisibility(&ubMask, nullptr), "pubElementVisibleCriterion");

    const WQIsoSurfaceParameters s;
    EXPECT_TRUE(s.GetName() == WQString("Iso surface"));
    EXPECT_EQ(0.0, s.GetIsoValue());
    EXPECT_FALSE(s.GetOption1());
    const WQIsoVolumeParameters v;
    EXPECT_TRUE(v.GetName() == WQString("Iso volume"));
    EXPECT_EQ(0.0, v.GetMinimum());
    EXPECT_EQ(0.0, v.GetMaximum());
}

TEST(WQExtractionParameters, OnlyRealChangesCount)
{
    WQCutPlaneParameters p;
    p.SetID(3);
    p.SetID(3);
    EXPECT_EQ(1, p.GetChangeCount());
    // These calls pass the values already held, so the counter stays at 1.
    p.SetNormal(WQVector(0, 0, 1));
    p.SetPoint(WQVector(0, 0, 0));
    p.SetName(WQString("Cutting plane"));
    p.SetSpacing(static_cast<double>(0.1f), true);
    p.SetElementVisibility(0, 0);
    EXPECT_EQ(1, p.GetChangeCount());
    p.SetElementVisibility(1, 1);  // both differ: one change
    // Value and option both differ from the defaults, yet this is a single change. With the
    // visibility and the tolerance the counter goes from 1 to 4.
    p.SetSpacing(0.2, false);
    p.SetTolerance(1e-6);
    EXPECT_EQ(4, p.GetChangeCount());
    p.SetUncountedFlag(true);
    EXPECT_EQ(4, p.GetChangeCount());
    WQMatrix4Array none;
    p.SetTransformations(none);  // equal, still counted
    EXPECT_EQ(5, p.GetChangeCount());

    // -1 is the ID of a fresh object, but it cannot be set again afterwards.
    EXPECT_RVK_ASSERT(p.SetID(-1), "iID >= 0");
    EXPECT_RVK_ASSERT(p.SetSpacing(0.0, true), "fSpacing > 0.0f");
    EXPECT_RVK_ASSERT(p.SetSpacing(-1.0, true), "fSpacing > 0.0f");

    WQIsoVolumeParameters v;
    v.SetMinimum(2.0);
    v.SetMaximum(1.0);  // an inverted range is kept
    v.SetMaximum(1.0);
    v.SetIsoResultID(WQResultID(1, 0));
    // Counted are the minimum, the first maximum and the result ID; the repeated maximum is not.
    EXPECT_EQ(3, v.GetChangeCount());
    EXPECT_EQ(1.0, v.GetMaximum());
    EXPECT_RVK_ASSERT(v.SetID(-2), "iID >= 0");
}

TEST(WQExtractionParameters, CopyAndEquality)
{
    WQCutPlaneParameters a;
    a.SetID(1);
    a.SetPoint(WQVector(0, 0, 2));
    WQCutPlaneParameters b(a);
    EXPECT_EQ(a.GetChangeCount(), b.GetChangeCount());
    EXPECT_TRUE(a == b);

    // Another point on the same plane, a flipped or scaled normal: still the same plane.
    WQCutPlaneParameters d;
    // Two counted changes, as for a, so the counters agree and the comparison comes down to the
    // plane z = 2.
    d.SetID(1);
    d.SetPoint(WQVector(5, -3, 2));
    EXPECT_TRUE(a == d);
    // The copy starts at a count of 2 and the new normal makes it 3, which e reaches with its ID,
    // point and normal.
    WQCutPlaneParameters a3(a);
    a3.SetNormal(WQVector(0, 0, 2));
    WQCutPlaneParameters e;
    e.SetID(1);
    e.SetPoint(WQVector(7, 7, 2));
    e.SetNormal(WQVector(0, 0, -1));
    EXPECT_TRUE(a3 == e);
    WQCutPlaneParameters f;
    f.SetID(1);
    // This is the default point and is not counted, so the ID and the value bring the counter to
    // 2, equal to that of a.
    f.SetPoint(WQVector(0, 0, 0));
    f.SetValue3(1.0);
    EXPECT_FALSE(a == f);  // same counter, other plane and value

    // Equal settings, different histories.
    WQCutPlaneParameters g;
    g.SetID(1);
    g.SetPoint(WQVector(1, 1, 1));
    // The point ends where a has it, but the detour leaves the counter at 3 instead of 2, and that
    // alone makes the objects unequal.
    g.SetPoint(WQVector(0, 0, 2));
    EXPECT_FALSE(a == g);

    // The uncounted flag is copied and compared.
    WQCutPlaneParameters h(a);
    // The flag leaves the counter alone, so only the comparison of the flag itself can tell h from
    // a.
    h.SetUncountedFlag(true);
    EXPECT_FALSE(a == h);
    WQCutPlaneParameters k(h);
    EXPECT_TRUE(k.GetUncountedFlag());
    EXPECT_TRUE(k == h);

    WQIsoSurfaceParameters s;
    s.SetIsoValue(3.0);
    s.SetUncountedFlag(true);
    WQIsoSurfaceParameters s2(s);
    EXPECT_TRUE(s == s2);
    s2.SetIsoValue(4.0);
    EXPECT_FALSE(s == s2);

    WQIsoVolumeParameters v;
    v.SetMinimum(1.0);
    WQIsoVolumeParameters v2;
    // Assignment has to bring the counter along as well, or the two would differ here.
    v2 = v;
    EXPECT_TRUE(v == v2);
    v2.SetOption1(true);
    EXPECT_FALSE(v == v2);
}

TEST(WQExtractionParameters, FindIndexByID)
{
    WQCutPlaneParameters a, b, c;
    a.SetID(4);
    b.SetID(7);
    c.SetID(7);
    WQOArray<WQCutPlaneParameters*, WQCutPlaneParameters*> list;
    list.Add(&a);
    list.Add(&b);
    list.Add(&c);
    // Two entries have ID 7; the search returns the first of them. An ID that is absent, or an
    // empty list, gives -1.
    EXPECT_EQ(1, WQCutPlaneParameters::FindIndexByID(list, 7));
    EXPECT_EQ(0, WQCutPlaneParameters::FindIndexByID(list, 4));
    EXPECT_EQ(-1, WQCutPlaneParameters::FindIndexByID(list, 5));

    WQIsoSurfaceParameters s;
    s.SetID(2);
    WQOArray<WQIsoSurfaceParameters*, WQIsoSurfaceParameters*> isoList;
    EXPECT_EQ(-1, WQIsoSurfaceParameters::FindIndexByID(isoList, 2));
    isoList.Add(&s);
    EXPECT_EQ(0, WQIsoSurfaceParameters::FindIndexByID(isoList, 2));
}

}  // namespace
