// SPDX-License-Identifier: Zlib
#pragma once

// The demo's key commands: close, help, colour map, rotation speed, mouse sensitivity and
// smoothing, full screen and the camera's behaviour. Each fires in the frame its key goes down.
void processKeys();
