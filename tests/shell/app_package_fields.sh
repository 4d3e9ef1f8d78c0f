# package.json values of the wrong type, and packages that are not objects,
# end the start with a report that names the key, in both the installed
# form (resources/app) and the path form (the default application given a
# directory), instead of waiting for the application for ever. Values that
# are null count as absent, and a leading byte-order mark is read past.
set -euo pipefail
build="$(dirname "$KESTRUNE_EXE")"
tmp="$KESTRUNE_TEST_TMP"

fail() { echo "app_package_fields: $*" >&2; exit 1; }

install="$tmp/install"
mkdir -p "$install/resources"
ln "$KESTRUNE_EXE" "$install/kestrune" 2>/dev/null || cp "$KESTRUNE_EXE" "$install/kestrune"
cp -r "$build/resources/default_app.vyrk" "$install/resources/"
app="$install/resources/app"
mkdir -p "$app"
for main in main.js index.js; do
  echo "console.log('ran'); require('kestrune').app.exit(0);" >"$app/$main"
done

# $1 form, then the command; sets rc, output in $tmp/out and $tmp/err.
run() {
  local form="$1"
  shift
  set +e
  # A hang guard only: each run takes well under a second.
  timeout --kill-after=5 20 "$@" --user-data-dir="$tmp/user-data" \
    >"$tmp/out" 2>"$tmp/err"
  rc=$?
  set -e
  [ "$rc" -ne 124 ] || fail "$form: $package: still running after 20 s"
}

# expected exit | what stderr says (extended regular expression) | package.json
while IFS='|' read -r want message package; do
  printf '%b' "$package" >"$app/package.json"
  for form in installed path; do
    if [ "$form" = installed ]; then
      run "$form" "$install/kestrune"
      title="A JavaScript error occurred in the main process"
    else
      run "$form" "$KESTRUNE_EXE" "$app"
      title="Error: invalid package.json"
    fi
    [ "$rc" -eq "$want" ] ||
      { cat "$tmp/err" >&2; fail "$form: $package: exit $rc, not $want"; }
    if [ "$want" -eq 0 ]; then
      grep -qx ran "$tmp/out" || fail "$form: $package: the main script did not run"
      continue
    fi
    grep -qF "$title" "$tmp/err" || fail "$form: $package: no report: $(cat "$tmp/err")"
    grep -qE "$message" "$tmp/err" ||
      fail "$form: $package: the report does not say '$message': $(cat "$tmp/err")"
    ! grep -q ran "$tmp/out" || fail "$form: $package: the main script ran"
  done
done <<'TABLE'
1|"version" in .*/package.json must be a string, not a number|{"name":"pk","version":2,"main":"main.js"}
1|"version" .* must be a string, not an object|{"version":{"major":1},"main":"main.js"}
1|"version" .* must be a string, not a boolean|{"version":false,"main":"main.js"}
1|"desktopName" .* must be a string, not a number|{"desktopName":7,"main":"main.js"}
1|"desktopName" .* must be a string, not a boolean|{"desktopName":true,"main":"main.js"}
1|"desktopName" .* must be a string, not an array|{"desktopName":["a.desktop"],"main":"main.js"}
1|"main" .* must be a string, not a number|{"main":5}
1|"main" .* must be a string, not an object|{"main":{"file":"main.js"}}
1|"v8Flags" .* must be a string, not a boolean|{"v8Flags":true,"main":"main.js"}
1|"v8Flags" .* must be a string, not an array|{"v8Flags":["--no-opt"],"main":"main.js"}
1|package.json must hold an object, not null|null
1|package.json must hold an object, not an array|[]
1|package.json must hold an object, not a number|42
0||{"name":"nulls","version":null,"desktopName":null,"v8Flags":null,"main":null}
0||{"name":"text","version":"1.2.3","desktopName":"text.desktop","v8Flags":"--no-opt","main":"main.js"}
0||\xef\xbb\xbf{"name":"bom","main":"main.js"}
TABLE

echo "app_package_fields: ok"
