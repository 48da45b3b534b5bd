/*
 * Helpers for tests on point lists: short notation for building a line, and a comparison that
 * prints both lines when they differ.
 */
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "geometry/Records.h"

using Line = std::vector<CPntStr>;

inline Line L(std::initializer_list<std::pair<double, double>> pts)
{
    Line l;
    for (const auto& p : pts)
        l.emplace_back(p.first, p.second);
    return l;
}

inline std::string Str(const Line& l)
{
    std::ostringstream s;
    // Ten digits, so a printed mismatch can still be below the eye's notice when tol is 1e-12.
    s.precision(10);
    for (const CPntStr& p : l)
        s << "(" << p.x << ", " << p.y << ") ";
    return s.str();
}

// Same points in the same order, each coordinate within tol.
inline ::testing::AssertionResult PntsNear(const Line& got, const Line& want, double tol = 1e-9)
{
    // Unequal sizes stop the loop before any index is used. A NaN coordinate fails the comparison,
    // even against NaN.
    bool ok = got.size() == want.size();
    for (size_t i = 0; ok && i < got.size(); ++i)
        ok = std::abs(got[i].x - want[i].x) <= tol && std::abs(got[i].y - want[i].y) <= tol;
    if (ok)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << Str(got) << "\nwant " << Str(want);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
