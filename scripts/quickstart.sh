#!/bin/sh
# Installs what the build needs, builds the POSIX library and the vandrel command,
# makes the sample prefix and lists the browsers that the library finds in it.
set -e
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
./build/default/bin/vandrel --prefix build/default/sample-prefix list
