#!/usr/bin/env bash
# One quick pass of keravon-bench-actions: every action gets a row with figures at each latency and on the
# simulated key, and none of them is missing or not a number.
set -euo pipefail
bench=$1
out=$("$bench" --runs 1 --latency 0 --latency 1 --simulated-key)
actions=("read properties" "write product ID" "read memory" "read counters" "write memory, nothing changed"
         "write memory, one block changed" "write memory, every block changed" "write counters" "write key"
         "encrypt" "radix switch after a memory and a counter read")
failed=0
for action in "${actions[@]}"; do
    for where in "in memory | 0 ms" "in memory | 1 ms" "simulated key | 0 ms"; do
        row=$(grep -F "| $action | 256 | 64 | $where |" <<<"$out" || true)
        if [ -z "$row" ]; then
            echo "no row for '$action' ($where)"
            failed=1
        elif ! grep -Eq '\| [0-9]+\.[0-9]+ ms \([0-9]+\.[0-9]+–[0-9]+\.[0-9]+\) \|' <<<"$row"; then
            echo "no own time in: $row"
            failed=1
        fi
    done
done
[ "$failed" -eq 0 ] && echo "every action measured at 0 and 1 ms and on the simulated key"
exit "$failed"
