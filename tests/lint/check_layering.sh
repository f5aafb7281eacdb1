#!/usr/bin/env bash
# Holds the layering of the tree: each folder includes only the folders below it
# (the table in the design notes), no Qt header is included outside platform/qt
# and the programs that assemble the window (programs/), and every violation is
# reported with its file and line.
# usage: check_layering.sh <source root>
set -u
cd "$1" || exit 2

find . \( -name 'build*' -o -name node_modules -o -name .git \) -prune -o -type f \
     \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) -print0 |
  xargs -0 -r grep -HnE '^[[:space:]]*#[[:space:]]*include' |
  awk '
    # The layer of a path inside the tree (platform/ui and platform/qt are layers of
    # their own), or "" for a path outside our folders.
    function layer(path,   top) {
      sub(/^\.\//, "", path)
      if (path ~ /^platform\/ui\//) return "platform/ui"
      if (path ~ /^platform\/qt\//) return "platform/qt"
      top = path; sub(/\/.*/, "", top)
      return (path ~ /\// && top in layers) ? top : ""
    }
    # Folds "a/./b" and "a/x/../b" into "a/b".
    function normalise(path,   parts, n, i, out, k, result) {
      n = split(path, parts, "/"); k = 0
      for (i = 1; i <= n; i++) {
        if (parts[i] == "" || parts[i] == ".") continue
        if (parts[i] == "..") { if (k > 0) k--; continue }
        out[++k] = parts[i]
      }
      result = ""
      for (i = 1; i <= k; i++) result = result (i > 1 ? "/" : "") out[i]
      return result
    }
    BEGIN {
      split("bacnetapi xmlprofile settings mstp datalink reportmaker app platform tools programs tests", names, " ")
      for (i in names) layers[names[i]] = 1
      # The layers each layer may include besides itself.
      may["bacnetapi"] = ""
      may["xmlprofile"] = ""
      may["platform"] = ""
      may["platform/ui"] = ""
      may["settings"] = "xmlprofile platform"
      may["mstp"] = "bacnetapi settings platform"
      may["datalink"] = "bacnetapi settings mstp platform"
      may["reportmaker"] = "settings"
      may["app"] = "bacnetapi xmlprofile settings mstp datalink reportmaker platform platform/ui"
      may["platform/qt"] = "platform/ui"
      may["programs"] = "bacnetapi xmlprofile settings mstp datalink reportmaker app platform platform/ui platform/qt"
      may["tools"] = "bacnetapi datalink"
      may["tests"] = "*"
      status = 0
    }
    {
      # file:line:text
      file = $0; sub(/:.*/, "", file)
      rest = substr($0, length(file) + 2)
      line = rest; sub(/:.*/, "", line)
      text = substr(rest, length(line) + 2)
      sub(/^\.\//, "", file)
      own = layer(file)
      if (own == "") next
      if (match(text, /#[ \t]*include[ \t]*<Qt?[A-Za-z]*[\/>]/)) {
        if (own != "platform/qt" && own != "programs") {
          header = substr(text, RSTART, RLENGTH); sub(/.*</, "", header); sub(/[\/>]$/, "", header)
          printf "%s:%s: Qt header <%s> outside platform/qt\n", file, line, header
          status = 1
        }
        next
      }
      if (!match(text, /"[^"]+"/)) next
      target = substr(text, RSTART + 1, RLENGTH - 2)
      # From the top of the tree when it names one of our folders, or else beside the file.
      dir = file; sub(/\/[^\/]*$/, "", dir)
      path = layer(target) != "" ? target : normalise(dir "/" target)
      other = layer(path)
      if (other == "" || other == own || may[own] == "*") next
      if (index(" " may[own] " ", " " other " ") == 0) {
        printf "%s:%s: %s/ may not include %s/ (\"%s\")\n", file, line, own, other, target
        status = 1
      }
    }
    END {
      if (status == 0) print "layering ok"
      exit status
    }'
