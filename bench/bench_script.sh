# Sourced by the benchmark scripts: their arguments, what they check before
# they start, and the median they print.
#
#   root                                 the project's folder
#   bench_args ROUNDS [BUILD [ROUNDS]]   sets build (default build/, made absolute)
#                                        and rounds (default ROUNDS)
#   need_programs NAME BUILD TARGET...   each TARGET built in BUILD (its path as
#                                        TARGET=path), or a line saying how to build it
#   need_tools NAME TOOL...              each TOOL on the PATH
#   median                               the median of the numbers on stdin

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

bench_args() {
  build="$(realpath "${2:-$root/build}")"
  rounds="${3:-$1}"
}

need_programs() {
  local name="$1" build="$2" target
  shift 2
  for target in "$@"; do
    if [ ! -x "$build/${target#*=}" ]; then
      echo "$name: no $build/${target#*=} (cmake --build $build --target ${target%%=*})" >&2
      exit 2
    fi
  done
}

need_tools() {
  local name="$1" tool
  shift
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$name: $tool is missing (tools/install-deps.sh test)" >&2; exit 2; }
  done
}

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
