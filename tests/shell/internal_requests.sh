# The main process's requests into a page and the page's handlers of them,
# run by the executable as Node.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="$(KESTRUNE_RUN_AS_NODE=1 "$KESTRUNE_EXE" "$root/tests/shell/support/internal-requests.js")"
[ "$out" = "internal requests: ok" ] || { echo "internal_requests: $out" >&2; exit 1; }
