#!/usr/bin/env bash
# Quarrow set-up: installs what is missing, builds, and then starts the
# program (./setup.sh run) or runs every test (./setup.sh test).
# QUARROW_JOBS sets the number of parallel compile jobs (default: every processor).
set -euo pipefail
cd "$(dirname "$0")"
top=$PWD
jobs=${QUARROW_JOBS:-$(nproc 2>/dev/null || echo 2)}

packages=(
  cmake ninja-build ccache lld g++ clang libclang-rt-14-dev clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  libpcap-dev libcurl4-openssl-dev libtinyxml-dev qt6-base-dev
  xvfb xauth x11-utils xdotool openbox tshark iproute2 libcap2-bin util-linux locales
)

# Runs a command as root: directly when we are root, else through sudo where
# it exists. Fails (with the reason) when neither is possible.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "needs root (or sudo) for: $*" >&2
    return 1
  fi
}

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Every compilation goes through ccache, so that a later run (and a build
# folder made again) compiles only what changed. The depend mode hashes the
# compiler's own list of included files instead of running the preprocessor
# first, so a compilation the cache does not hold costs no more than without
# it; the test programs' precompiled header needs the two sloppinesses. The
# paths are hashed relative to the tree, so a clone elsewhere finds them too.
export CCACHE_DEPEND=true CCACHE_SLOPPINESS=pch_defines,time_macros CCACHE_BASEDIR="$top"
launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# True when every -DNAME=VALUE given is what the folder's CMake cache holds.
cache_holds() { # <build dir> <cmake args...>
  local dir=$1; shift
  local arg setting
  for arg in "$@"; do
    case $arg in
      -D*=*)
        setting=${arg#-D}
        awk -v name="${setting%%=*}" -v value="${setting#*=}" '
          { at = index($0, "="); key = substr($0, 1, at - 1); sub(/:.*/, "", key) }
          at > 0 && key == name && substr($0, at + 1) == value { found = 1 }
          END { exit !found }' "$dir/CMakeCache.txt" || return 1
        ;;
    esac
  done
}

# Configures a build folder when it is new or when an option given differs from
# its cache (switching the tests on or off only adds or drops their targets:
# nothing else is compiled again).
configure() { # <build dir> <cmake args...>
  local dir=$1; shift
  set -- "${launcher[@]}" "$@"
  if [ ! -f "$dir/build.ninja" ] || ! cache_holds "$dir" "$@"; then
    cmake -S "$top" -B "$dir" -G Ninja "$@"
  fi
}

# The configuration users run: optimised with debug information, the window
# on, warnings as errors (as everywhere). The test command builds it just as the
# run command does; the tests are compiled and run in the sanitizer build.
build_run_configuration() {
  configure build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARROW_GUI=ON -DQUARROW_TESTS=OFF \
    -DQUARROW_BENCH=OFF
  cmake --build build/release -j "$jobs"
}

# Packet capture needs raw sockets: the binary is granted them as packet tools
# are. Without root or sudo, or where the file system refuses, the program
# still starts, and its capture fails with the library's reason in its log.
grant_capture() {
  local prog=$1
  if ! command -v setcap >/dev/null; then
    echo "setcap is not installed: $prog cannot capture packets" >&2
    return 0
  fi
  as_root setcap cap_net_raw,cap_net_admin=eip "$prog" ||
    echo "could not grant the capture capabilities to $prog: it cannot capture packets" >&2
}

case "${1:-}" in
  run)
    install_missing
    build_run_configuration
    prog=build/release/programs/quarrow
    grant_capture "$prog"
    exec "$prog"
    ;;
  test)
    install_missing
    # What the run command builds must build here too.
    build_run_configuration
    # Fuzz targets (clang, libFuzzer); their short runs join the suite.
    CC=clang CXX=clang++ configure build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DQUARROW_FUZZ=ON -DQUARROW_GUI=OFF -DQUARROW_BENCH=OFF
    cmake --build build/fuzz -j "$jobs"
    configure build/test -DCMAKE_BUILD_TYPE=Debug -DQUARROW_SANITIZE=ON \
      -DQUARROW_FUZZ_DIR="$top/build/fuzz"
    cmake --build build/test -j "$jobs"
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    cd build/test
    # Two tests more than processors: most tests spend part of their time waiting
    # on sockets, time-outs and windows, so one test per processor leaves a quarter
    # of two processors idle; twice as many on eight processors only contend.
    exec ctest --output-on-failure -j "$((jobs + 2))"
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
