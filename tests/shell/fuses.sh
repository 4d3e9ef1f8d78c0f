# Flips fuse bytes in a copy of a built binary and checks that the getters
# follow the file: only '1' is on, and the version and count bytes change
# nothing.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(dirname "$KESTRUNE_EXE")"
fuses="$root/tools/fuses"

[ "$("$fuses" "$KESTRUNE_EXE")" = 1011000 ] || { echo "executable not built as 1011000" >&2; exit 1; }

copy="$KESTRUNE_TEST_TMP/unittests"
cp "$build/kestrune_unittests" "$copy"
check() {
  KESTRUNE_EXPECT_FUSES="$1" "$copy" --gtest_filter='FusesTest.GettersFollowTheBytesInTheFile' \
    --gtest_brief=1 >"$KESTRUNE_TEST_TMP/out" 2>&1 || { cat "$KESTRUNE_TEST_TMP/out" >&2; exit 1; }
  grep -q 'SKIPPED' "$KESTRUNE_TEST_TMP/out" && { echo "test skipped" >&2; exit 1; }
  return 0
}

"$fuses" "$copy" 0=0 1=1
check 0111000
"$fuses" "$copy" 0=Y 1=1 2=0
check 0101000
"$fuses" "$copy" version=2 count=9
check 0101000
[ "$("$fuses" "$copy")" = Y101000 ] || { echo "tools/fuses read-back differs" >&2; exit 1; }
echo "fuses: ok"
