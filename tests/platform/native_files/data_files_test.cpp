// SPDX-License-Identifier: Zlib
#include "platform/native/data_files.h"

#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "platform/files.h"
#include "platform/native/backend.h"

using ::testing::ElementsAre;

namespace fs = std::filesystem;

namespace {

// An installed program under /opt/vt, with a home folder and nothing else set.
DataFolderSources installedUnderOpt() {
    DataFolderSources sources;
    // The install folder comes from this path by dropping the program's name and its `bin` folder:
    // /opt/vt/bin/vantorel gives /opt/vt/share/vantorel.
    sources.executable = "/opt/vt/bin/vantorel";
    sources.home = "/home/user";
    return sources;
}

}  // namespace

// ElementsAre compares the order as well as the contents, so this fixes which folder wins when
// several hold a file. The empty path stands for the working folder. With dataHome and dataDirs
// unset, home supplies .local/share and the two /usr folders follow.
TEST(DataFolders, WorkingFolderThenInstallThenDataHomeThenDataDirs) {
    EXPECT_THAT(
        dataFolders(installedUnderOpt()),
        ElementsAre(fs::path(), "/opt/vt/share/vantorel", "/home/user/.local/share/vantorel",
                    "/usr/local/share/vantorel", "/usr/share/vantorel"));

    DataFolderSources set = installedUnderOpt();
    set.dataHome = "/data/home";
    // Split at the colons this is four entries: "/first/", "relative/dir", an empty one and
    // "/second". The relative and the empty entry are dropped, which leaves two folders.
    set.dataDirs = "/first/:relative/dir::/second";
    EXPECT_THAT(dataFolders(set),
                ElementsAre(fs::path(), "/opt/vt/share/vantorel", "/data/home/vantorel",
                            "/first/vantorel", "/second/vantorel"));
}

TEST(DataFolders, RelativeOrMissingBaseFoldersAreSkippedAndRepeatsDropped) {
    DataFolderSources sources;
    sources.executable = "/usr/bin/vantorel";
    sources.dataHome = "here";
    // Both this entry and the executable in /usr/bin lead to /usr/share/vantorel, which must be
    // listed once. The relative dataHome adds nothing, and home is still empty here.
    sources.dataDirs = "/usr/share/";
    EXPECT_THAT(dataFolders(sources), ElementsAre(fs::path(), "/usr/share/vantorel"));

    // A program whose path is unknown adds no folder of its own.
    sources.executable.clear();
    sources.dataHome.clear();
    sources.home = "/h";
    sources.dataDirs = "/d";
    EXPECT_THAT(dataFolders(sources),
                ElementsAre(fs::path(), "/h/.local/share/vantorel", "/d/vantorel"));
}

// A folder named outright is used as it stands: no program name is appended, a relative path is
// accepted, and the folders from the executable and home, still set here, disappear.
TEST(DataFolders, AChosenFolderOrElseTheEnvironmentsIsTheOnlyOne) {
    DataFolderSources sources = installedUnderOpt();
    sources.environmentFolder = "/from/environment";
    EXPECT_THAT(dataFolders(sources), ElementsAre("/from/environment"));
    sources.chosenFolder = "relative/choice";
    EXPECT_THAT(dataFolders(sources), ElementsAre("relative/choice"));
}

// Real folders: a working folder and a data home, each maybe holding the file.
class LocateDataFile : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vantorel-files-XXXXXX").string();
        // mkdtemp writes the unique name over the X's in place, so the string must be modifiable
        // and is only a usable path afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "work");
        fs::create_directories(root_ / "home/vantorel");
        fs::current_path(root_ / "work");
        setenv("XDG_DATA_HOME", (root_ / "home").c_str(), 1);
        // This folder is never created, so system folders cannot supply a file, yet it must still
        // appear in the list of places searched.
        setenv("XDG_DATA_DIRS", (root_ / "none").c_str(), 1);
        // A value inherited from the caller or left by another test in this process would replace
        // the whole folder list.
        unsetenv("VANTOREL_DATA_DIR");
    }
    // remove_all deletes a symbolic link itself without following it, so the looping link one test
    // makes is no obstacle.
    void TearDown() override { fs::remove_all(root_); }

    // The temporary stream closes at the end of the statement, so the file is on disk on return.
    // The parent folder must exist already, as a failed open goes unreported.
    void makeFile(const fs::path& path) { std::ofstream(path) << "x"; }

    fs::path root_;
};

TEST_F(LocateDataFile, PrefersTheWorkingFolderAndKeepsTheBareNameThere) {
    makeFile(root_ / "home/vantorel/a.jpg");
    EXPECT_EQ(locateDataFile("a.jpg"), (root_ / "home/vantorel/a.jpg").string());
    // The copy in the data home stays, so the changed answer shows both the precedence and that an
    // earlier result for the name is not reused.
    makeFile(root_ / "work/a.jpg");
    EXPECT_EQ(locateDataFile("a.jpg"), "a.jpg");
}

