#!/usr/bin/env bash
# wine-run.sh PREFIX PROGRAM [ARGS...]: runs a Windows program of the build under Wine in
# the build's own prefix. The prefix is booted once (cold, that takes seconds) as
# PREFIX.template and copied into place (a fraction of a second), so a run that wants a
# fresh prefix only deletes PREFIX. Windows are made with the null graphics driver, so
# dialogs work without an X server. The locale gives Wine the ANSI code page 1252.
set -euo pipefail
prefix=$(realpath -m "$1"); shift  # Wine takes only an absolute prefix
export WINEARCH=win32 WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export LC_ALL=C.UTF-8

if [ ! -d "$prefix" ]; then
  mkdir -p "$(dirname "$prefix")"
  exec 9>"$prefix.lock"
  flock 9
  if [ ! -d "$prefix" ]; then
    template=$prefix.template
    if [ ! -d "$template" ]; then
      rm -rf "$template.part"
      WINEPREFIX=$template.part wineboot -i >/dev/null 2>&1
      WINEPREFIX=$template.part wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f \
        >/dev/null 2>&1
      WINEPREFIX=$template.part wineserver -w
      mv "$template.part" "$template"
    fi
    cp -a "$template" "$prefix.part"
    mv "$prefix.part" "$prefix"
  fi
  exec 9>&-
fi
export WINEPREFIX=$prefix
exec wine "$@"
