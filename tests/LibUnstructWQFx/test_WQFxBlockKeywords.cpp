/*
 * Checks the conversions between keywords and enum values in both directions for result types,
 * strain types, result mappings and components. Literals go in through W and names come back
 * through S, so that gtest compares and prints plain strings. The fallback for an unreadable word
 * differs by family: 1 for result types, 0 for strain types, 99 for mappings and components.
 */
#include <string>

#include <gtest/gtest.h>

#include "WQOWQFxBlockKeywords.h"
#include "rvkString.h"

namespace {

std::string S(const WQString& s)
{
    const rvk::String r = s.ToRvkString();
    return r.isEmpty() ? std::string() : std::string(r.toUtf8().ptr());
}

WQString W(const char* sz)
{
    return WQString(sz);
}

TEST(WQFxBlockKeywords, ResultTypes)
{
    for (int i = 1; i <= 6; i++)
        EXPECT_EQ(i, WQFxGetResultTypeFromName(WQFxGetResultTypeName(static_cast<WQFEMResultType>(i)))) << i;
    EXPECT_EQ("Displacement", S(WQFxGetResultTypeName(WQFEM_RESULT_DISPLACEMENT)));
    EXPECT_EQ("Element", S(WQFxGetResultTypeName(WQFEM_RESULT_ELEMENT)));
    // Scalar and the fallback share the value 1, so "Vec" and "" give the same answer as "scalar"
    // and a caller cannot tell them apart.
    for (const char* sz : {"scalar", "Scalar", "SCALAR", "Scalar ", "", "Vec"}) EXPECT_EQ(1, WQFxGetResultTypeFromName(W(sz))) << sz;
    EXPECT_EQ(2, WQFxGetResultTypeFromName(W("vEcToR")));
    EXPECT_EQ("Unknown", S(WQFxGetResultTypeName(static_cast<WQFEMResultType>(0))));
    // Names outside 1 to 6 do not round-trip: 0 is written as "Unknown", which reads back as 1.
    EXPECT_EQ(1, WQFxGetResultTypeFromName(W("Unknown")));
}

TEST(WQFxBlockKeywords, StrainTypes)
{
    EXPECT_EQ("Engineering", S(WQFxGetStrainTypeName(WQFEM_STRAIN_ENGINEERING)));
    EXPECT_EQ("Standard", S(WQFxGetStrainTypeName(WQFEM_STRAIN_STANDARD)));
    EXPECT_EQ("None", S(WQFxGetStrainTypeName(WQFEM_STRAIN_NONE)));
    EXPECT_EQ("None", S(WQFxGetStrainTypeName(static_cast<WQFEMStrainType>(5))));
    EXPECT_EQ(1, WQFxGetStrainTypeFromName(W("engineering")));
    EXPECT_EQ(2, WQFxGetStrainTypeFromName(W("Standard")));
    EXPECT_EQ(0, WQFxGetStrainTypeFromName(W("None")));
    EXPECT_EQ(0, WQFxGetStrainTypeFromName(W("Eng")));
}

TEST(WQFxBlockKeywords, ResultMappings)
{
    // The polygon words are accepted on reading only: "Polygon" reads as 2, and 2 is written as
    // "Element".
    struct { const char* szWord; int iValue; } read[] = {
        {"Node", 1}, {"element", 2}, {"ELEMENTNODE", 3}, {"Surface", 4}, {"SurfaceNode", 99},
        {"Polygon", 2}, {"polygonnode", 3}, {"Nodes", 99}, {"", 99}, {"Unknown", 99},
    };
    for (const auto& c : read) EXPECT_EQ(c.iValue, WQFxGetResultMappingFromName(W(c.szWord))) << c.szWord;
    struct { int iValue; const char* szWord; } written[] = {
        {1, "Node"}, {2, "Element"}, {3, "ElementNode"}, {4, "Surface"}, {99, "Unknown"}, {0, "Unknown"},
    };
    for (const auto& c : written)
        EXPECT_EQ(c.szWord, S(WQFxGetResultMappingName(static_cast<WQFEMResultMappingType>(c.iValue)))) << c.iValue;
}

TEST(WQFxBlockKeywords, Components)
{
    // The position of a word is its enum value, so "Von Mises" at index 11 must stay there.
    const char* aszWords[] = {"None", "X Component", "Y Component", "Z Component", "Magnitude", "XX Component",
                              "YY Component", "ZZ Component", "XY Component", "YZ Component", "ZX Component",
                              "Von Mises", "1st Principal", "2nd Principal", "3rd Principal", "1st Principal Vector",
                              "2nd Principal Vector", "3rd Principal Vector", "Displacement Vector"};
    for (int i = 0; i <= 18; i++)
    {
        EXPECT_EQ(aszWords[i], S(WQFxGetComponentName(static_cast<WQFEMResultComponent>(i)))) << i;
        EXPECT_EQ(i, WQFxGetComponentFromName(W(aszWords[i]))) << i;
    }
    // Case is ignored, but the blank inside the name is required.
    EXPECT_EQ(11, WQFxGetComponentFromName(W("von mises")));
    EXPECT_EQ(99, WQFxGetComponentFromName(W("VonMises")));
    EXPECT_EQ(99, WQFxGetComponentFromName(W("Unknown")));
    EXPECT_EQ(99, WQFxGetComponentFromName(W("")));
    for (int i : {19, 42, 98, 99, 100, -1})
        EXPECT_EQ("Unknown", S(WQFxGetComponentName(static_cast<WQFEMResultComponent>(i)))) << i;
}

}  // namespace
