#!/usr/bin/env bash
# The target graph has no circle. A fresh configure of the source tree prints CMake's own
# graph (cmake --graphviz); every edge of it, "A -> B" for "A links B", goes to tsort, which
# fails on a circle and names it. A layer's header target (opalsong_X_headers) counts as the
# layer itself (opalsong_X), so an include granted through headers alone still closes a
# circle. The graph must hold the layer edges that the build declares, and an edge added
# against the layers must be caught, so that a graph read wrongly cannot pass.
#
#   layer_graph_test.sh SOURCE_DIR LAYER_TARGET...
set -uo pipefail
source_dir=$1
shift
layers=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

check() {  # check DESCRIPTION CONDITION...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

# One graph file, without one more per target.
mkdir -p "$work/build"
cat >"$work/build/CMakeGraphVizOptions.cmake" <<'CMAKE'
set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)
set(GRAPHVIZ_GENERATE_DEPENDERS FALSE)
CMAKE
if ! cmake -S "$source_dir" -B "$work/build" -DOPALSONG_BUILD_TESTS=OFF \
  --graphviz="$work/graph.dot" >"$work/configure.log" 2>&1; then
  cat "$work/configure.log"
  echo "FAILED: the configure that prints the graph"
  exit 1
fi

# The edges, as their comments name them ("node3" -> "node5" ... // A -> B), each header
# target of a layer taken as its layer.
collapse=()
for layer in "${layers[@]}"; do collapse+=(-e "s/(^| )${layer}_headers( |$)/\\1${layer}\\2/g"); done
sed -n 's|.*// \(.*\) -> \(.*\)$|\1 \2|p' "$work/graph.dot" | sed -E "${collapse[@]}" \
  >"$work/edges"
echo "$(wc -l <"$work/edges") edges among $(grep -c 'label = ' "$work/graph.dot") targets"

has_edge() { grep -qx "$1 $2" "$work/edges"; }
# from, to: what the layers declare, bottom to top
expected=(
  "opalsong_settings opalsong_settings_stream"
  "opalsong_decoder opalsong_settings"
  "opalsong_decoder opalsong_module_values"
  "opalsong_config_page opalsong_decoder"
  "opalsong_component opalsong_config_page"
  "opalsong_component opalsong_decoder"
  "opalsong_host_kit opalsong_settings_stream"
)
for edge in "${expected[@]}"; do
  read -r from to <<<"$edge"
  check "the graph holds $from -> $to" has_edge "$from" "$to"
done

if tsort "$work/edges" >"$work/order" 2>"$work/loop"; then
  echo "ok: no circle in the graph"
  echo "  layers, top first: $(grep -xF "${layers[@]/#/-e}" "$work/order" | tr '\n' ' ')"
else
  echo "FAILED: the graph has a circle:"
  sed 's/^/    /' "$work/loop"
  failures=$((failures + 1))
fi

# A decoder that included the preferences page would close a circle, and it is named.
{ cat "$work/edges"; echo "opalsong_decoder opalsong_config_page"; } >"$work/circle"
circle_found() {
  ! tsort "$work/circle" >/dev/null 2>"$work/circle.loop" &&
    grep -qx 'tsort: opalsong_decoder' "$work/circle.loop" &&
    grep -qx 'tsort: opalsong_config_page' "$work/circle.loop"
}
check "an edge from the decoder to the page is caught as a circle" circle_found

echo "$failures failed"
[ $failures -eq 0 ]
