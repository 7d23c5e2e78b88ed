#!/usr/bin/env bash
# Exports scene packages in vexac-sim with the add-on (the sample house, a generated model of boxes and
# the models of examples/objects imported through assimp), unpacks each and runs the Khronos glTF
# validator on its mesh file with the textures beside it. Exits 77 (skipped) without Node.js or the
# validator (scripts/setup.sh --tests installs it).
#   validate-exports.sh VEXAC_SIM
set -euo pipefail
sim=$1
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)

if ! command -v node >/dev/null 2>&1; then
    echo "skipped: Node.js is not installed"
    exit 77
fi
if [ ! -f "$here/node_modules/gltf-validator/package.json" ]; then
    echo "skipped: the glTF validator is not installed (scripts/setup.sh --tests)"
    exit 77
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vexa-validate.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" XDG_STATE_HOME="$scratch/state"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME"
unset VEXA_STANDIN_CONFIG AC_LOG_LEVEL VEXAC_SERVICES

"$source_dir/bench/generate-boxes.sh" 500 "$scratch/boxes.json" "$scratch/Boxes.pln"
meshes=()
for scene in "$source_dir/examples/house/house.json" "$scratch/boxes.json" \
    "$source_dir/examples/objects/chair.obj" "$source_dir/examples/objects/slab.obj" \
    "$source_dir/examples/objects/studio.gltf"; do
    name=$(basename "${scene%.*}")
    package="$scratch/$name.vxa"
    printf 'answer file "%s"\nmenu "Export"\nexpect-alert "Export .vxa file successfully."\n' "$package" \
        >"$scratch/$name.vxs"
    if ! "$sim" --scene "$scene" --script "$scratch/$name.vxs" --fake-services \
        --transcript "$scratch/$name.txt" --quiet; then
        cat "$scratch/$name.txt"
        exit 1
    fi
    mkdir "$scratch/$name"
    (cd "$scratch/$name" && unzip -q "$package")
    meshes+=("$scratch/$name/1.vexamesh")
done
node "$here/validate.mjs" "${meshes[@]}"
