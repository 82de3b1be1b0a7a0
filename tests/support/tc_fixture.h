// Test and benchmark helper: the real MAP files made by other tools, kept in
// tests/fixtures/ with their licence (BUILDLIC.TXT) and where each comes from
// (SOURCES.md). Tests and benchmarks name a file; its path comes from here.
#pragma once

#include <filesystem>

// The build passes TC_FIXTURES_DIR, the source tree's tests/fixtures.
inline std::filesystem::path tc_Fixture(const char* name)
{
    return std::filesystem::path(TC_FIXTURES_DIR) / name;
}
