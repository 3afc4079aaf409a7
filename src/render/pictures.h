// SPDX-License-Identifier: Zlib
#pragma once

// Pictures of drawn frames: the frames the command line names, and one whenever the user asks
// (F12), numbered in the user's pictures folder.

#include <functional>
#include <string>
#include <vector>

// Asks for a picture of the next frame drawn, saved into the pictures folder; its path is
// printed on stdout.
void requestPicture();

// Called for every drawn frame between EndScene and Present: counts the frame (the first is
// 1) and saves the pictures asked for it. A picture that cannot be saved is named on stderr.
void savePictures();

// Reads an environment variable: its value, or null when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

struct PicturesFolder {
    std::string path;
    // The folders named for pictures that were passed over, each with what named it, such as
    // "/home/ann/Pictures (named in /home/ann/.config/user-dirs.dirs)"; empty when the folder
    // is the first one named.
    std::vector<std::string> passedOver;
};

// The user's pictures folder: $XDG_PICTURES_DIR, else the XDG_PICTURES_DIR line of
// user-dirs.dirs in $XDG_CONFIG_HOME (default ~/.config), else the home folder. A folder that
// does not exist is passed over like an unset one.
PicturesFolder picturesFolder(const EnvironmentLookup& environment);

// One line for stderr saying which named folders were passed over and where the picture went
// instead; empty when none was.
std::string fallBackNote(const PicturesFolder& folder);

// folder/vantorel-NNNN.png with the lowest number from 1 that names no file yet.
std::string nextPicturePath(const std::string& folder);
