#!/usr/bin/env bash
# A forwarding host operation is two dependent loads and a tail jump through the entry: no frame,
# no call, no test. The entry itself is read either by the jump (jmp *off(%reg)) or by one more move
# into the register the jump goes through (jmp *%reg), as compilers choose.
# The module's record callbacks, one per slot and shared by the tool and companion records, are the
# dispatch-table load and a tail jump through the slot's entry: 8 * (slot + 1), after the two of the
# destructor.
set -euo pipefail
object="$1"
module="$2"
status=0

body_of() {
  objdump -d --no-show-raw-insn "$1" |
    awk -v f="<$2>:" '$2 == f {on=1; next} on && /^$/ {exit} on {print}' |
    sed -E 's/^ *[0-9a-f]+:\s*//; s/\s+/ /g; s/ $//' | grep -v -E '^(nop|xchg +%ax,%ax|cs nopw|data16|endbr64)' || true
}

for slot in $(seq 1 22); do
  body=$(body_of "$module" "mrv_ForwardSlot$slot")
  expected=$(printf 'mov (%%rdi),%%rax\njmp *0x%x(%%rax)' $((8 * (slot + 1))))
  if [ "$body" != "$expected" ]; then
    echo "the callback of slot $slot is not the table load and a tail jump through its entry:"
    echo "$body"
    status=1
  fi
done

for function in ProbeForward ProbeForwardVoid ProbeForwardFloat ProbeForwardView ProbeForwardScene; do
  body=$(body_of "$object" "$function")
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
