// SPDX-License-Identifier: Zlib
// Message boxes as a dialog on the page, with the same caption and text; the text goes to the
// console's error stream too, as the desktop writes it on stderr (a compiler's log there only
// up to its first errors).

#include <emscripten.h>

#include <cstdio>

#include "platform/readers/message_text.h"
#include "platform/window.h"

// Resolves once the user dismisses the dialog; 0 when the page has no dialog to show.
// clang-format off
EM_ASYNC_JS(int, jsShowDialog, (const char* caption, const char* text), {
    if (!window.vantorelPage) return 0;
    await window.vantorelPage.showDialog(UTF8ToString(caption), UTF8ToString(text));
    return 1;
});
// clang-format on

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT) {
    const char* shownText = text != nullptr ? text : "";
    const char* shownCaption = caption != nullptr ? caption : "Error";
    const bool printed = std::fprintf(stderr, "%s\n", boundedErrorLog(shownText).c_str()) > 0;
    std::fflush(stderr);
    const bool boxed = jsShowDialog(shownCaption, shownText) != 0;
    return printed || boxed ? IDOK : 0;
}
