#!/usr/bin/env bash
# Writes a scene file of N boxes (a grid, two materials, every box its own element) for the large-model
# measurements: bench/generate-boxes.sh N OUT.json [PROJECT.pln]
set -euo pipefail
count=${1:?usage: generate-boxes.sh N OUT.json [PROJECT.pln]}
out=${2:?usage: generate-boxes.sh N OUT.json [PROJECT.pln]}
project=${3:-$(dirname "$out")/Boxes.pln}
awk -v n="$count" -v project="$project" 'BEGIN {
    printf "{\"version\": 1, \"project\": {\"path\": \"%s\"}, \"window\": \"3d\",\n", project
    printf " \"materials\": [{\"name\": \"Concrete\", \"surface\": [0.7, 0.7, 0.68]},\n"
    printf "               {\"name\": \"Steel\", \"surface\": [0.4, 0.45, 0.5], \"specular\": 0.6}],\n"
    printf " \"elements\": [\n"
    side = int(sqrt(n)) + 1
    for (i = 0; i < n; i++) {
        x = (i % side) * 1.5; y = int(i / side) * 1.5
        printf "  {\"guid\": \"B0C5%04X-0000-4000-8000-%012X\", \"type\": \"column\", \"bodies\": [{\"box\": ", int(i / 65536), i
        printf "{\"min\": [%g, %g, 0], \"max\": [%g, %g, %g], \"material\": \"%s\"}}]}%s\n", \
            x, y, x + 1, y + 1, 2.5 + (i % 7) * 0.25, (i % 2 ? "Steel" : "Concrete"), (i + 1 < n ? "," : "")
    }
    printf " ]}\n"
}' > "$out"
