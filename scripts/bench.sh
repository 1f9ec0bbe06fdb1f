#!/usr/bin/env bash
# Builds in Release (preset release, build-release/) and runs the benchmarks; prints one table (Markdown).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# "--service [options]": the service on the real board instead, scripts/bench-service.sh.
if [ "${1:-}" = "--service" ]; then
    shift
    exec "$root/scripts/bench-service.sh" "$@"
fi
"$root/scripts/setup.sh"
"$root/scripts/build.sh" release >/dev/null
exec "$root/build-release/bench/tavlix_bench"
