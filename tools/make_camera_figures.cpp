// SPDX-License-Identifier: Zlib
// Draws the figures of docs/camera.md from the camera package itself, as SVG files:
//   make_camera_figures DIRECTORY
// velocity.svg          forward velocity while a key is held for a second and after release
// travel.svg            the distance the same input travels at frame rates from 20 to 240
// smoothing_step.svg    the smoothing filter's answer to a step, at several weight modifiers
// smoothing_jitter.svg  its answer to jittery motion
// pitch_limit.svg       the look direction under a pitch past straight up, per behaviour

#include <vantorel/camera.h>
#include <vantorel/smoothing_filter.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Point {
    double x, y;
};

struct Series {
    std::string label;
    std::string color;
    std::vector<Point> points;
};

struct Axes {
    std::string title, xLabel, yLabel;
    double xMin, xMax, xStep, yMin, yMax, yStep;
};

const char* const COLORS[] = {"#1b6ca8", "#d1495b", "#edae49", "#00798c", "#6a4c93", "#555555"};

constexpr double WIDTH = 640, HEIGHT = 360;
constexpr double LEFT = 64, RIGHT = 150, TOP = 40, BOTTOM = 50;

std::string number(double value) {
    std::ostringstream out;
    out << std::round(value * 1000.0) / 1000.0;
    return out.str();
}

// The grid's values from first to last, each one step on from first: multiplied rather than
// summed, so that rounding can neither drop the last one nor add one past it.
std::vector<double> ticks(double first, double last, double step) {
    std::vector<double> values;
    for (int i = 0; first + i * step <= last + 1e-9; ++i) {
        values.push_back(first + i * step);
    }
    return values;
}

// A line chart with a grid, ticks, axis labels and a legend at the right.
std::string chart(const Axes& a, const std::vector<Series>& series) {
    const double plotW = WIDTH - LEFT - RIGHT, plotH = HEIGHT - TOP - BOTTOM;
    auto px = [&](double x) { return LEFT + (x - a.xMin) / (a.xMax - a.xMin) * plotW; };
    auto py = [&](double y) { return TOP + (a.yMax - y) / (a.yMax - a.yMin) * plotH; };
    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << WIDTH << "\" height=\"" << HEIGHT
        << "\" viewBox=\"0 0 " << WIDTH << ' ' << HEIGHT
        << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<text x=\"" << LEFT << "\" y=\"24\" font-size=\"15\">" << a.title << "</text>\n";
    for (double x : ticks(a.xMin, a.xMax, a.xStep)) {
        svg << "<line x1=\"" << px(x) << "\" y1=\"" << TOP << "\" x2=\"" << px(x) << "\" y2=\""
            << TOP + plotH << "\" stroke=\"#e4e4e4\"/>\n<text x=\"" << px(x) << "\" y=\""
            << TOP + plotH + 16 << "\" text-anchor=\"middle\">" << number(x) << "</text>\n";
    }
    for (double y : ticks(a.yMin, a.yMax, a.yStep)) {
        svg << "<line x1=\"" << LEFT << "\" y1=\"" << py(y) << "\" x2=\"" << LEFT + plotW
            << "\" y2=\"" << py(y) << "\" stroke=\"#e4e4e4\"/>\n<text x=\"" << LEFT - 6 << "\" y=\""
            << py(y) + 4 << "\" text-anchor=\"end\">" << number(y) << "</text>\n";
    }
    svg << "<rect x=\"" << LEFT << "\" y=\"" << TOP << "\" width=\"" << plotW << "\" height=\""
        << plotH << "\" fill=\"none\" stroke=\"#888\"/>\n"
        << "<text x=\"" << LEFT + plotW / 2 << "\" y=\"" << HEIGHT - 12
        << "\" text-anchor=\"middle\">" << a.xLabel << "</text>\n"
        << "<text transform=\"translate(16 " << TOP + plotH / 2
        << ") rotate(-90)\" text-anchor=\"middle\">" << a.yLabel << "</text>\n";
    for (std::size_t i = 0; i < series.size(); ++i) {
        const Series& s = series[i];
        svg << "<polyline fill=\"none\" stroke=\"" << s.color
            << "\" stroke-width=\"1.8\" points=\"";
        for (const Point& p : s.points) {
            svg << px(p.x) << ',' << py(p.y) << ' ';
        }
        svg << "\"/>\n";
        const double ly = TOP + 14 + 20 * static_cast<double>(i);
        svg << "<rect x=\"" << LEFT + plotW + 14 << "\" y=\"" << ly - 8
            << "\" width=\"14\" height=\"4\" fill=\"" << s.color << "\"/>\n<text x=\""
            << LEFT + plotW + 34 << "\" y=\"" << ly - 2 << "\">" << s.label << "</text>\n";
    }
    svg << "</svg>\n";
    return svg.str();
}

// ---- the figures -------------------------------------------------------------------------

constexpr float FRAME = 1.0f / 60.0f;

struct NamedIntegration {
    vantorel::Integration integration;
    const char* name;
};
constexpr NamedIntegration INTEGRATIONS[] = {{vantorel::Integration::Exact, "exact"},
                                             {vantorel::Integration::FrameStep, "frame step"}};

