#include "app/app.h"
#include "options/options.h"

// The command line is read before anything of the window system is touched, so that --help,
// --version and a refused option never open a window.
int main(int argc, char* argv[]) {
    const CommandLine commandLine = parseCommandLine(argc, argv);
    if (commandLine.action != CommandLineAction::Run) {
        return reportCommandLine(commandLine);
    }
    programOptions = commandLine.options;
    return WinMain(GetModuleHandleA(nullptr), nullptr, "", SW_SHOWDEFAULT);
}
