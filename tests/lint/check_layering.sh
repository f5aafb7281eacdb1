#!/usr/bin/env bash
# Fails when a Qt header is included outside platform/qt: the program logic
# must stay toolkit-neutral so that it runs and is tested headless.
set -u
cd "$1"
hits=$(grep -rnE '#\s*include\s*[<"]Q[A-Za-z]' --include='*.h' --include='*.cpp' --include='*.hpp' . \
       | grep -v '^\./platform/qt/' | grep -v '^\./build' || true)
if [ -n "$hits" ]; then
  echo "Qt headers outside platform/qt:"; echo "$hits"; exit 1
fi
echo "layering ok"
