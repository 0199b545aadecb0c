#!/usr/bin/env bash
# Detection and joining measured on texts nobody on the team wrote: the sample
# texts of the uchardet test suite, each named test/<language>/<charset>.<ext>.
# Prints four figures:
#   (a) samples detected as their file name says: by name, and by text (the
#       text read equals iconv's from the charset of the file name, compared
#       in Normalization Form C);
#   (b) parts and prefixes of the samples that are neither UTF-16 nor UTF-32
#       read as UTF-16 or UTF-32: the parts of `split --size N --no-extend-line`
#       for several N (those of 64 bytes or more counted apart), and every
#       prefix of 64 bytes or more;
#   (c) of the corpus split eleven ways, the joins (each part detected on its
#       own) whose text equals iconv's of the whole sample (in NFC as well);
#   (d) of those joins run three times, the ones that give the same bytes each time.
#
#   bench/corpus-check.sh CORPUS [--cli PATH] [--prefixes PATH] [--list]
#
# CORPUS is the .tar.xz (unpacked into a temporary folder that is removed at
# the end) or a folder it was unpacked into. --cli and --prefixes name
# textsplit-cli and bench-detectprefixes (default: the build folder). --list
# prints every sample, part set or join that misses. Figures are printed, never
# judged: the script fails only when a command cannot run.
set -euo pipefail
export LC_ALL=C.UTF-8

root="$(cd "$(dirname "$0")/.." && pwd)"
cli="$root/build/cli/textsplit-cli"
prefixes="$root/build/bench/bench-detectprefixes"
list=0
corpus=""
while [ $# -gt 0 ]; do
    case "$1" in
    --cli) cli="$2"; shift 2 ;;
    --prefixes) prefixes="$2"; shift 2 ;;
    --list) list=1; shift ;;
    -h|--help) awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"; exit 0 ;;
    *) corpus="$1"; shift ;;
    esac
done
[ -n "$corpus" ] || { echo "usage: bench/corpus-check.sh CORPUS [--cli PATH] [--prefixes PATH] [--list]" >&2; exit 2; }

work="$(mktemp -d /tmp/corpus-check.XXXXXX)"
trap 'rm -rf "$work"' EXIT
if [ -d "$corpus" ]; then
    samples="$(cd "$corpus" && pwd)"
else
    mkdir "$work/corpus"
    tar -xJf "$corpus" -C "$work/corpus"
    samples="$work/corpus"
fi
mapfile -t files < <(find "$samples" -type f -path '*/test/*' | sort)
[ "${#files[@]}" -gt 0 ] || { echo "no samples under $samples" >&2; exit 1; }

# The charset of a sample: its file name up to the first dot.
charset() { local n="${1##*/}"; echo "${n%%.*}"; }
wide() { case "$(charset "$1")" in utf-16*|utf-32*) return 0 ;; *) return 1 ;; esac; }
missed() { [ "$list" = 1 ] && echo "  miss: $*" || true; }
# The same text: the same bytes, or the same characters once both are in
# Normalization Form C (iconv composes Vietnamese tone marks that the
# windows-1258 bytes keep apart).
same_text() {
    cmp -s "$1" "$2" || python3 -c '
import sys, unicodedata
a, b = (unicodedata.normalize("NFC", open(p, encoding="utf-8", errors="surrogateescape").read()) for p in sys.argv[1:3])
sys.exit(a != b)' "$1" "$2"
}

