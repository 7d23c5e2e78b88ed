#!/usr/bin/env bash
# Runs vexac-sim on bad scenes, scripts and configurations: each run must end with a non-zero exit status
# and a message naming the file, never with a crash, a hang or a pass.
#   bad-input.sh VEXAC_SIM
set -uo pipefail
sim=$1

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vexa-bad-input.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
# The runs that load the add-on keep its settings and logs in here.
export XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" XDG_STATE_HOME="$scratch/state"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME"
unset VEXA_STANDIN_CONFIG

printf '{"elements": [{"bodies": [{"box": {"min": [0, 0, 0], "max": [1, 1, 1]}}]}]}\n' > good.json
printf 'echo "never"\n' > good.txt
{ printf '{"elements": [{"origin": '; head -c 200000 /dev/zero | tr '\0' '['; head -c 200000 /dev/zero | tr '\0' ']'; printf '}]}\n'; } > deep.json
printf '{"elements": [{"origin": [1e309, 0, 0]}]}\n' > overflow.json
printf '{"materials": [], "elements": [{}], "materials": [{"name": "A"}]}\n' > twice.json
printf '{"materials": [{"name": "A", "texture": {"image": "pipe.png"}}]}\n' > piped-texture.json
printf 'o Far\nv 0 0 0\nv 1e39 0 0\nv 0 1 0\nf 1 2 3\n' > far.obj
printf 'camera 0 0 0 1 0 0 1e308deg\n' > overflow.txt
printf '{"renderStatus": 4294967296}\n' > wide.json
# An OFF header that claims four billion vertices and faces in a file of a few bytes.
printf 'OFF\n4000000000 4000000000 0\n0 0 0\n3 0 0 0\n' > claims-billions.off
# The same run with the address space bounded, as `ulimit -v` does: a host that allocated what the
# header claims is refused by the system (a plain out-of-memory failure) instead of taking the machine.
if grep -q __asan_init "$sim"; then
    # The address sanitizer reserves terabytes of address space: its allocator's own limit bounds the run.
    printf '#!/usr/bin/env bash\nexport ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}malloc_limit_mb=3000:allocator_may_return_null=1"\nexec "$@"\n' > bounded
else
    printf '#!/usr/bin/env bash\nulimit -v 3000000 && exec "$@"\n' > bounded
fi
chmod +x bounded
mkfifo pipe.json pipe.txt pipe.png
mkdir folder

failures=0
wrapper=""
# expect STATUS TEXT ARGS...: vexac-sim ARGS exits with STATUS and says TEXT on its error output.
expect() {
    local status=$1 text=$2
    shift 2
    local actual=0
    timeout 60 $wrapper "$sim" --quiet "$@" > out.txt 2> err.txt || actual=$?
    if [ "$actual" -ne "$status" ] || ! grep -qF -- "$text" err.txt; then
        echo "FAILED: vexac-sim $* exited with $actual (expected $status) and said:"
        head -c 2000 err.txt
        echo
        failures=$((failures + 1))
    fi
    # A message, not a dump: the offending value is quoted as a short excerpt.
    if [ "$(wc -c < err.txt)" -gt 4000 ]; then
        echo "FAILED: vexac-sim $* wrote $(wc -c < err.txt) bytes of messages"
        failures=$((failures + 1))
    fi
}

expect 2 "deep.json: not valid JSON: nested deeper than 64 levels" --scene deep.json
expect 2 "overflow.json: not valid JSON" --scene overflow.json
expect 2 'twice.json: at the top level: the key "materials" is given twice' --scene twice.json
expect 2 "pipe.json: is a FIFO" --scene pipe.json
expect 2 "/dev/zero: is a device" --scene /dev/zero
expect 2 "folder: is a directory" --scene folder
expect 2 "pipe.png: is a FIFO" --scene piped-texture.json
expect 2 "far.obj: element 1" --scene far.obj
expect 2 "pipe.txt: is a FIFO" --scene good.json --script pipe.txt
expect 2 "/dev/zero: is a device" --scene good.json --script /dev/zero
expect 2 "overflow.txt:1: roll: out of range" --scene good.json --script overflow.txt
expect 2 "transcript file /dev/full: is a device" --scene good.json --script good.txt --transcript /dev/full
expect 2 "transcript file folder: is a directory" --scene good.json --script good.txt --transcript folder
expect 2 "renderer configuration absent.json: No such file" --scene good.json --script good.txt --renderer-config absent.json
expect 2 "renderer configuration folder: is a directory" --scene good.json --script good.txt --renderer-config folder
# Well-formed JSON with a value the stand-in refuses: found when the add-on first calls the renderer.
expect 2 "wide.json: \"renderStatus\" must be a 32-bit integer" --scene good.json --script good.txt --renderer-config wide.json
# The loader's own limit refuses the import at its first allocation, whatever the address space allows.
wrapper=./bounded
expect 2 "claims-billions.off: reading it would take more than" --scene claims-billions.off
wrapper=""

if [ "$failures" -ne 0 ]; then
    echo "$failures case(s) failed"
    exit 1
fi
echo "all bad inputs refused"
