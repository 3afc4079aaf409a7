#include "app/app.h"
#include "options/options.h"
#include "platform/files.h"

// The command line is read before anything of the window system is touched, so that --help,
// --version and a refused option never open a window.
int main(int argc, char* argv[]) {
    const CommandLine commandLine = parseCommandLine(argc, argv);
    if (commandLine.action != CommandLineAction::Run) {
        return reportCommandLine(commandLine);
    }
    programOptions = commandLine.options;
    setDataFolder(programOptions.dataDir.c_str());
    return WinMain(GetModuleHandleA(nullptr), nullptr, "", SW_SHOWDEFAULT);
}
