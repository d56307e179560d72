#!/usr/bin/env bash
# Sets up, builds and runs every test. On a fresh Debian 12 machine this is the whole story.
#
# Two tiers: every test on the normal build (warnings are errors), then the suites of core,
# host, components, server and plug-ins again on a build with the address and
# undefined-behaviour sanitizers. KV_TEST_TIERS=default (or sanitize) runs one tier only.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
tiers="${KV_TEST_TIERS:-default sanitize}"
status=0
for tier in $tiers; do
  case "$tier" in
    default)
      cmake --preset default -DKV_WERROR=ON
      cmake --build --preset default
      ctest --preset default || status=1
      ;;
    sanitize)
      cmake --preset sanitize
      cmake --build --preset sanitize
      ctest --preset sanitize || status=1
      ;;
    *)
      echo "unknown test tier: $tier" >&2
      exit 2
      ;;
  esac
done
exit $status
