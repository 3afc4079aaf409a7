// SPDX-License-Identifier: Zlib
#pragma once

// Touch on the canvas, steering as a phone's 3D demos let it: the first finger's drag is
// mouse motion, which turns the camera, and a second finger held down is W held, which moves
// it forward, until that finger lifts. The page keeps the canvas's touches to itself: they
// neither scroll nor zoom the page, nor come again as mouse clicks. Web-internal.

// Starts or stops following the canvas's touches; stopping forgets the fingers.
void listenToTouches(bool on);

// True once a finger has touched the canvas: the touches are then the program's alone, as a
// locked pointer's motion is, so an exclusive mouse may take them.
bool touchesTaken();
