#!/usr/bin/env bash
# build.sh DIR [cmake options...]: configures (once) and builds the project in DIR with Ninja.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
shift
if [[ ! -f "$here/$dir/build.ninja" ]]; then
    cmake -S "$here" -B "$here/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
fi
cmake --build "$here/$dir" --parallel "${ZENOLT_JOBS:-$(nproc)}"
