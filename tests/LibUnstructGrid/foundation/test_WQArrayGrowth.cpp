// Lists built one item at a time: how many items the growth copies, as the list doubles. A step
// that stops growing with the list copies quadratically many; a share of the capacity, linearly.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "WQOArray.h"
#include "WQOFloatArray.h"
#include "WQOStringArray.h"
#include "WQOTemplateArray.h"

namespace {

template <class TYPE, class ARG_TYPE>
class Probe : public WQOArray<TYPE, ARG_TYPE>
{
public:
    int Capacity() const { return this->m_nMaxSize; }
};

// Items copied or moved into new storage while n items are appended one by one.
using Build = std::function<long long(int n)>;

template <class Array, class Item>
long long TypedArrayCopies(int n, const Item& item)
{
    Array a;
    long long copies = 0;
    for (int i = 0; i < n; ++i)
    {
        const int iBefore = a.GetNumAllocated();
        a.Append(item);
        if (a.GetNumAllocated() != iBefore) copies += iBefore;
    }
    EXPECT_EQ(n, a.GetNumItems());
    return copies;
}

long long TemplateArrayCopies(int n)
{
    Probe<int, int> a;
    long long copies = 0;
    for (int i = 0; i < n; ++i)
    {
        const int iBefore = a.Capacity();
        const int iSize = a.GetSize();
        a.Add(i);
        if (a.Capacity() != iBefore) copies += iSize;
    }
    EXPECT_EQ(n, a.GetSize());
    EXPECT_EQ(n - 1, a.GetAt(n - 1));
    return copies;
}

TEST(WQArrayGrowth, DoublingTheListAboutDoublesTheCopies)
{
    const struct
    {
        const char* szName;
        Build build;
    } lists[] = {
        {"WQIntArray", [](int n) { return TypedArrayCopies<WQIntArray>(n, 7); }},
        {"WQFloatArray", [](int n) { return TypedArrayCopies<WQFloatArray>(n, 1.5f); }},
        {"WQStringArray", [](int n) { return TypedArrayCopies<WQStringArray>(n, WQString(u"Nodes\\Nodes0001.xml")); }},
        {"WQOArray", [](int n) { return TemplateArrayCopies(n); }},
    };
    for (const auto& list : lists)
    {
        std::vector<long long> copies;
        for (int n = 1 << 15; n <= 1 << 18; n *= 2)
        {
            copies.push_back(list.build(n));
            // Each item is copied a bounded number of times (about eight at a step of one eighth).
            EXPECT_LE(copies.back(), 10LL * n) << list.szName << " " << n;
        }
        for (size_t i = 1; i < copies.size(); ++i)
            EXPECT_LE(copies[i], copies[i - 1] * 9 / 4) << list.szName << " " << i;
    }
}

TEST(WQArrayGrowth, GrowingMovesStringsWithoutChangingThem)
{
    WQStringArray as;
    for (int i = 0; i < 5000; ++i) as.Append(WQString(i));
    as.Append(WQString());
    as.Append(WQString(u""));
    ASSERT_EQ(5002, as.GetNumItems());
    for (int i = 0; i < 5000; i += 499) EXPECT_EQ(WQString(i), as[i]) << i;
    EXPECT_TRUE(as[5000].IsNull());
    EXPECT_FALSE(as[5001].IsNull());
    EXPECT_TRUE(as[5001].IsEmpty());

    WQString sMoved(u"moved");
    WQString sTarget(std::move(sMoved));
    EXPECT_TRUE(sMoved.IsNull());
    EXPECT_EQ(WQString(u"moved"), sTarget);
    sMoved = std::move(sTarget);
    EXPECT_EQ(WQString(u"moved"), sMoved);
    EXPECT_TRUE(sTarget.IsNull());
}

}  // namespace
