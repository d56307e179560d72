#!/usr/bin/env bash
# Sets up, builds and runs every test. On a fresh Debian 12 machine this is the whole story.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default
cmake --build --preset default
ctest --preset default
