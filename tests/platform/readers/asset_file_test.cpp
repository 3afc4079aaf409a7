// SPDX-License-Identifier: Zlib
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/readers/asset_file.h"

using testing::HasSubstr;

namespace {

// A scratch folder of its own for each test, removed afterwards.
class AssetFileTest : public testing::Test {
  protected:
    // The process id keeps test programs running at the same time apart. Tests within one process
    // use the same path in turn, which works because each removes the folder when it ends.
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("vantorel-asset-file-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // The stream is a temporary that closes at the end of its statement, so the bytes are in the
    // file before the path is returned.
    std::string write(const char* name, const std::string& bytes) {
        std::string path = (folder / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::filesystem::path folder;
};

}  // namespace

TEST_F(AssetFileTest, ReadsARegularFileWholeAndOneBytePastTheLimitOfALargerOne) {
    std::string path = write("asset", std::string(100, 'x'));
    std::string reason;
    EXPECT_EQ(readAssetFile(path.c_str(), 100, &reason), std::string(100, 'x'));
    EXPECT_EQ(readAssetFile(path.c_str(), 1000, &reason), std::string(100, 'x'));
    // A limit of 10 yields 11 bytes of the 100: the extra byte tells the caller that the file is
    // too large without reading the rest.
    EXPECT_EQ(readAssetFile(path.c_str(), 10, &reason), std::string(11, 'x'));
    // An empty file is a success holding an empty string, distinct from the empty optional of a
    // refusal.
    EXPECT_EQ(readAssetFile(write("empty", "").c_str(), 10, &reason), "");
}

// None of these blocks: a pipe with no writer would hang a reader that opens it plainly.
TEST_F(AssetFileTest, RefusesWhatIsNoRegularFileAtOnceAndSaysWhat) {
    std::string pipe = (folder / "pipe").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {pipe, "it is a named pipe, not a regular file"},
        {folder.string(), "it is a folder, not a file"},
        {"/dev/zero", "it is a device, not a regular file"},
        {(folder / "missing.jpg").string(), "no such file in " + folder.string()},
        {(folder / "missing" / "x.jpg").string(), "no such file in"},
        {"", "no file name"},
    };
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.path);
        std::string reason;
        EXPECT_FALSE(readAssetFile(refused.path.c_str(), 1 << 20, &reason));
        EXPECT_THAT(reason, HasSubstr(refused.reason));
    }
}

TEST_F(AssetFileTest, ARelativeNameIsLookedForInTheWorkingFolder) {
    // The working folder belongs to the whole process, so it is put back before the test ends and
    // its folder is removed. The check in between is not fatal, so a failure still reaches that
    // step.
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    std::string reason;
    EXPECT_FALSE(readAssetFile("wood_color_map.jpg", 1 << 20, &reason));
    std::filesystem::current_path(before);
    EXPECT_EQ(reason, "no such file in the working folder " + folder.string());
}

TEST_F(AssetFileTest, AnUnreadableFileIsRefusedWithPermissionDenied) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads every file";
    }
    std::string path = write("locked", "x");
    // With no permission bits left even the owner cannot open the file, though it can still be
    // deleted through its folder.
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    std::string reason;
    EXPECT_FALSE(readAssetFile(path.c_str(), 10, &reason));
    EXPECT_EQ(reason, "permission denied");
}
