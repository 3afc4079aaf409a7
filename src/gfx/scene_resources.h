// SPDX-License-Identifier: Zlib
#pragma once

// The scene's resources (font, textures, effect), device-loss recovery and release.

#include "platform/d3dx.h"

extern ID3DXFont* font;
extern ID3DXEffect* effect;
extern IDirect3DTexture9* nullTexture;
extern IDirect3DTexture9* colorMap;
extern IDirect3DTexture9* normalMap;

// Lets the wood textures' files be decoded while the device is made, before initApplication
// asks for them.
void readTexturesAhead();
// Throws std::runtime_error with the failure's text on the first failing step.
void initApplication();
bool initFont();
// The screen's dots per inch changed: a font made for the new value takes the old one's place,
// which stays when none can be made.
void remakeFont();
bool initNullTexture();
// Throws std::runtime_error with the compiler's text when creation fails with one.
bool loadEffect();
bool resetDevice();
void cleanupApplication();
void cleanup();
