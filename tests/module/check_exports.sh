#!/usr/bin/env bash
# The module exports exactly its two entry points and takes nothing from the C++ runtime's heap.
set -euo pipefail
module="$1"
nm=${NM:-nm}

exports=$("$nm" -D --defined-only "$module" | awk '{print $3}' | sort)
expected=$(printf 'g_zarnu\nmrv_main\n')
if [ "$exports" != "$expected" ]; then
  echo "unexpected exports of $module:"
  echo "$exports"
  exit 1
fi

imports=$("$nm" -D --undefined-only "$module" | awk '{print $2}')
# operator new/delete in any form, the C++ runtime's exception and RTTI support.
forbidden=$(echo "$imports" | grep -E '^(_Znw|_Zna|_Zdl|_Zda|__cxa_(allocate|throw|begin_catch|guard)|_ZTI|_ZTV|__gxx_personality)' || true)
if [ -n "$forbidden" ]; then
  echo "$module imports from the C++ runtime:"
  echo "$forbidden"
  exit 1
fi
echo "exports: $(echo $exports)"
