#pragma once
// A table of cases for a parameterised suite whose case struct has a `name`: each case's name
// names its test and stands for the case in failure messages.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

// Runs Suite over the array cases. Use it in the namespace of the case struct, where the test
// framework looks for PrintTo.
#define SDCB_NAMED_CASES(Suite, cases)                                                             \
  [[maybe_unused]] void PrintTo(const Suite::ParamType& c, std::ostream* os) {                     \
    *os << c.name;                                                                                 \
  }                                                                                                \
  INSTANTIATE_TEST_SUITE_P(Cases, Suite, testing::ValuesIn(cases),                                 \
                           [](const testing::TestParamInfo<Suite::ParamType>& info) {              \
                             return std::string(info.param.name);                                  \
                           })
