// SPDX-License-Identifier: Zlib
// The camera's state as lines of text: a name, then its numbers in the shortest form that
// reads back to the same float.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <locale>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "vantorel/camera.h"

namespace vantorel {

namespace {

constexpr std::string_view HEADER = "vantorel-camera-state 1";
// How far from 1 the length of a read orientation may be: a few float roundings.
constexpr float UNIT_TOLERANCE = 1e-5f;

struct BehaviorName {
    CameraBehavior behavior;
    std::string_view name;
};
constexpr BehaviorName BEHAVIOR_NAMES[] = {
    {FirstPerson, "first-person"}, {Flight, "flight"}, {Orbit, "orbit"}};

// A number in full, from a stream in the classic locale, so that the point is a point whatever
// the program's locale. The web's C++ library has no floating-point from_chars.
bool readNumber(std::string_view text, float& value) {
    std::istringstream in{std::string(text)};
    in.imbue(std::locale::classic());
    return !text.empty() && (in >> value) && in.peek() == std::char_traits<char>::eof() &&
           std::isfinite(value);
}

// By memcpy, not std::bit_cast, which the web's C++ library lacks.
std::uint32_t bitsOf(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

bool sameBits(float a, float b) {
    return bitsOf(a) == bitsOf(b);
}

// The shortest text that reads back as the same float, sign of zero included: 0.3 rather than
// 0.300000012, and 90 rather than 9e+01, which has fewer digits but more characters; nine
// digits always read back.
std::string numberText(float value) {
    constexpr int ROUND_TRIP_DIGITS = 9;
    std::string shortest;
    for (int digits = 1; digits <= ROUND_TRIP_DIGITS; ++digits) {
        std::ostringstream out;
        out.imbue(std::locale::classic());
        out << std::setprecision(digits) << value;
        const std::string text = out.str();
        float back = 0.0f;
        if (readNumber(text, back) && sameBits(back, value) &&
            (shortest.empty() || text.size() < shortest.size())) {
            shortest = text;
        }
    }
    return shortest;
}

void appendNumbers(std::string& text, std::string_view name, const float* values, int count) {
    text += name;
    for (int i = 0; i < count; ++i) {
        text += ' ';
        text += numberText(values[i]);
    }
    text += '\n';
}

// The numbers of a line after its name, exactly count of them, each finite.
bool readNumbers(std::string_view rest, float* values, int count) {
    for (int i = 0; i < count; ++i) {
        if (rest.empty() || rest.front() != ' ') {
            return false;
        }
        rest.remove_prefix(1);
        const std::string_view number = rest.substr(0, rest.find(' '));
        if (!readNumber(number, values[i])) {
            return false;
        }
        rest.remove_prefix(number.size());
    }
    return rest.empty();
}

// One line of numbers: its name, how many, and what was read.
struct Field {
    std::string_view name;
    int count;
    float values[4] = {};
    bool seen = false;
};

class StateReader {
  public:
    explicit StateReader(std::string* whyNot) : whyNot_(whyNot) {}

    std::optional<Camera::State> read(std::string_view text) {
        int lineNumber = 0;
        bool headerSeen = false;
        while (!text.empty()) {
            const std::size_t end = text.find('\n');
            std::string_view line = text.substr(0, end);
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
            ++lineNumber;
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
            if (line.empty()) {
                continue;
            }
            if (!headerSeen) {
                if (line != HEADER) {
                    fail(lineNumber, "is not \"" + std::string(HEADER) + "\"");
                    return std::nullopt;
                }
                headerSeen = true;
            } else if (!readLine(line, lineNumber)) {
                return std::nullopt;
            }
        }
        if (!headerSeen) {
            fail(0, "the text is empty");
            return std::nullopt;
        }
        return complete();
    }

  private:
    enum { POSITION, ORIENTATION, VELOCITY, PITCH, ORBIT_DISTANCE };

    bool readLine(std::string_view line, int lineNumber) {
        const std::string_view name = line.substr(0, line.find(' '));
        const std::string_view rest = line.substr(name.size());
        if (name == "behavior") {
            return readBehavior(rest, lineNumber);
        }
        for (Field& field : fields_) {
            if (field.name != name) {
                continue;
            }
            if (field.seen) {
                return fail(lineNumber, "gives " + std::string(name) + " a second time");
            }
            field.seen = true;
            if (!readNumbers(rest, field.values, field.count)) {
                return fail(lineNumber, "needs " + std::to_string(field.count) +
                                            " finite number(s) after " + std::string(name));
            }
            return true;
        }
        return fail(lineNumber, "names nothing known: \"" + std::string(name) + "\"");
    }

    bool readBehavior(std::string_view rest, int lineNumber) {
        if (behaviorSeen_) {
            return fail(lineNumber, "gives behavior a second time");
        }
        behaviorSeen_ = true;
        for (const BehaviorName& known : BEHAVIOR_NAMES) {
            if (rest.size() == known.name.size() + 1 && rest.front() == ' ' &&
                rest.substr(1) == known.name) {
                behavior_ = known.behavior;
                return true;
            }
        }
        return fail(lineNumber, "needs first-person, flight or orbit after behavior");
    }

    std::optional<Camera::State> complete() {
        if (!behaviorSeen_) {
            fail(0, "the behavior line is missing");
            return std::nullopt;
        }
        for (const Field& field : fields_) {
            if (!field.seen) {
                fail(0, "the " + std::string(field.name) + " line is missing");
                return std::nullopt;
            }
        }
        const float* p = fields_[POSITION].values;
        const float* q = fields_[ORIENTATION].values;
        const float* v = fields_[VELOCITY].values;
        Camera::State state;
        state.position = {p[0], p[1], p[2]};
        state.orientation = {q[0], q[1], q[2], q[3]};
        state.behavior = behavior_;
        state.velocity = {v[0], v[1], v[2]};
        state.accumulatedPitchDegrees = fields_[PITCH].values[0];
        state.orbitDistance = fields_[ORBIT_DISTANCE].values[0];
        if (std::abs(std::sqrt(dot(state.orientation, state.orientation)) - 1.0f) >
            UNIT_TOLERANCE) {
            fail(0, "the orientation is not of unit length");
            return std::nullopt;
        }
        // No camera has these: given back, a pitch beyond straight up or down would throw the
        // pitch limit off, and a distance of 0 or less would put the orbit's target on or
        // behind the eye.
        if (std::abs(state.accumulatedPitchDegrees) > 90.0f) {
            fail(0, "the pitch is not within -90 to 90 degrees");
            return std::nullopt;
        }
        if (!(state.orbitDistance > 0.0f)) {
            fail(0, "the orbit-distance is not above 0");
            return std::nullopt;
        }
        return state;
    }

    // Says which line is wrong and why, where the caller asked; always false.
    bool fail(int lineNumber, const std::string& why) {
        if (whyNot_ != nullptr) {
            *whyNot_ = lineNumber > 0 ? "line " + std::to_string(lineNumber) + " " + why : why;
        }
        return false;
    }

    std::string* whyNot_;
    CameraBehavior behavior_ = Flight;
    bool behaviorSeen_ = false;
    Field fields_[5] = {
        {"position", 3}, {"orientation", 4}, {"velocity", 3}, {"pitch", 1}, {"orbit-distance", 1}};
};

}  // namespace

std::string toText(const Camera::State& state) {
    std::string text(HEADER);
    text += '\n';
    for (const BehaviorName& known : BEHAVIOR_NAMES) {
        if (known.behavior == state.behavior) {
            text.append("behavior ").append(known.name) += '\n';
        }
    }
    const Vector3& p = state.position;
    const Quaternion& q = state.orientation;
    const Vector3& v = state.velocity;
    const float position[] = {p.x, p.y, p.z};
    const float orientation[] = {q.x, q.y, q.z, q.w};
    const float velocity[] = {v.x, v.y, v.z};
    appendNumbers(text, "position", position, 3);
    appendNumbers(text, "orientation", orientation, 4);
    appendNumbers(text, "velocity", velocity, 3);
    appendNumbers(text, "pitch", &state.accumulatedPitchDegrees, 1);
    appendNumbers(text, "orbit-distance", &state.orbitDistance, 1);
    return text;
}

std::optional<Camera::State> stateFromText(std::string_view text, std::string* whyNot) {
    return StateReader(whyNot).read(text);
}

}  // namespace vantorel
