#!/usr/bin/env bash
# Seeds for fuzz_import from real files: each file of a kind the program reads,
# up to a size the fuzzer mutates well, behind the byte that picks its
# extension (its index in qelMainDoc::getImportExtensions(), which fuzz_import
# prints when QEL_FUZZ_LIST_EXTENSIONS is set).
#   fuzz/seed-import.sh <fuzz_import binary> <output folder> <file or folder>...
set -euo pipefail
fuzzer=$1
out=$2
shift 2
mkdir -p "$out"
# The extensions in the fuzzer's order.
mapfile -t extensions < <(QEL_FUZZ_LIST_EXTENSIONS=1 "$fuzzer" 2>/dev/null | sed -n 's/^extension \([0-9]*\) \(.*\)$/\1 \2/p')
declare -A index
for entry in "${extensions[@]}"; do
  index[${entry#* }]=${entry%% *}
done
count=0
while IFS= read -r -d '' file; do
  name=$(basename "$file")
  ext=${name##*.}
  ext=${ext,,}
  [[ -n ${index[$ext]:-} ]] || continue
  [[ $(stat -c %s "$file") -le 262144 ]] || continue
  { printf "\\x$(printf %02x "${index[$ext]}")"; cat "$file"; } > "$out/$ext-$count"
  count=$((count + 1))
done < <(find "$@" -type f -print0)
echo "seed-import: $count seeds in $out"
