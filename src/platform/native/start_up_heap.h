// SPDX-License-Identifier: Zlib
#pragma once

// Start-up decodes images and rasterises the font in buffers of megabytes that it frees at
// once. Left to glibc, the first such free raises the size from which a block gets a mapping
// of its own, so the later buffers come from the heap and their pages stay resident behind
// what the frames keep. From the backend's start until the first frame is shown, large blocks
// are mapped apart and given back when freed; after it, the frames' own large blocks are kept
// in the heap and reused, as glibc would do.
void mapLargeBlocksApart();
void keepLargeBlocksInHeap();
