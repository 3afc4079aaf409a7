// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "vantorel_session.h"
#include "waiting.h"

namespace {

using DesktopEntryTest = VantorelSession;

// The keys of a desktop entry's main group.
std::map<std::string, std::string> readDesktopEntry(const std::filesystem::path& path) {
    std::map<std::string, std::string> keys;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos && line.front() != '#') {
            keys.emplace(line.substr(0, equals), line.substr(equals + 1));
        }
    }
    return keys;
}

// Installed to a prefix and started as a desktop menu or a shell in the home folder starts
// it: the entry's command, with no folder of its own, far from the source tree's assets.
TEST_F(DesktopEntryTest, StartsTheInstalledProgramFromTheHomeFolder) {
    const std::filesystem::path prefix = folder_ / "prefix";
    const ExitStatus installed =
        runTool({CMAKE_COMMAND, "--install", VANTOREL_BUILD_DIR, "--prefix", prefix.string()},
                environmentWith("DESTDIR", ""));
    ASSERT_TRUE(installed.exited && installed.code == 0)
        << "cmake --install: " << describe(installed);

    std::map<std::string, std::string> entry =
        readDesktopEntry(prefix / "share/applications/vantorel.desktop");
    ASSERT_EQ(entry["Exec"], (prefix / "bin/vantorel").string());
    EXPECT_EQ(entry.count("Path"), 0u) << "the entry still names a folder: " << entry["Path"];

    const std::filesystem::path home = folder_ / "home";
    std::filesystem::create_directories(home);
    startProgram(entry["Exec"], home);
    ASSERT_TRUE(waitForFirstFrame()) << programStderr();
    // The window shows the installed icon, as xprop describes a window's icon property.
    std::string icon;
    runTool({"xprop", "-id", std::to_string(window_), "_NET_WM_ICON"},
            environmentWith("DISPLAY", x_->displayName()), &icon);
    EXPECT_NE(icon.find("Icon (48 x 48)"), std::string::npos) << icon.substr(0, 200);
    xdotool({"keydown", "Escape"});
    const std::optional<ExitStatus> status = program_->waitForExit(WAIT_GUARD);
    xdotool({"keyup", "Escape"});
    ASSERT_TRUE(status) << "still running " << WAIT_GUARD.count() << " s after Escape";
    EXPECT_TRUE(status->exited && status->code == 0) << describe(*status);
}

}  // namespace
