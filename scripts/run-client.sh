#!/usr/bin/env bash
# Sets up, builds and starts the client on its embedded demo server. Extra arguments go to kvclient.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default
cmake --build --preset default --target kvclient kvserver landvet quotaset payment
exec build/bin/kvclient "$@"
