// SPDX-License-Identifier: Zlib
#pragma once

/// @file
/// What the shared library exports. It is built with hidden visibility: only what is marked
/// VANTOREL_CAMERA_API is in its table of symbols.

#if defined(__GNUC__) || defined(__clang__)
/// Marks a function or class of the package's interface; a program that uses the package
/// sees the same mark, so that it links also when it is built with hidden visibility.
#define VANTOREL_CAMERA_API __attribute__((visibility("default")))
#else
#define VANTOREL_CAMERA_API
#endif
