// SPDX-License-Identifier: Zlib
#pragma once

// The displays SDL is about to connect to, asked over connections of our own with a time
// limit, since SDL's own connection waits for an answer without one: a listener that never
// answers would hold the program for ever. Each probe makes the first exchange of the
// display's protocol (the X11 connection setup, with the cookie the X libraries would send; a
// Wayland round trip) and keeps what it saw, so that a failure can be explained by what the
// server did rather than by a guess.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// How long a display has to answer.
inline constexpr std::chrono::seconds DISPLAY_ANSWER_TIME{5};

// Probes the displays SDL will try, in drivers' order (SDL's list, comma-separated; empty for
// SDL's own order), until one accepts. Returns why the program cannot go on, when a display
// SDL would wait on did not answer in time, hung up, or is not what it claims to be; nothing
// when SDL may connect.
std::optional<std::string> probeDisplays(std::string_view drivers);

// Closes the connection a probe keeps to an X server that accepted it, once SDL has its own.
void closeDisplayProbes();

// Why no display could be opened, in one line that says what to do, from what the probes saw:
// no display named at all, a display named where no server listens, or a server that refused
// us (in its own words).
std::string describeMissingDisplay();
