// SPDX-License-Identifier: Zlib
// Makes the floor's two textures, wood_color_map.jpg (planks of warm brown wood) and
// wood_normal_map.jpg (the same planks, seams and grain in relief), both 512 x 512 and tiling
// seamlessly, since the floor repeats them.
//
// To remake the committed assets, from the repository root:
//   cmake -S tools -B build/tools -G Ninja && cmake --build build/tools
//   build/tools/make_wood_textures assets
// Every run writes the same bytes (for a given libjpeg-turbo): all randomness comes from fixed
// seeds. With --preview FILE the tool also writes a 2 x 2 tiling of the normal map lit from the
// upper left, to judge the relief and the tile edges.
//
// Normal map convention (tangent space): red is u, growing to the right in the image; green is
// v, growing downward in the image as the texture coordinate v grows (row 0 is v = 0); blue is
// +z, out of the surface. Each channel holds (n * 0.5 + 0.5) * 255, so a flat area reads
// (128, 128, 255). A shader gets n back as texel * 2 - 1 and takes it along (tangent,
// bitangent = direction of growing v, normal).

#include <turbojpeg.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

constexpr int TEXTURE_SIZE = 512;
// Samples per texel along each axis, averaged, so fine grain does not alias.
constexpr int SUPERSAMPLING = 2;
constexpr int FIELD_SIZE = TEXTURE_SIZE * SUPERSAMPLING;
constexpr int JPEG_QUALITY = 90;

constexpr int PLANK_ROWS = 8;
constexpr float PLANK_WIDTH_TEXELS = static_cast<float>(TEXTURE_SIZE) / PLANK_ROWS;

// Where each row of planks has its butt joints, in tile units along u. A plank that runs over
// the tile's right edge continues at its left edge, so it counts as one plank.
constexpr int MAX_JOINTS_PER_ROW = 3;
struct PlankRow {
    int jointCount;
    std::array<float, MAX_JOINTS_PER_ROW> joints;
};
constexpr std::array<PlankRow, PLANK_ROWS> PLANK_ROW_LAYOUT = {{
    {2, {0.08f, 0.55f}},
    {2, {0.31f, 0.83f}},
    {1, {0.64f}},
    {3, {0.17f, 0.46f, 0.90f}},
    {2, {0.04f, 0.66f}},
    {2, {0.28f, 0.80f}},
    {2, {0.05f, 0.54f}},
    {2, {0.35f, 0.76f}},
}};

// Knots, each inside one plank: centre in tile units and radius in texels.
struct Knot {
    float u, v, radius;
};
constexpr std::array<Knot, 4> KNOTS = {{
    {0.21f, 1.48f / PLANK_ROWS, 7.0f},
    {0.74f, 4.58f / PLANK_ROWS, 5.5f},
    {0.42f, 6.40f / PLANK_ROWS, 8.5f},
    {0.90f, 2.52f / PLANK_ROWS, 4.5f},
}};

// Half the width of the dark gap between planks, and how far the rounded plank edge reaches
// beyond it, in texels.
constexpr float SEAM_HALF_WIDTH = 0.8f;
constexpr float SEAM_BEVEL = 2.2f;

struct Rgb {
    float r, g, b;
};

constexpr Rgb EARLYWOOD = {0.79f, 0.56f, 0.34f};
constexpr Rgb LATEWOOD = {0.47f, 0.28f, 0.14f};
constexpr Rgb KNOT_WOOD = {0.26f, 0.15f, 0.07f};
constexpr Rgb SEAM_GAP = {0.09f, 0.055f, 0.03f};

// Seeds of the noise fields, one per use, so changing one leaves the others as they are.
constexpr uint32_t PLANK_SEED = 0x5eed0001u;
constexpr uint32_t WAVE_SEED = 0x5eed0002u;
constexpr uint32_t DEPTH_SEED = 0x5eed0003u;
constexpr uint32_t FIBRE_SEED = 0x5eed0004u;
constexpr uint32_t BLOTCH_SEED = 0x5eed0005u;
constexpr uint32_t UNEVEN_SEED = 0x5eed0006u;
constexpr uint32_t PORE_SEED = 0x5eed0007u;

static float mix(float a, float b, float t) {
    return a + (b - a) * t;
}

static Rgb mix(Rgb a, Rgb b, float t) {
    return {mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t)};
}

static Rgb scale(Rgb c, float s) {
    return {c.r * s, c.g * s, c.b * s};
}

