#!/usr/bin/env bash
# Fails unless the host's shared library exports its API and nothing else: the classes and functions of
# its namespaces (GS, DG, FTM, GX, IO, Modeler, ModelerAPI, RS, HostThreads) with their type information,
# virtual tables and thunks, the handler interfaces API_I..., and its C functions (BN..., DG..., GS...,
# GX..., RS..., API...). A symbol of a library linked into it (png_..., zlib's deflate...) or one of its
# own helpers exported by mistake is listed, and the script exits with 1.
#   exported-symbols.sh NM LIBRARY        an ELF shared library, read with nm
#   exported-symbols.sh OBJDUMP LIBRARY   a Windows DLL (LIBRARY ends in .dll), its export table read with
#                                         objdump and the names demangled with c++filt
set -uo pipefail
tool=$1
library=$2

case "$library" in
*.dll | *.DLL)
    # The "[Ordinal/Name Pointer] Table" of objdump -p: one "[ N] NAME" a line.
    if ! listing=$("$tool" -p "$library"); then
        echo "exported-symbols: $tool could not read $library" >&2
        exit 2
    fi
    names=$(printf '%s\n' "$listing" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | tail -n +2 |
        sed -n 's/^.*\] \([^ ]*\)$/\1/p' | c++filt)
    ;;
*)
    if ! listing=$("$tool" -D --defined-only -C "$library"); then
        echo "exported-symbols: $tool could not read $library" >&2
        exit 2
    fi
    # "ADDRESS TYPE NAME": the name alone.
    names=$(printf '%s\n' "$listing" | sed -E 's/^[0-9A-Fa-f]* *[A-Za-z] //')
    ;;
esac

namespaces='(GS|DG|FTM|GX|IO|Modeler|ModelerAPI|RS|HostThreads)::'
api_pattern="^(${namespaces}|API_I[A-Za-z0-9_]*(::|$)|API_AddonEventNotifier(::|$)"
api_pattern+="|(BN|DG|GS|GX|RS|API)[A-Za-z0-9_]*\\(|(_init|_fini|_edata|_end|__bss_start)$)"
outside=$(printf '%s\n' "$names" |
    awk -v pattern="$api_pattern" '{
        name = $0
        sub(/^(typeinfo name for|typeinfo for|vtable for|VTT for|construction vtable for|virtual thunk to|non-virtual thunk to|covariant return thunk to) /, "", name)
        if (name != "" && name !~ pattern) print $0
    }')

# Without the API itself the listing is not what it seems (a stripped or wrong file).
if ! printf '%s\n' "$names" | grep -q '^GS::UniString::ToUtf8'; then
    echo "exported-symbols: $library does not export GS::UniString::ToUtf8" >&2
    exit 1
fi
if [ -n "$outside" ]; then
    echo "exported-symbols: $library exports $(printf '%s\n' "$outside" | wc -l) symbol(s) outside the host's API:"
    printf '%s\n' "$outside"
    exit 1
fi
echo "exported-symbols: $(printf '%s\n' "$names" | wc -l) symbols, all of the host's API"
