/*
 * Checks the small record types by value: first the named constants and default-constructed
 * fields, then that assignment, copying into a vector and copy construction carry the fields over.
 */
#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "geometry/Records.h"

TEST(Records, ConstantsAndDefaults)
{
    EXPECT_EQ(STATE_SKETCH, 1001);
    EXPECT_EQ(STATE_CHECKED, 1002);
    EXPECT_EQ(STATE_QUERY, 1003);
    EXPECT_EQ(DATA_KIND_RAW, 1001);
    EXPECT_EQ(DATA_KIND_WORK, 1002);

    const CPntStr p;
    EXPECT_EQ(p.x, 0.0);
    EXPECT_EQ(p.y, 0.0);
    const CSurfPntInfo s;
    EXPECT_EQ(s.index, -1);
    EXPECT_EQ(s.Pnt, CPntStr(0, 0));
    const CLoadArrow a;
    EXPECT_EQ(a.FormPnt, CPntStr());
    EXPECT_EQ(a.ToPnt, CPntStr());
    EXPECT_EQ(a.color, 0);

    // These are settled at compile time: a record whose destructor stops being virtual breaks the
    // build.
    static_assert(std::has_virtual_destructor_v<CPntStr>);
    static_assert(std::has_virtual_destructor_v<CSurfPntInfo>);
    static_assert(std::has_virtual_destructor_v<CLoadArrow>);
}

TEST(Records, CopiesCarryEveryField)
{
    // 1.5 and -2.25 have exact binary forms, so plain equality is enough.
    const CSurfPntInfo s(7, CPntStr(1.5, -2.25));
    CSurfPntInfo s2;
    s2 = s;
    EXPECT_EQ(s2.index, 7);
    EXPECT_EQ(s2.Pnt.x, 1.5);
    EXPECT_EQ(s2.Pnt.y, -2.25);

    const CLoadArrow a(CPntStr(1, 2), CPntStr(3, 4), 0x00FF8040);
    std::vector<CLoadArrow> v{a, a};
    EXPECT_EQ(v[1], a);
    EXPECT_EQ(v[1].FormPnt.x, 1.0);
    EXPECT_EQ(v[1].ToPnt.y, 4.0);
    EXPECT_EQ(v[1].color, 0x00FF8040);

    CLoadArrow b = a;
    b.ToPnt.x = 9;
    EXPECT_FALSE(b == a);
    EXPECT_EQ(a.ToPnt.x, 3.0);
}
