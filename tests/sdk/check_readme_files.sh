#!/usr/bin/env bash
# Every file the README shows in full (a "<!-- file: PATH -->" line before a fenced block) is shown as
# it stands in the repository.
set -euo pipefail
root="$1"
readme="$root/README.md"
status=0
count=0
while IFS= read -r path; do
  count=$((count + 1))
  shown=$(awk -v want="<!-- file: $path -->" '
    $0 == want { found = 1; next }
    found == 1 && /^```/ { found = 2; next }
    found == 2 && /^```$/ { exit }
    found == 2 { print }' "$readme")
  if [ "$shown" != "$(cat "$root/$path")" ]; then
    echo "README.md shows $path differently from the file:"
    diff <(echo "$shown") "$root/$path" || true
    status=1
  fi
done < <(sed -n 's/^<!-- file: \(.*\) -->$/\1/p' "$readme")
[ "$count" -gt 0 ] || { echo "README.md shows no file"; exit 1; }
exit $status
