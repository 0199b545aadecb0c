#!/usr/bin/env bash
# Runs textsplit-cli side by side with the tools a user would pick instead
# (GNU split, csplit, cat, iconv, file) and prints, per scenario, the median
# wall time of each, their ratio, the median CPU time (user + system) of each
# and both peak resident set sizes.
#
#   bench/run.sh [--quick] [--runs N] [--only a,b,...] [--cli PATH] [--gen PATH]
#                [--floor PATH] [--data DIR] [--out DIR]
#
# --quick uses 1 % of the sizes (and scales the part amounts alike) and fewer
# runs; CI runs it so that the scripts keep working. Figures are printed, never
# judged: the script fails only when a command fails or when outputs that must
# be equal are not.
set -euo pipefail
# A UTF-8 locale, as a user of Chinese text has; also what the peers match in.
export LC_ALL=C.UTF-8

root="$(cd "$(dirname "$0")/.." && pwd)"
quick=0
runs=""
only=""
cli=""
gen=""
floor=""
data=""
out=""

# The comment at the top of this file, then the given status.
usage() {
    awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"
    exit "$1"
}

while (($#)); do
    case "$1" in
    --quick) quick=1 ;;
    --runs) runs="$2"; shift ;;
    --only) only="$2"; shift ;;
    --cli) cli="$2"; shift ;;
    --gen) gen="$2"; shift ;;
    --floor) floor="$2"; shift ;;
    --data) data="$2"; shift ;;
    --out) out="$2"; shift ;;
    -h | --help) usage 0 ;;
    *) echo "bench: unknown argument $1" >&2; usage 2 ;;
    esac
    shift
done

if ((quick)); then
    scale=0.01
    runs="${runs:-2}"
    data="${data:-$root/bench/data/quick}"
else
    scale=1
    runs="${runs:-5}"
    data="${data:-$root/bench/data/full}"
fi
out="${out:-$root/bench/out}"

# Without given binaries, build both in Release beside the sources.
if [[ -z "$cli" || -z "$gen" ]]; then
    build="$root/build-bench"
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTEXTSPLIT_TESTS=OFF >/dev/null
    cmake --build "$build" -j2 --target textsplit-cli bench-gendata bench-floor >/dev/null
    cli="${cli:-$build/cli/textsplit-cli}"
    gen="${gen:-$build/bench/bench-gendata}"
fi
floor="${floor:-$(dirname "$gen")/bench-floor}"
[[ -x "$cli" ]] || { echo "bench: no textsplit-cli at $cli" >&2; exit 1; }
[[ -x "$gen" ]] || { echo "bench: no bench-gendata at $gen" >&2; exit 1; }

have_time=0
[[ -x /usr/bin/time ]] && have_time=1

