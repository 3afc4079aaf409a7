// SPDX-License-Identifier: Zlib
#pragma once

// Start-up work that does not depend on what the program will ask for, done on a thread of its
// own while the main thread starts SDL and makes the window: loading the X server's GL driver
// and fontconfig's configuration. Part of the start-up (start_up.h), which alone calls these;
// main-thread calls. The configuration is taken through takeWarmFontConfig (start_up.h).
//
// The driver is loaded through a display connection of the thread's own, so that SDL's first
// GL call finds the library it loads for the same screen already mapped and set up. The thread
// keeps that connection, and with it the driver, until the program's own GL holds the driver.
// Nothing here can fail where the program sees it: the calls that need the driver or a font
// do their work and report their errors as before, and only find part of it done.

#include <fontconfig/fontconfig.h>

// Starts the thread, unless it runs already.
void startWarmUp();
// Lets the connection go (the program's GL context holds the driver by now, if it has one),
// waits for the thread, and frees a configuration nobody took.
void finishWarmUp();
