// SPDX-License-Identifier: Zlib
#pragma once

#include "platform/xinput.h"

// A game controller's buttons for the commands of Space, T, M and H.
inline constexpr WORD BEHAVIOR_BUTTON = XINPUT_GAMEPAD_A;
inline constexpr WORD COLOR_MAP_BUTTON = XINPUT_GAMEPAD_B;
inline constexpr WORD SMOOTHING_BUTTON = XINPUT_GAMEPAD_X;
inline constexpr WORD HELP_BUTTON = XINPUT_GAMEPAD_Y;

// The demo's key commands: close, help, colour map, rotation speed, mouse sensitivity and
// smoothing, full screen and the camera's behaviour. Each fires in the frame its key (or its
// controller button) goes down.
void processKeys();
