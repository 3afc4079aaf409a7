@technique T
// SPDX-License-Identifier: Zlib
@pass p vertex=v fragment=f
@vertex v
void main() {}
@fragment f
void main() {}
