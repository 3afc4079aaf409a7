// SPDX-License-Identifier: Zlib
#include "platform/native/start_up_heap.h"

#include <malloc.h>

// glibc's own starting threshold.
static constexpr int START_UP_MAPPING_THRESHOLD = 128 * 1024;
// The highest threshold glibc itself would raise to on a 64-bit system.
static constexpr int FRAME_MAPPING_THRESHOLD = 32 * 1024 * 1024;

void mapLargeBlocksApart() {
    mallopt(M_MMAP_THRESHOLD, START_UP_MAPPING_THRESHOLD);
}

void keepLargeBlocksInHeap() {
    mallopt(M_MMAP_THRESHOLD, FRAME_MAPPING_THRESHOLD);
}
