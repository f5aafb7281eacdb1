#!/usr/bin/env bash
# Quarrow set-up: installs what is missing, builds, and then starts the
# program (./setup.sh run) or runs every test (./setup.sh test).
set -euo pipefail
cd "$(dirname "$0")"
top=$PWD
jobs=$(nproc 2>/dev/null || echo 2)

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libpcap-dev libcurl4-openssl-dev libtinyxml-dev qt6-base-dev
  xvfb xauth x11-utils tshark iproute2 libcap2-bin util-linux
)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

configure() { # <build dir> <cmake args...>
  local dir=$1; shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$top" -B "$dir" -G Ninja "$@"
  fi
}

case "${1:-}" in
  run)
    install_missing
    configure build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARROW_TESTS=OFF
    cmake --build build/release -j "$jobs"
    prog=build/release/platform/qt/quarrow
    # Packet capture needs raw sockets; grant them to the binary as packet tools do.
    if command -v setcap >/dev/null; then
      ${SUDO:-$( [ "$(id -u)" -eq 0 ] || echo sudo )} setcap cap_net_raw,cap_net_admin=eip "$prog" || true
    fi
    exec "$prog"
    ;;
  test)
    install_missing
    # Fuzz targets first (clang, libFuzzer); their short runs join the suite.
    CC=clang CXX=clang++ configure build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DQUARROW_FUZZ=ON -DQUARROW_GUI=OFF -DQUARROW_BENCH=OFF
    cmake --build build/fuzz -j "$jobs"
    configure build/test -DCMAKE_BUILD_TYPE=Debug -DQUARROW_SANITIZE=ON \
      -DQUARROW_FUZZ_DIR="$top/build/fuzz"
    cmake --build build/test -j "$jobs"
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    cd build/test
    exec ctest --output-on-failure -j "$jobs"
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
