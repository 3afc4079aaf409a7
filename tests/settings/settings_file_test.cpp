// SPDX-License-Identifier: Zlib
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "settings/settings_file.h"
#include "temporary_folder.h"

namespace {

namespace fs = std::filesystem;

// Checks the settings file on a real file system: where its path lies, what a read accepts, how a
// write replaces the file, and how a changed setting gets into a file the user already has. Each
// test that touches files works in a temporary folder of its own. Results are looked at through
// the small helpers here, which use streams and stat directly, so an error in readSettingsFile
// cannot hide one in writeSettingsFile. The largest test runs the whole path of read, parse,
// change and write over a table of awkward files.
std::string contentsOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Follows links, so for a link these are the permissions of its target. The mask drops the file
// type bits, and the zeroed status makes a path that cannot be examined give 0.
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
    // An empty or relative configHome counts as unset and home takes over; trailing slashes are
    // dropped, so "/cfg//" gives the same path as "/cfg". When home is no absolute path either,
    // the result is empty instead of a path relative to the working directory.
    const Case cases[] = {
        {"/cfg", "/home/u", "/cfg/vantorel/settings.ini"},
        {nullptr, "/home/u", "/home/u/.config/vantorel/settings.ini"},
        {"", "/home/u", "/home/u/.config/vantorel/settings.ini"},
        {"relative/cfg", "/home/u", "/home/u/.config/vantorel/settings.ini"},
        {"/cfg//", "/home/u", "/cfg/vantorel/settings.ini"},
        {nullptr, "/home/u/", "/home/u/.config/vantorel/settings.ini"},
        {"/", "/home/u", "/vantorel/settings.ini"},
        {nullptr, "relative", ""},
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        // A null char pointer must not be streamed, so unset values are printed by name.
        EXPECT_EQ(settingsFilePath(c.configHome, c.home), c.path)
            << (c.configHome ? c.configHome : "(unset)") << ", " << (c.home ? c.home : "(unset)");
    }
}

TEST(SettingsFile, AMissingFileIsNoProblem) {
    TemporaryFolder folder("settings");
    // In the second path the folder is missing as well as the file; both count as simply not
    // found.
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
    // One byte over the limit, and the next file exactly at it, pin the boundary: the limit itself
    // is still allowed.
    std::ofstream(folder / "large.ini") << std::string(SETTINGS_FILE_LIMIT + 1, '#');
    std::ofstream(folder / "full.ini") << std::string(SETTINGS_FILE_LIMIT, '#');
    // A link is judged by what it leads to, so this one reads like full.ini itself.
    fs::create_symlink(folder / "full.ini", folder / "link.ini");

    EXPECT_EQ(readSettingsFile(folder / "folder.ini").problem, "is not a regular file");
    EXPECT_EQ(readSettingsFile(folder / "fifo.ini").problem, "is not a regular file");
    const SettingsFileText large = readSettingsFile(folder / "large.ini");
    // found stays true for a refused file, which sets it apart from a missing one; the text is
    // left empty instead of holding the part that fits.
    EXPECT_TRUE(large.found);
    EXPECT_NE(large.problem.find("larger than 64 KiB"), std::string::npos) << large.problem;
    EXPECT_EQ(large.text, "");
    for (const char* name : {"full.ini", "link.ini"}) {
        const SettingsFileText full = readSettingsFile(folder / name);
        EXPECT_EQ(full.problem, "") << name;
        EXPECT_EQ(full.text.size(), SETTINGS_FILE_LIMIT) << name;
    }
}

