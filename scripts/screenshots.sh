#!/usr/bin/env bash
# Takes the README's screenshots: runs the program under Xvfb on a sample novel
# large enough (about 300 MB) that the split is caught in progress with its bar
# (after a preview of its parts),
# opens the log and the about box, joins three files, and saves the windows into
# docs/. Needs xvfb, xdotool and imagemagick.
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$PWD"
app="${1:-$repo/build/app/textsplit}"
work="$(mktemp -d)"
display=":97"

Xvfb "$display" -screen 0 1280x900x24 >/dev/null 2>&1 &
xvfb=$!
apppid=""
trap 'kill $xvfb 2>/dev/null || true; [ -n "$apppid" ] && kill "$apppid" 2>/dev/null || true; rm -rf "$work"' EXIT
export DISPLAY="$display"
sleep 1

cd "$work"
python3 - <<'PY'
chapter = "".join(["山风吹过旷野，他背着行囊一路向北。" * 3 + "\n"] * 2000)
with open("novel.txt", "w", encoding="gb18030") as f:
    f.write("前言：这是一部用来演示分割的小说。\n")
    for i in range(1, 1101):
        f.write(f"第{i}章 远行\n")
        f.write(chapter)
open("a.txt", "w", encoding="utf-8").write("第一部分\n")
open("b.txt", "w", encoding="utf-16").write("第二部分\n")
PY
cat > textsplit.cfg <<CFG
{"form": "TextSplitForm",
 "textsplit": {"File": "$work/novel.txt", "Path": "$work/parts", "SplitWay": 5, "PartNum": 4,
               "PartLine": 100, "PartSize": "700 KB", "SeparateRegex": "第[0-9]+章",
               "SeparateStringPlace": 1, "IgnoreEmptyLine": true, "PartExpandLineEnd": true,
               "SepRegexHis": ["第[0-9]+章"], "PartHeadAddText": true, "PartHeadText": "【试读】"},
 "textjoin": {"EntireFile": "$work/joined.txt"}}
CFG

window() { xdotool search --sync --name "$1" | head -1; }
click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-0.7}"; }
shot() { local w; w="$(window "$1")"; xdotool windowmove "$w" 0 0; sleep 0.5; import -window "$w" "$repo/docs/$2"; }

"$app" >/dev/null 2>&1 &
apppid=$!
window "Orvessa文本文件分割" >/dev/null
sleep 1
click 566 460 0.8        # 预览
sleep 10                 # the preview measures every part and writes none
shot "Orvessa文本文件分割" split-preview.png
click 653 460 0.8        # 开始分割
shot "Orvessa文本文件分割" split-window.png   # still running: the bar shows
sleep 12                 # the split ends before the log is opened
click 62 9; click 85 31 1.5   # 帮助 → 日志
shot "查看日志" log-window.png
click 653 482            # 关闭
click 62 9; click 85 53 1.5   # 帮助 → 关于
shot "关于" about-box.png
xdotool key Escape; sleep 0.5
click 22 9; click 58 53 1.5   # 功能 → 文件合并
xdotool windowmove "$(window "Orvessa文本文件合并")" 0 0; sleep 0.5
click 637 245 1.5        # 添加要合并的文件
xdotool type '"a.txt" "novel.txt" "b.txt"'; xdotool key Return; sleep 1
click 653 460 2          # 开始合并
shot "Orvessa文本文件合并" join-window.png
echo "screenshots written to $repo/docs"
