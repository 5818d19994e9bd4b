#!/usr/bin/env bash
# Runs the benchmarks of a Release build (configured with -DSDCB_BENCH=ON and built) and prints
# one table: each measure against its reference taken in the same run, the ratio, the goal and
# whether it was met. Builds nothing. The machine's load (/proc/loadavg) is printed beside every
# figure: on a busy machine, figures are worth little; run again when it is quiet.
#
#   bench/run_all.sh BUILD_DIR [--rounds N] [--no-big] [--out DIR]
#
# --rounds: rounds (runs) of each window and transfer benchmark, medians taken (default 5).
# --no-big: skips the 2 GB download (it needs 2 GB on the disk for the simulated card and
#           2 GB in --out). --out: where downloads are written (default /dev/shm, so that the
#           disk's write-back stays out of the comparison; the same folder for curl and us).
set -euo pipefail

usage() { echo "usage: $0 BUILD_DIR [--rounds N] [--no-big] [--out DIR]" >&2; exit 2; }
[[ $# -ge 1 ]] || usage
build=$1; shift
rounds=5
big=1
out=/dev/shm
while [[ $# -gt 0 ]]; do
  case $1 in
    --rounds) rounds=${2:?}; shift 2 ;;
    --no-big) big=0; shift ;;
    --out) out=${2:?}; shift 2 ;;
    *) usage ;;
  esac
done
for exe in listing_window_bench listing_bench transfer_bench; do
  [[ -x $build/bench/$exe ]] || { echo "$build/bench/$exe is missing: build it first" >&2; exit 1; }
done
[[ -d $out && -w $out ]] || out=${TMPDIR:-/tmp}

logs=$(mktemp -d "${TMPDIR:-/tmp}/sdcb-bench-XXXXXX")
trap 'rm -rf "$logs"' EXIT
load() { cut -d' ' -f1-3 /proc/loadavg; }

# Each benchmark's whole output goes to a log; the table is read from the logs.
run() {
  local name=$1; shift
  echo "running $name (load $(load))" >&2
  local before; before=$(load)
  if ! "$@" >"$logs/$name.out" 2>"$logs/$name.err"; then
    echo "$name failed; its last lines:" >&2
    tail -n 20 "$logs/$name.out" "$logs/$name.err" >&2
    exit 1
  fi
  printf '%s -> %s\n' "$before" "$(load)" >"$logs/$name.load"
}

run window100k "$build/bench/listing_window_bench" --lines 100000 --runs "$rounds"
run window1m "$build/bench/listing_window_bench" --lines 1000000 --runs "$rounds"
run parse "$build/bench/listing_bench" --benchmark_filter='^$'
transfer_args=(--rounds "$rounds" --spawned 0 --out "$out")
[[ $big == 1 ]] && transfer_args+=(--big)
run transfer "$build/bench/transfer_bench" "${transfer_args[@]}"

# The value after a label in a benchmark's printed table ("label   1.234 s").
field() {
  awk -v label="$2" 'index($0, label) == 1 { $0 = substr($0, length(label) + 1); print $1; exit }' \
    "$logs/$1.out"
}
summary() { awk -v key="$2" '$1 == "summary:" && $2 == key { print $3; exit }' "$logs/$1.out"; }

rows=()
# measure | ours | reference | ratio | goal | met | load
row() { rows+=("$1|$2|$3|$4|$5|$6|$(cat "$logs/$7.load")"); }
num() { awk -v v="$1" -v d="$2" 'BEGIN { if (v == "") print "n/a"; else printf "%.*f", d, v }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
# met when value compares to limit as op says (le or ge)
judge() {
  awk -v v="$1" -v limit="$2" -v op="$3" 'BEGIN {
    if (v == "n/a" || v == "") { print "n/a"; exit }
    ok = (op == "le") ? (v + 0 <= limit + 0) : (v + 0 >= limit + 0)
    print ok ? "met" : "MISSED" }'
}

