#!/usr/bin/env bash
# The pointer-modifier layer (src/ui/PointerModifiers.*) is the only code that
# reads the framework's command and popup-menu flags: elsewhere they would give
# Ctrl a second meaning on Linux, where the framework reports Ctrl as "command".
set -euo pipefail
cd "$(dirname "$0")/.."
pattern='isCommandDown|isPopupMenu|commandModifier|popupMenuClickModifier'
if hits=$(grep -rnE "$pattern" src --include='*.h' --include='*.cpp' | grep -v '^src/ui/PointerModifiers\.'); then
  echo "Read the modifiers through zorel::zorelui::readModifiers instead:" >&2
  echo "$hits" >&2
  exit 1
fi
echo "Only the modifier layer reads the framework's command and popup flags."
