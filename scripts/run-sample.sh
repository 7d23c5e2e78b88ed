#!/usr/bin/env bash
# Sets up the machine, builds, and runs the simulated host with the add-on on the sample building.
# Extra arguments go to vexac-sim (e.g. --script FILE, --preview).
set -euo pipefail
cd "$(dirname "$0")/.."

# Only what the run needs: the tests' libraries, wine and Chromium come with scripts/test.sh.
setup_mode=""
for argument in "$@"; do
  case "$argument" in
  --preview) [ -n "$setup_mode" ] || setup_mode=--preview ;;
  --snapshot) setup_mode=--snapshot ;; # the picture is taken with Chromium
  esac
done
bash scripts/setup.sh $setup_mode
cmake --preset dev -DVEXA_BUILD_TESTS=OFF -DVEXA_BUILD_BENCH=OFF >/dev/null
cmake --build --preset dev -j "$(nproc)" --target vexac-sim

script=examples/house/demo.vxs
# The add-on's web services are recording fakes on 127.0.0.1: the run reaches no outside address.
exec build/dev/bin/vexac-sim --scene examples/house/house.json --script "$script" --fake-services "$@"
