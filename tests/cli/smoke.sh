#!/usr/bin/env bash
# Command-line checks of pramek against the shipped dictionary: UTF-8 in and out with
# characters CP949 lacks, options, error exits and the subcommands on real files.
# Usage: smoke.sh PRAMEK CONFIG
set -u
pramek=$1
config=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
check() {  # check NAME CONDITION-COMMAND...
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $name"
  fi
}
contains() { grep -qF -- "$2" <<<"$1"; }

out=$("$pramek" --config "$config" "아버지가 방에 들어가신다.")
check "tags a sentence" contains "$out" "아버지/NNG+가/JKS"
check "sentence-final mark" contains "$out" "./SF"

# Characters CP949 lacks come back unchanged, inside an eojeol and alone.
out=$(printf '사랑😀해요 é 𠀀\n' | "$pramek" --config "$config")
check "emoji inside an eojeol survives" contains "$out" "😀"
check "Latin letter with accent survives" contains "$out" "é"
check "supplementary Hanja survives" contains "$out" "𠀀"

# Invalid UTF-8 is reported with its line number and passed through.
out=$(printf '좋다\n나\xffb\n' | "$pramek" --config "$config" 2>"$work/err")
check "invalid UTF-8 reported with line number" grep -q "line 2" "$work/err"
check "invalid byte passed through" grep -q $'\xff' <<<"$out"

out=$("$pramek" --config "$config" --style 5 "나는 학교에 간다")
check "style 5 lists eojeol and morphemes" contains "$out" $'학교에\t학교/NNG + 에/JKB'

out=$("$pramek" --config "$config" --dependency "그는 가고 싶어 했다.")
check "dependency lines numbered from 1" grep -qE '^ 1  [0-9] +[0-9]+'$'\t' <<<"$out"

# Coarse tags: a numeral of the shipped dictionary (with its own homograph number) is DN.
out=$("$pramek" --config "$config" --set TAG_STYLE=1 "다섯 사람이 열 개를 샀다")
check "numerals become DN with TAG_STYLE 1" grep -qE '^다섯(__[0-9]+)?/DN .* 열(__[0-9]+)?/DN ' <<<"$out"

out=$("$pramek" --config "$config" --detail "먹었다")
check "detail listing" contains "$out" "    [  1] "

out=$("$pramek" --config "$config" --version)
check "version" contains "$out" "2.2.6.0"

"$pramek" --config "$work/missing.txt" "가" >/dev/null 2>"$work/err"
check "missing configuration fails" test $? -ne 0
check "missing configuration message" grep -q "failed load Vekcfg.txt" "$work/err"
"$pramek" --no-such-option >/dev/null 2>&1
check "unknown option fails" test $? -ne 0
"$pramek" --config "$config" --set NOEQUALS "가" >/dev/null 2>&1
check "bad --set fails" test $? -ne 0

# File analysis keeps the input's UTF-8 encoding in the result.
printf '하늘이 맑다.\n바다😀\n' > "$work/입력 파일.txt"
"$pramek" analyze --config "$config" "$work/입력 파일.txt" 2>/dev/null
check "analyze writes the .tag beside the input" test -f "$work/입력 파일.txt.tag"
check ".tag in UTF-8 keeps the emoji" grep -qF "😀" "$work/입력 파일.txt.tag"
"$pramek" analyze --config "$config" "$work/none.txt" 2>"$work/err"
check "missing input fails" test $? -ne 0
check "missing input named" grep -qF "none.txt" "$work/err"

# UTF-16 results (ucs2le 1) keep every character of a line that also holds characters
# CP949 lacks, as the UTF-8 result does: no Hangul turned into half-width forms.
bridged='정규직•비정규직\n나는 😀 간다\n𠀀 가\ncafé 가é\n'
printf '\xef\xbb\xbf'"$bridged"'나\xff\xfe는 가\n' > "$work/bridged.txt"
"$pramek" analyze --config "$config" -o "$work/narrow.tag" "$work/bridged.txt" 2>/dev/null
for jobs in 1 2; do
  "$pramek" analyze --config "$config" --set ucs2le=1 -j $jobs -o "$work/wide$jobs.tag" "$work/bridged.txt" 2>/dev/null
  check "ucs2le UTF-8 result (-j $jobs) as without ucs2le" cmp -s "$work/wide$jobs.tag" "$work/narrow.tag"
done
for piece in 정규 • 비 😀 𠀀 é $'\xff\xfe'; do
  check "ucs2le UTF-8 result keeps $piece" env LC_ALL=C grep -qF -- "$piece" "$work/wide1.tag"
done
check "ucs2le UTF-8 result: no half-width units" test "$(LC_ALL=C grep -c $'\xef[\xbe\xbf]' "$work/wide1.tag")" -eq 0
{ printf '\xff\xfe'; printf "$bridged" | iconv -f UTF-8 -t UTF-16LE; } > "$work/bridged16.txt"
printf "$bridged" > "$work/bridged8.txt"
"$pramek" analyze --config "$config" -o "$work/narrow8.tag" "$work/bridged8.txt" 2>/dev/null
for jobs in 1 2; do
  "$pramek" analyze --config "$config" --set ucs2le=1 -j $jobs -o "$work/wide16.tag" "$work/bridged16.txt" 2>/dev/null
  check "ucs2le UTF-16 result (-j $jobs) has its mark" test "$(head -c 2 "$work/wide16.tag" | od -An -tx1 | tr -d ' ')" = fffe
  tail -c +3 "$work/wide16.tag" | iconv -f UTF-16LE -t UTF-8 > "$work/wide16.utf8" 2>/dev/null
  check "ucs2le UTF-16 result (-j $jobs) is the UTF-8 result in UTF-16" cmp -s "$work/wide16.utf8" "$work/narrow8.tag"
