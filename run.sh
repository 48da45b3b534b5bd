#!/usr/bin/env bash
# Installs what is missing, builds everything in Release (the program, the CAD host, the plug-in
# and the installer, staged in build-run/dist/lib/veltrin), and starts Veltrin23 on an example
# project (or on the project named as the first argument). JOBS=n builds with n jobs (default:
# every core).
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES="g++ cmake ninja-build pkg-config libsqlite3-dev libtbb-dev qt6-base-dev libgtest-dev libgmock-dev libbenchmark-dev fonts-wqy-microhei qt6-webengine-dev qt6-translations-l10n xdg-utils shared-mime-info desktop-file-utils libfile-mimeinfo-perl"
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
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTRIN_TEST_HOOKS=OFF
cmake --build build-run -j "$JOBS" --target dist example_projects
program=build-run/dist/lib/veltrin/Veltrin23

project="${1:-build-run/examples/layered_wet.vlt}"
if [ ! -f "$project" ]; then
  echo "run.sh: no project at $project; starting without one" >&2
  exec "$program"
fi
exec "$program" "$project"
