#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "vantorel_session.h"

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

// As a desktop menu starts it: the entry's command, in the entry's folder, far from the
// source tree's assets.
TEST_F(DesktopEntryTest, StartsTheInstalledProgramInItsAssetsFolder) {
    const std::filesystem::path prefix = folder_ / "prefix";
    const ExitStatus installed =
        runTool({CMAKE_COMMAND, "--install", VANTOREL_BUILD_DIR, "--prefix", prefix.string()},
                environmentWith("DESTDIR", ""));
    ASSERT_TRUE(installed.exited && installed.code == 0)
        << "cmake --install: " << describe(installed);

    std::map<std::string, std::string> entry =
        readDesktopEntry(prefix / "share/applications/vantorel.desktop");
    ASSERT_FALSE(entry["Exec"].empty()) << "no Exec in the installed desktop entry";
    ASSERT_FALSE(entry["Path"].empty()) << "no Path in the installed desktop entry";

    startProgram(entry["Exec"], entry["Path"]);
    ASSERT_TRUE(waitForFirstFrame());
    tapKey("Escape");
    const std::optional<ExitStatus> status = program_->waitForExit(seconds(3));
    ASSERT_TRUE(status) << "still running after Escape";
    EXPECT_TRUE(status->exited && status->code == 0) << describe(*status);
}

}  // namespace
