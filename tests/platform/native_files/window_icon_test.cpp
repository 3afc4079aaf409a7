// SPDX-License-Identifier: Zlib
#include "platform/native/window_icon.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/native/data_files.h"

namespace fs = std::filesystem;

namespace {

// Gives each test an empty temporary folder and writes PNG files of known pixels into it, so that
// a reader's output can be checked byte by byte. The folder and what the test put there go in
// TearDown.
class IconFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vantorel-icon-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    // An RGBA PNG of the size, each pixel (x, y, 7, 255 - x).
    fs::path writePng(const std::string& name, int width, int height) {
        std::vector<std::uint8_t> pixels;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                pixels.insert(pixels.end(),
                              {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7,
                               static_cast<std::uint8_t>(255 - x)});
            }
        }
        // libpng's simplified interface wants the structure zeroed and its version set before the
        // first call.
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(width);
        image.height = static_cast<png_uint_32>(height);
        image.format = PNG_FORMAT_RGBA;
        fs::path path = root_ / name;
        // The zero row stride tells libpng that rows are packed, width * 4 bytes apart. This is an
        // EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
        EXPECT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr));
        return path;
    }

    fs::path root_;
};

}  // namespace

TEST_F(IconFiles, ReadsAnRgbaPngRowByRow) {
    const std::optional<IconImage> icon = readIconFile(writePng("icon.png", 3, 2));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, 3);
    EXPECT_EQ(icon->height, 2);
    // 3 x 2 pixels of 4 bytes make 24. Pixel (2, 1) starts at (1 * 3 + 2) * 4 = 20 and holds 2, 1,
    // 7 and 255 - 2 = 253.
    ASSERT_EQ(icon->rgba.size(), 24u);
    // Second row, third pixel.
    EXPECT_EQ(icon->rgba[20], 2);
    EXPECT_EQ(icon->rgba[21], 1);
    EXPECT_EQ(icon->rgba[22], 7);
    EXPECT_EQ(icon->rgba[23], 253);
}

TEST_F(IconFiles, RefusesAMissingFileANonPngAndAnOversizedOne) {
    EXPECT_FALSE(readIconFile(root_ / "missing.png"));
    std::ofstream(root_ / "text.png") << "not a picture";
    EXPECT_FALSE(readIconFile(root_ / "text.png"));
    std::ofstream(root_ / "cut.png", std::ios::binary)
        << std::ifstream(writePng("whole.png", 16, 16), std::ios::binary).rdbuf();
    // The signature and header chunk take the first 33 bytes and survive the cut, so the file
    // still looks like a PNG of a good size and must be refused for its missing image data.
    fs::resize_file(root_ / "cut.png", 60);
    EXPECT_FALSE(readIconFile(root_ / "cut.png"));
    // The limit itself is allowed and one more is not. A height of 1 keeps the files small and
    // leaves the width to decide.
    EXPECT_TRUE(readIconFile(writePng("largest.png", MAX_ICON_SIDE, 1)));
    EXPECT_FALSE(readIconFile(writePng("wide.png", MAX_ICON_SIDE + 1, 1)));
}

TEST_F(IconFiles, TheProgramsIconComesFromTheFirstIconThemeThatHasIt) {
    const fs::path apps = "icons/hicolor/48x48/apps";
    fs::create_directories(root_ / "home" / apps);
    fs::create_directories(root_ / "system" / apps);
    setenv("XDG_DATA_HOME", (root_ / "home").c_str(), 1);
    setenv("XDG_DATA_DIRS", (root_ / "system").c_str(), 1);
    // The theme folders exist but hold no icon yet, which must give no path instead of a folder's.
    EXPECT_FALSE(findProgramIcon());

    writePng("system/" + (apps / "vantorel.png").string(), 48, 48);
    EXPECT_EQ(findProgramIcon(), root_ / "system" / apps / "vantorel.png");
    // The data home's icon is written second and still wins, so the order of the folders decides
    // and not the age of the files.
    writePng("home/" + (apps / "vantorel.png").string(), 48, 48);
    EXPECT_EQ(findProgramIcon(), root_ / "home" / apps / "vantorel.png");
}
