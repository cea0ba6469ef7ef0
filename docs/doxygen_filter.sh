#!/bin/sh
# Doxygen input filter for vandrel.h: below the include guard, its plain comments
# become documentation comments (a line comment documents what follows it, a
# trailing one what it ends), so the reference comes from the header as it stands.
exec sed -e '/^#ifndef/,$ s|^\([[:space:]]*\)// |\1/// |' -e '/^#ifndef/,$ s|;\([[:space:]]*\)// |;\1///< |' "$1"
