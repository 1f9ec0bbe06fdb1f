#!/usr/bin/env bash
# Builds in Release (preset release, build-release/) and runs a whole service on the real board
# against a private PostgreSQL cluster in its own X server: ten minutes unless told otherwise,
# prints a Markdown table. Not part of the tests nor of scripts/bench.sh.
#
#   scripts/bench-service.sh                         # ten minutes
#   scripts/bench-service.sh --minutes 1             # a short run, to try it out
#   scripts/bench-service.sh --board /path/Tavlix    # another build of the board
#   scripts/bench.sh --service [options]             # the same
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cd "$root"
cmake --preset release "${launcher[@]}" >/dev/null
# Only the benchmark and the board it runs; JOBS=1 on a machine shared with other builds.
cmake --build build-release -j "${JOBS:-$(nproc)}" --target tavlix_service_bench >/dev/null
exec "$root/build-release/bench/tavlix_service_bench" "$@"