TEST(SettingsFile, WritingMakesThePrivateFoldersAndLeavesNothingElse) {
    TemporaryFolder folder("settings");
    const fs::path path = folder / "config" / "vantorel" / "settings.ini";
    EXPECT_EQ(writeSettingsFile(path, "first\n"), "");
    // The first write has to make both folders, and this one meets a file that is already there.
    // The text must then be the second alone, not both.
    EXPECT_EQ(writeSettingsFile(path, "second\n"), "");
    EXPECT_EQ(contentsOf(path), "second\n");
    EXPECT_EQ(permissionsOf(folder / "config"), 0700);
    EXPECT_EQ(permissionsOf(folder / "config" / "vantorel"), 0700);
    EXPECT_EQ(permissionsOf(path), 0600);
    // An entry besides settings.ini would be a new file left behind by one of the two writes.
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
    // A plain file where the path needs a folder, so the folder cannot be made.
    std::ofstream(folder / "plain") << "a file";
    const std::string underFile = writeSettingsFile(folder / "plain" / "settings.ini", "x\n");
    EXPECT_NE(underFile.find("plain"), std::string::npos) << underFile;
    EXPECT_NE(underFile.find("Not a directory"), std::string::npos) << underFile;

    // A folder that is not empty stands where the file should go. A file cannot be renamed over a
    // folder, and "inside" shows that the folder was not cleared to make room.
    fs::create_directories(folder / "settings.ini" / "inside");
    const std::string overFolder = writeSettingsFile(folder / "settings.ini", "x\n");
    EXPECT_NE(overFolder.find("cannot replace"), std::string::npos) << overFolder;
    EXPECT_TRUE(fs::exists(folder / "settings.ini" / "inside"));
    // The two are "plain" and the folder "settings.ini"; a third would be the new file the failed
    // write had prepared.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 2);
}

