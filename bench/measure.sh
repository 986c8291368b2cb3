# Shared by the whole-program timing scripts (sourced, not run): `measure LABEL ARGS...` runs
# "$cli" ARGS `repeat` times under /usr/bin/time -v and prints the median run's wall time and
# peak memory, with every run's wall time after it; the median run's peak is left in
# measure_peak (MB) and its wall time in measure_wall (s) for the caller to compare rows.
# The caller runs `measure_start NAME DEFAULT-WORK-DIR [WORK-DIR]` first, which sets cli (the
# program: QV_CLI or this tree's build), repeat (QV_BENCH_REPEAT, default 3), work (the folder of
# generated workbooks) and measure_name (the script's name in messages), and sets measure_width
# (the label column's width). QV_ONLY=WORD runs only the rows whose
# label holds WORD; QV_PRINT=1 prints each row's command line instead of timing it.

measure_start() {
  measure_name=$1
  work=${3:-$2}
  repeat=${QV_BENCH_REPEAT:-3}
  cli=${QV_CLI:-$root/build/bin/quorvane-cli}
  [[ -x $cli ]] || { echo "$measure_name: build quorvane-cli first (ninja -C build quorvane-cli)" >&2; exit 1; }
  [[ -x /usr/bin/time ]] || { echo "$measure_name: /usr/bin/time is missing" >&2; exit 1; }
  mkdir -p "$work"
}

measure() {
  local label=$1
  shift
  measure_peak=""
  measure_wall=""
  [[ -n ${QV_ONLY:-} && $label != *"$QV_ONLY"* ]] && return 0
  if [[ -n ${QV_PRINT:-} ]]; then
    printf '%-*s %s\n' "$measure_width" "$label" "$*"
    return 0
  fi
  local runs=() i log wall peak
  for ((i = 0; i < repeat; i++)); do
    log=$(mktemp)
    if ! /usr/bin/time -v "$cli" "$@" >/dev/null 2>"$log"; then
      echo "$measure_name: $label failed:" >&2
      cat "$log" >&2
      rm -f "$log"
      return 1
    fi
    # "Elapsed (wall clock) time (h:mm:ss or m:ss): 0:01.23" and "Maximum resident set size (kbytes): N"
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {
      n = split($2, p, ":"); s = 0; for (j = 1; j <= n; j++) s = s * 60 + p[j]; printf "%.2f", s }' "$log")
    peak=$(awk -F': ' '/Maximum resident set size/ { printf "%d", $2 / 1024 }' "$log")
    runs+=("$wall $peak")
    rm -f "$log"
  done
  local median
  median=$(printf '%s\n' "${runs[@]}" | sort -n | sed -n "$(((repeat + 1) / 2))p")
  printf '%-*s %8s s %8s MB   (runs: %s)\n' "$measure_width" "$label" "${median% *}" "${median#* }" \
    "$(printf '%s\n' "${runs[@]}" | cut -d' ' -f1 | paste -sd' ')"
  measure_peak=${median#* }
  measure_wall=${median% *}
}
