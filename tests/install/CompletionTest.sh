#!/bin/bash
# The bash completion of tarvelo-cli and tarvelo-unsfx, called as bash calls
# it: COMP_WORDS split the way readline splits the line. Names with blanks,
# the --option=value form (with "=" a word break, bash's default, and
# without), quoted and escaped words, and a word that must never run.
# usage: CompletionTest.sh DIST_COMPLETION_DIR
set -u
completions=$1
. "$completions/tarvelo-cli"
. "$completions/tarvelo-unsfx"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
mkdir "my dir" "other dir"
touch "my app.json" "my notes.txt" "archive one.7z" "key file.P12" "cert.pfx" plain.json

failures=0
# check WANT... -- FUNCTION WORD...: the last word is the one completed;
# the replies are compared sorted, one per line.
check() {
  local want=() words=()
  while [[ $1 != -- ]]; do want+=("$1"); shift; done
  shift
  local function=$1
  shift
  words=("$@")
  COMP_WORDS=("${words[@]}")
  COMP_CWORD=$((${#words[@]} - 1))
  COMP_LINE="${words[*]}"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  "$function" "${words[0]}" "${words[COMP_CWORD]}" "${words[COMP_CWORD-1]}" 2>/dev/null
  local got expected
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort)
  expected=$(printf '%s\n' "${want[@]}" | sort)
  ((${#COMPREPLY[@]} == 0)) && got=
  ((${#want[@]} == 0)) && expected=
  if [[ $got != "$expected" ]]; then
    echo "FAIL: ${words[*]}"
    echo "  want: $(printf '[%s] ' "${want[@]}")"
    echo "  got:  $(printf '[%s] ' "${COMPREPLY[@]}")"
    failures=$((failures + 1))
  fi
}

# a name with a blank stays one reply, typed plain, escaped or quoted
check "my app.json" "my dir" -- _tarvelo_cli tarvelo-cli --settings my
check "my app.json" -- _tarvelo_cli tarvelo-cli --settings 'my\ a'
check "my app.json" -- _tarvelo_cli tarvelo-cli --settings '"my a'
check "my app.json" -- _tarvelo_cli tarvelo-cli --settings "'my a"
# suffixes: any case; folders always offered
check "key file.P12" "cert.pfx" "my dir" "other dir" -- _tarvelo_cli tarvelo-cli --sign-pkcs12 ''
check "archive one.7z" -- _tarvelo_cli tarvelo-cli --archive ar
check "my app.json" "my dir" "my notes.txt" -- _tarvelo_cli tarvelo-cli --output my
check "my dir" "other dir" -- _tarvelo_cli tarvelo-cli --from-dir ''
# --option=value with "=" splitting the words (bash's default)
check "my app.json" "my dir" -- _tarvelo_cli tarvelo-cli --settings = my
check "my app.json" "my dir" "other dir" plain.json -- _tarvelo_cli tarvelo-cli --settings =
check "my dir" -- _tarvelo_cli tarvelo-cli --archive x.7z --from-dir = 'my\ '
check 7 -- _tarvelo_cli tarvelo-cli --level = 7
# ... and without it: the replies keep the option
check "--settings=my app.json" -- _tarvelo_cli tarvelo-cli '--settings=my\ a'
check "--from-dir=my dir" -- _tarvelo_cli tarvelo-cli '--from-dir=my'
check "--icon=my dir" -- _tarvelo_cli tarvelo-cli '--icon=my'
# option names, and values that are not paths
check --settings --sign-pkcs12 --sign-password-file -- _tarvelo_cli tarvelo-cli --s
check -- _tarvelo_cli tarvelo-cli --timestamp-url ''
check GB18030 GBK -- _tarvelo_cli tarvelo-cli --codepage G
# what is typed is never run
check -- _tarvelo_cli tarvelo-cli --settings '$(touch ran)'
check -- _tarvelo_cli tarvelo-cli '--settings=`touch ran`'
[[ -e ran ]] && { echo "FAIL: a typed command ran"; failures=$((failures + 1)); }

# tarvelo-unsfx: installers as files, -o DIR and -oDIR as folders
check "my dir" -- _tarvelo_unsfx tarvelo-unsfx setup.exe -o my
check "my dir" -- _tarvelo_unsfx tarvelo-unsfx setup.exe -o 'my\ d'
check "-omy dir" -- _tarvelo_unsfx tarvelo-unsfx setup.exe -omy
check "my app.json" "my dir" "my notes.txt" -- _tarvelo_unsfx tarvelo-unsfx '"my'
check --list -- _tarvelo_unsfx tarvelo-unsfx --l
check -- _tarvelo_unsfx tarvelo-unsfx '$(touch ran)'
[[ -e ran ]] && { echo "FAIL: a typed command ran"; failures=$((failures + 1)); }

((failures == 0)) && echo "all completion cases pass"
exit $((failures > 0))
