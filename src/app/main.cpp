// SPDX-License-Identifier: Zlib
#include "app/app.h"
#include "app/journal_run.h"
#include "app/remembered_settings.h"
#include "options/options.h"
#include "platform/files.h"

// The command line is read before anything of the window system is touched, so that --help,
// --version and a refused option never open a window.
int main(int argc, char* argv[]) {
    const CommandLine commandLine = parseCommandLine(argc, argv);
    if (commandLine.action != CommandLineAction::Run) {
        return reportCommandLine(commandLine);
    }
    setDataFolder(commandLine.options.dataDir.c_str());
    // A journal that cannot be used is refused like a bad option.
    constexpr int BAD_JOURNAL = 2;
    if (!startJournals(commandLine.options)) {
        return BAD_JOURNAL;
    }
    programOptions = loadRememberedSettings(commandLine.options);
    return finishJournals(WinMain(GetModuleHandleA(nullptr), nullptr, "", SW_SHOWDEFAULT));
}
