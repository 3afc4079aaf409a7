// SPDX-License-Identifier: Zlib
#pragma once

// Switches between the window and full-screen presentation; each call goes the other way.
void toggleFullScreen();
// The window was resized from outside (by the user or its host, once WM_SIZE has told the new
// size): a window whose back buffer is not of its client size gets one, with the projection
// for it, as a switch does. Full screen and an empty client area keep theirs.
void followClientSize();
