#!/bin/sh
# A recording stand-in for the PDF runtime. It writes what it was given into
# $KEYFOLD_FAKE_LOG (argv and the environment exactly as exec'd, NUL-separated; its ignored
# signals; its input) and then behaves as KEYFOLD_FAKE_MODE says.
log="$KEYFOLD_FAKE_LOG"
if [ -n "$log" ]; then
  printf '%s\0' "$0" "$@" > "$log/argv"
  cat "/proc/$$/environ" > "$log/environ"
  grep '^SigIgn:' "/proc/$$/status" > "$log/sigign"
fi
case "$KEYFOLD_FAKE_MODE" in
  noread) exit "${KEYFOLD_FAKE_EXIT:-0}" ;;
  signal) kill "-${KEYFOLD_FAKE_SIGNAL:-9}" "$$" ;;
esac
if [ -n "$log" ]; then cat > "$log/stdin"; else cat > /dev/null; fi
if [ "$KEYFOLD_FAKE_MODE" = print ]; then
  printf 'runtime output\n'
  printf 'runtime complaint\n' >&2
fi
exit "${KEYFOLD_FAKE_EXIT:-0}"
