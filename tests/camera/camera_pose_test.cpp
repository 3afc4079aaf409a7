// SPDX-License-Identifier: Zlib
// Setting the orientation, taking and giving back the state, its text, and lookAt with an up.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "camera_checks.h"

namespace {

using vantorel::stateFromText;
using vantorel::toText;
using State = vantorel::Camera::State;

// A camera somewhere awkward: turned, rolled, moving, in each behaviour.
vantorel::Camera wanderedCamera(vantorel::CameraBehavior behavior) {
    // A new camera is in flight, so the first rotation takes its roll, and setBehavior then has to
    // bring a rolled pose into the behaviour asked for. The second rotation runs under that
    // behaviour's own rules, and the position update leaves a velocity behind, so few fields keep
    // their default values.
    vantorel::Camera cam;
    cam.setPosition({1.25f, 2.5f, -3.75f});
    cam.rotate(37.3f, -12.1f, 21.7f);
    cam.setBehavior(behavior);
    cam.rotate(-11.0f, 7.7f, 3.3f);
    cam.updatePosition({1, 0, 1}, 0.1f);
    return cam;
}

// Compares the bit patterns because == is too loose here: it takes 0.0 and -0.0 as equal. It would
// also call a NaN different from itself.
bool sameBits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

bool sameBits(const vantorel::Vector3& a, const vantorel::Vector3& b) {
    return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z);
}

// Covers position, orientation, behaviour, velocity, pitch and orbit distance. A field added to
// the state has to be added here too, or the tests below would not notice its loss.
bool sameBits(const State& a, const State& b) {
    const auto& p = a.orientation;
    const auto& q = b.orientation;
    return sameBits(a.position, b.position) && sameBits(p.x, q.x) && sameBits(p.y, q.y) &&
           sameBits(p.z, q.z) && sameBits(p.w, q.w) && a.behavior == b.behavior &&
           sameBits(a.velocity, b.velocity) &&
           sameBits(a.accumulatedPitchDegrees, b.accumulatedPitchDegrees) &&
           sameBits(a.orbitDistance, b.orbitDistance);
}

// The behaviours the round-trip tests run through. A new one belongs here, or its state goes
// untested.
constexpr vantorel::CameraBehavior BEHAVIORS[] = {vantorel::FirstPerson, vantorel::Flight,
                                                  vantorel::Orbit};

}  // namespace

TEST(CameraState, IsGivenBackExactlyAndTheCameraGoesOnTheSame) {
    for (const vantorel::CameraBehavior behavior : BEHAVIORS) {
        SCOPED_TRACE(behavior);
        vantorel::Camera original = wanderedCamera(behavior);
        vantorel::Camera restored;
        // The receiving camera is freshly made, so whatever it shares with the original beyond the
        // defaults came through setState.
        restored.setState(original.state());
        EXPECT_TRUE(sameBits(restored.state(), original.state()));
        // The view matrix and the axes are not among the compared state fields, so these checks
        // show that setState brings them up to date, with exact equality and no tolerance.
        EXPECT_EQ(restored.getViewMatrix(), original.getViewMatrix());
        EXPECT_EQ(restored.getXAxis(), original.getXAxis());
        // Both go on alike: nothing of the pose is missing from the state.
        original.rotate(5, -3, 2);
        // Neither camera's acceleration or speed limit was changed from the default, so the same
        // steps can only part them through something the state failed to carry.
        restored.rotate(5, -3, 2);
        original.updatePosition({0, 1, 1}, 0.05f);
        restored.updatePosition({0, 1, 1}, 0.05f);
        EXPECT_EQ(restored.getViewMatrix(), original.getViewMatrix());
    }
}

