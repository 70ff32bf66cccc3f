#!/usr/bin/env bash
# Every component class that handles drags joins the ending of open gestures
# (src/ui/OpenGestures.*): it is an OpenGestureHolder, a framework slider (the
# walk releases a held one), or derives from a class that is. Otherwise an undo,
# a redo or a new state leaves its drag writing over what they set, and the
# window closing leaves its host gesture open. A class that handles drags but
# writes nothing a step or a state could take back is listed below with why.
#
# Usage: check-open-gestures.sh [source folder], the project's src by default.
set -euo pipefail
cd "$(dirname "$0")/.."
root="${1:-src}"

exceptions='
ContextButton           passes the drag to the framework button it wraps, which only tracks whether the release lands on it
XYHandle                hands its drags to GrainCloudView, which ends them
SelectorPanel           a drag picks the layer the views show, which no undo step or state holds
MaterialLayerOrnament   a drag picks the layer the views show, which no undo step or state holds
'

find "$root" -name '*.h' -o -name '*.cpp' | sort | xargs awk -v exceptions="$exceptions" -v quote="'" '
function flush(   i, n, c, d, ident, prev, top, header, collecting, name, bases, inBases, depthStack, nameStack) {
    # Comments, strings and character literals are gone from `text`: only braces,
    # class heads and declarations are left to read.
    n = length(text)
    d = 0; top = 0; collecting = 0; prev = ""
    for (i = 1; i <= n; ++i) {
        c = substr(text, i, 1)
        if (c ~ /[A-Za-z_]/) {
            ident = c
            while (i < n && substr(text, i + 1, 1) ~ /[A-Za-z0-9_]/) ident = ident substr(text, ++i, 1)
            if (collecting == 1) { name = ident; collecting = 2; prev = ident; continue }
            if (collecting == 2 && inBases) { bases = bases ident; prev = ident; continue }
            if (collecting == 2 && ident != "final") { collecting = 0 }
            if ((ident == "class" || ident == "struct") && prev != "enum" && prev != "friend") {
                collecting = 1; name = ""; bases = ""; inBases = 0
            }
            if (ident == "mouseDrag" && top > 0 && depthStack[top] == d) {
                j = i + 1
                while (substr(text, j, 1) == " ") ++j
                if (substr(text, j, 1) == "(") dragging[nameStack[top]] = file
            }
            prev = ident
            continue
        }
        if (c == " ") { if (inBases) bases = bases " "; continue }
        if (collecting == 2 && c == ":" && ! inBases) { inBases = 1; continue }
        if (collecting == 2 && inBases && c != "{" && c != ";" && c != "(" && c != "=") { bases = bases c; continue }
        if (c == "{") {
            ++d
            if (collecting == 2) {
                ++top; depthStack[top] = d; nameStack[top] = name
                declared[name] = 1; baseList[name] = bases
            }
            collecting = 0; inBases = 0
        } else if (c == "}") {
            if (top > 0 && depthStack[top] == d) --top
            --d
        } else if (c != ":") {
            collecting = 0; inBases = 0
        }
        prev = c
    }
    text = ""
}
FNR == 1 { if (NR != 1) flush(); file = FILENAME }
{
    line = $0; out = ""
    while (length(line) > 0) {
        if (inComment) {
            p = index(line, "*/")
            if (p == 0) { line = ""; break }
            line = substr(line, p + 2); inComment = 0; continue
        }
        if (match(line, "//|/[*]|\"|" quote) == 0) { out = out line; break }
        out = out substr(line, 1, RSTART - 1)
        token = substr(line, RSTART, RLENGTH); line = substr(line, RSTART + RLENGTH)
        if (token == "//") break
        if (token == "/*") { inComment = 1; continue }
        # A string or character literal, escapes included, is dropped whole.
        while (length(line) > 0) {
            ch = substr(line, 1, 1); line = substr(line, 2)
            if (ch == "\\") { line = substr(line, 2); continue }
            if (ch == token) break
        }
        out = out " "
    }
    gsub(/\t/, " ", out)
    text = text out " "
}
END {
    flush()
    joined["OpenGestureHolder"] = 1
    joined["juce::Slider"] = 1
    do {
        changed = 0
        for (cls in declared) {
            if (cls in joined) continue
            count = split(baseList[cls], parts, ",")
            for (k = 1; k <= count; ++k) {
                base = parts[k]
                gsub(/<.*/, "", base)
                gsub(/(^| )(public|protected|private|virtual)( |$)/, " ", base)
                gsub(/ /, "", base)
                sub(/^zorel::/, "", base)
                if (base !~ /^juce::/) sub(/.*::/, "", base)
                if (base in joined) { joined[cls] = 1; changed = 1; break }
            }
        }
    } while (changed)

    count = split(exceptions, rows, "\n")
    for (k = 1; k <= count; ++k)
        if (split(rows[k], words, " ") > 0) excused[words[1]] = 1

    status = 0
    if (ENVIRON["CHECK_OPEN_GESTURES_LIST"] != "")
        for (cls in dragging) print cls, (cls in joined) ? "joins" : "excused", dragging[cls]
    for (cls in dragging) {
        if (cls in joined && cls in excused) { print "Listed as an exception but joins: " cls; status = 1 }
        else if (! (cls in joined) && ! (cls in excused)) { print "Handles drags without ending them: " cls " (" dragging[cls] ")"; status = 1 }
    }
    for (cls in excused)
        if (! (cls in dragging)) { print "Listed as an exception but handles no drags: " cls; status = 1 }
    exit status
}
' >&2 || {
  echo "Make each an OpenGestureHolder (src/ui/OpenGestures.h), or list it in scripts/check-open-gestures.sh with the reason it writes nothing." >&2
  exit 1
}
echo "Every component class that handles drags ends them with the open gestures."
