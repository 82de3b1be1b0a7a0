// Test helper for tables of cases: every row has a `name`, and is known by it
// in the test's name (tc_ByName, the name generator of
// INSTANTIATE_TEST_SUITE_P) and wherever GoogleTest prints the row
// (TC_PRINT_BY_NAME(Row), which defines PrintTo beside the row's type).
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

template <typename Row> std::string tc_ByName(const testing::TestParamInfo<Row>& info)
{
    return std::string(info.param.name);
}

#define TC_PRINT_BY_NAME(Row)                                                                      \
    [[maybe_unused]] void PrintTo(const Row& row, std::ostream* os)                                \
    {                                                                                              \
        *os << row.name;                                                                           \
    }