// Forward held from rest for one second, then released, at 60 frames per second. Both
// integrations end each frame at the same velocity here; they differ in the distance between.
std::string velocityFigure() {
    vantorel::Camera camera;
    Series velocity{"velocity z", COLORS[0], {{0.0, 0.0}}};
    Series held{"key held", COLORS[5], {{0.0, 2.2}, {1.0, 2.2}}};
    for (int frame = 1; frame <= 90; ++frame) {
        const float push = frame <= 60 ? 1.0f : 0.0f;
        camera.updatePosition({0.0f, 0.0f, push}, FRAME);
        velocity.points.push_back({frame * FRAME, camera.getCurrentVelocity().z});
    }
    return chart({"Forward held for 1 s, then released (a = 8, limit 2)", "seconds",
                  "units per second", 0.0, 1.5, 0.25, 0.0, 2.5, 0.5},
                 {velocity, held});
}

// The distance forward after half a second pushed and half a second released, from rest, at
// frame rates from 20 to 240 a second, by each integration.
std::string travelFigure() {
    std::vector<Series> series;
    for (const NamedIntegration& each : INTEGRATIONS) {
        Series travel{each.name, COLORS[series.size()], {}};
        for (int hertz = 20; hertz <= 240; hertz += 4) {
            vantorel::Camera camera;
            camera.setIntegration(each.integration);
            const float t = 1.0f / static_cast<float>(hertz);
            for (int frame = 0; frame < hertz; ++frame) {
                camera.updatePosition({0.0f, 0.0f, frame < hertz / 2 ? 1.0f : 0.0f}, t);
            }
            travel.points.push_back({static_cast<double>(hertz), camera.getPosition().z});
        }
        series.push_back(travel);
    }
    return chart({"Distance after 0.5 s pushed and 0.5 s released (a = 8, limit 2)",
                  "frames per second", "units travelled", 20, 240, 20, 0.95, 1.2, 0.05},
                 series);
}

// Runs one filter per weight modifier over the samples, plus the raw samples.
std::vector<Series> smoothed(const std::vector<float>& samples) {
    std::vector<Series> all{{"raw", COLORS[5], {}}};
    for (std::size_t i = 0; i < samples.size(); ++i) {
        all[0].points.push_back({static_cast<double>(i), samples[i]});
    }
    const float weights[] = {0.0f, 0.2f, 0.5f, 0.8f, 1.0f};
    for (std::size_t w = 0; w < std::size(weights); ++w) {
        vantorel::SmoothingFilter filter(vantorel::SmoothingFilter::DEFAULT_HISTORY_SIZE,
                                         weights[w]);
        Series s{"m = " + number(weights[w]), COLORS[w], {}};
        for (std::size_t i = 0; i < samples.size(); ++i) {
            s.points.push_back({static_cast<double>(i), filter.smooth({samples[i], 0.0f}).x});
        }
        all.push_back(s);
    }
    return all;
}

std::string stepFigure() {
    std::vector<float> samples(30, 0.0f);
    for (std::size_t i = 5; i < samples.size(); ++i) {
        samples[i] = 10.0f;
    }
    return chart({"Smoothing a step of 10 counts, by weight modifier m", "sample",
                  "smoothed counts", 0, 30, 5, 0, 12, 2},
                 smoothed(samples));
}

std::string jitterFigure() {
    // A steady 5 counts a frame with a repeatable jitter of up to 5 either way.
    std::vector<float> samples;
    unsigned state = 12345u;
    for (int i = 0; i < 40; ++i) {
        state = state * 1103515245u + 12345u;
        samples.push_back(5.0f + static_cast<float>((state >> 16) % 11) - 5.0f);
    }
    return chart({"Smoothing jittery motion around 5 counts", "sample", "smoothed counts", 0, 40, 5,
                  -1, 11, 2},
                 smoothed(samples));
}

// Pitching up 10 degrees a step from level, 15 steps: the look direction's angle over the
// starting forward direction, past 90 once it has tipped over backwards.
std::string pitchFigure() {
    std::vector<Series> paths;
    const vantorel::CameraBehavior behaviors[] = {vantorel::FirstPerson, vantorel::Flight};
    const char* const names[] = {"first person", "flight"};
    for (int b = 0; b < 2; ++b) {
        vantorel::Camera camera;
        camera.setBehavior(behaviors[b]);
        Series path{names[b], COLORS[b], {{0.0, 0.0}}};
        for (int step = 1; step <= 15; ++step) {
            camera.rotate(0.0f, -10.0f, 0.0f);  // a negative pitch looks up
            const vantorel::Vector3& look = camera.getZAxis();
            path.points.push_back({static_cast<double>(step),
                                   std::atan2(look.y, look.z) * vantorel::RADIANS_TO_DEGREES});
        }
        paths.push_back(path);
    }
    return chart({"Pitching up 10 degrees a step: the look direction's elevation", "step",
                  "degrees from forward", 0, 15, 3, 0, 160, 20},
                 paths);
}

bool write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) {
        std::fprintf(stderr, "make_camera_figures: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_camera_figures DIRECTORY\n");
        return 2;
    }
    const std::string dir = argv[1];
    const bool ok = write(dir + "/velocity.svg", velocityFigure()) &&
                    write(dir + "/travel.svg", travelFigure()) &&
                    write(dir + "/smoothing_step.svg", stepFigure()) &&
                    write(dir + "/smoothing_jitter.svg", jitterFigure()) &&
                    write(dir + "/pitch_limit.svg", pitchFigure());
    return ok ? 0 : 1;
}
