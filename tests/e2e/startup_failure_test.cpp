// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "vantorel_session.h"

namespace {

// The box's text, as the program also writes it to stderr.
const std::string FAILED = "Application initialization failed!\n\n";
// What stderr ends with (and the box too) when an asset is missing or broken.
const std::string REMEDY =
    "Name the folder that holds the textures and the effect with --data-dir=FOLDER, or "
    "reinstall Vantorel.\n";

struct BrokenAssets {
    const char* name;
    void (*breakAssets)(const std::filesystem::path& folder);
    // The reason after the two line feeds, exactly; or, when empty, a reason naming the file.
    const char* reason;
    const char* namedFile;
    // A file found in none of the folders searched, which stderr lists first.
    const char* missingFile;
    // The start of the line under the box's text on stderr that says why, if there is one.
    const char* why;
};

// Names the case in gtest's messages in place of its bytes.
void PrintTo(const BrokenAssets& broken, std::ostream* out) {
    *out << broken.name;
}

void removeNormalMap(const std::filesystem::path& folder) {
    std::filesystem::remove(folder / "wood_normal_map.jpg");
}

void truncateColourMap(const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / "wood_color_map.jpg";
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
}

// Opening a pipe with no writer for reading waits for one: the program must not.
void pipeInPlaceOfColourMap(const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / "wood_color_map.jpg";
    std::filesystem::remove(path);
    if (mkfifo(path.c_str(), 0600) != 0) {
        throw std::runtime_error("cannot make a pipe in place of wood_color_map.jpg");
    }
}

void folderInPlaceOfEffect(const std::filesystem::path& folder) {
    std::filesystem::remove(folder / "normal_mapping.fx");
    std::filesystem::create_directory(folder / "normal_mapping.fx");
}

// A line the shader compiler rejects, at the start of the fragment stage.
void breakEffect(const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / "normal_mapping.fx";
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::size_t stage = text.find("\n@fragment");
    if (stage == std::string::npos) {
        throw std::runtime_error("normal_mapping.fx has no @fragment stage to break");
    }
    text.insert(text.find('\n', stage + 1) + 1, "this is not a statement;\n");
    std::ofstream(path) << text;
}

const BrokenAssets BROKEN_ASSETS[] = {
    {"MissingNormalMap", removeNormalMap, "Failed to load texture: wood_normal_map.jpg.", "",
     "wood_normal_map.jpg",
     "Vantorel: wood_normal_map.jpg: found in none of the folders searched, listed above"},
    {"TruncatedColourMap", truncateColourMap, "Failed to load texture: wood_color_map.jpg.", "", "",
     "Vantorel: wood_color_map.jpg: corrupt JPEG data: "},
    {"PipeInPlaceOfColourMap", pipeInPlaceOfColourMap,
     "Failed to load texture: wood_color_map.jpg.", "", "",
     "Vantorel: wood_color_map.jpg: it is a named pipe, not a regular file"},
    {"FolderInPlaceOfEffect", folderInPlaceOfEffect, "Failed to load shader: normal_mapping.fx.",
     "", "", "Vantorel: normal_mapping.fx: it is a folder, not a file"},
    {"EffectWithAnError", breakEffect, "", "normal_mapping.fx", "", ""},
};

class StartupFailureTest : public VantorelSession,
                           public ::testing::WithParamInterface<BrokenAssets> {};

TEST_P(StartupFailureTest, ExplainsOnStderrAndInABoxAndEndsWithStatusOne) {
    const BrokenAssets& broken = GetParam();
    broken.breakAssets(folder_);
    startProgram();

    int boxes = 0;
    const std::optional<ExitStatus> status = waitForExitClosingErrorBoxes(&boxes);
    std::string stderrText = programStderr();
    ASSERT_TRUE(status) << "stderr: " << stderrText;
    EXPECT_TRUE(status->exited && status->code == 1) << describe(*status);
    EXPECT_EQ(boxes, 1) << "error boxes closed";

    if (*broken.missingFile != '\0') {
        // The working folder first, the test's empty data folders last.
        const std::string searched =
            std::string("Looked for ") + broken.missingFile + " in:\n  " + folder_.string() + "\n";
        ASSERT_EQ(stderrText.substr(0, searched.size()), searched) << "stderr: " << stderrText;
        const std::string last = "  " + (folder_ / "data-dirs/vantorel").string() + "\n";
        const std::size_t end = stderrText.find(last);
        ASSERT_NE(end, std::string::npos) << "stderr: " << stderrText;
        stderrText.erase(0, end + last.size());
    }

    if (*broken.reason != '\0') {
        const std::string message = FAILED + broken.reason + "\n";
        ASSERT_EQ(stderrText.substr(0, message.size()), message) << "stderr: " << stderrText;
        const std::string why = stderrText.substr(message.size());
        EXPECT_EQ(why.rfind(broken.why, 0), 0u) << "the line that says why: " << why;
        EXPECT_EQ(std::count(why.begin(), why.end(), '\n'), 2)
            << "one line and the remedy: " << why;
        EXPECT_TRUE(why.ends_with("\n" + REMEDY)) << why;
    } else {
        ASSERT_EQ(stderrText.substr(0, FAILED.size()), FAILED) << "stderr: " << stderrText;
        const std::string reason = stderrText.substr(FAILED.size());
        EXPECT_NE(reason.find(broken.namedFile), std::string::npos) << "reason: " << reason;
    }
}

INSTANTIATE_TEST_SUITE_P(BrokenAssets, StartupFailureTest, ::testing::ValuesIn(BROKEN_ASSETS),
                         [](const ::testing::TestParamInfo<BrokenAssets>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
