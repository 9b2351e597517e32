#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

// A test that needs a tool from scripts/packages/ skips where the tool is
// missing, so a developer's partial machine still runs everything else. CI
// sets MIRL_REQUIRE_TEST_TOOLS: there a missing tool is a missing install
// step, and the test fails instead of passing over it.
#define MIRL_REQUIRE_TOOL(available, reason)                                    \
    do {                                                                        \
        if (!(available)) {                                                     \
            if (std::getenv("MIRL_REQUIRE_TEST_TOOLS"))                         \
                FAIL() << reason << ", and CI needs every test tool installed"; \
            GTEST_SKIP() << reason;                                             \
        }                                                                       \
    } while (0)
