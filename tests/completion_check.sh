#!/usr/bin/env bash
# What the bash completion offers for a few command lines.
set -u
source "$1"
failed=0
expect() {  # expected word... -- the command line, the last word being completed
  local expected=() word
  while [ "$1" != -- ]; do expected+=("$1"); shift; done
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _zevranto
  if [ "${COMPREPLY[*]}" != "${expected[*]}" ]; then
    echo "'$*' offers '${COMPREPLY[*]}', not '${expected[*]}'"
    failed=1
  fi
}
expect --format= -- zevranto --fo
expect svg -- zevranto --format s
expect csv -- zevranto --format=c
expect --per-connection -- zevranto --per
expect -- zevranto --from 20

exit "$failed"
