#!/usr/bin/env bash
# The add-on on buildings of real size, run as a user runs them in vexac-sim:
#   - Export of generated models of 10,000, 30,000 and 100,000 boxes: time, peak memory, and the
#     element pass and the packing (the renderer's SaveToFile plus the zip) from the add-on's log;
#   - Start Vexa Render (the first full pass) on the 100,000 boxes: time and peak memory;
#   - the FZK-Haus IFC model (Debian's assimp-testmodels): the process (load and Export) against
#     `assimp export` of the same file to .glb, timed side by side, and the sizes of what they write.
# Usage: bench/large-model.sh [BUILD_DIR] [RUNS]   (default build/dev, 5 runs of each FZK-Haus command)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/dev}
runs=${2:-5}
sim=$build/bin/vexac-sim
ifc=/usr/share/assimp/models/IFC/AC14-FZK-Haus.ifc
if ! command -v assimp >/dev/null 2>&1 || [ ! -f "$ifc" ]; then
    echo "Installing assimp's command and test models (assimp-utils, assimp-testmodels)"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get install -y -qq --no-install-recommends assimp-utils assimp-testmodels zip >/dev/null
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vexa-large.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" XDG_STATE_HOME="$scratch/state"
unset VEXA_STANDIN_CONFIG AC_LOG_LEVEL VEXAC_SERVICES

# Runs a command under GNU time; sets `seconds` and `peak_mb`.
timed() {
    /usr/bin/time -f "%e %M" -o "$scratch/time.txt" "$@" >"$scratch/out.txt" 2>&1 || {
        cat "$scratch/out.txt"
        return 1
    }
    read -r seconds peak_kb <"$scratch/time.txt"
    peak_mb=$((peak_kb / 1024))
}
# The last figure the add-on's log gives for a timed section.
section() {
    grep -h "$1 Time eplased:" -r "$XDG_STATE_HOME" 2>/dev/null | tail -1 | sed 's/.*eplased: //'
}
fresh_user_folders() {
    rm -rf "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME"
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME"
}
export_script() { # PACKAGE SCRIPT
    printf 'answer file "%s"\nmenu "Export"\nexpect-alert "Export .vxa file successfully."\n' "$1" >"$2"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "model            command  seconds  peak MB  elements s  pack s"
declare -A export_seconds
for boxes in 10000 30000 100000; do
    scene=$scratch/boxes-$boxes.json
    "$root/bench/generate-boxes.sh" "$boxes" "$scene" "$scratch/Boxes-$boxes.pln"
    export_script "$scratch/boxes-$boxes.vxa" "$scratch/export.vxs"
    fresh_user_folders
    timed "$sim" --scene "$scene" --script "$scratch/export.vxs" --fake-services --quiet
    export_seconds[$boxes]=$seconds
    printf "%-16s %-8s %7s  %7s  %10s  %6s\n" "boxes-$boxes" Export "$seconds" "$peak_mb" \
        "$(section 'Export elements')" "$(section 'Zip vxa')"
done
printf 'menu "Start Vexa Render"\nexpect-menu "Start Vexa Render" checked\n' >"$scratch/start.vxs"
fresh_user_folders
timed "$sim" --scene "$scratch/boxes-100000.json" --script "$scratch/start.vxs" --fake-services --quiet
printf "%-16s %-8s %7s  %7s  %10s\n" boxes-100000 Start "$seconds" "$peak_mb" "$(section 'Sync elements')"
awk -v a="${export_seconds[100000]}" -v b="${export_seconds[10000]}" \
    'BEGIN { printf "Export time, 100,000 boxes against 10,000: %.1f times\n", a / b }'

# FZK-Haus: both commands alternately, medians of the runs.
export_script "$scratch/fzk.vxa" "$scratch/fzk.vxs"
: >"$scratch/ours.txt"
: >"$scratch/theirs.txt"
for _ in $(seq "$runs"); do
    fresh_user_folders
    timed "$sim" --scene "$ifc" --script "$scratch/fzk.vxs" --fake-services --quiet
    echo "$seconds" >>"$scratch/ours.txt"
    ours_peak=$peak_mb
    timed assimp export "$ifc" "$scratch/fzk.glb"
    echo "$seconds" >>"$scratch/theirs.txt"
done
ours=$(median <"$scratch/ours.txt")
theirs=$(median <"$scratch/theirs.txt")
mkdir -p "$scratch/fzk"
(cd "$scratch/fzk" && unzip -qo "$scratch/fzk.vxa")
(cd "$scratch" && rm -f fzk.glb.zip && zip -q fzk.glb.zip fzk.glb)
mesh=$(stat -c %s "$scratch/fzk/1.vexamesh")
glb=$(stat -c %s "$scratch/fzk.glb")
package=$(stat -c %s "$scratch/fzk.vxa")
zipped=$(stat -c %s "$scratch/fzk.glb.zip")
echo "FZK-Haus: vexac-sim load and Export ${ours} s (peak ${ours_peak} MB), assimp export to .glb ${theirs} s (medians of $runs)"
awk -v o="$ours" -v t="$theirs" -v m="$mesh" -v g="$glb" -v p="$package" -v z="$zipped" 'BEGIN {
    printf "  time: %.2f times assimp export\n", o / t
    printf "  mesh file %.2f MB, assimp .glb %.2f MB: %.2f times\n", m / 1048576, g / 1048576, m / g
    printf "  package %.2f MB, zipped .glb %.2f MB: %.2f times\n", p / 1048576, z / 1048576, p / z
}'
