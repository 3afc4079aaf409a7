// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "settings/settings_file.h"
#include "temporary_folder.h"

namespace {

namespace fs = std::filesystem;

// Checks where the settings file is looked for, what is read from it and how it is replaced. The
// path test works on strings alone, while the others use real files in a TemporaryFolder of their
// own, so they share no state. Results are judged by the returned text or problem and, after
// writing, by the file's contents, its permission bits and the number of entries left in its
// folder.
std::string contentsOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Keeps the nine permission bits and drops the file type, so the result compares directly with
// values such as 0600. The status starts zeroed, so a path that cannot be examined gives 0, which
// no check here expects.
int permissionsOf(const fs::path& path) {
    struct stat status = {};
    stat(path.c_str(), &status);
    return static_cast<int>(status.st_mode & 0777);
}

TEST(SettingsFile, PathFollowsTheBaseDirectoryRules) {
    struct Case {
        const char* configHome;
        const char* home;
        const char* path;
    };
    // An unset, empty or relative configHome falls back to .config under home. A relative or unset
    // home leaves no usable place, and the path is then empty. An absolute configHome is used
    // directly, without .config.
    const Case cases[] = {
        {"/cfg", "/home/u", "/cfg/vantorel/settings.ini"},
        {nullptr, "/home/u", "/home/u/.config/vantorel/settings.ini"},
        {"", "/home/u", "/home/u/.config/vantorel/settings.ini"},
        {"relative/cfg", "/home/u", "/home/u/.config/vantorel/settings.ini"},
        {nullptr, "relative", ""},
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        // Streaming a null char pointer is not allowed, so unset values are printed as a word.
        EXPECT_EQ(settingsFilePath(c.configHome, c.home), c.path)
            << (c.configHome ? c.configHome : "(unset)") << ", " << (c.home ? c.home : "(unset)");
    }
}

TEST(SettingsFile, AMissingFileIsNoProblem) {
    TemporaryFolder folder("settings");
    // The first path lacks only the file, the second its folder as well. Both must look like a
    // first start: nothing found and nothing to report.
    for (const fs::path& path : {folder / "settings.ini", folder / "none" / "settings.ini"}) {
        const SettingsFileText read = readSettingsFile(path);
        EXPECT_FALSE(read.found);
        EXPECT_EQ(read.problem, "");
    }
}

// Only a regular file of at most the limit is read; a FIFO is refused without waiting on it.
TEST(SettingsFile, OnlyARegularFileWithinTheLimitIsRead) {
    TemporaryFolder folder("settings");
    fs::create_directory(folder / "folder.ini");
    ASSERT_EQ(mkfifo((folder / "fifo.ini").c_str(), 0600), 0);
    // One byte over the limit is the smallest size refused, and the next line makes the largest
    // size accepted. Each stream is a temporary that closes at the end of its statement, so the
    // bytes are on disk before they are read.
    std::ofstream(folder / "large.ini") << std::string(SETTINGS_FILE_LIMIT + 1, '#');
    std::ofstream(folder / "full.ini") << std::string(SETTINGS_FILE_LIMIT, '#');
    fs::create_symlink(folder / "full.ini", folder / "link.ini");

    EXPECT_EQ(readSettingsFile(folder / "folder.ini").problem, "is not a regular file");
    EXPECT_EQ(readSettingsFile(folder / "fifo.ini").problem, "is not a regular file");
    // A file that is too large counts as found, unlike a missing one, but none of its text is
    // handed over, so a cut-off part is never parsed.
    const SettingsFileText large = readSettingsFile(folder / "large.ini");
    EXPECT_TRUE(large.found);
    EXPECT_NE(large.problem.find("larger than 64 KiB"), std::string::npos) << large.problem;
    EXPECT_EQ(large.text, "");
    // The link leads to the full file, which shows that the target's type and size count, not the
    // link's.
    for (const char* name : {"full.ini", "link.ini"}) {
        const SettingsFileText full = readSettingsFile(folder / name);
        EXPECT_EQ(full.problem, "") << name;
        EXPECT_EQ(full.text.size(), SETTINGS_FILE_LIMIT) << name;
    }
}

TEST(SettingsFile, WritingMakesThePrivateFoldersAndLeavesNothingElse) {
    TemporaryFolder folder("settings");
    const fs::path path = folder / "config" / "vantorel" / "settings.ini";
    // The first write has to make both folders; the second finds them there and has to replace the
    // file rather than add to it.
    EXPECT_EQ(writeSettingsFile(path, "first\n"), "");
    EXPECT_EQ(writeSettingsFile(path, "second\n"), "");
    EXPECT_EQ(contentsOf(path), "second\n");
    EXPECT_EQ(permissionsOf(folder / "config"), 0700);
    EXPECT_EQ(permissionsOf(folder / "config" / "vantorel"), 0700);
    EXPECT_EQ(permissionsOf(path), 0600);
    // A temporary file left behind by either write would raise the count above 1.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(path.parent_path())) {
        ++files;
    }
    EXPECT_EQ(files, 1);
}

// A folder that cannot be made or a file that cannot be replaced is named, and what was
// there stays.
TEST(SettingsFile, AWriteThatCannotBeDoneSaysWhyAndKeepsTheOldFile) {
    TemporaryFolder folder("settings");
    // A plain file stands where a parent folder is needed, so the folder cannot be made. The
    // message must give both the path and the system's reason.
    std::ofstream(folder / "plain") << "a file";
    const std::string underFile = writeSettingsFile(folder / "plain" / "settings.ini", "x\n");
    EXPECT_NE(underFile.find("plain"), std::string::npos) << underFile;
    EXPECT_NE(underFile.find("Not a directory"), std::string::npos) << underFile;

    // A folder that is not empty takes the target's name, so a file cannot be put in its place.
    // The inner folder shows afterwards that nothing was removed to make room.
    fs::create_directories(folder / "settings.ini" / "inside");
    const std::string overFolder = writeSettingsFile(folder / "settings.ini", "x\n");
    EXPECT_NE(overFolder.find("cannot replace"), std::string::npos) << overFolder;
    EXPECT_TRUE(fs::exists(folder / "settings.ini" / "inside"));
    // Only plain and settings.ini may remain; a third entry would be a leftover of the failed
    // write.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 2);
}

}  // namespace
