// SPDX-License-Identifier: Zlib
#include "waiting.h"

#include <optional>
#include <thread>

namespace {

// Between two checks: short against any frame time, long enough to leave the processor to
// what is being waited for.
constexpr std::chrono::milliseconds CHECK_INTERVAL{10};

// Cuts to tenths instead of rounding: 1250 ms gives "1.2 s".
std::string secondsOf(std::chrono::milliseconds span) {
    return std::to_string(span.count() / 1000) + "." + std::to_string(span.count() % 1000 / 100) +
           " s";
}

// Checks until unmet() gives nothing; on the guard, what it gave last.
std::optional<std::string> lastUnmet(const std::function<std::optional<std::string>()>& unmet,
                                     std::chrono::milliseconds guard) {
    // The steady clock is not moved by changes to the system's time.
    const auto deadline = std::chrono::steady_clock::now() + guard;
    for (;;) {
        std::optional<std::string> seen = unmet();
        // The state is checked before the clock, so unmet() runs at least once even with a guard
        // of zero, and success on the last check counts even after the deadline. A call to unmet()
        // is not interrupted, so a slow one can outlast the guard.
        if (!seen || std::chrono::steady_clock::now() >= deadline) {
            return seen;
        }
        std::this_thread::sleep_for(CHECK_INTERVAL);
    }
}

::testing::AssertionResult gaveUp(const std::string& what, std::chrono::milliseconds guard) {
    return ::testing::AssertionFailure()
           << "gave up after " << secondsOf(guard) << " waiting for " << what;
}

}  // namespace

::testing::AssertionResult waitFor(const std::string& what, const std::function<bool()>& done,
                                   std::chrono::milliseconds guard) {
    // A bare yes or no has nothing to describe, so "not yet" becomes an optional holding an empty
    // string, which lastUnmet still takes as unmet.
    const auto unmet = [&done]() -> std::optional<std::string> {
        return done() ? std::nullopt : std::optional<std::string>("");
    };
    // Tests whether the optional holds a value, not whether the string is empty.
    return lastUnmet(unmet, guard) ? gaveUp(what, guard) : ::testing::AssertionSuccess();
}

::testing::AssertionResult waitUntil(const std::string& what,
                                     const std::function<std::string()>& unmet,
                                     std::chrono::milliseconds guard) {
    const auto check = [&unmet]() -> std::optional<std::string> {
        std::string seen = unmet();
        return seen.empty() ? std::nullopt : std::optional<std::string>(std::move(seen));
    };
    // A value here means the guard passed.
    if (const std::optional<std::string> seen = lastUnmet(check, guard)) {
        return gaveUp(what, guard) << "; last seen: " << *seen;
    }
    return ::testing::AssertionSuccess();
}
