// SPDX-License-Identifier: Zlib
// The page's files live in memory and go with the page: a file the program keeps between
// runs is kept as text in the page's localStorage, under the names of its folder and itself
// ("vantorel/settings.ini"), and written back into the program's files on the next visit
// before the program reads it. The program reads and checks the file as it reads any other,
// so the copy kept is taken as its own file would be, refused or warned about alike.

#include <emscripten.h>

#include "platform/files.h"

// clang-format off
EM_JS(void, jsRestoreKeptFile, (const char* path), {
    const name = UTF8ToString(path);
    let text = null;
    try {
        text = localStorage.getItem(name.split('/').slice(-2).join('/'));
    } catch (error) {
        // Storage turned off for the page: nothing was kept.
    }
    if (text === null) return;
    FS.mkdirTree(name.slice(0, name.lastIndexOf('/')));
    FS.writeFile(name, text);
});
// 1 when kept; 0 when the browser refuses (storage full, or turned off for the page).
EM_JS(int, jsKeepFile, (const char* path), {
    const name = UTF8ToString(path);
    try {
        localStorage.setItem(name.split('/').slice(-2).join('/'),
                             FS.readFile(name, { encoding: 'utf8' }));
        return 1;
    } catch (error) {
        return 0;
    }
});
// clang-format on

void restoreKeptFile(const char* path) {
    jsRestoreKeptFile(path);
}

std::string keepFile(const char* path) {
    return jsKeepFile(path) != 0
               ? std::string()
               : "the browser keeps nothing for this page (its storage is full or turned off)";
}
