// SPDX-License-Identifier: Zlib
#pragma once

// Switches between the window and full-screen presentation; each call goes the other way.
void toggleFullScreen();