done


# A missing dictionary file: one line naming it and what the analysis loses, and the
# command fails, unless the settings never use that pair.
# The shipped dictionary folder, and linked_dict NAME: a copy of it in $work/NAME made of
# links, with $work/NAME.cfg reading it, so that a case can remove or replace single files.
dictdir=$(sed -n 's/^VEK_DIR //p' "$config")
case "$dictdir" in /*) ;; *) dictdir="$(dirname "$config")/$dictdir" ;; esac
linked_dict() {
  mkdir "$work/$1"
  for f in "$dictdir"/*; do ln -s "$(cd "$(dirname "$f")" && pwd)/$(basename "$f")" "$work/$1/"; done
  sed "s#^VEK_DIR .*#VEK_DIR $work/$1/#" "$config" > "$work/$1.cfg"
}
linked_dict partial
rm "$work/partial/firstA.idx"
"$pramek" --config "$work/partial.cfg" "가" >/dev/null 2>"$work/err"
check "missing index fails" test $? -eq 1
check "missing index: one line" test "$(wc -l < "$work/err")" -eq 1
check "missing index named with its loss" grep -q "firstA.idx is missing; without it the analysis would lose the tagger" "$work/err"
out=$("$pramek" --config "$work/partial.cfg" --set tagging=0 "가" 2>"$work/err")
check "unused pair missing: runs" test $? -eq 0
check "unused pair missing: said so" grep -q "firstA.idx is missing.*not used with these settings" "$work/err"

# --help and the README explain the same labels and every relation code.
help=$("$pramek" --help)
readme=$(dirname "$0")/../../README.md
for label in FWD Guess uk noHan _sy AD LD AF EF zz; do
  check "--help explains $label" grep -qE "^    (\.\.\.)?$label" <<<"$help"
  check "README explains $label" grep -qF "| \`$label" "$readme"
done
for code in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 21 22; do
  text=$(grep -E "^ +$code [a-z]" <<<"$help" | sed -E 's/^ +[0-9]+ //')
  check "--help explains relation $code" test -n "$text"
  check "README has relation $code as --help says" grep -qF "| $code | $text |" "$readme"
done

# A damaged dependency model pair: the rule chain's trees, one warning however many
# sentences. The dictionary is the shipped one with the pair replaced by bytes that are
# not a pair.
linked_dict damaged
rm -f "$work/damaged/attachment_model.dic" "$work/damaged/attachment_model.idx"
head -c 3000 "$dictdir/ckma.dic" > "$work/damaged/attachment_model.dic"
head -c 40 "$dictdir/ckma.idx" > "$work/damaged/attachment_model.idx"
lines=$'그는 가고 싶어 했다.\n나는 학교에 간다.\n책을 읽었다.'
rules=$(printf '%s\n' "$lines" | "$pramek" --config "$work/damaged.cfg" --set parser_model=0 --dependency 2>/dev/null)
out=$(printf '%s\n' "$lines" | "$pramek" --config "$work/damaged.cfg" --set parser_model=1 --dependency 2>"$work/err")
check "damaged model: the rule chain's trees" test "$out" = "$rules"
check "damaged model: one warning" test "$(grep -c 'dependency model' "$work/err")" -eq 1

# The corpus tools on a UTF-8 test set: the report on standard output, the workers'
# start lines beside the errors, the files they leave beside the input.
mkdir -p "$work/tools"
printf '나는 간다\n' > "$work/tools/test_sentence_01.txt"
printf '나__01/NP+는/JX 가__01/VV+ㄴ다/EF\n' > "$work/tools/answer_01.txt"
out=$("$pramek" --config "$config" evaluate -j 2 "$work/tools/test_sentence_01.txt" 2>"$work/err")
check "evaluate succeeds" test $? -eq 0
check "evaluate reports the eojeol" contains "$out" "총 어절 수 : 2"
check "evaluate: the workers start beside the errors" grep -q "^thread 1 start" "$work/err"
check "evaluate writes the result file" test -f "$work/tools/result_01.txt"
printf '나는 간다\n' > "$work/tools/test_sentence_02.txt"
out=$("$pramek" --config "$config" evaluate "$work/tools/test_sentence_02.txt" 2>/dev/null)
check "evaluate without answers fails" test $? -ne 0
check "evaluate without answers says so" contains "$out" "열기 실패"
printf '뷁뷁이가 왔다\n' > "$work/tools/words.txt"
out=$("$pramek" --config "$config" new-words "$work/tools/words.txt" 2>/dev/null)
check "new-words succeeds" test $? -eq 0
check "new-words writes new_word.txt" test -f "$work/tools/new_word.txt"
out=$("$pramek" --config "$config" keywords "$work/tools/words.txt" 2>/dev/null)
check "keywords succeeds" test $? -eq 0
check "keywords writes keyword2.txt" test -f "$work/tools/keyword2.txt"
"$pramek" --config "$config" new-words "$work/tools/absent.txt" >/dev/null 2>"$work/err"
check "new-words on a missing file fails" test $? -ne 0
check "new-words names the missing file" grep -qF "absent.txt" "$work/err"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
