#!/usr/bin/env bash
# The engine's folders are layers, lowest first: a file may include its own
# folder's headers and those of the layers below, never one above (the
# README's Layout names them in this order). Lists every include that
# reaches up and fails on one.
#   layers.sh SOURCE_DIR
set -u
SRC=${1:?usage: layers.sh SOURCE_DIR}/src/engine
LAYERS=(platform util journal records forms "tables register" equations changes taxfile printing explain session)
declare -A rank
for i in "${!LAYERS[@]}"; do
    for folder in ${LAYERS[$i]}; do rank[$folder]=$i; done
done
failed=0
for dir in "$SRC"/*/; do
    folder=$(basename "$dir")
    if [ -z "${rank[$folder]+x}" ]; then
        echo "FAIL: engine folder $folder is in no layer"
        failed=1
        continue
    fi
    while IFS=: read -r file line include; do
        target=${include#*\"}
        target=${target%%/*}
        [ -n "${rank[$target]+x}" ] || continue
        if [ "${rank[$target]}" -gt "${rank[$folder]}" ]; then
            echo "FAIL: ${file#"$SRC"/}:$line includes $target/, a layer above $folder/"
            failed=1
        fi
    done < <(grep -Hn '^#include "[a-z_]*/' "$dir"*.h "$dir"*.cpp 2>/dev/null)
done
[ "$failed" -eq 0 ] && echo "ok: no engine folder includes a layer above it"
exit "$failed"
