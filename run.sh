#!/usr/bin/env bash
# Installs what is missing, builds everything (the program, the CAD host, the plug-in and the
# installer, staged in build/dist/lib/veltrin), and starts Veltrin23 on an example project
# (or on the project named as the first argument).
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

JOBS=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug
cmake --build build -j "$JOBS" --target dist example_projects
program=build/dist/lib/veltrin/Veltrin23

project="${1:-build/examples/layered_wet.vlt}"
if [ ! -f "$project" ]; then
  echo "run.sh: no project at $project; starting without one" >&2
  exec "$program"
fi
exec "$program" "$project"
