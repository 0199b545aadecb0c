#!/usr/bin/env bash
# Writes one realistic sample for every encoding name the detector can give
# (and Big5-HKSCS), made with iconv from the UTF-8 seeds beside this script:
#   OUTDIR/NAME.txt    the sample in NAME
#   OUTDIR/NAME.utf8   what it reads as, by iconv's decoding of it
# A seed is repeated so that every sample has a few dozen lines.
#   make-samples.sh OUTDIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$1"
mkdir -p "$out"

# name  seed  iconv's name for it
table="
ASCII en ASCII
UTF-8 zh-hans UTF-8
UTF-16 zh-hans UTF-16
UTF-32 ru UTF-32
ISO-8859-1 fr1 ISO-8859-1
WINDOWS-1252 fr WINDOWS-1252
ISO-8859-15 fr ISO-8859-15
GB18030 zh-hans GB18030
HZ-GB-2312 zh-hans HZ
ISO-2022-CN zh-hans ISO-2022-CN
BIG5 zh-hant BIG5
BIG5-HKSCS zh-hk BIG5-HKSCS
EUC-TW zh-hant EUC-TW
EUC-JP ja EUC-JP
SHIFT_JIS ja SHIFT_JIS
ISO-2022-JP ja ISO-2022-JP
UHC ko UHC
ISO-2022-KR ko ISO-2022-KR
WINDOWS-1250 cs WINDOWS-1250
ISO-8859-2 cs ISO-8859-2
IBM852 cs IBM852
MAC-CENTRALEUROPE cs MAC-CENTRALEUROPE
ISO-8859-16 ro ISO-8859-16
ISO-8859-13 lt ISO-8859-13
WINDOWS-1257 lt WINDOWS-1257
ISO-8859-4 lt ISO-8859-4
WINDOWS-1251 ru WINDOWS-1251
ISO-8859-5 ru ISO-8859-5
KOI8-R ru KOI8-R
MAC-CYRILLIC ru MAC-CYRILLIC
IBM866 ru IBM866
IBM855 ru IBM855
WINDOWS-1253 el WINDOWS-1253
ISO-8859-7 el ISO-8859-7
WINDOWS-1255 he WINDOWS-1255
ISO-8859-8 he ISO-8859-8
WINDOWS-1256 ar WINDOWS-1256
ISO-8859-6 ar ISO-8859-6
ISO-8859-3 mt ISO-8859-3
ISO-8859-9 tr ISO-8859-9
ISO-8859-10 is ISO-8859-10
ISO-8859-11 th ISO-8859-11
TIS-620 th TIS-620
WINDOWS-1258 vi WINDOWS-1258
VISCII vi VISCII
"

while read -r name seed codec; do
    [[ -n "$name" ]] || continue
    text="$(for _ in 1 2 3 4 5 6 7 8; do cat "$here/seeds/$seed.txt"; done)"
    if [[ "$codec" == HZ ]]; then
        # glibc has no HZ: GB2312 with each run of two-byte characters put
        # between ~{ and ~} and its bytes' high bits cleared.
        printf '%s\n' "$text" | iconv -f UTF-8 -t GB2312 \
            | perl -pe 's/~/~~/g; s/((?:[\xA1-\xFE]{2})+)/"~{" . ($1 =~ tr#\x80-\xFF#\x00-\x7F#r) . "~}"/ge' \
            > "$out/$name.txt"
        printf '%s\n' "$text" > "$out/$name.utf8"
        continue
    fi
    printf '%s\n' "$text" | iconv -f UTF-8 -t "$codec" > "$out/$name.txt"
    iconv -f "$codec" -t UTF-8 < "$out/$name.txt" > "$out/$name.utf8"
done <<< "$table"