TEST_F(LocateDataFile, TheChosenFolderWinsOverTheEnvironmentsAndTheWorkingFolder) {
    makeFile(root_ / "work/a.jpg");
    fs::create_directories(root_ / "chosen");
    fs::create_directories(root_ / "environment");
    makeFile(root_ / "chosen/a.jpg");
    makeFile(root_ / "environment/a.jpg");
    setenv("VANTOREL_DATA_DIR", (root_ / "environment").c_str(), 1);
    // The environment's folder has to be checked before setDataFolder, which hides it from then
    // on.
    EXPECT_EQ(locateDataFile("a.jpg"), (root_ / "environment/a.jpg").string());
    setDataFolder((root_ / "chosen").c_str());
    EXPECT_EQ(locateDataFile("a.jpg"), (root_ / "chosen/a.jpg").string());
}

TEST_F(LocateDataFile, AFileFoundNowhereKeepsItsNameAndTheFoldersAreListed) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(locateDataFile("missing.fx"), "missing.fx");
    const std::string listed = ::testing::internal::GetCapturedStderr();
    // The working folder is listed by its full path, although the search holds it as an empty one,
    // and it must come first. The other folders may stand anywhere after it.
    const std::string expectedStart =
        "Looked for missing.fx in:\n  " + (root_ / "work").string() + "\n";
    EXPECT_EQ(listed.substr(0, expectedStart.size()), expectedStart);
    EXPECT_NE(listed.find("  " + (root_ / "home/vantorel").string() + "\n"), std::string::npos)
        << listed;
    EXPECT_NE(listed.find("  " + (root_ / "none/vantorel").string() + "\n"), std::string::npos)
        << listed;
}

// What a message box shows under its text: the folders, as stderr listed them, and what to do;
// once written to stderr, it is forgotten.
TEST_F(LocateDataFile, AFileFoundNowhereIsExplainedWithTheFoldersAndTheRemedy) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(locateDataFile("missing.fx"), "missing.fx");
    const std::string listed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(dataFileReason("missing.fx", "missing.fx", "no such file"),
              "found in none of the folders searched, listed above");
    EXPECT_EQ(failureDetails(), listed + DATA_FILE_REMEDY + "\n");

    ::testing::internal::CaptureStderr();
    // Only the remedy is written here, because the search already put the folder list on stderr.
    writeFailureReasons();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string(DATA_FILE_REMEDY) + "\n");
    EXPECT_EQ(failureDetails(), "");
}

// A place where the search cannot tell whether the file is there is passed over, since a
// later folder may have it, and when none has it, that place and why is the reason.
TEST_F(LocateDataFile, ASymbolicLinkLoopIsPassedOverAndNamedWhenNoFolderHasTheFile) {
    // The target is relative to the link's own folder, so the link points to itself and resolving
    // it fails with an error other than "not found".
    fs::create_symlink("a.jpg", root_ / "work/a.jpg");
    makeFile(root_ / "home/vantorel/a.jpg");
    EXPECT_EQ(locateDataFile("a.jpg"), (root_ / "home/vantorel/a.jpg").string());

    fs::remove(root_ / "home/vantorel/a.jpg");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(locateDataFile("a.jpg"), "a.jpg");
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(dataFileReason("a.jpg", "a.jpg", "no such file"),
              (root_ / "work/a.jpg").string() +
                  ": a loop of symbolic links, and no other folder searched, listed above, has it");
}

// Root looks into every folder: the search runs as nobody then, in a fork of its own.
TEST_F(LocateDataFile, AFolderThatCannotBeLookedIntoIsNamedWithPermissionDenied) {
    makeFile(root_ / "home/vantorel/a.jpg");
    // mkdtemp leaves the folder to its owner alone. Others need execute permission to pass through
    // it, or the search would be stopped here instead of at home/vantorel.
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(root_ / "home/vantorel", fs::perms::none);
    const ForkedRun run = runForked(currentEnvironment(), [] {
        constexpr uid_t NOBODY = 65534;
        // Groups go before the user, since after setuid the process may no longer change them. A
        // failure returns 2, which the status check below reports.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0)) {
            return 2;
        }
        const std::string located = locateDataFile("a.jpg");
        std::fputs(dataFileReason("a.jpg", located, "no such file").c_str(), stdout);
        return 0;
    });
    // Restored before the assertion, which may leave the test early: TearDown must be able to
    // enter the folder to delete its file.
    fs::permissions(root_ / "home/vantorel", fs::perms::owner_all);
    ASSERT_TRUE(run.status && run.status->succeeded()) << run.errors;
    EXPECT_EQ(run.output, (root_ / "home/vantorel").string() +
                              ": permission denied to look into the folder, and no other folder "
                              "searched, listed above, has it");
}

TEST_F(LocateDataFile, NamesWithAFolderAreOpenedAsGiven) {
    // The file exists under its last name part in a searched folder, so the unchanged result and
    // the silent stderr show that no search took place.
    makeFile(root_ / "home/vantorel/a.jpg");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(locateDataFile("sub/a.jpg"), "sub/a.jpg");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}
