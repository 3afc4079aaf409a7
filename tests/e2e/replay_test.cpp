// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <csignal>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "picture_comparison.h"
#include "picture_measures.h"
#include "vantorel_session.h"

namespace {

const std::filesystem::path JOURNALS = VANTOREL_JOURNALS_DIR;

// A replay on the software renderer of a loaded machine: a guard, not a wait.
constexpr seconds REPLAY_GUARD(300);

// A picture passes when at most this share of its pixels differ by more than PIXEL_TOLERANCE
// and no channel anywhere differs by more than MAX_LARGEST: small enough that a changed light,
// normal map or text colour fails. A spot cone 2% narrower, the normal map at 90% of its
// strength or the text 5 levels less yellow each move 0.2% to 3% of some frame's pixels, by 3
// to 5 levels; the same program on the same renderer draws the same pixels.
constexpr double MAX_DIFFERING_SHARE = 0.001;
constexpr int MAX_LARGEST = 48;

std::string percent(double share) {
    std::ostringstream text;
    text << share * 100 << "%";
    return text.str();
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Replay : public VantorelSession {
  protected:
    // Replays the journal with the arguments to its end; the replay must exit 0.
    ::testing::AssertionResult replay(const std::string& journal,
                                      const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> words = {"--replay", (JOURNALS / journal).string()};
        words.insert(words.end(), arguments.begin(), arguments.end());
        startProgram(VANTOREL_PROGRAM, folder_, words);
        const std::optional<ExitStatus> status = program_->waitForExit(REPLAY_GUARD);
        if (!status) {
            return ::testing::AssertionFailure()
                   << "the replay of " << journal << " still ran after " << REPLAY_GUARD.count()
                   << " s";
        }
        if (!status->exited || status->code != 0) {
            return ::testing::AssertionFailure()
                   << "the replay of " << journal << " ended with " << describe(*status)
                   << "; stderr: " << programStderr();
        }
        return ::testing::AssertionSuccess();
    }
};

// A golden picture: the frame of the journal's replay, and the reference picture beside the
// journal (name-frame.png).
struct Golden {
    std::string journal;
    std::vector<int> frames;
};

void PrintTo(const Golden& golden, std::ostream* out) {
    *out << golden.journal;
}

class GoldenPictures : public Replay, public ::testing::WithParamInterface<Golden> {
  protected:
    // Compares the replay's picture of a frame with its reference; on failure keeps the picture
    // and a picture of the difference beside the test log.
    void expectLikeReference(const std::string& name, int frame) {
        const std::string picture = name + "-" + std::to_string(frame) + ".png";
        const std::optional<Picture> actual = Picture::readPng((folder_ / picture).string());
        ASSERT_TRUE(actual) << "no picture of frame " << frame << " was saved";
        const std::optional<Picture> expected = Picture::readPng((JOURNALS / picture).string());
        ASSERT_TRUE(expected) << "no reference picture " << (JOURNALS / picture);
        const PictureDifference difference = compare(*actual, *expected);
        std::cout << picture << ": " << describe(difference) << "\n";
        const bool alike = difference.sameSize &&
                           difference.differingShare <= MAX_DIFFERING_SHARE &&
                           difference.largest <= MAX_LARGEST;
        if (!alike) {
            const std::filesystem::path kept = screenshotPath("replayed-" + picture);
            actual->writePng(kept.string());
            if (difference.sameSize) {
                const std::filesystem::path differencePath =
                    screenshotPath("difference-" + picture);
                differencePicture(*actual, *expected).writePng(differencePath.string());
            }
            ADD_FAILURE() << picture << ": " << describe(difference) << " (at most "
                          << percent(MAX_DIFFERING_SHARE) << " and " << MAX_LARGEST
                          << " pass); the replayed picture and the difference are kept in "
                          << kept.parent_path();
        }
    }
};

}  // namespace

// Replay takes its time from the journal, not the clock: two runs of a flight recorded from
// real input end on the camera the recording's own replay printed.
TEST_F(Replay, ARecordedJournalEndsOnItsCameraTwiceInARow) {
    const std::string expected = readFile(JOURNALS / "flight.camera");
    ASSERT_FALSE(expected.empty());
    for (int run = 1; run <= 2; ++run) {
        ASSERT_TRUE(replay("flight.vtj"));
        EXPECT_EQ(programStdout(), expected) << "run " << run;
    }
}

// Ctrl+C or kill in the middle of a replay: the camera reached is not the journal's, so none
// is printed, and the status says the replay did not complete. At five frames a second the
// journal lasts long enough to be stopped in its middle.
TEST_F(Replay, AReplayStoppedByASignalPrintsNoCameraAndExitsWithStatus1) {
    for (const int signal : {SIGTERM, SIGINT}) {
        startProgram(VANTOREL_PROGRAM, folder_,
                     {"--replay", (JOURNALS / "flight.vtj").string(), "--max-fps=5"});
        ASSERT_TRUE(waitForFirstFrame()) << programStderr();
        program_->signal(signal);
        const std::optional<ExitStatus> status = program_->waitForExit(REPLAY_GUARD);
        ASSERT_TRUE(status) << "the replay still ran after " << REPLAY_GUARD.count() << " s";
        EXPECT_TRUE(status->exited && status->code == 1) << signal << ": " << describe(*status);
        EXPECT_EQ(programStdout(), "") << signal;
        EXPECT_NE(programStderr().find("the replay was stopped by a signal"), std::string::npos)
            << signal << ": " << programStderr();
    }
}

TEST_P(GoldenPictures, EachFrameLooksLikeItsReference) {
    const Golden& golden = GetParam();
    std::vector<std::string> screenshots;
    for (const int frame : golden.frames) {
        screenshots.push_back("--screenshot=" + std::to_string(frame) + ":" + golden.journal + "-" +
                              std::to_string(frame) + ".png");
    }
    ASSERT_TRUE(replay(golden.journal + ".vtj", screenshots));
    EXPECT_EQ(programStdout(), readFile(JOURNALS / (golden.journal + ".camera")));
    for (const int frame : golden.frames) {
        expectLikeReference(golden.journal, frame);
    }
}

// Journals recorded from real input under Xvfb by tools/record-journals, each with the frames
// that show what it exercises: walking with inertia, a flight's roll, the help and then the
// statistics, the floor without its colour map, and full screen (frame 25) and the window after
// it (45). Their reference pictures are a native replay's on the software renderer, on a
// 1920 x 1080 screen.
INSTANTIATE_TEST_SUITE_P(Journals, GoldenPictures,
                         ::testing::Values(Golden{"walking", {20}}, Golden{"flight", {40}},
                                           Golden{"overlays", {20, 40}},
                                           Golden{"colour-map-off", {35}},
                                           Golden{"full-screen", {25, 45}}),
                         [](const ::testing::TestParamInfo<Golden>& param) {
                             std::string name = param.param.journal;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The benchmark tour measures the drawing of the floor, so the floor fills most of every frame
// of it: in every 12th frame, at least half of the picture below the overlay's text is floor.
TEST_F(Replay, TheBenchmarkTourShowsTheFloorOverAtLeastHalfOfEveryFrameBelowTheText) {
    constexpr int EVERY = 12;
    constexpr int UP_TO = 1200;  // past the tour's end, which saves nothing
    std::vector<std::string> screenshots;
    for (int frame = 1; frame <= UP_TO; frame += EVERY) {
        screenshots.push_back("--screenshot=" + std::to_string(frame) + ":tour-" +
                              std::to_string(frame) + ".png");
    }
    // An absolute journal path stands for itself beside the test journals' folder.
    ASSERT_TRUE(replay(VANTOREL_TOUR_JOURNAL, screenshots));
    int pictures = 0;
    double smallest = 1;
    double total = 0;
    for (int frame = 1; frame <= UP_TO; frame += EVERY) {
        const std::optional<Picture> picture =
            Picture::readPng((folder_ / ("tour-" + std::to_string(frame) + ".png")).string());
        if (!picture) {
            break;
        }
        ++pictures;
        const std::optional<Rect> text = yellowBounds(*picture);
        ASSERT_TRUE(text) << "frame " << frame << " shows no overlay";
        const Rect below{0, text->y + text->height, picture->width(),
                         picture->height() - text->y - text->height};
        const double floor = 1 - shareOf(*picture, below, isSky);
        smallest = std::min(smallest, floor);
        total += floor;
        EXPECT_GE(floor, 0.5) << "frame " << frame << ": " << floor * 100
                              << "% of the picture below the text is floor";
    }
    EXPECT_GE(pictures, 40) << "the tour is shorter than expected";
    std::cout << pictures << " frames; floor below the text: at least " << smallest * 100 << "%, "
              << total / std::max(pictures, 1) * 100 << "% on average\n";
}
