# Sourced by the disassembly checks. function_body OBJECT FUNCTION: the function's instructions, one a line,
# without addresses and padding, and without a REX.W prefix on a jump (which the Windows x64 unwinder
# wants on a tail jump, and which changes nothing).
function_body() {
  "${OBJDUMP:-objdump}" -d --no-show-raw-insn "$1" |
    awk -v f="<$2>:" '$2 == f {on=1; next} on && /^$/ {exit} on {print}' |
    sed -E 's/^ *[0-9a-f]+:\s*//; s/^rex\.W +//' |
    grep -v -E '^(nop|xchg +%ax,%ax|cs nopw|data16|endbr64)' || true
}

# hot_path OBJECT FUNCTION: the path of a call whose every test passes, up to and including its tail jump.
hot_path() {
  function_body "$1" "$2" | awk '{print} /^jmp +\*/ {exit}'
}
