#!/usr/bin/env bash
# Fails, naming the files, when clang-format would change any of our sources.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
unformatted=()
while IFS= read -r file; do
  clang-format --style=file --dry-run -Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done < <(git ls-files '*.c' '*.cpp' '*.h' '*.hpp')
if [ ${#unformatted[@]} -ne 0 ]; then
  echo "clang-format would change these files (run: clang-format -i FILE):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
