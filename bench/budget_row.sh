# The budget rows of the hostile benches, sourced after the caller sets `cli`, `reset_target` and
# `target_kept`; `label_width` sets the width of the first column.

# The seconds a budget's message says the work ran ("... stopped after N s: ...").
stopped_after() { sed -n 's/.* stopped after \([0-9.]*\) s: .*/\1/p' <<<"$1" | head -1; }

status=0
printf "%-${label_width:-16}s %-18s %9s %8s %5s %-7s %s\n" case budget wall peak exit target message
# One run: LABEL BUDGET-TEXT SECONDS MEGABYTES STEPS, then the program's arguments. SECONDS and
# MEGABYTES are the budget checked (0: none), STEPS the number of steps the time budget covers one
# by one (the open, each command, the save). A run that stopped must have stopped within 2 s of
# its budget and left its target; one that did not stop must have fit every step in its budget
# (its wall time within STEPS budgets) and its peak within a tenth past the memory budget.
row() {
  local label=$1 shown=$2 seconds=$3 megabytes=$4 steps=$5
  shift 5
  local log out code=0 wall peak message kept=kept after
  log=$(mktemp)
  out=$(mktemp)
  reset_target
  /usr/bin/time -v "$cli" "$@" >"$out" 2>"$log" || code=$?
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; printf "%.2f", s }' "$log")
  peak=$(awk -F': ' '/Maximum resident set size/ { printf "%d", $2 / 1024 }' "$log")
  message=$(tr -d '\000' <"$out" | cat - "$log" | grep -o '[a-zA-Z ]* stopped after [0-9.]* s: [^"\\]*' | head -1 || true)
  target_kept || kept=written
  printf "%-${label_width:-16}s %-18s %9s %8s %5s %-7s %s\n" "$label" "$shown" "$wall s" "$peak MB" "$code" "$kept" "${message:-(ran to its end)}"
  after=$(stopped_after "$message")
  if [[ -n $message && $kept != kept ]]; then
    echo "  FAIL: $label stopped but wrote its target" >&2
    status=1
  fi
  if [[ -n $after && $seconds != 0 ]] && awk -v a="$after" -v s="$seconds" 'BEGIN { exit !(a > s + 2) }'; then
    echo "  FAIL: $label stopped after $after s" >&2
    status=1
  fi
  if [[ -z $message && $seconds != 0 ]] && awk -v w="$wall" -v s="$seconds" -v n="$steps" 'BEGIN { exit !(w > n * s + 2) }'; then
    echo "  FAIL: $label ran $wall s without a stop" >&2
    status=1
  fi
  if [[ $megabytes != 0 && $peak -gt $((megabytes * 11 / 10)) ]]; then
    echo "  FAIL: $label peaked at $peak MB" >&2
    status=1
  fi
  rm -f "$log" "$out"
}
