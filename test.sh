#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (plain, then ASan+UBSan, then TSan on the run controller).
# The test builds read the test command files (VELTRIN_TEST_HOOKS). JOBS=n builds and tests with n
# jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES="g++ cmake ninja-build pkg-config libsqlite3-dev libtbb-dev qt6-base-dev libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth fonts-wqy-microhei clang-format-14 libreoffice-calc-nogui qt6-webengine-dev xdg-utils qt6-translations-l10n poppler-utils shared-mime-info desktop-file-utils libfile-mimeinfo-perl libglib2.0-bin sqlite3 clang libclang-rt-14-dev python3-ezdxf"
missing=()
for p in $PACKAGES; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y "${missing[@]}"
fi

JOBS=${JOBS:-$(nproc)}

# Code style and layering come first: they fail fast, with the command or include to fix.
.ci/check-format
.ci/check-layers

export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$PWD/.ci/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELTRIN_TEST_HOOKS=ON
cmake --build build -j "$JOBS"
(cd build && ctest --output-on-failure -j "$JOBS" --timeout 600)

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELTRIN_SANITIZE=ON -DVELTRIN_BENCH=OFF -DVELTRIN_TEST_HOOKS=ON
cmake --build build-asan -j "$JOBS"
(cd build-asan && ASAN_OPTIONS="detect_leaks=1" ctest --output-on-failure -j "$JOBS" --timeout 900)

if [ -d engine/tests ]; then
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELTRIN_TSAN=ON -DVELTRIN_QT=OFF -DVELTRIN_BENCH=OFF
  cmake --build build-tsan -j "$JOBS"
  (cd build-tsan && TSAN_OPTIONS="halt_on_error=1" ctest --output-on-failure -j "$JOBS" -L tsan --no-tests=error --timeout 900)
fi

# Every reader of outside input under libFuzzer and AddressSanitizer, a few seconds each.
JOBS="$JOBS" fuzz/run.sh 5
