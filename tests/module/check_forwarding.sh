#!/usr/bin/env bash
# A forwarding host operation is two dependent loads and a tail jump through the entry: no frame,
# no call, no test. The entry itself is read either by the jump (jmp *off(%reg)) or by one more move
# into the register the jump goes through (jmp *%reg), as compilers choose.
set -euo pipefail
object="$1"
status=0
for function in ProbeForward ProbeForwardVoid ProbeForwardFloat ProbeForwardView ProbeForwardScene; do
  # A REX.W prefix on the jump (as the Windows x64 unwinder wants on a tail jump) changes nothing.
  body=$("${OBJDUMP:-objdump}" -d --no-show-raw-insn "$object" |
         awk -v f="<$function>:" '$2 == f {on=1; next} on && /^$/ {exit} on {print}' |
         sed -E 's/^ *[0-9a-f]+:\s*//; s/^rex\.W +//' | grep -v -E '^(nop|xchg +%ax,%ax|cs nopw|data16)' || true)
  loads=$(echo "$body" | grep -c -E '^mov ' || true)
  jumps=$(echo "$body" | grep -c -E '^jmp +\*' || true)
  others=$(echo "$body" | grep -v -E '^(mov |jmp +\*)' | grep -c . || true)
  # The entry read by the jump counts as the last of three reads.
  memoryJumps=$(echo "$body" | grep -c -E '^jmp +\*[^%]' || true)
  reads=$((loads + memoryJumps))
  if [ "$reads" != 3 ] || [ "$jumps" != 1 ] || [ "$others" != 0 ]; then
    echo "$function is not two loads and a tail jump:"
    echo "$body"
    status=1
  fi
done
exit $status
