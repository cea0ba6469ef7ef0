#!/bin/sh
# Builds and runs the consumer with nothing but pkg-config and an installed tree.
# Usage: pkg_config.sh <folder holding vandrel.pc> <consumer main.cpp> <work folder> <C++ compiler>
# VANDREL_CONSUMER_FLAGS: extra compiler and linker flags (a sanitizer build's).
set -e
pcdir=$1 source=$2 work=$3 cxx=$4
rm -rf "$work"
mkdir -p "$work"
export PKG_CONFIG_PATH="$pcdir" PKG_CONFIG_LIBDIR="$pcdir"
pkg-config --exists --print-errors 'vandrel >= 0.1'
libdir=$(pkg-config --variable=libdir vandrel)
# shellcheck disable=SC2046,SC2086
"$cxx" ${VANDREL_CONSUMER_FLAGS:-} -std=c++17 -o "$work/vandrel_consumer" "$source" $(pkg-config --cflags --libs vandrel) "-Wl,-rpath,$libdir"
VANDREL_PREFIX="$work/prefix" "$work/vandrel_consumer"
