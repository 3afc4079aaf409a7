// SPDX-License-Identifier: Zlib
// What a device read once a frame shows of the presses its window system reported.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/common/press_latch.h"

namespace {

constexpr std::string_view CONTROLS = "AEH";  // Alt, Enter, H: one letter per control

// Runs steps separated by spaces: "A+" a press of A, "A-" its release, "|" a read, "^" an
// acquisition. Each read fills the controls as they are now, as a backend does, and returns
// the letters it shows down. "*" lets every control go, as losing the focus does.
std::vector<std::string> run(const std::string& steps) {
    PressRecord record(CONTROLS.size());
    PressLatches latches(CONTROLS.size());
    std::vector<std::string> reads;
    std::istringstream in(steps);
    std::string step;
    while (in >> step) {
        if (step == "^") {
            latches.restart(record);
        } else if (step == "*") {
            record.releaseAll();
        } else if (step == "|") {
            BYTE controls[CONTROLS.size()] = {};
            for (std::size_t i = 0; i < CONTROLS.size(); ++i) {
                controls[i] = record.isDown(i) ? 0x80 : 0;
            }
            latches.show(record, controls);
            std::string shown;
            for (std::size_t i = 0; i < CONTROLS.size(); ++i) {
                if (controls[i] == 0x80) {
                    shown += CONTROLS[i];
                }
            }
            reads.push_back(shown);
        } else {
            const std::size_t control = CONTROLS.find(step[0]);
            step[1] == '+' ? record.notePress(control) : record.noteRelease(control);
        }
    }
    return reads;
}

std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) {
        all += text;
    }
    return all;
}

// What the reads show of presses waiting in turn: down, then up before the next one, since a
// press reaches the reader as a read that shows the key down after one that showed it up.
std::vector<std::string> shownInTurn(const std::string& letter, int presses) {
    std::vector<std::string> reads;
    for (int i = 0; i < presses; ++i) {
        reads.insert(reads.end(), {letter, ""});
    }
    return reads;
}

TEST(PressLatches, EveryPressShowsAsOneEdgeAndEveryChordWhole) {
    const struct {
        const char* name;
        std::string steps;
        std::vector<std::string> reads;
    } cases[] = {
        {"a held key", "A+ | | A- | |", {"A", "A", "", ""}},
        {"a tap between two reads", "| H+ H- | |", {"", "H", ""}},
        {"two taps between two reads", "H+ H- H+ H- | | | |", {"H", "", "H", ""}},
        {"a second press before the read that shows the first one let go",
         "H+ | H- H+ | | H- |",
         {"H", "", "H", ""}},
        {"Alt held, then Enter tapped and Alt let go", "A+ | E+ E- A- | |", {"A", "AE", ""}},
        {"Alt and Enter tapped together", "A+ E+ E- A- | |", {"AE", ""}},
        {"a key held at a press an earlier read showed", "A+ E+ | E- A- |", {"AE", ""}},
        {"Alt pressed while Enter is held: Enter is no new press",
         "E+ | A+ E- | |",
         {"E", "AE", "A"}},
        {"a press the reads showed, a later one held", "A+ E+ | E- | A- |", {"AE", "A", ""}},
        {"after acquiring, only later presses show", "H+ H- A+ E+ A- ^ | |", {"E", "E"}},
        {"acquiring again forgets the unread presses", "| H+ ^ H- | H+ |", {"", "", "H"}},
        // Ten quick taps of one key: those beyond one a read carry to the reads after.
        {"ten taps between two reads", repeated("H+ H- ", 10) + repeated("| ", 21),
         [] {
             std::vector<std::string> reads = shownInTurn("H", 10);
             reads.push_back("");
             return reads;
         }()},
        {"ten taps, two or three between reads, faster than the reads show them",
         "H+ H- H+ H- | H+ H- H+ H- H+ H- | H+ H- H+ H- | H+ H- H+ | H- H+ H- " +
             repeated("| ", 16),
         shownInTurn("H", 10)},
        {"taps carried while another key is tapped",
         "H+ H- H+ H- E+ E- | H+ H- | | | | |",
         {"EH", "", "H", "", "H", ""}},
        {"held keys go up when the focus goes", "A+ E+ | * | |", {"AE", "", ""}},
        {"a press unread when the focus went still shows once", "A+ | E+ * | |", {"A", "AE", ""}},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(run(entry.steps), entry.reads) << entry.name << ": " << entry.steps;
    }
}

// The native backend passes mouse buttons the device has no byte for past the record's end.
TEST(PressRecord, ControlsPastItsEndAreIgnored) {
    PressRecord record(4);
    record.notePress(4);
    record.noteRelease(5);
    EXPECT_EQ(record.allPresses(), 0u);
}

}  // namespace