static float smoothstep(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

static float fract(float x) {
    return x - std::floor(x);
}

static int wrapIndex(int i, int period) {
    return ((i % period) + period) % period;
}

// Signed distance from a to b on a circle of circumference 1, in (-0.5, 0.5].
static float wrappedDelta(float a, float b) {
    return fract(b - a + 0.5f) - 0.5f;
}

static uint32_t hashBits(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

static float unitHash(uint32_t a, uint32_t b, uint32_t seed) {
    const uint32_t bits = hashBits(a ^ hashBits(b ^ hashBits(seed)));
    return static_cast<float>(bits >> 8) * (1.0f / 16777216.0f);
}

// Value noise in [0, 1) on a lattice of cellsU x cellsV cells per tile. Lattice indices wrap at
// the tile's size, so the noise repeats with period 1 in u and in v.
static float periodicNoise(float u, float v, int cellsU, int cellsV, uint32_t seed) {
    const float x = u * static_cast<float>(cellsU);
    const float y = v * static_cast<float>(cellsV);
    const float x0 = std::floor(x);
    const float y0 = std::floor(y);
    const float tx = smoothstep(0.0f, 1.0f, x - x0);
    const float ty = smoothstep(0.0f, 1.0f, y - y0);
    const int i0 = wrapIndex(static_cast<int>(x0), cellsU);
    const int j0 = wrapIndex(static_cast<int>(y0), cellsV);
    const auto i1 = static_cast<uint32_t>((i0 + 1) % cellsU);
    const auto j1 = static_cast<uint32_t>((j0 + 1) % cellsV);
    const auto i = static_cast<uint32_t>(i0);
    const auto j = static_cast<uint32_t>(j0);
    const float top = mix(unitHash(i, j, seed), unitHash(i1, j, seed), tx);
    const float bottom = mix(unitHash(i, j1, seed), unitHash(i1, j1, seed), tx);
    return mix(top, bottom, ty);
}

// Octaves of periodic noise, each with twice the cells and half the weight; in [0, 1).
static float periodicFbm(float u, float v, int cellsU, int cellsV, int octaves, uint32_t seed) {
    float sum = 0.0f;
    float weight = 0.5f;
    float total = 0.0f;
    for (int octave = 0; octave < octaves; ++octave) {
        sum += weight * periodicNoise(u, v, cellsU << octave, cellsV << octave,
                                      seed + static_cast<uint32_t>(octave));
        total += weight;
        weight *= 0.5f;
    }
    return sum / total;
}

// Which plank a point lies on and where within it.
struct PlankSpot {
    int row;
    int segment;         // index of the joint the plank starts at
    float across;        // -0.5 at the plank's top edge to 0.5 at its bottom edge
    float seamDistance;  // texels to the nearest seam line
};

static PlankSpot locatePlank(float u, float v) {
    const float rowPosition = fract(v) * PLANK_ROWS;
    const int row = std::min(static_cast<int>(rowPosition), PLANK_ROWS - 1);
    const float inRow = rowPosition - static_cast<float>(row);
    const PlankRow& layout = PLANK_ROW_LAYOUT[static_cast<size_t>(row)];

    const float wrappedU = fract(u);
    int segment = layout.jointCount - 1;  // before the first joint: the plank over the edge
    float jointDistance = 1.0f;
    for (int j = 0; j < layout.jointCount; ++j) {
        const float joint = layout.joints[static_cast<size_t>(j)];
        if (wrappedU >= joint) {
            segment = j;
        }
        jointDistance = std::min(jointDistance, std::fabs(wrappedDelta(joint, wrappedU)));
    }
    const float edgeDistance = std::min(inRow, 1.0f - inRow) * PLANK_WIDTH_TEXELS;
    const float seamDistance =
        std::min(edgeDistance, jointDistance * static_cast<float>(TEXTURE_SIZE));
    return {row, segment, inRow - 0.5f, seamDistance};
}

// What sets one plank apart from the next: its tint and the way the log was cut.
struct PlankLook {
    float brightness;
    float warmth;       // shifts red against blue
    float pithAcross;   // the log's centre beside the plank, in plank widths
    float pithDepth;    // the log's centre below the surface, in plank widths
    float ringDensity;  // growth rings per plank width
    float ringPhase;
    uint32_t seed;
};

static PlankLook plankLook(int row, int segment) {
    const auto id = static_cast<uint32_t>(row * MAX_JOINTS_PER_ROW + segment);
    auto draw = [id](uint32_t field) { return unitHash(id, field, PLANK_SEED); };
    return {
        mix(0.82f, 1.10f, draw(0)), mix(-0.02f, 0.04f, draw(1)), mix(-1.6f, 1.6f, draw(2)),
        mix(0.6f, 2.0f, draw(3)),   mix(9.0f, 15.0f, draw(4)),   draw(5),
        hashBits(id ^ PLANK_SEED),
    };
}

// Knots close to a point on the same plank: how far into a knot the point is and how much the
// surrounding rings swirl.
struct KnotInfluence {
    float core;   // 1 inside a knot, 0 outside, soft at its rim
    float rings;  // ring count a knot adds, so the grain bends around it
    float rim;    // dark line around a knot's core
};

static KnotInfluence knotInfluence(float u, float v, const PlankSpot& spot) {
    KnotInfluence influence = {0.0f, 0.0f, 0.0f};
    for (const Knot& knot : KNOTS) {
        const PlankSpot knotSpot = locatePlank(knot.u, knot.v);
        if (knotSpot.row != spot.row || knotSpot.segment != spot.segment) {
            continue;
        }
        // Knots are stretched along the plank, as a branch cut at a slant is.
        const float du = wrappedDelta(knot.u, u) * TEXTURE_SIZE / 1.6f;
        const float dv = wrappedDelta(knot.v, v) * TEXTURE_SIZE;
        const float distance = std::sqrt(du * du + dv * dv) / knot.radius;
        influence.core = std::max(influence.core, 1.0f - smoothstep(0.75f, 1.05f, distance));
        const float swirl = 1.0f - smoothstep(0.0f, 4.5f, distance);
        influence.rings += 2.2f * swirl * swirl;
        influence.rim =
            std::max(influence.rim, 1.0f - smoothstep(0.0f, 0.18f, std::fabs(distance - 0.95f)));
    }
    return influence;
}

// How much of the latewood band a ring position t in [0, 1) shows: the wood darkens slowly
// through the year and breaks off sharply where the next year's light wood begins.
static float latewoodAmount(float t) {
    return smoothstep(0.45f, 0.9f, t) * (1.0f - smoothstep(0.94f, 1.0f, t));
}

// Growth rings where the board's surface cuts the log: distance from the pith, waved gently
// along the plank, uneven from year to year and pulled around knots.
static float ringPosition(float u, float v, const PlankSpot& spot, const PlankLook& look,
                          const KnotInfluence& knots) {
    const float wave = periodicFbm(u, v, 5, 2 * PLANK_ROWS, 3, WAVE_SEED + look.seed) - 0.5f;
    const float depthWave = periodicFbm(u, v, 3, PLANK_ROWS, 2, DEPTH_SEED + look.seed) - 0.5f;
    const float uneven = periodicFbm(u, v, 6, 6 * PLANK_ROWS, 3, UNEVEN_SEED + look.seed) - 0.5f;
    const float across = spot.across + 0.12f * wave - look.pithAcross;
    const float depth = look.pithDepth + 0.5f * depthWave;
    const float radius = std::sqrt(across * across + depth * depth);
    return radius * look.ringDensity + look.ringPhase + 0.9f * uneven + knots.rings;
}

// The grain at one point: ring bands, long fibre streaks and short dark pores, all stretched
// along the plank.
struct Grain {
    float latewood;  // 0 in light earlywood, 1 in the dark band of a ring
    float fibres;    // around 0.5, lighter and darker streaks
    float pores;     // 1 in a pore
};

static Grain grainAt(float u, float v, const PlankSpot& spot, const PlankLook& look,
                     const KnotInfluence& knots) {
    // Ring bands fade in and out along their length, as real ones do.
    const float strength = mix(0.55f, 1.0f, periodicNoise(u, v, 12, 4 * PLANK_ROWS, look.seed));
    const float latewood = strength * latewoodAmount(fract(ringPosition(u, v, spot, look, knots)));
    const float fibres = periodicFbm(u, v, 6, TEXTURE_SIZE / 2, 3, FIBRE_SEED);
    const float pores =
        smoothstep(0.7f, 0.9f, periodicNoise(u, v, 40, TEXTURE_SIZE, PORE_SEED + look.seed));
    return {latewood, fibres, pores};
}

struct WoodSample {
    Rgb color;
    float height;  // in texels, 0 for the plank's surface, negative in the seams
};

// How far the surface drops near a seam: fully in the gap, with a rounded edge beside it.
static float seamDepth(float seamDistance) {
    const float edge =
        1.0f - smoothstep(SEAM_HALF_WIDTH, SEAM_HALF_WIDTH + SEAM_BEVEL, seamDistance);
    return edge * edge * (3.0f - 2.0f * edge);
}

static Rgb woodColor(float u, float v, const PlankLook& look, const Grain& grain,
                     const KnotInfluence& knots) {
    Rgb color = mix(EARLYWOOD, LATEWOOD, 0.85f * grain.latewood);
    color = scale(color, (1.0f - 0.35f * (grain.fibres - 0.5f)) * (1.0f - 0.2f * grain.pores));
    const float blotch = periodicFbm(u, v, 4, 8, 3, BLOTCH_SEED) - 0.5f;
    color = scale(color, look.brightness * (1.0f + 0.16f * blotch));
    color.r += look.warmth;
    color.b -= look.warmth;
    color = mix(color, KNOT_WOOD, 0.55f * knots.rim);
    return mix(color, scale(KNOT_WOOD, 0.9f + 0.25f * grain.latewood), knots.core);
}

static WoodSample sampleWood(float u, float v) {
    const PlankSpot spot = locatePlank(u, v);
    const PlankLook look = plankLook(spot.row, spot.segment);
    const KnotInfluence knots = knotInfluence(u, v, spot);
    const Grain grain = grainAt(u, v, spot, look, knots);
    const float depth = seamDepth(spot.seamDistance);

    // Latewood is harder and wears less, so its bands stand slightly proud; pores are sunk.
    const float surface =
        0.5f * grain.latewood + 0.3f * grain.fibres - 0.25f * grain.pores + 0.3f * knots.core;
    const float height = mix(surface, -2.2f, depth);
    const Rgb color = mix(woodColor(u, v, look, grain, knots), SEAM_GAP, depth);
    return {color, height};
}

struct Texture {
    std::vector<Rgb> color;
    std::vector<float> height;
};

static float fieldCoordinate(int sample) {
    return (static_cast<float>(sample) + 0.5f) / static_cast<float>(FIELD_SIZE);
}

// The wood at every texel, each the average of SUPERSAMPLING x SUPERSAMPLING samples.
static Texture renderTexture() {
    constexpr size_t texelCount = size_t{TEXTURE_SIZE} * TEXTURE_SIZE;
    constexpr float weight = 1.0f / (SUPERSAMPLING * SUPERSAMPLING);
    Texture texture = {std::vector<Rgb>(texelCount, Rgb{0.0f, 0.0f, 0.0f}),
                       std::vector<float>(texelCount, 0.0f)};
    for (int sy = 0; sy < FIELD_SIZE; ++sy) {
        for (int sx = 0; sx < FIELD_SIZE; ++sx) {
            const WoodSample sample = sampleWood(fieldCoordinate(sx), fieldCoordinate(sy));
            const size_t texel = static_cast<size_t>(sy / SUPERSAMPLING) * TEXTURE_SIZE +
                                 static_cast<size_t>(sx / SUPERSAMPLING);
            Rgb& color = texture.color[texel];
            color.r += sample.color.r * weight;
            color.g += sample.color.g * weight;
            color.b += sample.color.b * weight;
            texture.height[texel] += sample.height * weight;
        }
    }
    return texture;
}

static float heightAt(const Texture& texture, int x, int y) {
    return texture.height[static_cast<size_t>(wrapIndex(y, TEXTURE_SIZE)) * TEXTURE_SIZE +
                          static_cast<size_t>(wrapIndex(x, TEXTURE_SIZE))];
}

// Tangent-space normal of the height field by central differences, wrapping at the edges.
struct Normal {
    float x, y, z;
};

static Normal normalAt(const Texture& texture, int x, int y) {
    const float dhdx = 0.5f * (heightAt(texture, x + 1, y) - heightAt(texture, x - 1, y));
    const float dhdy = 0.5f * (heightAt(texture, x, y + 1) - heightAt(texture, x, y - 1));
    const float length = std::sqrt(dhdx * dhdx + dhdy * dhdy + 1.0f);
    return {-dhdx / length, -dhdy / length, 1.0f / length};
}

static uint8_t toByte(float unit) {
    return static_cast<uint8_t>(std::lround(std::clamp(unit, 0.0f, 1.0f) * 255.0f));
}

static std::vector<uint8_t> colorTexels(const Texture& texture) {
    std::vector<uint8_t> texels;
    texels.reserve(texture.color.size() * 3);
    for (const Rgb& color : texture.color) {
        texels.insert(texels.end(), {toByte(color.r), toByte(color.g), toByte(color.b)});
    }
    return texels;
}

static std::vector<uint8_t> normalTexels(const Texture& texture) {
    std::vector<uint8_t> texels;
    texels.reserve(texture.height.size() * 3);
    for (int y = 0; y < TEXTURE_SIZE; ++y) {
        for (int x = 0; x < TEXTURE_SIZE; ++x) {
            const Normal n = normalAt(texture, x, y);
            texels.insert(texels.end(), {toByte(n.x * 0.5f + 0.5f), toByte(n.y * 0.5f + 0.5f),
                                         toByte(n.z * 0.5f + 0.5f)});
        }
    }
    return texels;
}

// The normal map lit from the upper left, 2 x 2 tiles: grain and seams show in relief, and a
// tile edge that does not match would show as a cross.
static std::vector<uint8_t> reliefPreview(const Texture& texture) {
    constexpr int previewSize = 2 * TEXTURE_SIZE;
    const float light[3] = {-0.55f, -0.55f, 0.63f};
    std::vector<uint8_t> texels;
    texels.reserve(size_t{previewSize} * previewSize * 3);
    for (int y = 0; y < previewSize; ++y) {
        for (int x = 0; x < previewSize; ++x) {
            const Normal n = normalAt(texture, x, y);
            const float lit = std::max(0.0f, n.x * light[0] + n.y * light[1] + n.z * light[2]);
            const uint8_t grey = toByte(lit);
            texels.insert(texels.end(), {grey, grey, grey});
        }
    }
    return texels;
}

// Every function above must repeat with period 1: samples one tile apart along both edges must
// agree, or the floor would show a line where the texture repeats.
static bool tilesSeamlessly() {
    constexpr float tolerance = 1e-3f;
    auto same = [](const WoodSample& a, const WoodSample& b) {
        return std::fabs(a.color.r - b.color.r) < tolerance &&
               std::fabs(a.color.g - b.color.g) < tolerance &&
               std::fabs(a.color.b - b.color.b) < tolerance &&
               std::fabs(a.height - b.height) < tolerance;
    };
    for (int s = 0; s < FIELD_SIZE; ++s) {
        const float along = fieldCoordinate(s);
        const float edge = fieldCoordinate(0);
        if (!same(sampleWood(edge, along), sampleWood(edge + 1.0f, along)) ||
            !same(sampleWood(along, edge), sampleWood(along, edge + 1.0f))) {
            std::fprintf(stderr, "make_wood_textures: the wood does not repeat at sample %d\n", s);
            return false;
        }
    }
    return true;
}

static bool writeJpeg(const std::filesystem::path& path, const std::vector<uint8_t>& rgb, int size,
                      int subsampling) {
    tjhandle compressor = tjInitCompress();
    if (compressor == nullptr) {
        std::fprintf(stderr, "make_wood_textures: %s\n", tjGetErrorStr2(nullptr));
        return false;
    }
    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    const bool compressed =
        tjCompress2(compressor, rgb.data(), size, 0, size, TJPF_RGB, &jpeg, &jpegSize, subsampling,
                    JPEG_QUALITY, TJFLAG_ACCURATEDCT) == 0;
    if (!compressed) {
        std::fprintf(stderr, "make_wood_textures: %s: %s\n", path.c_str(),
                     tjGetErrorStr2(compressor));
    }
    bool written = false;
    if (compressed) {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(jpeg), static_cast<std::streamsize>(jpegSize));
        written = static_cast<bool>(file.flush());
        if (written) {
            std::printf("%s: %lu bytes\n", path.c_str(), jpegSize);
        } else {
            std::fprintf(stderr, "make_wood_textures: cannot write %s\n", path.c_str());
        }
    }
    tjFree(jpeg);
    tjDestroy(compressor);
    return written;
}

static int usage() {
    std::fprintf(stderr, "usage: make_wood_textures OUTPUT_FOLDER [--preview FILE]\n");
    return 2;
}

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--preview")) {
        return usage();
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "make_wood_textures: cannot create %s: %s\n", folder.c_str(),
                     error.message().c_str());
        return 1;
    }
    if (!tilesSeamlessly()) {
        return 1;
    }

    const Texture texture = renderTexture();
    // Colour tolerates halved chroma; normals keep full resolution in every channel.
    bool written =
        writeJpeg(folder / "wood_color_map.jpg", colorTexels(texture), TEXTURE_SIZE, TJSAMP_420) &&
        writeJpeg(folder / "wood_normal_map.jpg", normalTexels(texture), TEXTURE_SIZE, TJSAMP_444);
    if (written && argc == 4) {
        written = writeJpeg(argv[3], reliefPreview(texture), 2 * TEXTURE_SIZE, TJSAMP_444);
    }
    return written ? 0 : 1;
}
