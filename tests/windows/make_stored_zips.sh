#!/usr/bin/env bash
# make_stored_zips.sh CORPUS OUT: the zips of the companion tests, their members stored
# (zip -0), no folder entries and no extra attributes (-D -X):
#   ken.zip     music/BEGIN.KSM, music/insts.dat      ken-alone.zip     music/BEGIN.KSM
#   sierra.zip  ice_thnk.sci, icepatch.003            sierra-alone.zip  ice_thnk.sci
set -euo pipefail
corpus=$1 out=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out" "$work/music"
cp "$corpus/BEGIN.KSM" "$corpus/insts.dat" "$work/music/"
cp "$corpus/ice_thnk.sci" "$corpus/icepatch.003" "$work/"
cd "$work"
zipped() { rm -f "$out/$1" && zip -q -0 -D -X "$out/$1" "${@:2}"; }
zipped ken.zip music/BEGIN.KSM music/insts.dat
zipped ken-alone.zip music/BEGIN.KSM
zipped sierra.zip ice_thnk.sci icepatch.003
zipped sierra-alone.zip ice_thnk.sci
