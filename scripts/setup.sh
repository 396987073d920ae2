# The set-up the building scripts share. Sourced, always with the package sets deps.sh checks
# (without arguments a sourced file sees the caller's):
#   . "$(dirname "$0")/setup.sh" test
# Gives $root, the checkout, and configure, which runs CMake only when a build folder is new
# or holds other values of the options asked for. A configured folder is left to Ninja, which
# runs CMake again itself when a CMakeLists.txt changes. Each kind of build has a folder of
# its own, so alternating between them rebuilds nothing.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh" "$@"

# Whether FOLDER's cache already holds every -DNAME=VALUE given.
configured() {
  local build=$1
  shift
  [ -f "$build/build.ninja" ] && [ -f "$build/CMakeCache.txt" ] || return 1
  local option name value
  for option in "$@"; do
    case "$option" in
      -D*=*) ;;
      *) return 1 ;;
    esac
    name=${option#-D}
    value=${name#*=}
    name=${name%%=*}
    name=${name%%:*}
    # Cache lines read NAME:TYPE=VALUE.
    awk -v name="$name" -v value="$value" '
      index($0, name ":") == 1 && substr($0, index($0, "=") + 1) == value { found = 1 }
      END { exit !found }' "$build/CMakeCache.txt" || return 1
  done
}

#   configure FOLDER [-DNAME=VALUE]...
configure() {
  local build=$1
  shift
  configured "$build" "$@" || cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
}
