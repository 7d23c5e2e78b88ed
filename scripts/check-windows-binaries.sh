#!/usr/bin/env bash
# Checks the Windows binaries of a build folder's bin/ (scripts/build-windows.sh):
#   - the module VexaSync/VexaC/vexac_28_en.apx exports exactly the two protocol functions and imports
#     only system DLLs and the host SDK stand-in's DLL (the C and C++ runtimes are linked in);
#   - the host SDK stand-in's DLL exports its API and nothing else, by the rule the Linux test of its
#     shared library applies (tests/host/exports/exported-symbols.sh).
# Prints what it found; the exit status is 1 when a check fails.
#   scripts/check-windows-binaries.sh BIN_FOLDER
set -euo pipefail
bin="${1:?usage: check-windows-binaries.sh BIN_FOLDER}"
objdump=x86_64-w64-mingw32-objdump
module="$bin/VexaSync/VexaC/vexac_28_en.apx"
hostdll=$(ls "$bin"/libvexahost*.dll "$bin"/vexahost*.dll 2>/dev/null | head -n1 || true)
status=0

exports() { # the exported names of a PE file, one a line
    "$objdump" -p "$1" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | tail -n +2 | sed -n 's/^.*\] \([^ ]*\)$/\1/p'
}
imports() { # the DLLs a PE file imports, lower-case
    "$objdump" -p "$1" | sed -n 's/^\s*DLL Name: //p' | tr '[:upper:]' '[:lower:]' | sort -u
}
fail() {
    echo "check-windows-binaries: $*" >&2
    status=1
}

[ -f "$module" ] || { echo "check-windows-binaries: $module not found" >&2; exit 1; }
module_exports=$(exports "$module" | sort | tr '\n' ' ')
echo "module exports: $module_exports"
[ "$module_exports" = "GetExportedFuncAddrs SetImportedFuncAddrs " ] ||
    fail "the module must export exactly GetExportedFuncAddrs and SetImportedFuncAddrs"

# System DLLs the module may import; anything else must be the host SDK stand-in's DLL.
system='^(kernel32|user32|advapi32|shell32|ole32|oleaut32|ws2_32|crypt32|bcrypt|secur32|normaliz|wldap32|iphlpapi|msvcrt|ucrtbase|shlwapi|rpcrt4|api-ms-win-.*)\.dll$'
host_name=$(basename "${hostdll:-libvexahost.dll}" | tr '[:upper:]' '[:lower:]')
echo "module imports: $(imports "$module" | tr '\n' ' ')"
while read -r dll; do
    [ -n "$dll" ] || continue
    if ! [[ "$dll" =~ $system ]] && [ "$dll" != "$host_name" ]; then
        fail "the module imports $dll, which is neither a system DLL nor $host_name"
    fi
done < <(imports "$module")

if [ -n "$hostdll" ]; then
    bash "$(dirname "$0")/../tests/host/exports/exported-symbols.sh" "$objdump" "$hostdll" || fail "the host SDK stand-in exports more than its API"
else
    fail "the host SDK stand-in's DLL is not in $bin"
fi
exit "$status"
