#!/usr/bin/env bash
# Installs a folder's npm packages at the versions its package-lock.json pins (npm ci), into its
# git-ignored node_modules, unless MARKER (a package name) is there already:
#   scripts/npm-install.sh FOLDER MARKER WHAT
# npm's own messages are shown; a failed install ends with a line naming what is missing and a non-zero
# status, so it never reads as success.
set -euo pipefail
folder="$1" marker="$2" what="$3"

if [ -f "$folder/node_modules/$marker/package.json" ]; then
    exit 0
fi
echo "Installing $what"
status=0
(cd "$folder" && npm ci --no-audit --no-fund) || status=$?
if [ "$status" -ne 0 ] || [ ! -f "$folder/node_modules/$marker/package.json" ]; then
    echo "setup: npm ci failed in $folder (status $status): $what is not installed" >&2
    exit 1
fi
