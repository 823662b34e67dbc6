#!/usr/bin/env bash
# The module exports exactly its two entry points and takes nothing from the C++ runtime: on ELF no
# operator new or delete, exception or RTTI support among its imports; on PE no import from any DLL
# but the system's and the C runtime's.
set -euo pipefail
module="$1"
nm=${NM:-nm}
objdump=${OBJDUMP:-objdump}
expected=$(printf 'g_zarnu\nmrv_main\n')

if [ "$(head -c 2 "$module")" = "MZ" ]; then
  table=$("$objdump" -p "$module")
  exports=$(echo "$table" | awk '/^\[Ordinal\/Name Pointer\] Table/ {on=1; next} on && /^$/ {on=0}
                                 on {print $NF}' | sort)
  imports=$(echo "$table" | awk '/DLL Name:/ {print $3}' | sort -u)
  forbidden=$(echo "$imports" | grep -v -i -x -E 'kernel32\.dll|msvcrt\.dll' || true)
else
  exports=$("$nm" -D --defined-only "$module" | awk '{print $3}' | sort)
  imports=$("$nm" -D --undefined-only "$module" | awk '{print $2}')
  # operator new/delete in any form, the C++ runtime's exception and RTTI support.
  forbidden=$(echo "$imports" | grep -E '^(_Znw|_Zna|_Zdl|_Zda|__cxa_(allocate|throw|begin_catch|guard)|_ZTI|_ZTV|__gxx_personality)' || true)
fi

if [ "$exports" != "$expected" ]; then
  echo "unexpected exports of $module:"
  echo "$exports"
  exit 1
fi
if [ -n "$forbidden" ]; then
  echo "$module imports from the C++ runtime:"
  echo "$forbidden"
  exit 1
fi
echo "exports: $(echo $exports)"