// A file size limit (ulimit -f) is a disk that takes nothing more: the write says so, and the
// program goes on with the old file as it was and nothing beside it.
TEST(SettingsFile, AWritePastTheFileSizeLimitSaysWhyAndTheProgramGoesOn) {
    TemporaryFolder folder("settings");
    const fs::path path = folder / "settings.ini";
    std::ofstream(path) << "rotation_speed = 0.5\n";
    // The limit applies to a whole process, and once the hard limit is lowered an ordinary user
    // cannot raise it again. A child takes it on, so the test process can still write files.
    const pid_t child = fork();
    if (child == 0) {
        // Both the soft and the hard limit are 0, so even the first byte is too many. Such a write
        // also raises SIGXFSZ, which ends a process by default; a child that died of it would fail
        // the WIFEXITED check below.
        const rlimit nothing = {0, 0};
        setrlimit(RLIMIT_FSIZE, &nothing);
        const std::string problem = writeSettingsFile(path, "rotation_speed = 0.6\n");
        // _exit leaves at once, without running the exit handlers or flushing the output buffers
        // copied from the parent. The exit status is the child's only report.
        _exit(problem.find("File too large") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    // Waiting first makes sure the child is done before its folder is examined.
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(contentsOf(path), "rotation_speed = 0.5\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

// What a file is, without reading it: a write that replaced it changes its inode.
struct FileState {
    ino_t inode = 0;
    mode_t mode = 0;
    off_t size = 0;
    // The target as the link spells it; empty for anything that is not a link.
    std::string link;

    // Compares all four members, so a file rewritten with the same text still differs by its
    // inode.
    bool operator==(const FileState&) const = default;
};

// lstat looks at the link itself, so a link replaced by a plain file shows up as a change; stat
// would describe the target instead.
FileState stateOf(const fs::path& path) {
    struct stat status = {};
    lstat(path.c_str(), &status);
    return {status.st_ino, status.st_mode, status.st_size,
            fs::is_symlink(path) ? fs::read_symlink(path).string() : ""};
}

void writeFile(const fs::path& path, const std::string& text, int permissions = 0600) {
    std::ofstream(path, std::ios::binary) << text;
    // The mode is set once the stream has closed: a file with permissions 0 could not be opened
    // for writing first, and chmod, unlike creation, is not cut by the umask.
    chmod(path.c_str(), static_cast<mode_t>(permissions));
}

// The user's file is theirs: one the program could not read whole and understand is never
// written over, and one it can is changed in its changed values alone, where it is.
TEST(SettingsFile, AChangeIsWrittenOnlyIntoAFileReadWholeAndUnderstood) {
    TemporaryFolder folder("settings");
    const fs::path path = folder / "settings.ini";
    const struct {
        const char* name;
        // Sets up the case's file at path; folder is for whatever else it needs, such as the
        // target of a link.
        void (*make)(const fs::path& path, const fs::path& folder);
        // Empty when the change is to be written; else a part of why it is not.
        const char* refusal;
        // Left empty in a case without a refusal, it stands for the complete text formatSettings
        // gives, as there was no earlier text to keep.
        std::string written;  // the file's text after a write
        int permissions;      // the written file's
        bool unreadableByRoot;
    } cases[] = {
        {"a file the user may not read",
         [](const fs::path& p, const fs::path&) { writeFile(p, "rotation_speed = 0.5\n", 0); },
         "cannot be read: Permission denied", "", 0, true},
        {"a file over the limit",
         [](const fs::path& p, const fs::path&) {
             // All one comment line, so the size is the only ground for refusing it.
             writeFile(p, std::string(SETTINGS_FILE_LIMIT + 1, '#'));
         },
         "larger than 64 KiB", "", 0, false},
        {"a FIFO", [](const fs::path& p, const fs::path&) { mkfifo(p.c_str(), 0600); },
         "is not a regular file", "", 0, false},
        // A link to a device is refused alike; a FIFO here keeps a faulty write in the folder.
        {"a link to a FIFO",
         [](const fs::path& p, const fs::path& f) {
             fs::create_directory(f / "dotfiles");
             mkfifo((f / "dotfiles" / "fifo").c_str(), 0600);
             fs::create_symlink(f / "dotfiles" / "fifo", p);
         },
         "is not a regular file", "", 0, false},
        {"a UTF-16 file",
         [](const fs::path& p, const fs::path&) {
             // The length is given because the text holds zero bytes: without it the string would
             // end after the first three of the twelve.
             writeFile(p, std::string("\xFF\xFEr\0o\0t\0=\0\n\0", 12));
         },
         "is not text in UTF-8", "", 0, false},
        {"a read-only file",
         [](const fs::path& p, const fs::path&) { writeFile(p, "rotation_speed = 0.5\n", 0400); },
         "is read-only, so it is left as it is", "", 0, false},
        {"comments, unknown and bad lines stay; the value changes in place",
         [](const fs::path& p, const fs::path&) {
             writeFile(p, "# mine\nspeed = 2\nmouse_smoothing = yes\nrotation_speed = 0.5\n");
         },
         "", "# mine\nspeed = 2\nmouse_smoothing = yes\nrotation_speed = 0.6\n", 0600, false},
        {"a byte order mark stays",
         [](const fs::path& p, const fs::path&) {
             writeFile(p, "\xEF\xBB\xBFrotation_speed = 0.5\n");
         },
         "", "\xEF\xBB\xBFrotation_speed = 0.6\n", 0600, false},
        {"the file keeps its permissions",
         [](const fs::path& p, const fs::path&) { writeFile(p, "rotation_speed = 0.5\n", 0644); },
         "", "rotation_speed = 0.6\n", 0644, false},
        {"a link's target is written and the link stays",
         [](const fs::path& p, const fs::path& f) {
             fs::create_directory(f / "dotfiles");
             writeFile(f / "dotfiles" / "vantorel.ini", "rotation_speed = 0.5\n", 0640);
             // A relative target is resolved from the folder that holds the link, so it finds the
             // file made in the line above.
             fs::create_symlink("dotfiles/vantorel.ini", p);
         },
         "", "rotation_speed = 0.6\n", 0640, false},
        {"a link to a file that is not there makes it",
         [](const fs::path& p, const fs::path& f) {
             fs::create_directory(f / "dotfiles");
             // The target is not made, so the write has to create vantorel.ini inside dotfiles and
             // leave the link pointing at it.
             fs::create_symlink(f / "dotfiles" / "vantorel.ini", p);
         },
         "", "", 0600, false},
    };
    for (const auto& entry : cases) {
        // Permissions 0 do not stop root from reading, so the expected refusal would not come.
        if (entry.unreadableByRoot && geteuid() == 0) {
            std::printf("skipped as root, who reads every file: %s\n", entry.name);
            continue;
        }
        fs::remove_all(folder / "dotfiles");
        // Removes the link itself when the last case left one, not its target. Without this
        // clearing, making the next file could write through an old link or fail because the name
        // is taken.
        fs::remove(path);
        entry.make(path, folder.path());
        // Taken before the read and the write, so that a change made by either would show.
        const FileState before = stateOf(path);
        const SettingsFileText read = readSettingsFile(path);
        // The starting values come from the file's own text, as in the program, so rotationSpeed
        // is the one value that differs in the update.
        const Settings start = parseSettings(read.text).settings;
        Settings changed = start;
        changed.rotationSpeed = 0.6f;
        const std::string problem = writeChangedSettings(path, start, changed);
        if (*entry.refusal != '\0') {
            EXPECT_NE(problem.find(entry.refusal), std::string::npos)
                << entry.name << ": " << problem;
            EXPECT_EQ(stateOf(path), before) << entry.name;
            continue;
        }
        EXPECT_EQ(problem, "") << entry.name;
        const std::string expected =
            entry.written.empty() ? formatSettings(changed) : entry.written;
        EXPECT_EQ(contentsOf(path), expected) << entry.name;
        EXPECT_EQ(permissionsOf(path), entry.permissions) << entry.name;
        // Only the link is compared after a write, since the file's size and inode may rightly
        // change.
        EXPECT_EQ(stateOf(path).link, before.link) << entry.name;
    }
    int left = 0;
    for (const auto& file : fs::directory_iterator(folder.path())) {
        // New files carry ".vantorel-" in their names while they are being written. The count is
        // taken once, after all the cases, so it covers refused writes as well as finished ones.
        left += file.path().filename().string().find(".vantorel-") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(left, 0);
}

// A new file that a stopped write left is removed; one that a running write holds, and the
// user's own files of like names, stay.
TEST(SettingsFile, StaleNewFilesOfOursAreRemoved) {
    TemporaryFolder folder("settings");
    const fs::path path = folder / "settings.ini";
    // Of these, only the first name ending in a1B2c3 is to go. A stale file has the settings
    // file's own name, then ".vantorel-" and six characters: "toolong" has seven, and other.ini
    // belongs to a different file.
    for (const char* name :
         {"settings.ini", "settings.ini.vantorel-a1B2c3", "settings.ini.vantorel-held00",
          "settings.ini.backup", "settings.ini.vantorel-toolong", "other.ini.vantorel-a1B2c3"}) {
        writeFile(folder / name, "x\n");
    }
    // flock belongs to the open file, not to the process, so this lock stands in the way of
    // removeStaleSettingsFiles even though the same process holds it.
    const int held = open((folder / "settings.ini.vantorel-held00").c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    // The name fits the pattern but it is a link, not a regular file, so it must stay even when
    // its target is removed.
    fs::create_symlink("settings.ini.vantorel-a1B2c3", folder / "settings.ini.vantorel-link00");
    removeStaleSettingsFiles(path);
    // Closing gives the lock up, so it has to wait until the removal has run.
    close(held);
    std::vector<std::string> left;
    for (const auto& file : fs::directory_iterator(folder.path())) {
        left.push_back(file.path().filename().string());
    }
    // A directory is listed in no fixed order; sorting makes the comparison below exact.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"other.ini.vantorel-a1B2c3", "settings.ini",
                                              "settings.ini.backup", "settings.ini.vantorel-held00",
                                              "settings.ini.vantorel-link00",
                                              "settings.ini.vantorel-toolong"}));
}

}  // namespace