TEST(CameraState, KeepsTheOrientationAsGivenToTheLastBit) {
    // Unit to within a rounding, but not a value that renormalising leaves alone.
    State given;
    // The squares of the first three add up to 0.14, and 0.9273618 is the root of the remaining
    // 0.86, rounded to a float.
    given.orientation = {0.1f, 0.2f, 0.3f, 0.9273618f};
    // Guards the premise: if normalising left this value alone, the test could not tell a camera
    // that stores it untouched from one that renormalises it.
    ASSERT_NE(vantorel::normalize(given.orientation), given.orientation);
    vantorel::Camera cam;
    cam.setState(given);
    EXPECT_TRUE(sameBits(cam.state(), given));
    // The camera stands at the origin, so the view has no translation and the rotation with 1 in
    // its last corner is the whole matrix.
    Matrix4 expected = Matrix4::rotation(given.orientation);
    expected(4, 4) = 1.0f;
    EXPECT_EQ(cam.getViewMatrix(), expected);
}

TEST(CameraState, TextReadsBackToTheSameBits) {
    for (const vantorel::CameraBehavior behavior : BEHAVIORS) {
        SCOPED_TRACE(behavior);
        const State state = wanderedCamera(behavior).state();
        const std::string text = toText(state);
        // Receives the reason for a refusal, so a failed read explains itself in the test's
        // output.
        std::string whyNot;
        const std::optional<State> read = stateFromText(text, &whyNot);
        ASSERT_TRUE(read.has_value()) << whyNot << "\n" << text;
        EXPECT_TRUE(sameBits(*read, state)) << text;
    }
    // Lines in another order, with CR LF and blank lines, read the same.
    const State state = wanderedCamera(vantorel::Flight).state();
    // Cuts out the pitch line with its line end and puts it back right after the first line,
    // followed by an empty line. The first line stays in place because the format's name and
    // version are expected there.
    std::string shuffled = toText(state);
    const std::size_t pitch = shuffled.find("pitch ");
    const std::string pitchLine = shuffled.substr(pitch, shuffled.find('\n', pitch) - pitch + 1);
    shuffled.erase(pitch, pitchLine.size());
    shuffled.insert(shuffled.find('\n') + 1, pitchLine + "\n");
    std::string crlf;
    for (const char c : shuffled) {
        // Each line end becomes CR LF and every other character is copied as it is.
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    const std::optional<State> read = stateFromText(crlf);
    ASSERT_TRUE(read.has_value()) << crlf;
    EXPECT_TRUE(sameBits(*read, state));
}

TEST(CameraState, TextWritesEachNumberInItsShortestForm) {
    // The shortest form is the fewest digits that still read back to the same float: 0.3 needs
    // one, while a third needs all of 0.33333334.
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.3f, "0.3"},       {90.0f, "90"},        {-100.0f, "-100"},          {-0.0f, "-0"},
        {1.2e7f, "1.2e+07"}, {2.5e-5f, "2.5e-05"}, {1.0f / 3.0f, "0.33333334"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        State state = vantorel::Camera().state();
        state.position.x = c.value;
        const std::string text = toText(state);
        // The line ends on both sides make the search match the whole line, so extra digits such
        // as 0.30000001 would fail.
        EXPECT_NE(text.find("\nposition " + std::string(c.text) + " 0 0\n"), std::string::npos)
            << text;
        const std::optional<State> read = stateFromText(text);
        ASSERT_TRUE(read.has_value());
        // Compared by bits so that -0 has to keep its sign.
        EXPECT_TRUE(sameBits(read->position.x, c.value));
    }
}

