#!/bin/sh
# The weekly pay batches on a grown demo company, against the bare SQLite replay of
# the same row changes. Run on demand:
#   bench/pay_batches.sh BUILD_DIR WORK_DIR [FACTOR ...]     (default factors: 1 10)
# For each factor: the grown company (bench_grow_company, kept in WORK_DIR between
# runs), then three runs of each measure on a fresh copy, medians printed:
#   report-sheets A     every sheet of the grown company to the pay (CPU seconds)
#   replay              its row changes replayed with bare SQLite (CPU seconds)
#   start-up            pay-show of one employee once EMPLOY.DBF was copied (CPU seconds)
# Set LUMBRA_NO_SYNC=1 to leave the disk syncs out.
set -eu
build=$(cd "$1" && pwd)
work=$2
shift 2
[ $# -gt 0 ] || set -- 1 10
admin=$build/src/app/lumbra-admin
mkdir -p "$work"

# CPU seconds (user + system) of a command, its output dropped.
cpu() {
    /usr/bin/time -f '%U %S' -o "$work/time" "$@" >/dev/null 2>"$work/stderr" \
        || { cat "$work/stderr" >&2; exit 1; }
    awk '{ printf "%.3f\n", $1 + $2 }' "$work/time"
}
median() {
    sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

for factor in "$@"; do
    template=$work/company-$factor
    [ -d "$template" ] || "$build/bench/bench_grow_company" "$template" "$factor"
    run=$work/run-$factor
    db=$run/Lumbra/01/MDB/DataLumbra.sqlite
    : > "$work/report"
    : > "$work/startup"
    for i in 1 2 3; do
        rm -rf "$run"
        cp -a "$template" "$run"
        # The installation names its folders by full path: point the copy at itself.
        sed -i "s|$template/|$run/|" "$run/KorvoAppPath.ini"
        # The first opening copies EMPLOY and CONTRA; the start-up measured is the next.
        "$admin" --config "$run/KorvoAppPath.ini" pay-show 1001 >/dev/null
        cpu "$admin" --config "$run/KorvoAppPath.ini" pay-show 1001 >> "$work/startup"
        cp "$db" "$work/before.sqlite"
        cpu "$admin" --config "$run/KorvoAppPath.ini" report-sheets A >> "$work/report"
    done
    replay=$("$build/bench/bench_replay_changes" "$work/before.sqlite" "$db" 3)
    rows=$(echo "$replay" | sed -n 's/^REPLAY_ROWS=//p')
    floor=$(echo "$replay" | sed -n 's/^REPLAY_CPU_S=//p')
    report=$(median < "$work/report")
    echo "FACTOR=$factor REPORT_SHEETS_CPU_S=$report REPLAY_ROWS=$rows REPLAY_CPU_S=$floor" \
         "RATIO=$(awk -v a="$report" -v b="$floor" 'BEGIN { printf "%.0f", a / b }')" \
         "STARTUP_CPU_S=$(median < "$work/startup")"
done
