#!/usr/bin/env bash
# make_locales.sh FOLDER NAME...: the locales NAME.UTF-8 made from Debian's sources in FOLDER,
# for the tests that run under them with LOCPATH=FOLDER.
set -euo pipefail
folder=$1
shift
mkdir -p "$folder"
for name in "$@"; do localedef -i "$name" -f UTF-8 "$folder/$name.UTF-8"; done
