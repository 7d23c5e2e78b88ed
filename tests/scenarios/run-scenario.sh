#!/usr/bin/env bash
# Runs one scenario file in vexac-sim as a user would, with the user's folders (settings, the renderer's
# installation file, textures, logs) in a fresh temporary folder that is removed afterwards. The script
# finds its own folder in SCENARIO_DIR and the temporary folder in SCENARIO_TMP. The add-on's web
# services are recording fakes on 127.0.0.1 (--fake-services): no scenario reaches the network or
# starts a browser.
#   run-scenario.sh VEXAC_SIM SCENE SCRIPT
set -euo pipefail
sim=$1
scene=$2
script=$3

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vexa-scenario.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" XDG_STATE_HOME="$scratch/state"
export SCENARIO_TMP="$scratch/work"
# Files a scenario compares against live beside it.
SCENARIO_DIR=$(cd "$(dirname "$script")" && pwd)
export SCENARIO_DIR
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$SCENARIO_TMP"
unset VEXA_STANDIN_CONFIG AC_LOG_LEVEL VEXAC_SERVICES

"$sim" --scene "$scene" --script "$script" --fake-services --transcript "$scratch/transcript.txt" --quiet && status=0 || status=$?
if [ "$status" -ne 0 ]; then
    cat "$scratch/transcript.txt" 2>/dev/null || true
fi
exit "$status"
