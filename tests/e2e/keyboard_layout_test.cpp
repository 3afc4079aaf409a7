// SPDX-License-Identifier: Zlib
// Commands act by a key's position; on a French (AZERTY) layout the help must then name the
// labels those positions carry there, and pressing the key it names must act.

#include <gtest/gtest.h>

#include "picture_measures.h"
#include "vantorel_session.h"

namespace {

class KeyboardLayoutTest : public VantorelSession {
  protected:
    void setLayout(const std::string& layout) {
        const ExitStatus status = runTool({"setxkbmap", "-display", x_->displayName(), layout},
                                          environmentWith("DISPLAY", x_->displayName()));
        ASSERT_TRUE(status.exited && status.code == 0) << "setxkbmap " << layout;
    }

    // Starts the program on the layout and shows the help; the text's bounds come back through
    // statistics and help.
    void showHelpOn(const std::string& layout, Picture* seen, Rect* statistics, Rect* help) {
        setLayout(layout);
        startProgram();
        ASSERT_TRUE(waitForFirstFrame());
        *statistics = yellowBounds(screenshot(layout + "-statistics")).value_or(Rect{});
        const Rect before = *statistics;
        ASSERT_TRUE(
            pressUntil("h", layout + "-help", [before](const Picture& image) -> std::string {
                const Rect text = yellowBounds(image).value_or(Rect{});
                return looksLikeHelp(text, before) ? "" : "no help yet: " + describe(text);
            }));
        *seen = screenshot(layout + "-help-shown");
        *help = yellowBounds(*seen).value_or(Rect{});
    }
};

// Pixels that differ between two pictures of the same place, in one line of the help.
int differingPixelsInLine(const Picture& a, const Picture& b, const Rect& text, int pitch,
                          int line) {
    int differing = 0;
    for (int y = text.y + (line - 1) * pitch; y < text.y + line * pitch; ++y) {
        for (int x = text.x; x < text.x + text.width; ++x) {
            const Rgb p = a.at(x, y);
            const Rgb q = b.at(x, y);
            differing += (p.r != q.r || p.g != q.g || p.b != q.b) ? 1 : 0;
        }
    }
    return differing;
}

TEST_F(KeyboardLayoutTest, OnAFrenchLayoutTheHelpNamesItsLabelsAndTheKeyNamedActs) {
    Picture us;
    Rect usStatistics;
    Rect usHelp;
    showHelpOn("us", &us, &usStatistics, &usHelp);
    program_->terminate();

    Picture fr;
    Rect frStatistics;
    Rect frHelp;
    showHelpOn("fr", &fr, &frStatistics, &frHelp);

    // The help has 22 lines and the statistics 15, both from a capital to a descender.
    const int pitch = (usHelp.height - usStatistics.height) / 7;
    ASSERT_GT(pitch, 5);
    const Rect text = {usHelp.x, usHelp.y, std::max(usHelp.width, frHelp.width), usHelp.height};
    // Lines without a layout's key read the same; "W and S", "M" and ", and ." do not.
    EXPECT_EQ(differingPixelsInLine(us, fr, text, pitch, 1), 0) << "First Person behavior";
    EXPECT_GT(differingPixelsInLine(us, fr, text, pitch, 2), 0) << "Press Z and S";
    EXPECT_GT(differingPixelsInLine(us, fr, text, pitch, 14), 0) << "Press , to ... smoothing";
    EXPECT_GT(differingPixelsInLine(us, fr, text, pitch, 17), 0) << "Press ; and : to ...";
    EXPECT_EQ(differingPixelsInLine(us, fr, text, pitch, 19), 0) << "Press ALT and ENTER";

    // The help says Z moves forward: held, it brings the floor's far edge down the picture.
    const std::optional<int> edgeBefore = floorTop(fr, fr.width() - 20);
    ASSERT_TRUE(edgeBefore);
    EXPECT_TRUE(
        pressUntil("z", "fr-moved-forward", [&edgeBefore](const Picture& image) -> std::string {
            const std::optional<int> edge = floorTop(image, image.width() - 20);
            return !edge || *edge > *edgeBefore + 8 ? "" : "the far edge has not come nearer";
        }));
}

}  // namespace