# ---- data -----------------------------------------------------------------
# The generator is deterministic: regenerate only when the scale or its source changed.
stamp="scale=$scale $(md5sum "$root/bench/gendata.cpp" | cut -d' ' -f1)"
mkdir -p "$data"
if [[ "$(cat "$data/.stamp" 2>/dev/null)" != "$stamp" ]]; then
    echo "bench: generating data (scale $scale) in $data"
    rm -f "$data"/*.txt "$data/.stamp"
    "$gen" --scale "$scale" "$data"
    echo "$stamp" >"$data/.stamp"
fi

# Part amounts follow the scale, so that quick runs still write many parts.
lines=$(awk -v s="$scale" 'BEGIN { printf "%d", 100000 * s }')
if ((quick)); then size_ours="1 MB"; size_peer=1M; else size_ours="100 MB"; size_peer=100M; fi
# GB18030 parts of about as many bytes as split's (two bytes a character, mostly).
if ((quick)); then gb_ours="100 KB"; gb_peer=200K; else gb_ours="10 MB"; gb_peer=20M; fi
joins=("$data"/join-*.txt)

# ---- measuring ------------------------------------------------------------
mkdir -p "$out"
ours_dir="$out/ours"
peer_dir="$out/peer"
measure_file="$out/.time"

clear_outputs() {
    rm -rf "$ours_dir" "$peer_dir"
    mkdir -p "$ours_dir" "$peer_dir"
    sync
}

# Runs a command with its standard output into $1; sets $secs, $cpu_secs and $rss_kib.
timed() {
    local stdout_to="$1"
    shift
    local t0 t1 status=0
    t0=$(date +%s%N)
    if ((have_time)); then
        /usr/bin/time -v -o "$measure_file" "$@" >"$stdout_to" 2>"$out/.stderr" || status=$?
    else
        "$@" >"$stdout_to" 2>"$out/.stderr" || status=$?
    fi
    t1=$(date +%s%N)
    if ((status != 0 && status != ${allowed_status:-0})); then
        echo "bench: failed ($status): $*" >&2
        cat "$out/.stderr" >&2
        exit 1
    fi
    secs=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
    rss_kib=0
    cpu_secs=0
    if ((have_time)); then
        rss_kib=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$measure_file")
        cpu_secs=$(awk -F': ' '/(User|System) time \(seconds\)/ { t += $2 } END { printf "%.3f", t }' "$measure_file")
    fi
}

median() {
    tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 } END {
        if (NR % 2) printf "%.3f", v[(NR + 1) / 2]; else printf "%.3f", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

max_of() {
    tr ' ' '\n' | sed '/^$/d' | sort -g | tail -n 1
}

mib() {
    if ((have_time)); then awk -v k="$1" 'BEGIN { printf "%.0f", k / 1024 }'; else echo "n/a"; fi
}

# The parts our split listed, in order, concatenated.
listed_parts() {
    cut -f1 "$out/ours.list" | xargs -d '\n' cat
}

check_equal() { # what, file-a, file-b
    if ! cmp -s "$2" "$3"; then
        echo "bench: $1: outputs differ ($2, $3)" >&2
        exit 1
    fi
}

results_md="$out/results.md"
{
    echo "| scenario | ours (s) | peer (s) | ours/peer | ours CPU (s) | peer CPU (s) | CPU ours/peer | ours peak RSS (MiB) | peer peak RSS (MiB) | peer |"
    echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---|"
} >"$results_md"
declare -A median_ours median_peer

# scenario NAME CHECK PEER-LABEL -- OURS... -- PEER...
# CHECK names what to verify after the warm-up: parts:INPUT (our parts put
# together give INPUT), pieces:INPUT (that, and each part equals the peer's
# piece of the same number), same:OURS-FILE:PEER-FILE, lines:N (N result lines).
scenario() {
    local name="$1" check="$2" label="$3"
    shift 3
    [[ "$1" == "--" ]] && shift
    local ours=() peer=()
    while [[ "$1" != "--" ]]; do ours+=("$1"); shift; done
    shift
    peer=("$@")

    if [[ -n "$only" && ",$only," != *",$name,"* ]]; then return; fi
    echo "bench: $name" >&2

    # Warm-up, and the one check of the outputs. fails: ours must end with a
    # failure (status 1), in every run.
    local ours_status=0
    [[ "$check" == fails ]] && ours_status=1
    clear_outputs
    allowed_status=$ours_status timed "$out/ours.list" "${ours[@]}"
    timed /dev/null "${peer[@]}"
    case "$check" in
    pieces:*)
        local peers=("$peer_dir"/*) n=0 part
        [[ "$(wc -l <"$out/ours.list")" -eq "${#peers[@]}" ]] || { echo "bench: $name: part counts differ" >&2; exit 1; }
        while IFS= read -r part; do
            check_equal "$name" "$part" "${peers[n]}"
            n=$((n + 1))
        done < <(cut -f1 "$out/ours.list")
        ;;
    parts:*)
        listed_parts | cmp -s - "${check#parts:}" || { echo "bench: $name: parts do not add up to the input" >&2; exit 1; }
        ;;
    same:*)
        local pair="${check#same:}"
        check_equal "$name" "${pair%%:*}" "${pair#*:}"
        ;;
    lines:*)
        [[ "$(wc -l <"$out/ours.list")" -eq "${check#lines:}" ]] || { echo "bench: $name: wrong number of results" >&2; exit 1; }
        ;;
    esac

    local t_ours="" t_peer="" c_ours="" c_peer="" m_ours="" m_peer="" i
    for ((i = 0; i < runs; i++)); do
        clear_outputs
        allowed_status=$ours_status timed /dev/null "${ours[@]}"
        t_ours+=" $secs"; c_ours+=" $cpu_secs"; m_ours+=" $rss_kib"
        clear_outputs
        timed /dev/null "${peer[@]}"
        t_peer+=" $secs"; c_peer+=" $cpu_secs"; m_peer+=" $rss_kib"
    done
    clear_outputs

    local mo mp ratio co cp cratio
    mo=$(echo "$t_ours" | median)
    mp=$(echo "$t_peer" | median)
    co=$(echo "$c_ours" | median)
    cp=$(echo "$c_peer" | median)
    ratio=$(awk -v a="$mo" -v b="$mp" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }')
    cratio=$(awk -v a="$co" -v b="$cp" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }')
    median_ours[$name]=$mo
    median_peer[$name]=$mp
    printf '%-12s ours %8.3f s  peer %8.3f s  ratio %6s  CPU ours %7.3f s  peer %7.3f s  RSS ours %6s MiB  peer %6s MiB  (%s)\n' \
        "$name" "$mo" "$mp" "$ratio" "$co" "$cp" "$(mib "$(echo "$m_ours" | max_of)")" "$(mib "$(echo "$m_peer" | max_of)")" "$label"
    echo "| $name | $mo | $mp | $ratio | $co | $cp | $cratio | $(mib "$(echo "$m_ours" | max_of)") | $(mib "$(echo "$m_peer" | max_of)") | \`$label\` |" >>"$results_md"
}

echo "bench: $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo), scale $scale, $runs runs after a warm-up" >&2

scenario lines "pieces:$data/log.txt" "split -l $lines" \
    -- "$cli" split --lines "$lines" "$data/log.txt" "$ours_dir" \
    -- split -d -a 4 -l "$lines" "$data/log.txt" "$peer_dir/log."

scenario size "parts:$data/log.txt" "split -b $size_peer" \
    -- "$cli" split --size "$size_ours" "$data/log.txt" "$ours_dir" \
    -- split -d -a 4 -b "$size_peer" "$data/log.txt" "$peer_dir/log."

scenario parts "parts:$data/log.txt" "split -n 10" \
    -- "$cli" split --parts 10 "$data/log.txt" "$ours_dir" \
    -- split -d -n 10 "$data/log.txt" "$peer_dir/log."

# GNU split's line-preserving part count, the fairer peer: both end parts at line ends.
scenario parts-lines "parts:$data/log.txt" "split -n l/10" \
    -- "$cli" split --parts 10 "$data/log.txt" "$ours_dir" \
    -- split -d -n l/10 "$data/log.txt" "$peer_dir/log."

scenario chapters "parts:$data/novel.txt" "csplit -z novel.txt '/^第[0-9]*章/' '{*}'" \
    -- "$cli" split --regex '第[0-9]+章' --place lower "$data/novel.txt" "$ours_dir" \
    -- csplit -s -z -n 7 -f "$peer_dir/x" "$data/novel.txt" '/^第[0-9]*章/' '{*}'

# The built-in headings against the hand-written expression, one part a chapter.
scenario chapters-builtin "parts:$data/novel.txt" "csplit -z novel.txt '/^第[0-9]*章/' '{*}'" \
    -- "$cli" split --chapters "$data/novel.txt" "$ours_dir" \
    -- csplit -s -z -n 7 -f "$peer_dir/x" "$data/novel.txt" '/^第[0-9]*章/' '{*}'

scenario chapters-2x "parts:$data/novel2x.txt" "csplit -z novel2x.txt '/^第[0-9]*章/' '{*}'" \
    -- "$cli" split --regex '第[0-9]+章' --place lower "$data/novel2x.txt" "$ours_dir" \
    -- csplit -s -z -n 7 -f "$peer_dir/x" "$data/novel2x.txt" '/^第[0-9]*章/' '{*}'

# The same pieces as the chapter split, cut by a byte search and written with
# open/write/close: what creating the files costs at least.
if [[ -x "$floor" ]]; then
    scenario chapters-floor "parts:$data/novel.txt" "bench-floor novel.txt (byte search, open/write/close)" \
        -- "$cli" split --regex '第[0-9]+章' --place lower "$data/novel.txt" "$ours_dir" \
        -- "$floor" "$data/novel.txt" "$peer_dir"
elif [[ -z "$only" || ",$only," == *",chapters-floor,"* ]]; then
    echo "bench: chapters-floor skipped: no bench-floor at $floor" >&2
fi

scenario separator "parts:$data/crlf.txt" "csplit -z crlf.txt '/^\\r\$/' '{*}'" \
    -- "$cli" split --separator '\r\n\r\n' "$data/crlf.txt" "$ours_dir" \
    -- csplit -s -z -n 7 -f "$peer_dir/x" "$data/crlf.txt" $'/^\r$/' '{*}'

# Cut by characters in a two-byte encoding; the parts are still the input's bytes.
scenario gb18030 "parts:$data/novel-gb18030.txt" "split -b $gb_peer" \
    -- "$cli" split --size "$gb_ours" "$data/novel-gb18030.txt" "$ours_dir" \
    -- split -d -a 4 -b "$gb_peer" "$data/novel-gb18030.txt" "$peer_dir/novel."

# A part count in a two-byte encoding: its length counted from its bytes.
scenario gb18030-parts "parts:$data/novel-gb18030.txt" "split -n 10" \
    -- "$cli" split --parts 10 "$data/novel-gb18030.txt" "$ours_dir" \
    -- split -d -a 4 -n 10 "$data/novel-gb18030.txt" "$peer_dir/novel."

# shellcheck disable=SC2016 # expanded by the inner shell
scenario join "same:$ours_dir/joined.txt:$peer_dir/joined.txt" "cat join-*.txt > joined.txt" \
    -- "$cli" join -o "$ours_dir/joined.txt" "${joins[@]}" \
    -- sh -c 'out="$1"; shift; exec cat "$@" >"$out"' sh "$peer_dir/joined.txt" "${joins[@]}"

scenario transcode "same:$ours_dir/novel.txt:$peer_dir/novel.txt" "iconv -f GB18030 -t UTF-8" \
    -- "$cli" join -o "$ours_dir/novel.txt" "$data/novel-gb18030.txt" \
    -- iconv -f GB18030 -t UTF-8 -o "$peer_dir/novel.txt" "$data/novel-gb18030.txt"

# Expressions that find nothing, or nothing short, in the log: a scan. The
# expressions match line by line, as grep's do; grep exits 1 on no match.
grep_count() { grep -cP "$1" "$2" || [[ $? -eq 1 ]]; }
export -f grep_count
for pair in "regex-none:(?-s)ERROR.*timeoutXYZ:ERROR.*timeoutXYZ" \
    "regex-line:(?m-s)^2024.*XYZEND\$:^2024.*XYZEND\$" "regex-dotstar:(?-s).*XYZEND:.*XYZEND"; do
    IFS=: read -r name ours_expr peer_expr <<<"$pair"
    scenario "$name" "parts:$data/log.txt" "grep -cP '$peer_expr' log.txt" \
        -- "$cli" split --regex "$ours_expr" "$data/log.txt" "$ours_dir" \
        -- bash -c 'grep_count "$1" "$2"' sh "$peer_expr" "$data/log.txt"
done
# With "." across line breaks (the default) the same expression may match from
# its first ERROR to the text's end: the split fails once that passes --max-match.
scenario regex-span-fails fails "grep -cP 'ERROR.*timeoutXYZ' log.txt" \
    -- "$cli" split --regex 'ERROR.*timeoutXYZ' "$data/log.txt" "$ours_dir" \
    -- bash -c 'grep_count "$1" "$2"' sh 'ERROR.*timeoutXYZ' "$data/log.txt"
# A text of one letter and an expression that could match all of it: a clear
# failure past --max-match. The peer reads the file once.
if [[ ! -s "$data/letters.txt" ]]; then
    head -c "$(awk -v s="$scale" 'BEGIN { printf "%d", 1073741824 * s }')" /dev/zero | tr '\0' a >"$data/letters.txt"
fi
scenario regex-runaway fails "wc -c letters.txt" \
    -- "$cli" split --regex '(?s)a.*b' "$data/letters.txt" "$ours_dir" \
    -- wc -c "$data/letters.txt"
# One match that spans most of a 40 MB text (X at its start, Y at its end).
if [[ ! -s "$data/span.txt" ]]; then
    { printf 'head X'; head -c "$(awk -v s="$scale" 'BEGIN { printf "%d", 40000000 * s }')" "$data/log.txt"; printf 'Y tail'; } >"$data/span.txt"
fi
scenario regex-span "parts:$data/span.txt" "wc -l span.txt" \
    -- "$cli" split --regex 'X.*Y' "$data/span.txt" "$ours_dir" \
    -- wc -l "$data/span.txt"

all_files=("$data"/*.txt)
if command -v file >/dev/null; then
    scenario detect "lines:${#all_files[@]}" "file --mime-encoding" \
        -- "$cli" detect "${all_files[@]}" \
        -- file --mime-encoding "${all_files[@]}"
elif [[ -z "$only" || ",$only," == *",detect,"* ]]; then
    echo "bench: detect skipped: no 'file' command" >&2
fi

if [[ -n "${median_ours[chapters]:-}" && -n "${median_ours[chapters-2x]:-}" ]]; then
    lin_ours=$(awk -v a="${median_ours[chapters]}" -v b="${median_ours[chapters-2x]}" 'BEGIN { if (a > 0) printf "%.2f", b / a; else print "n/a" }')
    lin_peer=$(awk -v a="${median_peer[chapters]}" -v b="${median_peer[chapters-2x]}" 'BEGIN { if (a > 0) printf "%.2f", b / a; else print "n/a" }')
    echo "chapters: twice the novel takes ${lin_ours}x the time (ours), ${lin_peer}x (csplit)"
    echo "" >>"$results_md"
    echo "Chapter split, twice the novel / the novel: ours ${lin_ours}x, csplit ${lin_peer}x." >>"$results_md"
fi
rm -rf "$ours_dir" "$peer_dir" "$out/ours.list" "$measure_file" "$out/.stderr"
echo "bench: table written to $results_md" >&2