listing_rows() {
  local log=$1 lines=$2 goal=$3
  local ours curl r
  ours=$(field "$log" "window, click to list (median)")
  curl=$(field "$log" "curl, storage page (median)")
  r=$(ratio "$ours" "$curl")
  row "\"check SD\" to full list, $lines entries" "${ours} s" "curl ${curl} s" "$r x" "<= $goal x" \
    "$(judge "$r" "$goal" le)" "$log"
}
listing_rows window100k "100,000" 1.3
listing_rows window1m "1,000,000" 1.5
page_mb=$(field window1m "page size")
mem_mb=$(field window1m "peak memory above idle")
mem_r=$(ratio "$mem_mb" "$page_mb")
row "peak memory above idle, 1,000,000 entries" "${mem_mb} MB" "page ${page_mb} MB" "$mem_r x" \
  "<= 2.5 x" "$(judge "$mem_r" 2.5 le)" window1m
gap=$(field window1m "longest event-loop pause")
row "longest event-loop gap, 1,000,000 entries" "${gap} ms" "-" "-" "<= 16 ms" \
  "$(judge "$gap" 16 le)" window1m

parse_ms=$(num "$(awk '/^pageLines \+ parseListing/ { print $4; exit }' "$logs/parse.out")" 2)
grep_ms=$(num "$(awk '/^grep -F -c \/mnt\/ \(file\)/ { print $6; exit }' "$logs/parse.out")" 2)
parse_r=$(ratio "$parse_ms" "$grep_ms")
row "page split + parse (median of 21)" "${parse_ms} ms" "grep ${grep_ms} ms" "$parse_r x" \
  "<= 1.0 x" "$(judge "$parse_r" 1.0 le)" parse

ours=$(num "$(summary transfer large_webcopy_s)" 3)
curl=$(num "$(summary transfer large_curl_s)" 3)
r=$(ratio "$ours" "$curl")
row "20 x 50 MB downloads" "${ours} s" "curl ${curl} s" "$r x" "<= 1.0 x" "$(judge "$r" 1.0 le)" \
  transfer
gap=$(num "$(summary transfer large_gap_median_ms)" 1)
gap_max=$(num "$(summary transfer large_gap_max_ms)" 1)
row "longest event-loop gap, those downloads" "${gap} ms (worst round ${gap_max})" "-" "-" "<= 16 ms" \
  "$(judge "$gap" 16 le)" transfer
ours=$(num "$(summary transfer small_webcopy_ms_per_file)" 3)
curl=$(num "$(summary transfer small_curl_ms_per_file)" 3)
r=$(ratio "$curl" "$ours") # rate against rate: the inverse of time per file
row "1000 small files, rate" "${ours} ms/file" "curl ${curl} ms/file" "$r x" ">= 0.95 x" \
  "$(judge "$r" 0.95 ge)" transfer
two=$(num "$(summary transfer small_webcopy2_ms_per_file)" 3)
r=$(ratio "$curl" "$two")
row "1000 small files, two connections" "${two} ms/file" "curl ${curl} ms/file" "$r x" \
  ">= 1.50 x" "$(judge "$r" 1.5 ge)" transfer
if [[ $big == 1 ]]; then
  growth_kb=$(summary transfer big_peak_growth_kb)
  bytes=$(summary transfer big_bytes)
  growth_mb=$(awk -v k="$growth_kb" 'BEGIN { printf "%.1f", k / 1024 }')
  file_mb=$(awk -v b="$bytes" 'BEGIN { printf "%.0f", b / 1048576 }')
  # Flat: the copy holds its buffers (a few MB) whatever the size of the file.
  flat=$(judge "$growth_mb" 32 le)
  [[ $(summary transfer big_complete) == 1.0000 ]] || flat="INCOMPLETE"
  row "memory rise while downloading one 2 GB file" "${growth_mb} MB" "file ${file_mb} MB" \
    "$(ratio "$growth_mb" "$file_mb") x" "flat (<= 32 MB)" "$flat" transfer
fi

printf '\n%s, %s rounds, medians; load = 1/5/15-minute load before -> after (%s cores)\n' \
  "$(date '+%F %T')" "$rounds" "$(nproc)"
{
  echo "measure|ours|reference|ratio|goal|result|load"
  printf '%s\n' "${rows[@]}"
} | awk -F'|' '{ for (i = 1; i <= NF; ++i) { cell[NR, i] = $i; if (length($i) > w[i]) w[i] = length($i) } }
  END { for (r = 1; r <= NR; ++r) { line = ""
          for (i = 1; i <= NF; ++i) line = line sprintf("%-" w[i] + 2 "s", cell[r, i])
          sub(/ +$/, "", line); print line } }'
