# Sourced by the disk benchmarks: the time of each stage of a run of the program, from the stage file
# the run keeps ("asama" in its state folder), read every 10 ms and each change stamped. The first
# span is the program's start before its first stage, the last ("bosta") the detaching and exit after
# the run.
asamaIzle() { # stage-file record-file stage-before-the-run
  local s onceki="$3" bos
  exec {bos}<> <(:)
  while :; do
    if read -r s _ 2>/dev/null < "$1" && [ "$s" != "$onceki" ]; then
      echo "$EPOCHREALTIME $s" >> "$2"
      onceki="$s"
    fi
    read -r -t 0.01 -u "$bos" _ || true
  done
}
# Starts watching before a run; the stage the last run ended in is not this run's.
asamaBasla() { # stage-file record-file ; sets asamaIzci
  local onceki=""
  : > "$2"
  read -r onceki _ 2>/dev/null < "$1" || true
  asamaIzle "$1" "$2" "$onceki" &
  asamaIzci=$!
}
asamaDur() {
  kill "$asamaIzci" 2>/dev/null || true
  wait "$asamaIzci" 2>/dev/null || true
}
# One line with the seconds of every stage of the run that began at `bas` and ended at `son`
# (EPOCHREALTIME values) and the name of the slowest; the fixed cost of the run (all but the dry run
# and the copy, the two stages that walk the tree) goes to standard error.
asamaSatiri() { # record-file start end label
  awk -v bas="$2" -v son="$3" -v ad="$4" '
    { t[NR] = $1; a[NR] = $2 }
    END {
      ilk = (NR ? t[1] : son) - bas
      printf "  %-14s start %.2f", ad, ilk
      walk = 0
      enUzun = "start"; enUzunS = ilk
      for (i = 1; i <= NR; i++) {
        d = (i < NR ? t[i + 1] : son) - t[i]
        if (a[i] == "prova" || a[i] == "esitleme") walk += d
        if (d > enUzunS) { enUzun = a[i]; enUzunS = d }
        printf " | %s %.2f", a[i], d
      }
      printf " | slowest: %s\n", enUzun
      printf "%.3f\n", son - bas - walk > "/dev/stderr"
    }' "$1"
}
