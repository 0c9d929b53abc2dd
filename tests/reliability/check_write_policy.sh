#!/usr/bin/env bash
# The safe writer's test-only write policy (platform/safefile.hpp) is
# selected by a definition of borx_test_unsynced_writes in the binary:
# prints each binary given that holds one and fails, so that the program
# and the Python module are seen to sync every file they write.
#   check_write_policy.sh BINARY...
status=0
for f in "$@"; do
  if ! symbols=$(nm "$f" 2>&1); then
    echo "$f: cannot list its symbols: $symbols"
    exit 2
  fi
  if grep -Eq ' [^Uuvw] borx_test_unsynced_writes$' <<<"$symbols"; then
    echo "$(basename "$f"): defines borx_test_unsynced_writes"
    status=1
  fi
done
exit $status
