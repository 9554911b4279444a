#!/usr/bin/env bash
# Builds the Windows x64 Quillscope.vst3 (scripts/build-windows.sh) and checks it:
#  - its exports, imports and version resource, read with MinGW's binutils;
#  - the module check under Wine with no display: factory and class information,
#    bus layouts, bit-exact mono and stereo pass-through, saved state;
#  - the module check under Wine on Xvfb: the editor view in a host window while
#    audio runs, that it keeps drawing, that it is drawn whole when resized, and
#    closed; its pictures of the window are left beside its log.
# The Wine prefix lives in the build tree. Ends with "N passed, N failed".
#
# Usage: scripts/test-windows.sh [build-dir]         (default: build-win)
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(realpath -m "${1:-build-win}")
./scripts/build-windows.sh "$build"

module="$build/Quillscope_artefacts/Release/VST3/Quillscope.vst3/Contents/x86_64-win/Quillscope.vst3"
check_program="$build/tests/windows/qv_module_check.exe"
wine=${WINE:-/usr/lib/wine/wine64}
wineserver="$(dirname "$wine")/wineserver"

export WINEPREFIX="$build/wine" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

passed=0
failed=0
check() {
    local what=$1
    shift
    if "$@"; then
        echo "ok   $what"
        passed=$((passed + 1))
    else
        echo "FAIL $what"
        failed=$((failed + 1))
    fi
}

phase_start=$SECONDS
phase() {
    echo "== $1: $((SECONDS - phase_start)) s"
    phase_start=$SECONDS
}

#-------------------------------------------------------------------------------
# The module file itself.

headers=$(x86_64-w64-mingw32-objdump -p "$module")
exports=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<< "$headers" | sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort)
imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<< "$headers")

for name in InitDll ExitDll GetPluginFactory; do
    check "module exports $name" grep -qx "$name" <<< "$exports"
done
check "module exports nothing else" test "$(wc -l <<< "$exports")" -eq 3

# MinGW's runtimes (libgcc_s, libstdc++, libwinpthread) and the DLL builds of
# zlib, libpng and libjpeg are all named lib*.dll or zlib*.dll.
imports_no_runtime() { ! grep -Eiq '^(lib|zlib)' <<< "$imports"; }
check "module imports no MinGW runtime or third-party DLL" imports_no_runtime

if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    env -u DISPLAY "$wine" wineboot -i > /dev/null 2>&1
    "$wineserver" -w
fi
trap '"$wineserver" -k 2> /dev/null || true' EXIT
phase "module file and Wine prefix"

system32="$WINEPREFIX/drive_c/windows/system32"
while read -r dll; do
    check "module imports $dll, a Windows system DLL" \
        test -n "$(find "$system32" -maxdepth 1 -iname "$dll" -print -quit)"
done <<< "$imports"

resource=$(x86_64-w64-mingw32-windres -J coff -O rc -i "$module" | sed 's/^[[:space:]]*//')
expected_resource=(
    'FILEVERSION 1, 0, 0, 0'
    'PRODUCTVERSION 1, 0, 0, 0'
    'BLOCK "040904E4"'
    'VALUE "CompanyName", "Quillmere"'
    'VALUE "FileDescription", "Quillscope"'
    'VALUE "ProductName", "Quillscope"'
    'VALUE "FileVersion", "1.0.0"'
    'VALUE "ProductVersion", "1.0.0"'
    'VALUE "Translation", 0x409, 1252'
)
for line in "${expected_resource[@]}"; do
    check "version resource: $line" grep -qxF "$line" <<< "$resource"
done

#-------------------------------------------------------------------------------
# The module loaded by the check program, without a display and then on Xvfb.

run_check() {
    local what=$1
    shift
    local log="$build/module-check-$what.log"
    local status=0
    "$@" > "$log" 2>&1 || status=$?
    # Wine's console ends lines with CR LF.
    sed -i 's/\r$//' "$log"
    cat "$log"
    # Each run gets a Wine server, and so a desktop, of its own: one started
    # without a display cannot open windows on the next run's.
    "$wineserver" -k 2> /dev/null || true
    "$wineserver" -w

    local summary
    summary=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$log" | tail -n 1 || true)
    if [[ -n "$summary" ]]; then
        passed=$((passed + ${summary%% passed*}))
        failed=$((failed + $(sed 's/.*passed, \([0-9]*\) failed/\1/' <<< "$summary")))
    fi
    check "module check ($what) ran to its end and exited with 0 (got $status)" \
        test "$status" -eq 0 -a -n "$summary"
}

windows_path() { echo "Z:${1//\//\\}"; }
module_path=$(windows_path "$module")
run_check headless env -u DISPLAY timeout 300 "$wine" "$check_program" "$module_path"
phase "module check without a display"

# A run that takes no pictures leaves none of an earlier run behind.
rm -f "$build"/module-check-editor-*.bmp
run_check editor xvfb-run -a -s "-screen 0 1920x1200x24" \
    timeout 300 "$wine" "$check_program" "$module_path" --editor "$(windows_path "$build")"
phase "module check of the editor on Xvfb"

echo "== Windows build and checks in all: $SECONDS s"
echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
