# Shared by the shell checks of packed applications (sourced; the caller
# defines fail and tmp): a copy of the executable with its own resources
# directory, where the application is searched for, and a run of it.

# Sets exe and archive (resources/app.vyrk, not yet written) in a fresh
# copy under $tmp/exe.
vyrk_app_layout() {
  local exe_dir="$tmp/exe"
  rm -rf "$exe_dir"
  mkdir -p "$exe_dir"
  cp "$KESTRUNE_EXE" "$exe_dir/kestrune"
  cp -r "$(dirname "$KESTRUNE_EXE")/resources" "$exe_dir/resources"
  rm -rf "$exe_dir/resources/app" "$exe_dir/resources/app.vyrk"
  exe="$exe_dir/kestrune"
  archive="$exe_dir/resources/app.vyrk"
}

# Runs the packed application, which must exit 0; sets actual to what it
# printed, without log lines.
run_vyrk_app() {
  local rc
  set +e
  timeout --kill-after=5 60 "$exe" --user-data-dir="$tmp/user-data" >"$tmp/out" 2>"$tmp/err"
  rc=$?
  set -e
  [ "$rc" -eq 0 ] || { cat "$tmp/out" "$tmp/err" >&2; fail "packed application exited $rc"; }
  actual="$(grep -v '^\[' "$tmp/out" || true)"
}