TEST(CameraState, TextRefusesWhatIsNotAState) {
    const std::string good = toText(vantorel::Camera().state());
    // Swaps the first occurrence in a valid text, so each case has a single thing wrong. from must
    // occur in the text: otherwise find gives npos and replace throws.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const struct {
        std::string text;
        const char* why;
    } cases[] = {
        {"", "the text is empty"},
        {replaced("vantorel-camera-state 1", "vantorel-camera-state 2"), "line 1 is not"},
        {replaced("behavior flight", "behavior sideways"), "line 2 needs first-person"},
        {replaced("position 0 0 0", "position 0 0"), "line 3 needs 3 finite number(s)"},
        {replaced("position 0 0 0", "position 0 0 0 0"), "line 3 needs 3"},
        {replaced("position 0 0 0", "position 0 nan 0"), "line 3 needs 3"},
        {replaced("position 0 0 0", "position 0 1e39 0"), "line 3 needs 3"},
        {replaced("pitch 0", "pitch 0x1"), "line 6 needs 1"},
        {replaced("orientation 0 0 0 1", "orientation 0 0 0 2"), "not of unit length"},
        {replaced("pitch 0", "pitch 90.5"), "the pitch is not within -90 to 90"},
        {replaced("pitch 0", "pitch -500"), "the pitch is not within -90 to 90"},
        {replaced("orbit-distance 5", "orbit-distance 0"), "the orbit-distance is not above 0"},
        {replaced("orbit-distance 5", "orbit-distance -5"), "the orbit-distance is not above 0"},
        {replaced("velocity 0 0 0\n", ""), "the velocity line is missing"},
        {good + "pitch 3\n", "line 8 gives pitch a second time"},
        {good + "zoom 3\n", "line 8 names nothing known: \"zoom\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string whyNot;
        EXPECT_FALSE(stateFromText(c.text, &whyNot).has_value());
        EXPECT_NE(whyNot.find(c.why), std::string::npos) << whyNot;
        // The reason is optional: the same text must also be refused when the caller passes
        // nowhere to put it.
        EXPECT_FALSE(stateFromText(c.text).has_value());
    }
}

TEST(CameraOrientation, IsSetAndReadBack) {
    // The angles are in radians, and the roll of 0.2 is there for the first-person camera below to
    // lose.
    const Quaternion turned = Quaternion::fromYawPitchRoll(0.4f, -0.3f, 0.2f);
    vantorel::Camera flying;
    flying.setPosition({1, 2, 3});
    flying.setOrientation(turned);
    // For unit quaternions the dot product is 1 only when they are the same. The negated one,
    // though it is the same rotation, would give -1 and fail.
    EXPECT_NEAR(vantorel::dot(flying.getOrientation(), turned), 1.0f, NEAR);
    expectVectorEq(flying.getPosition(), {1, 2, 3});
    // The view follows: the camera's forward axis is what the orientation turns +z from.
    expectVectorNear(flying.getZAxis(), conjugate(turned) * Vector3{0, 0, 1}, NEAR);

    // On foot the roll goes, as on every way into first person; the view direction stays.
    vantorel::Camera walking;
    walking.setBehavior(vantorel::FirstPerson);
    walking.setOrientation(turned);
    // A right axis with no height means no roll.
    EXPECT_NEAR(walking.getXAxis().y, 0.0f, NEAR);
    expectVectorNear(walking.getZAxis(), flying.getZAxis(), NEAR);
    // The pitch has to follow the new orientation instead of keeping its old value. It is the
    // angle of the forward axis above the level: a y of 0.5 would be 30 degrees.
    EXPECT_NEAR(walking.getAccumulatedPitchDegrees(),
                std::asin(walking.getZAxis().y) * RADIANS_TO_DEGREES, 1e-4f);
}

TEST(CameraLookAt, WithAnUpKeepsTheRollInFlightOnly) {
    // A unit vector leaning 30 degrees from the vertical toward +x. It is square to the +z view
    // used below, so a camera that keeps the roll must return it unchanged as its up axis.
    const Vector3 tilted{0.5f, 0.8660254f, 0.0f};
    vantorel::Camera flying;
    flying.lookAt({0, 1, 0}, {0, 1, 5}, tilted);
    expectVectorNear(flying.getYAxis(), tilted, NEAR);
    expectVectorNear(flying.getZAxis(), {0, 0, 1}, NEAR);
    expectConsistent(flying);

    // An up that leans along the view only counts with its part square to it.
    flying.lookAt({0, 0, 0}, {0, 0, 1}, {0, 1, 1});
    // Taking the part along the view, (0, 0, 1), from (0, 1, 1) leaves (0, 1, 0).
    expectVectorNear(flying.getYAxis(), {0, 1, 0}, NEAR);

    vantorel::Camera walking;
    walking.setBehavior(vantorel::FirstPerson);
    // The same call as in flight, but on foot the tilt is dropped. The view is level, so the up
    // axis is the world's.
    walking.lookAt({0, 1, 0}, {0, 1, 5}, tilted);
    expectVectorNear(walking.getYAxis(), {0, 1, 0}, NEAR);
}
