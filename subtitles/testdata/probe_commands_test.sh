#!/bin/sh
# Checks the output of "mirl-probe subs" and "mirl-probe match".
# Usage: probe_commands_test.sh PROBE TESTDATA WORK_DIR
set -eu
probe=$1
testdata=$2
work=$3
rm -rf "$work"
mkdir -p "$work/season/Subs"

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# Cues with the delay applied, text line breaks shown as \n, encoding on stderr.
out=$("$probe" subs "$testdata/ffmpeg-source.srt" --delay -1.5 2>"$work/err")
first=$(printf '%s\n' "$out" | head -n 1)
[ "$first" = "$(printf '0.000\t1.500\tHello there\\nsecond line')" ] || fail "subs first line: $first"
[ "$(printf '%s\n' "$out" | wc -l)" -eq 8 ] || fail "subs line count"
grep -q '^encoding: UTF-8$' "$work/err" || fail "subs encoding: $(cat "$work/err")"

iconv -f UTF-8 -t CP1251 "$testdata/languages/ru.srt" > "$work/ru.srt"
"$probe" subs "$work/ru.srt" 2>"$work/err" | head -n 1 | grep -q 'Добрый вечер' || fail "subs cp1251 text"
grep -q 'WINDOWS-1251' "$work/err" || fail "subs cp1251 encoding: $(cat "$work/err")"

# A bad file is explained and fails.
: > "$work/empty.srt"
if "$probe" subs "$work/empty.srt" 2>"$work/err"; then fail "subs empty file succeeded"; fi
grep -q 'The subtitle file is empty.' "$work/err" || fail "subs empty message: $(cat "$work/err")"
if "$probe" subs "$testdata/ffmpeg-source.srt" --delay soon 2>/dev/null; then fail "subs bad delay"; fi

# The folder matcher's pairs, relative to the video's folder.
for n in 01 02 03; do
    : > "$work/season/Show $n.mkv"
    : > "$work/season/Subs/Show.$n.en.srt"
done
: > "$work/season/Subs/Another Film.en.srt"
expected=$(printf 'Show 01.mkv\tSubs/Show.01.en.srt\nShow 02.mkv\tSubs/Show.02.en.srt\nShow 03.mkv\tSubs/Show.03.en.srt')
actual=$(HOME="$work" XDG_CONFIG_HOME="$work/config" "$probe" match "$work/season/Show 02.mkv" 2>"$work/err")
[ "$actual" = "$expected" ] || fail "match output: $actual"
grep -q '^3 videos, 4 subtitles, 3 pairs$' "$work/err" || fail "match summary: $(cat "$work/err")"
if "$probe" match "$work/none.mkv" 2>/dev/null; then fail "match missing file succeeded"; fi
echo "probe commands ok"
