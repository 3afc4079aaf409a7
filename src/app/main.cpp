// SPDX-License-Identifier: Zlib
#include "app/app.h"
#include "app/benchmark_run.h"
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
    startBenchmark(programOptions.benchmarkFrames, programOptions.warmupFrames);
    const int exitStatus =
        finishJournals(WinMain(GetModuleHandleA(nullptr), nullptr, "", SW_SHOWDEFAULT));
    // A benchmark that could not measure all its frames has no figures to give.
    constexpr int BENCHMARK_INCOMPLETE = 1;
    return finishBenchmark() ? exitStatus : BENCHMARK_INCOMPLETE;
}
