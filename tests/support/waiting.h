// SPDX-License-Identifier: Zlib
#pragma once

// Waiting for what a test checks: an event, a state, a picture. The deadline only guards
// against a test that would hang; when it passes, the failure says what was awaited.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

// Far beyond what a loaded machine needs: reaching it means the awaited thing never came. At a
// load of 90 on 15 cores, starting weston once took more than 30 s.
inline constexpr std::chrono::seconds WAIT_GUARD{60};

// Checks done() until it holds; fails naming what when the guard passes first.
::testing::AssertionResult waitFor(const std::string& what, const std::function<bool()>& done,
                                   std::chrono::milliseconds guard = WAIT_GUARD);
// Checks unmet() until it returns an empty string; a failure also tells the last thing it said.
::testing::AssertionResult waitUntil(const std::string& what,
                                     const std::function<std::string()>& unmet,
                                     std::chrono::milliseconds guard = WAIT_GUARD);
