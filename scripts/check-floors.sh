#!/usr/bin/env bash
# Each floor of src/ includes only what lies below it: params, domain, dsp,
# engine and processor nothing of ui, panels or editor; ui nothing of panels or
# editor; panels nothing of editor. Two includes are accepted, both the
# processor reaching up for what only it can start: the editor factory
# (createEditor needs the editor's class) and the update checker that the first
# living processor starts.
set -euo pipefail
cd "$(dirname "$0")/.."
accepted=(
  'src/processor/PluginProcessor.cpp:editor/PluginEditor.h'
  'src/processor/PluginProcessor.cpp:editor/UpdateChecker.h'
)
include='^[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]*)[>"]'
found=()
while IFS= read -r line; do
  file=${line%%:*}
  folder=${file#src/}
  folder=${folder%%/*}
  # The top folders a file in this one may not include.
  case "$folder" in
    params | domain | dsp | engine | processor) upper='ui|panels|editor' ;;
    ui) upper='panels|editor' ;;
    panels) upper='editor' ;;
    *) upper= ;;
  esac
  [[ -n "$upper" && "${line#*:}" =~ $include ]] || continue
  target=${BASH_REMATCH[1]}
  [[ "$target" =~ ^($upper)/ ]] || continue
  case " ${accepted[*]} " in
    *" $file:$target "*) continue ;;
  esac
  number=${line#*:}
  found+=("$file:${number%%:*}: $target")
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include' src --include='*.h' --include='*.cpp')
if [ "${#found[@]}" -gt 0 ]; then
  echo "These includes reach a floor above their own:" >&2
  printf '  %s\n' "${found[@]}" >&2
  exit 1
fi
echo "Every include of src/ looks down, but the processor's editor factory and update checker."
