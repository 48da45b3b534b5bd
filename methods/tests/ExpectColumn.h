// Column checks of the methods tests.
#pragma once

#include "methods/Solution.h"

#include <gtest/gtest.h>

#include <vector>

// Checks a column against printed values, to the last printed digit.
inline void ExpectColumn(const std::vector<CResultListInfo>& rows, double CResultListInfo::*field,
                         std::vector<double> want, double tol = 5e-5)
{
    ASSERT_EQ(rows.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(rows[i].*field, want[i], tol) << "row " << i;
}
