// Test helper: the key codes of a key script, the test failing (and naming
// the script) when it does not parse.
#pragma once

#include "host/pf_keyscript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline std::vector<int> tc_Keys(const std::string& script)
{
    std::vector<int> codes;
    std::string error;
    EXPECT_TRUE(pf_ParseKeyScript(script, codes, error)) << script << ": " << error;
    return codes;
}
