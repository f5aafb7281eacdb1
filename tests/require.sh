# Sourced by the test scripts: require_program NAME PURPOSE ends the script as a skip
# (exit 77) when the program is missing, or as a failure (exit 1) under CI (CI=true),
# where every program that setup.sh installs must be present.
require_program() {
  command -v "$1" >/dev/null 2>&1 && return 0
  if [ "${CI:-}" = true ]; then
    echo "FAIL: $1 is not installed, though setup.sh installs it: $2"
    exit 1
  fi
  echo "SKIP: $1 is not installed: $2"
  exit 77
}
