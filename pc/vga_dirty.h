// The picture's changed mark, on its own so that the text console and the
// status record (pc/console.cpp, pc/host.cpp) mark the picture changed
// without including the adapter, which includes them in turn; defined in
// pc/vga.cpp.
#pragma once

extern int vga_dirty;                 // set when the visible picture may have changed
