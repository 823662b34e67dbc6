#!/usr/bin/env bash
# A forwarding host operation is two dependent loads and a tail jump through the entry: no frame,
# no call, no test. The entry itself is read either by the jump (jmp *off(%reg)) or by one more move
# into the register the jump goes through (jmp *%reg), as compilers choose.
set -euo pipefail
source "$(dirname "$0")/disassembly.sh"
object="$1"
status=0
for function in ProbeForward ProbeForwardVoid ProbeForwardFloat ProbeForwardView ProbeForwardScene; do
  body=$(function_body "$object" "$function")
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

# The module's record callbacks, typed per operation, are the dispatch-table load and a tail jump
# through the operation's entry.
module="${2:-}"
if [ -n "$module" ]; then
  callbacks=$("${OBJDUMP:-objdump}" -d -C --no-show-raw-insn "$module" |
              awk '/^[0-9a-f]+ <mrv::Forward<.*>::Call\(/ {name=$0; next}
                   name != "" && /^$/ {print "--"; name=""; next}
                   name != "" {sub(/^ *[0-9a-f]+:[ \t]*/, ""); print}' |
              grep -v -E '^(nop|xchg +%ax,%ax|cs nopw|data16|endbr64)')
  count=$(echo "$callbacks" | grep -c -- '^--$' || true)
  # Every body, between separators, must be exactly the load and the jump; the entry is read either by
  # the jump or by one more move into the register the jump goes through, as compilers choose.
  odd=$(echo "$callbacks" | awk '/^--$/ {if (!load || !(n == 2 && jump || n == 3 && entry && rjump)) bad++
                                         n=0; load=0; jump=0; entry=0; rjump=0; next}
                                  {n++} /^mov +\(%r(di|cx)\),%r[a-z0-9]+$/ {load=1}
                                  /^mov +0x[0-9a-f]+\(%r[a-z0-9]+\),%r[a-z0-9]+$/ {entry=1}
                                  /^(rex\.W )?jmp +\*0x[0-9a-f]+\(%r[a-z0-9]+\)$/ {jump=1}
                                  /^(rex\.W )?jmp +\*%r[a-z0-9]+$/ {rjump=1}
                                  END {print bad + 0}')
  if [ "$count" -lt 37 ] || [ "$odd" != 0 ]; then
    echo "$count record callbacks found, $odd of them not the table load and a tail jump:"
    echo "$callbacks"
    status=1
  fi
fi
exit $status
