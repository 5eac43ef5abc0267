#!/usr/bin/env bash
# Checks the include rules of the source tree and names every file that breaks one:
#   1. a layer includes only its own headers and those of the layers below it
#      (platform <- values <- io <- console <- run <- app; tools may use them all);
#   2. outside platform/ (and tools/, which may use the libraries of their
#      field), no operating-system header (unistd.h, termios.h,
#      sys/*, windows.h, dlfcn.h, signal.h ...: any <*.h> but the compiler's
#      sanitizer interface) and, in the layers, no header of platform/'s
#      system-specific side (posix/, windows/); the fuzz targets, like the
#      tests, may drive the system side's own functions (the key decoder);
#   3. no source includes a test header (the fuzz targets may: they reach
#      the system through the test helpers, as the tests do);
#   4. no include circle between files (a file and its header count as one).
# Exits 1 when anything is found. Usage: check_layers.sh [source folder]
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"

# What each folder may include, by folder of the included header.
declare -A allowed=(
  [platform]="platform"
  [values]="platform values"
  [io]="platform values io"
  [console]="platform values io console"
  [run]="platform values io console run"
  [app]="platform values io console run app"
  [tools]="platform values io console run app"
  [messages]="platform"
  [fuzz]="platform values io console run app"
)
layers="platform values io console run app"

status=0
fail() { echo "$1:$2: $3" >&2; status=1; }

for folder in "${!allowed[@]}"; do
  [ -d "$folder" ] || continue
  while IFS= read -r file; do
    while IFS=: read -r line text; do
      if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
        header=${BASH_REMATCH[1]}
        top=${header%%/*}
        if [[ $header != */* ]]; then
          continue  # a header beside the file
        elif [[ " $layers " == *" $top "* ]]; then
          if [[ " ${allowed[$folder]} " != *" $top "* ]]; then
            fail "$file" "$line" "$folder/ includes \"$header\" of the higher layer $top/"
          elif [[ $folder != platform && $folder != fuzz && $header =~ ^platform/(posix/|windows/) ]]; then
            fail "$file" "$line" "\"$header\" is platform/'s system-specific side"
          fi
        elif [[ $folder != fuzz && ( $top == support || $top == tests ) ]]; then
          fail "$file" "$line" "a source includes the test header \"$header\""
        fi
      elif [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
        header=${BASH_REMATCH[1]}
        # Tools beside the program may use the libraries of their field.
        [[ $folder == platform || $folder == tools ]] && continue
        [[ $header == sanitizer/* ]] && continue
        if [[ $header == *.h || $header == */* ]]; then
          fail "$file" "$line" "<$header> is an operating-system header: it belongs in platform/"
        fi
      fi
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file" || true)
  done < <(find "$folder" -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) | sort)
done

# 4: every "x.cpp or x.hpp includes y.hpp" as an edge x -> y; tsort names a loop.
edges=$(for folder in $layers; do
  [ -d "$folder" ] || continue
  find "$folder" -type f \( -name '*.cpp' -o -name '*.hpp' \) | sort | while IFS= read -r file; do
    grep -ho '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*/[^"]*"' "$file" | sed 's/.*"\(.*\)"/\1/' |
      while IFS= read -r header; do
        from=${file%.*}; to=${header%.*}
        [ "$from" != "$to" ] && echo "$from $to"
      done
  done
done)
if ! loops=$(tsort <<<"$edges" 2>&1 >/dev/null) || [ -n "$loops" ]; then
  echo "include circle between files:" >&2
  sed 's/^tsort: /  /' <<<"$loops" >&2
  status=1
fi

if [ $status -eq 0 ]; then echo "include rules hold"; fi
exit $status