# The sample's text in UTF-8 as iconv reads it ("utf-16" and "utf-32" take the
# order from the mark, as iconv does).
mkdir "$work/expected"
for f in "${files[@]}"; do
    key="$(echo "${f#"$samples"/}" | tr '/' '_')"
    iconv -f "$(charset "$f")" -t UTF-8 "$f" > "$work/expected/$key"
done
expected() { echo "$work/expected/$(echo "${1#"$samples"/}" | tr '/' '_')"; }

# (a) Detection of each whole sample.
"$cli" detect "${files[@]}" > "$work/detect.txt"
byName=0
byText=0
while IFS=$'\t' read -r path name codec round; do
    want="$(charset "$path")"
    got="$(echo "$name" | tr 'A-Z' 'a-z')"
    if [ "$got" = "$want" ] || [ "$got" = "${want}le" ] || [ "$got" = "${want}be" ]; then
        byName=$((byName + 1))
    fi
    out="$work/one.txt"
    if "$cli" join -o "$out" "$path" > /dev/null 2>&1 && same_text "$out" "$(expected "$path")"; then
        byText=$((byText + 1))
    else
        missed "(a) $path read as $name ($round)"
    fi
done < "$work/detect.txt"
echo "(a) samples detected as the file name says: $byName of ${#files[@]} by name, $byText by text"

# (b) Parts of exact sizes, and every prefix of 64 bytes or more.
narrow=()
for f in "${files[@]}"; do wide "$f" || narrow+=("$f"); done
parts=0
partsWide=0
long=0
longWide=0
for size in 13 32 100 400; do
    for f in "${narrow[@]}"; do
        dir="$work/parts"
        rm -rf "$dir"
        "$cli" split --size "$size" --no-extend-line "$f" "$dir" > /dev/null
        while IFS=$'\t' read -r path name codec round; do
            parts=$((parts + 1))
            bytes="$(stat -c %s "$path")"
            [ "$bytes" -ge 64 ] && long=$((long + 1))
            case "$codec" in
            UTF-16*|UTF-32*)
                partsWide=$((partsWide + 1))
                [ "$bytes" -ge 64 ] && longWide=$((longWide + 1))
                missed "(b) part of $f, $bytes bytes, read as $name" ;;
            esac
        done < <("$cli" detect "$dir"/*)
    done
done
echo "(b) parts of the ${#narrow[@]} samples that are not UTF-16/32 read as UTF-16/32: $partsWide of $parts" \
     "($longWide of the $long of 64 bytes or more)"
"$prefixes" 64 "${narrow[@]}" > "$work/prefixes.txt"
awk -F'\t' -v list="$list" '
    { tried += $2; wide += $3; if ($3 > 0) { files++; if (list) print "  miss: (b) prefixes of " $1 ": " $3 ", shortest " $4 " bytes" } }
    END { printf "(b) prefixes of 64 bytes or more read as UTF-16/32: %d of %d (in %d samples)\n", wide, tried, files }
' "$work/prefixes.txt"

# (c) and (d): eleven ways to split each sample; each set of parts joined
# three times.
ways=("--parts 2" "--parts 3" "--parts 7" "--size 13 --no-extend-line" "--size 50 --no-extend-line"
      "--size 200 --no-extend-line" "--size 1000 --no-extend-line" "--size 300" "--lines 1" "--lines 5"
      "--lines 20")
joins=0
right=0
stable=0
for f in "${files[@]}"; do
    for way in "${ways[@]}"; do
        dir="$work/parts"
        rm -rf "$dir"
        # shellcheck disable=SC2086
        "$cli" split $way "$f" "$dir" > /dev/null
        mapfile -t pieces < <(find "$dir" -type f | sort)
        joins=$((joins + 1))
        sums=()
        for run in 1 2 3; do
            "$cli" join -o "$work/joined$run.txt" "${pieces[@]}" > /dev/null 2>&1 || true
            sums+=("$(md5sum < "$work/joined$run.txt" | cut -d' ' -f1)")
        done
        if same_text "$work/joined1.txt" "$(expected "$f")"; then
            right=$((right + 1))
        else
            missed "(c) $f split $way into ${#pieces[@]} parts"
        fi
        if [ "${sums[0]}" = "${sums[1]}" ] && [ "${sums[1]}" = "${sums[2]}" ]; then
            stable=$((stable + 1))
        else
            missed "(d) $f split $way into ${#pieces[@]} parts"
        fi
    done
done
echo "(c) joins of the corpus split ${#ways[@]} ways that give the original text: $right of $joins"
echo "(d) joins that give the same bytes in 3 runs: $stable of $joins"
