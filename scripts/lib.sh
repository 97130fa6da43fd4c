# Shared by scripts/run and scripts/test. Sourced, not run.

# Debian packages the build and the tests use. Later additions go here, once.
PULSEWELL_BUILD_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libsdl2-ttf-dev libpulse-dev libx11-dev libfontconfig-dev fonts-dejavu-core fonts-dejavu-extra
  fonts-liberation
  libsndfile1-dev libsoxr-dev libflac-dev libcli11-dev libsystemd-dev nettle-dev libtomlplusplus-dev libpng-dev
)
PULSEWELL_TEST_PACKAGES=(
  clang libclang-rt-14-dev clang-format
  xvfb xdotool x11-utils imagemagick
  pulseaudio pulseaudio-utils libxml2-utils flac sox
  appstream desktop-file-utils man-db lintian
  dbus-daemon dbus-bin playerctl xfonts-base
)
# What the benchmarks (bench/*.sh) and scripts/measure-edges use beyond the tests' packages.
# Each script installs the part it needs through ensure_packages, and says what is still
# missing when that fails.
PULSEWELL_BENCH_PYTHON=(python3)
PULSEWELL_BENCH_SOX=(sox libsox-fmt-pulse bc)
# Installs the packages given that are not installed yet (through sudo when not root).
ensure_packages() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}" >&2
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Configures and builds one CMake preset.
build_preset() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1"
}
