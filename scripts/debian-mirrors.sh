#!/usr/bin/env bash
# Prints the Debian mirror lines of this machine's own apt sources (one-line and deb822 forms) for one
# release and its updates and security suites, one "deb URI SUITE COMPONENTS" line each, without
# repeats; other repositories and the lines' options are left out:
#   scripts/debian-mirrors.sh bookworm
# Prints nothing (and exits 0) when the machine has no such line. Used by scripts/fresh-machine.sh
# (the mirrors of a new root) and scripts/windows-deps.sh (the source lines of its own apt lists).
set -euo pipefail
if [ $# -ne 1 ]; then
    echo "usage: scripts/debian-mirrors.sh SUITE" >&2
    exit 2
fi
suite="$1"
etc=/etc/apt

{
    for file in "$etc"/sources.list "$etc"/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        awk -v suite="$suite" '
            $1 == "deb" {
                i = 2
                if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
                uri = $i; s = $(i + 1); comps = ""
                for (j = i + 2; j <= NF && $j !~ /^#/; j++) comps = comps " " $j
                if (s ~ "^" suite "([-/]|$)") print "deb " uri " " s comps
            }' "$file"
    done
    for file in "$etc"/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk -v suite="$suite" '
            function flush(   n, m, u, s, a, b) {
                if (types ~ /(^| )deb( |$)/ && enabled != "no") {
                    n = split(uris, a, " "); m = split(suites, b, " ")
                    for (u = 1; u <= n; u++) for (s = 1; s <= m; s++)
                        if (b[s] ~ "^" suite "([-/]|$)") print "deb " a[u] " " b[s] " " comps
                }
                types = uris = suites = comps = enabled = ""
            }
            /^[ \t]*#/ { next }
            /^[ \t]*$/ { flush(); next }
            {
                key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^ +/, "")
                if (key == "types") types = $0
                else if (key == "uris") uris = $0
                else if (key == "suites") suites = $0
                else if (key == "components") comps = $0
                else if (key == "enabled") enabled = tolower($0)
            }
            END { flush() }' "$file"
    done
} | awk '!seen[$0]++'
