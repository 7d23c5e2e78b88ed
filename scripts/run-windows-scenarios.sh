#!/usr/bin/env bash
# Runs the sample scenario and the scenarios of tests/scenarios in the Windows build of the simulated host
# (build/windows-module/bin/vexac-sim.exe, scripts/build-windows.sh) under wine, each as a user of its
# own: a fresh copy of a wine prefix made once for a user named "Jürgen 张" (so the user's folders hold
# letters outside every ANSI code page), with its own registry and user folders, removed afterwards. The
# web services are the simulated host's recording fakes on 127.0.0.1 (--fake-services). An address the
# add-on opens (ShellExecuteW) goes to wine's browser hand-off, which here knows xdg-open only, and the
# xdg-open first on PATH is a recorder that notes it in the simulated host's record of opened addresses
# ($SCENARIO_TMP/services/opened.txt), which expect-opened reads: no browser of the machine starts. The
# scenarios of tests/scenarios run from a copy of the scenes and scripts in a folder named with such
# letters too, and their scratch folder (SCENARIO_TMP) is named so: the simulated host reads the scene,
# its textures, the script and the files it checks by UTF-8 names. The sample scenario runs from the
# repository, as the README runs it.
# Scenarios that cannot run on Windows are listed in tests/scenarios/windows-skip.txt with the reason.
#   scripts/run-windows-scenarios.sh [FILTER]   FILTER: a part of the scenario's name (scene/name)
# Prints one line per scenario and a summary; the exit status is 1 when a scenario failed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
filter="${1:-}"

build=build/windows-module
sim="$build/bin/vexac-sim.exe"
[ -f "$sim" ] || { echo "run-windows-scenarios: $sim not found (scripts/build-windows.sh builds it)" >&2; exit 1; }
. scripts/wine-env.sh run-windows-scenarios
unset VEXA_STANDIN_CONFIG AC_LOG_LEVEL VEXAC_SERVICES
user='Jürgen 张'
template="$root/$build/wineprefix-template"
# Wine hands a web address to the first program of its browser list found on PATH: the template's list
# holds xdg-open alone, so no other browser of the machine is tried when the recorder is not found.
browsers='HKCU\Software\Wine\WineBrowser'
if [ ! -f "$template/system.reg" ] || ! grep -q '^\[Software\\\\Wine\\\\WineBrowser\]' "$template/user.reg"; then
    echo "run-windows-scenarios: making the wine prefix template for the user \"$user\""
    rm -rf "$template"
    WINEPREFIX="$template" USER="$user" "$wine" wineboot --init >/dev/null 2>&1
    WINEPREFIX="$template" USER="$user" "$wine" reg add "$browsers" /v Browsers /d xdg-open /f >/dev/null 2>&1
    WINEPREFIX="$template" "$wineserver" -w
fi

# The scenes of the scenario folders, as the Linux tests run them (tests/scenarios/scenes.txt).
declare -A scenes=()
folders=()
while IFS=$'\t' read -r folder scene; do
    if [ -n "$folder" ] && [ "${folder:0:1}" != "#" ]; then
        scenes[$folder]=$scene
        folders+=("$folder")
    fi
done < tests/scenarios/scenes.txt
declare -A skipped=()
if [ -f tests/scenarios/windows-skip.txt ]; then
    while IFS=$'\t' read -r name reason; do
        [ -n "$name" ] && [ "${name:0:1}" != "#" ] && skipped[$name]="$reason"
    done < tests/scenarios/windows-skip.txt
fi

# NAME<TAB>SCENE<TAB>SCRIPT (the paths may hold blanks).
runs=($'house/demo\texamples/house/house.json\texamples/house/demo.vxs')
for scene in "${folders[@]}"; do
    for script in tests/scenarios/$scene/*.vxs; do
        runs+=("$scene/$(basename "$script" .vxs)"$'\t'"${scenes[$scene]}"$'\t'"$script")
    done
done

# Beside the template, on the same file system: the copies share its system folders by hard links.
scratch_root=$(mktemp -d "$root/$build/scenario-runs.XXXXXX")
trap 'rm -rf "$scratch_root"' EXIT
# The scenes and scripts of tests/scenarios, as the repository lays them out, in a folder of such a name.
sources="$scratch_root/Quellen $user"
mkdir -p "$sources/tests"
cp -a examples "$sources/"
cp -a tests/scenarios "$sources/tests/"
passed=0 failed=0 skips=0
failures=()
for run in "${runs[@]}"; do
    IFS=$'\t' read -r name scene script <<<"$run"
    [ -z "$filter" ] || [[ "$name" == *"$filter"* ]] || continue
    if [ -n "${skipped[$name]:-}" ]; then
        echo "skip  $name: ${skipped[$name]}"
        skips=$((skips + 1))
        continue
    fi
    scratch="$scratch_root/${name//\//-}"
    work="$scratch/Arbeit $user"
    if [ "$name" != house/demo ]; then
        scene="$sources/$scene"
        script="$sources/$script"
    fi
    mkdir -p "$work" "$scratch/opener"
    # A fresh user: the big system folders shared by hard links, the registry and the user folders copied.
    cp -al "$template" "$scratch/prefix"
    rm -rf "$scratch/prefix/drive_c/users" "$scratch/prefix"/*.reg
    cp -a "$template/drive_c/users" "$scratch/prefix/drive_c/"
    cp -a "$template"/*.reg "$scratch/prefix/"
    # Wine hands web addresses to xdg-open: here, a recorder that writes where the simulated host reads
    # them on Linux from its own recording xdg-open (its fake services' folder under SCENARIO_TMP). The
    # record's path is read from a file beside it, so no folder name becomes part of its code.
    printf '%s/services/opened.txt' "$work" > "$scratch/opener/record-path"
    cat > "$scratch/opener/xdg-open" <<'RECORDER'
#!/bin/sh
printf '%s\n' "$1" >> "$(cat "$(dirname "$0")/record-path")"
exit 0
RECORDER
    chmod +x "$scratch/opener/xdg-open"
    status=0
    script_dir=$(cd "$(dirname "$script")" && pwd)
    SCENARIO_DIR="$script_dir" SCENARIO_TMP="$work" WINEPREFIX="$scratch/prefix" USER="$user" \
        PATH="$scratch/opener:$PATH" timeout 300 "$wine" "$sim" --scene "$scene" --script "$script" \
        --fake-services --transcript "$scratch/transcript.txt" --quiet >"$scratch/output.txt" 2>&1 || status=$?
    WINEPREFIX="$scratch/prefix" "$wineserver" -k >/dev/null 2>&1 || true
    # The add-on's log lies in the renderer's log folder of this user, whose name no ANSI code page holds:
    # a log opened by a narrow name would have gone to another folder, or nowhere.
    log="$scratch/prefix/drive_c/users/$user/AppData/Local/vexa_logs/ac.log"
    if [ "$status" -eq 0 ] && [ "$name" = house/demo ] && [ ! -s "$log" ]; then
        echo "      the add-on's log is not in the user's folder: $(cd "$scratch/prefix/drive_c/users" && find . -name ac.log)"
        status=1
    fi
    if [ "$status" -eq 0 ]; then
        echo "pass  $name"
        passed=$((passed + 1))
    else
        echo "FAIL  $name (status $status)"
        { tail -n 12 "$scratch/transcript.txt" "$scratch/output.txt" 2>/dev/null || true; } | sed 's/^/      /'
        failed=$((failed + 1))
        failures+=("$name")
    fi
    rm -rf "$scratch"
done
echo "run-windows-scenarios: $passed passed, $failed failed, $skips skipped on Windows"
[ "$failed" -eq 0 ]
