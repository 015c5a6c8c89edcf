#!/usr/bin/env bash
# Quindora 5.0: set-up, build, start and tests in one place.
#   bash quindora.sh start   installs what is missing, builds, starts the program
#   bash quindora.sh test    installs what is missing, builds, runs every test
#   bash quindora.sh bench   builds and runs the benchmarks
#   bash quindora.sh package builds the Debian package build/quindora_<version>_amd64.deb
#   bash quindora.sh fuzz    builds the fuzz targets with clang and runs each
#                            for QUINDORA_FUZZ_SECONDS (default 180) seconds
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

BUILD_DIR=${QUINDORA_BUILD_DIR:-build}
PACKAGES=(
  cmake ninja-build g++ ccache pkg-config
  qt6-base-dev qt6-charts-dev qt6-multimedia-dev qt6-svg-dev libqt6opengl6-dev libgl-dev
  qt6-translations-l10n qt6-image-formats-plugins
  fonts-liberation2 fonts-dejavu-core
  libsodium-dev libical-dev libxcb1-dev libzip-dev googletest libgtest-dev libbenchmark-dev python3-icalendar python3-vobject python3-aiosmtpd python3-cryptography libcurl4-openssl-dev
  poppler-utils libreoffice-calc-nogui unzip
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-alsa
  desktop-file-utils appstream dpkg-dev file systemd
  xvfb dbus dunst
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installazione dei pacchetti mancanti: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

build() {
  install_missing
  if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  fi
  cmake --build "$BUILD_DIR" --parallel "$(nproc)"
}

case "${1:-}" in
  start)
    build
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      port=${QUINDORA_VNC_PORT:-5900}
      echo "Nessun display grafico: Quindora si avvia su un display virtuale VNC."
      echo "Per vederlo, collegare un visualizzatore VNC a localhost:$port (per esempio: vncviewer localhost:$port)."
      exec "$BUILD_DIR/bin/quindora" -platform "vnc:size=1366x768:port=$port"
    fi
    exec "$BUILD_DIR/bin/quindora"
    ;;
  test)
    build
    cd "$BUILD_DIR"
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600
    ;;
  bench)
    build
    "$BUILD_DIR/bench/archive_bench"
    "$BUILD_DIR/bench/lists_bench"
    "$BUILD_DIR/bench/summary_bench"
    "$BUILD_DIR/bench/gate_bench"
    "$BUILD_DIR/bench/calendar_bench"
    "$BUILD_DIR/bench/agenda_bench"
    "$BUILD_DIR/bench/backup_bench"
    "$BUILD_DIR/bench/window_bench"
    "$BUILD_DIR/bench/cost_bench"
    "$BUILD_DIR/bench/import_bench"
    ;;
  fuzz)
    PACKAGES+=(clang libclang-rt-14-dev)
    install_missing
    FUZZ_DIR=${QUINDORA_FUZZ_DIR:-build-fuzz}
    targets=(FuzzRecords FuzzFormRules FuzzPassword FuzzListRules FuzzSpreadsheet FuzzChecks FuzzModules FuzzDecimals FuzzFiles FuzzSheets)
    if [ ! -f "$FUZZ_DIR/build.ninja" ]; then
      CC=clang CXX=clang++ cmake -S . -B "$FUZZ_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DQUINDORA_FUZZ=ON -DQUINDORA_TESTS=OFF -DQUINDORA_BENCH=OFF
    fi
    cmake --build "$FUZZ_DIR" --parallel "$(nproc)" --target "${targets[@]}"
    for t in "${targets[@]}"; do
      mkdir -p "$FUZZ_DIR/corpus/$t"
      echo "== $t"
      # New inputs go to the build folder; the committed corpus is only read.
      "$FUZZ_DIR/fuzz/$t" -max_total_time="${QUINDORA_FUZZ_SECONDS:-180}" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$FUZZ_DIR/$t-" "$FUZZ_DIR/corpus/$t" "fuzz/corpus/$t"
    done
    ;;
  package)
    build
    cpack --config "$BUILD_DIR/CPackConfig.cmake" -B "$BUILD_DIR"
    ;;
  build)
    build
    ;;
  *)
    echo "Uso: bash quindora.sh start | test | bench | fuzz | package | build" >&2
    exit 2
    ;;
esac
