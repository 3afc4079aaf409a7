// SPDX-License-Identifier: Zlib
#pragma once

// The frame-rate benchmark that --frames asks for: the real start-up and message loop, timed
// on the real clock, also when a replayed journal sets the program's own clock.

// Off until started. The first frame ends the start-up, warm-up frames follow, then the
// measured ones.
void startBenchmark(int measuredFrames, int warmupFrames);

// Called by the message loop after every frame it ran. After the last measured frame, prints
// one line of figures on stdout and closes the window as the system's close command does.
void countBenchmarkFrame();

// True unless a benchmark was started and the program ended before its last measured frame,
// which one line on stderr then says.
bool finishBenchmark();
