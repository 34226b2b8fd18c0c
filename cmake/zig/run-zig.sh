#!/bin/sh
# Runs zig as the compiler of the macOS builds: run-zig.sh ZIG ARGUMENT...
# CMake's look at the compiler asks for the linker's version with -Wl,-v,
# an option zig refuses outright; it is left out, the rest goes to zig as it is.
zig=$1
shift
for argument do
  shift
  [ "$argument" = -Wl,-v ] || set -- "$@" "$argument"
done
exec "$zig" "$@"
