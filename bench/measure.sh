# Shared by the whole-program timing scripts (sourced, not run): `measure LABEL ARGS...` runs
# "$cli" ARGS `repeat` times under /usr/bin/time -v and prints the median run's wall time, user
# time and peak memory, with every run's time after it; the median run's peak is left in
# measure_peak (MB), its wall time in measure_wall (s) and its user time in measure_user (s) for
# the caller to compare rows. The median run is the median by wall time, or by user time when the
# caller sets measure_by=user (whose runs' times listed are then the user times).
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
  measure_user=""
  [[ -n ${QV_ONLY:-} && $label != *"$QV_ONLY"* ]] && return 0
  if [[ -n ${QV_PRINT:-} ]]; then
    printf '%-*s %s\n' "$measure_width" "$label" "$*"
    return 0
  fi
  local runs=() i log wall user peak key=1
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
    user=$(awk -F': ' '/User time \(seconds\)/ { printf "%.2f", $2 }' "$log")
    peak=$(awk -F': ' '/Maximum resident set size/ { printf "%d", $2 / 1024 }' "$log")
    runs+=("$wall $user $peak")
    rm -f "$log"
  done
  [[ ${measure_by:-wall} == user ]] && key=2
  local median
  median=$(printf '%s\n' "${runs[@]}" | sort -n -k"$key,$key" | sed -n "$(((repeat + 1) / 2))p")
  read -r measure_wall measure_user measure_peak <<<"$median"
  printf '%-*s %8s s %6s s user %8s MB   (runs: %s)\n' "$measure_width" "$label" "$measure_wall" "$measure_user" \
    "$measure_peak" "$(printf '%s\n' "${runs[@]}" | cut -d' ' -f"$key" | paste -sd' ')"
}
