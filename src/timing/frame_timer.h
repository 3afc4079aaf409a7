// SPDX-License-Identifier: Zlib
#pragma once

// The frame time that drives the program: the mean of the recent frame intervals, with
// pauses left out, and the frames-per-second figure the overlay shows.

// Frames counted in the last full second; 0 until the first second has passed.
extern int framesPerSecond;

// The smoothed seconds per frame, measured from the previous call. Call once per frame.
float getElapsedTimeInSeconds();

// Counts one frame of elapsedTimeSec seconds and refreshes framesPerSecond once a second.
void updateFrameRate(float elapsedTimeSec);
