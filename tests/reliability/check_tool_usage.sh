#!/usr/bin/env bash
# Each development tool given: --help says its usage and exits 0, an option
# it does not know is refused (a non-zero exit), and neither writes a file
# (#30: a model generator once wrote a model named --help).
#   check_tool_usage.sh TOOL...
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
status=0
for tool in "$@"; do
  name=$(basename "$tool")
  if ! out=$(QT_QPA_PLATFORM=offscreen "$tool" --help 2>&1) || [ -z "$out" ]; then
    echo "$name --help: no usage, or a failure: $out"
    status=1
  fi
  if QT_QPA_PLATFORM=offscreen "$tool" --no-such-option >/dev/null 2>&1; then
    echo "$name --no-such-option: accepted"
    status=1
  fi
  if [ -n "$(ls -A)" ]; then
    echo "$name wrote: $(ls -A)"
    rm -rf ./* ./.[!.]*
    status=1
  fi
done
exit $status
