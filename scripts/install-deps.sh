#!/bin/sh
# Installs what the build and the test suites need on Debian 12 (as root, or through sudo).
set -e
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO dpkg --add-architecture i386
$SUDO apt-get update -q
$SUDO apt-get install -y -q \
    cmake ninja-build g++ clang llvm libclang-rt-14-dev \
    googletest libgtest-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev \
    g++-mingw-w64-i686 wine wine32:i386 wine64 \
    clang-tidy python3 valgrind file binutils ca-certificates \
    pkg-config dpkg-dev zip unzip doxygen \
    debhelper dh-python lintian mypy
