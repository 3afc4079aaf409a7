// SPDX-License-Identifier: Zlib
#include "render/pictures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/program_fixture.h"
#include "options/options.h"
#include "platform/directinput.h"
#include "platform/scripted/script.h"

using ::testing::ElementsAre;

namespace {

// Drives the program's frame loop against the scripted platform and checks which frames become
// pictures, at what point in a frame they are saved and which path a requested one gets. Each loop
// test sets options, failures, keys or environment variables first, then calls runFrames and reads
// the outcome from the shared call log, which framesAndSaves cuts down to scene ends, presents and
// saves. The last two tests leave the loop out and ask picturesFolder, fallBackNote and
// nextPicturePath directly. The setenv calls are not undone here, so a later test in the same
// process would see them.
std::string saveCall(const std::string& file) {
    return "D3DXSaveSurfaceToFileA(" + file + ", 3, backbuffer, null, null)";
}

// The log's scene ends and presents by name, and its saves in full, in order.
std::vector<std::string> framesAndSaves() {
    std::vector<std::string> kept;
    for (const std::string& call : script().calls) {
        if (call.starts_with("D3DXSaveSurfaceToFileA")) {
            kept.push_back(call);
        } else if (call.starts_with("device.EndScene") || call.starts_with("device.Present")) {
            // Cutting at the bracket drops the arguments, so "device.Present(null, null, null,
            // null)" is kept as "device.Present". Saves keep theirs, because the file name is what
            // the tests compare.
            kept.push_back(call.substr(0, call.find('(')));
        }
    }
    return kept;
}

// A temporary folder that lives as long as the object and goes with everything in it, even when an
// expectation in the test fails.
class Folder {
  public:
    Folder() {
        std::string pattern = ::testing::TempDir() + "pictures_XXXXXX";
        // mkdtemp writes the unique name over the six X's, so it needs a buffer it may change; the
        // name is copied into path_ before that buffer ends.
        path_ = mkdtemp(pattern.data());
    }
    ~Folder() { std::filesystem::remove_all(path_); }
    const std::string& path() const { return path_; }
    // Parent folders are made too, so a name such as ".config/user-dirs.dirs" works in an empty
    // folder. The full path is returned.
    std::string make(const std::string& name, const std::string& text = "") const {
        std::string file = path_ + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        // The unnamed stream closes at the end of this statement, so the text is in the file
        // before a caller uses the path.
        std::ofstream(file) << text;
        return file;
    }

  private:
    std::string path_;
};

}  // namespace

TEST(FramePictures, EachNamedFrameIsSavedFromTheBackBufferBetweenEndSceneAndPresent) {
    // Frames count from 1. Frame 2 is named twice and gets both pictures in the order listed,
    // though frame 3 stands between them; frame 9 is past the three frames run, so "x" is not
    // saved.
    programOptions.screenshots = {{2, "two.png"}, {3, "three.png"}, {2, "again.png"}, {9, "x"}};
    runFrames(3);
    EXPECT_THAT(framesAndSaves(),
                ElementsAre("device.EndScene", "device.Present", "device.EndScene",
                            saveCall("two.png"), saveCall("again.png"), "device.Present",
                            "device.EndScene", saveCall("three.png"), "device.Present"));
    // One fetch for each save, not for each frame: none in frame 1, two in frame 2, one in frame
    // 3.
    EXPECT_EQ(countCalls("device.GetBackBuffer(0, 0, 0)"), 3);
    EXPECT_EQ(script().references.count("backbuffer"), 0u) << "each back buffer is released";
}

TEST(FramePictures, AFrameNotDrawnIsNotCounted) {
    programOptions.screenshots = {{2, "two.png"}};
    // The failure strikes one call only: three frames run, yet the log has two scene ends and two
    // presents.
    script().fail("device.BeginScene");
    runFrames(3);
    // The first frame has no drawing: the second picture comes from the third frame.
    EXPECT_THAT(framesAndSaves(),
                ElementsAre("device.EndScene", "device.Present", "device.EndScene",
                            saveCall("two.png"), "device.Present"));
}

TEST(FramePictures, APictureThatCannotBeSavedIsNamedOnStderrAndTheRunGoesOn) {
    programOptions.screenshots = {{1, "/nowhere/one.png"}};
    script().fail("D3DXSaveSurfaceToFileA");
    testing::internal::CaptureStderr();
    EXPECT_EQ(runFrames(2), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Vantorel: could not save the picture '/nowhere/one.png'\n");
    // Both frames are presented, so the failed save in frame 1 does not cost that frame its
    // present.
    EXPECT_EQ(countCalls("device.Present(null, null, null, null)"), 2);
}

TEST(RequestedPictures, F12SavesOneNumberedPictureInThePicturesFolderAndPrintsItsPath) {
    const Folder pictures;
    // Number 1 is taken beforehand, so the picture has to become 0002.
    pictures.make("vantorel-0001.png");
    setenv("XDG_PICTURES_DIR", pictures.path().c_str(), 1);
    testing::internal::CaptureStdout();
    // Held over three frames, F12 asks once.
    runFrames(6, [](int frame) {
        // Clearing the keys at the start of each frame is what lets F12 go up again from frame 5.
        script().keys = {};
        if (frame >= 2 && frame <= 4) {
            pressKey(DIK_F12);
        }
    });
    const std::string expected = pictures.path() + "/vantorel-0002.png";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected + "\n");
    EXPECT_THAT(
        framesAndSaves(),
        ElementsAre("device.EndScene", "device.Present", "device.EndScene", saveCall(expected),
                    "device.Present", "device.EndScene", "device.Present", "device.EndScene",
                    "device.Present", "device.EndScene", "device.Present", "device.EndScene",
                    "device.Present"));
}

