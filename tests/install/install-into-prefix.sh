#!/usr/bin/env bash
# Installs the build into a fresh prefix the way a user would (`cmake --install`) and checks that
# the prefix holds exactly the deliverables, each where Linux hosts and shells look for it: the
# whole VST3 bundle under lib/vst3, the program under bin, the licences under share/doc.
set -euo pipefail

cmake=$1 build=$2 prefix=$3 bundle=$4 program=$5 sources=$6

rm -rf "$prefix"
"$cmake" --install "$build" --prefix "$prefix"

installedBundle="$prefix/lib/vst3/Brevant EQ.vst3"
expected=$(
    {
        echo "bin/brevant-eq"
        (cd "$bundle" && find . -type f | sed 's|^\./|lib/vst3/Brevant EQ.vst3/|')
        echo "share/doc/brevant-eq/LICENSE"
        echo "share/doc/brevant-eq/OFL.txt"
    } | sort
)
actual=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)

if [ "$actual" != "$expected" ]; then
    echo "the prefix does not hold what was expected (< expected, > installed):"
    diff <(echo "$expected") <(echo "$actual") || true
    exit 1
fi

# Hosts load the library from the bundle's directory for this machine's architecture.
library="$installedBundle/Contents/$(uname -m)-linux/Brevant EQ.so"
[ -f "$library" ] || { echo "no $library"; exit 1; }

cmp "$bundle/Contents/$(uname -m)-linux/Brevant EQ.so" "$library"
cmp "$program" "$prefix/bin/brevant-eq"
cmp "$sources/LICENSE" "$prefix/share/doc/brevant-eq/LICENSE"
cmp "$sources/resources/OFL.txt" "$prefix/share/doc/brevant-eq/OFL.txt"

[ -x "$prefix/bin/brevant-eq" ] || { echo "the installed program is not executable"; exit 1; }
echo "installed into $prefix"
