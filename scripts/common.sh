# SPDX-License-Identifier: Zlib
# Shared by scripts/run and scripts/test: install what is missing, configure once, build.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Debian packages that building and running the program needs (scripts/run installs these
# alone): the tools, the program's libraries (Xlib among them, for the desktop's text scale in
# the X resources), the font its overlay resolves to, and the SVG renderer that draws the
# icon's pictures; for Wayland, the libraries SDL loads there (EGL, libdecor with the plugin
# that draws the window's frame) and zenity, which shows SDL's message boxes there.
PROGRAM_PACKAGES=(
  cmake ninja-build g++ pkg-config
  libsdl2-dev libepoxy-dev libturbojpeg0-dev libfreetype-dev libfontconfig-dev libpng-dev
  librsvg2-bin fonts-liberation2 libx11-dev
  libwayland-client0 libwayland-cursor0 libwayland-egl1 libxkbcommon0 libegl1 libegl-mesa0
  libdecor-0-0 libdecor-0-plugin-1-cairo zenity
)
# The fuzz targets of the readers: clang with libFuzzer and the sanitizers' runtimes.
FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)
# What building and running the tests needs on top: the test and benchmark libraries, Xlib's
# DAMAGE extension for the tests that read the screen and count frames, a virtual
# display (with the core fonts that SDL's message box asks the X server for), X tools to drive
# it and set its resources (xrdb), the validators and packaging tools of the install checks
# (the manual page reader and lintian among them, and debhelper, which builds the Debian
# packages from debian/), Doxygen for the camera package's API reference, GLM for the tests of
# the package's GLM conversions and for its benchmarks, weston, the Wayland compositor the
# end-to-end tests run the program on, and the formatter and linter that scripts/lint runs.
TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev libxdamage-dev
  xvfb xauth xfonts-base xdotool x11-utils x11-xkb-utils x11-xserver-utils weston
  desktop-file-utils appstream dpkg-dev debhelper file man-db lintian
  doxygen libglm-dev clang-format-14 clang-tidy-14
)

# What the web build and its browser tests need: emscripten (whose optimiser needs Debian's
# acorn module) and a Chromium to run the page in. Node.js and npm come from Debian only where
# no node and npm are installed already: another distribution of Node.js (which brings its own
# npm) conflicts with Debian's npm package.
WEB_PACKAGES=(
  emscripten node-acorn chromium python3
)

install_node_tools() {
  local missing=()
  command -v node >/dev/null || missing+=(nodejs)
  command -v npm >/dev/null || missing+=(npm)
  [ ${#missing[@]} -eq 0 ] || install_missing "${missing[@]}"
}

install_missing() {
  local missing=()
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    # sudo is asked once and never prompts (-n): a user it would ask for a password, or who may
    # not use it, is told at once what to run instead of being asked for a password by a script.
    if ! command -v sudo >/dev/null 2>&1 || ! sudo -n true 2>/dev/null; then
      explain_missing "${missing[@]}"
      exit 1
    fi
    sudo=(sudo -n)
  fi
  echo "Installing: ${missing[*]}" >&2
  # Another apt run (an unattended upgrade, a second build) may hold the lock: wait for it.
  local wait_for_lock=(-o DPkg::Lock::Timeout=600)
  if ! "${sudo[@]}" apt-get "${wait_for_lock[@]}" update -qq ||
    ! "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${wait_for_lock[@]}" install -y -qq \
      --no-install-recommends "${missing[@]}"; then
    explain_missing "${missing[@]}"
    exit 1
  fi
}

# For a user who may not install packages here (no sudo, or sudo refused or wants a password):
# what to run as root, and the command they ran ($0 as they typed it, e.g. scripts/run) to run
# again after.
explain_missing() {
  {
    echo "These Debian packages are missing and could not be installed from here: $*"
    echo "Run this as root (for example with sudo, or su -c '...'), then run $0 again:"
    echo "  apt-get install -y --no-install-recommends $*"
  } >&2
}

# Configures a preset on first use, and again when the presets changed since; ninja then
# rebuilds just what changed. Further arguments go to the build, e.g. --target vantorel.
build_preset() {
  local preset="$1"
  shift
  # The web preset keeps its CMake files in build/web/cmake, beside the page it builds.
  local cache="$ROOT/build/$preset/CMakeCache.txt"
  [ -f "$cache" ] || cache="$ROOT/build/$preset/cmake/CMakeCache.txt"
  if [ ! -f "$cache" ] || [ "$ROOT/CMakePresets.json" -nt "$cache" ]; then
    cmake --preset "$preset" -S "$ROOT" >/dev/null
  fi
  cmake --build --preset "$preset" "$@"
}

# Starts a private X server (1920 x 1080) for the tests that need a display, exports DISPLAY,
# and stops the server when the calling script exits. -noreset: by default an X server resets
# whenever its last client leaves, and drops every connection still in its setup then; with
# test processes coming and going, one of them would find the display refusing it.
start_xvfb() {
  local fifo
  fifo="$(mktemp -u)"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
  XVFB_PID=$!
  trap 'kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null' EXIT
  local number
  read -r -t 30 number <"$fifo" || { echo "Xvfb did not start" >&2; rm -f "$fifo"; exit 1; }
  rm -f "$fifo"
  export DISPLAY=":$number"
}

# Builds the web page into build/web/: the overlay font's glyph atlases baked by the native
# font code of the native preset given (default or program), then the program with emscripten.
build_web() {
  local native="$1"
  build_preset "$native" --target bake_glyph_atlas >/dev/null
  mkdir -p "$ROOT/build/web/fonts"
  # The font the program asks for, Arial bold at 10 points, at the dots per inch of each pixel
  # ratio the page draws text at (TEXT_RATIOS in src/platform/web/kernel.cpp: 96 per inch
  # times 1, 1.25, 1.5, 1.75, 2, 2.5 and 3); the page fetches the one of its ratio.
  local dpi
  for dpi in 96 120 144 168 192 240 288; do
    "$ROOT/build/$native/tools/bake_glyph_atlas" Arial 700 "$((10 * dpi / -72))" \
      "$ROOT/build/web/fonts"
  done
  # Debian's emscripten finds its JavaScript optimiser's acorn module only on this path.
  NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH} build_preset web
}

# Replaces the line after README.md's "web sizes" marker with the sizes of the page's files as
# built, in kB of 1000 bytes (scripts/web does after each build; the test run leaves the
# README as it is).
write_web_sizes() {
  local web="$ROOT/build/web" file line total=0
  local -a parts=()
  for file in vantorel.wasm vantorel.data vantorel.js index.html page.js fonts/Arial-700--13.atlas; do
    local bytes
    bytes=$(stat -c %s "$web/$file")
    total=$((total + bytes))
    parts+=("${file#fonts/} $(((bytes + 500) / 1000)) kB")
  done
  line="At a pixel ratio of 1 the page loads $(((total + 500) / 1000)) kB, as last built here:"
  line+=" $(IFS=,; echo "${parts[*]}" | sed 's/,/, /g')."
  sed -i "/<!-- web sizes -->/{n;s|.*|$line|}" "$ROOT/README.md"
}