TEST(RequestedPictures, AFallBackIsSaidOnStderrOnceBesideEachPathOnStdout) {
    const Folder home;
    setenv("HOME", home.path().c_str(), 1);
    // This configuration folder is not made, so no user-dirs.dirs can name a folder. What remains
    // is the variable below, whose folder does not exist either, and then HOME.
    setenv("XDG_CONFIG_HOME", (home.path() + "/config").c_str(), 1);
    setenv("XDG_PICTURES_DIR", (home.path() + "/Pictures").c_str(), 1);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    runFrames(5, [](int frame) {
        script().keys = {};
        // Frame 2 has the key up, which makes frames 1 and 3 two separate presses: two paths on
        // stdout, but one note on stderr.
        if (frame == 1 || frame == 3) {
            pressKey(DIK_F12);
        }
    });
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Vantorel: the pictures folder " + home.path() +
                  "/Pictures (named by XDG_PICTURES_DIR) does not exist; the picture is saved "
                  "in " +
                  home.path() + " instead\n");
    // The scripted save writes no file, so the number stays free.
    const std::string path = home.path() + "/vantorel-0001.png\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), path + path);
}

TEST(PicturesFolder, TakesTheFirstOfTheEnvironmentTheUserDirsAndHomeThatIsAFolder) {
    const Folder home;
    const std::string ownPictures = home.path() + "/Own";
    std::filesystem::create_directories(ownPictures);
    std::filesystem::create_directories(home.path() + "/Bilder");
    // This file lies where it is looked for when XDG_CONFIG_HOME is unset; the two below are
    // reached by setting that variable to "other" or "gone".
    home.make(".config/user-dirs.dirs",
              "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
              "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    home.make("other/user-dirs.dirs", "XDG_PICTURES_DIR=\"" + ownPictures + "\"\n");
    home.make("gone/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Missing\"\n");
    struct Case {
        std::map<std::string, std::string> environment;
        std::string folder;
        // What stderr is told when a named folder was passed over.
        std::string note;
    };
    const std::string& h = home.path();
    // A variable missing from a case's map counts as unset. The second case, for example, passes
    // over Missing, reads the default user-dirs.dirs and ends at Bilder. The last one finds no
    // user-dirs.dirs in "none", so it ends at home with an empty note: no folder was named, so
    // none was passed over.
    const std::vector<Case> cases = {
        {{{"HOME", h}, {"XDG_PICTURES_DIR", ownPictures}}, ownPictures, ""},
        {{{"HOME", h}, {"XDG_PICTURES_DIR", h + "/Missing"}},
         h + "/Bilder",
         "Vantorel: the pictures folder " + h +
             "/Missing (named by XDG_PICTURES_DIR) does not exist; the picture is saved in " + h +
             "/Bilder instead"},
        {{{"HOME", h}}, h + "/Bilder", ""},
        {{{"HOME", h}, {"XDG_CONFIG_HOME", h + "/other"}}, ownPictures, ""},
        {{{"HOME", h}, {"XDG_CONFIG_HOME", h + "/gone"}},
         h,
         "Vantorel: the pictures folder " + h + "/Missing (named in " + h +
             "/gone/user-dirs.dirs) does not exist; the picture is saved in " + h + " instead"},
        {{{"HOME", h}, {"XDG_CONFIG_HOME", h + "/gone/"}},
         h,
         "Vantorel: the pictures folder " + h + "/Missing (named in " + h +
             "/gone/user-dirs.dirs) does not exist; the picture is saved in " + h + " instead"},
        {{{"HOME", h}, {"XDG_PICTURES_DIR", h + "/Gone"}, {"XDG_CONFIG_HOME", h + "/gone"}},
         h,
         "Vantorel: the pictures folders " + h + "/Gone (named by XDG_PICTURES_DIR) and " + h +
             "/Missing (named in " + h +
             "/gone/user-dirs.dirs) do not exist; the picture is saved in " + h + " instead"},
        {{{"HOME", h}, {"XDG_CONFIG_HOME", h + "/none"}}, h, ""},
    };
    for (const Case& c : cases) {
        // Stands in for getenv, null for an unset name included, so the cases need not touch the
        // real environment. The pointer leads into the case's own map, which outlives the calls
        // below.
        const auto lookup = [&c](const char* name) -> const char* {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? nullptr : found->second.c_str();
        };
        SCOPED_TRACE(c.environment.count("XDG_CONFIG_HOME") ? c.environment.at("XDG_CONFIG_HOME")
                                                            : "default config");
        const PicturesFolder folder = picturesFolder(lookup);
        EXPECT_EQ(folder.path, c.folder);
        EXPECT_EQ(fallBackNote(folder), c.note);
    }
}

TEST(PicturesFolder, NumbersSkipFilesThatExistAndFillTheFirstGap) {
    const Folder pictures;
    EXPECT_EQ(nextPicturePath(pictures.path()), pictures.path() + "/vantorel-0001.png");
    pictures.make("vantorel-0001.png");
    // With 1 and 3 taken the answer is 2, not 4: the search stops at the first free number instead
    // of going on from the highest.
    pictures.make("vantorel-0003.png");
    EXPECT_EQ(nextPicturePath(pictures.path()), pictures.path() + "/vantorel-0002.png");
}
