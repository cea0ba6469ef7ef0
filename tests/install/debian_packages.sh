#!/bin/sh
# Builds the Debian packages from a clean copy of this tree, checks them with lintian and
# checks what they hold, then uses them as a user would: unpacked into a folder, and,
# with VANDREL_INSTALL_PACKAGES=1 (CI sets it) as root, installed with apt-get and purged
# again: the vandrel command, python3 -m vandrel, and a C++ host built with
# find_package(Vandrel) and with pkg-config.
#   tests/install/debian_packages.sh [WORK]        (default build/debian)
set -e
cd "$(dirname "$0")/../.."
source=$(pwd)
work=${1:-build/debian}
mkdir -p "$work"
work=$(cd "$work" && pwd)
version=$(dpkg-parsechangelog -S Version)
upstream=${version%-*}
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
fail() {
    echo "debian packages: $*" >&2
    exit 1
}

# A clean tree: the files git tracks, as they are in the working tree, and nothing else.
tree=$work/vandrel-$upstream
rm -rf "$tree" "$work/unpacked" "$work"/use-* "$work"/prefix-* "$work"/*.deb "$work"/*.changes "$work"/*.buildinfo
mkdir -p "$tree"
git ls-files --cached | while IFS= read -r file; do
    [ -e "$file" ] && printf '%s\n' "$file"
done | tar -cf - -T - | tar -xf - -C "$tree"
echo "building the packages in $tree (log: $work/build.log)"
if ! (cd "$tree" && DEB_BUILD_OPTIONS="parallel=${VANDREL_JOBS:-6}" dpkg-buildpackage -us -uc -b) >"$work/build.log" 2>&1; then
    tail -40 "$work/build.log"
    fail "dpkg-buildpackage failed"
fi

# The symbols file lists exactly the library's exports. dpkg-gensymbols stops the build for
# a symbol lost but only warns of one gained or of a line that no longer matches; on amd64,
# where every line of the file applies, any such warning is a fault.
if [ "$arch" = amd64 ] && grep -A20 'dpkg-gensymbols: warning' "$work/build.log"; then
    fail "the symbols file differs from the library's exports"
fi

# Lintian: no error and no warning; the ones accepted are overridden, with the reason, in debian/.
lintian --fail-on error,warning "$work/vandrel_${version}_$arch.changes" || fail "lintian found faults"

# What each package holds.
lib=usr/lib/$multiarch
py=usr/lib/python3/dist-packages/vandrel
while read -r package entries; do
    deb=$work/${package}_${version}_$arch.deb
    [ -f "$deb" ] || deb=$work/${package}_${version}_all.deb
    [ -f "$deb" ] || fail "no package $package"
    listing=$(dpkg-deb -c "$deb")
    for entry in $entries; do
        printf '%s\n' "$listing" | grep -q " \./$entry\(/\| ->.*\)\?$" || fail "$package lacks $entry"
    done
    # Nothing of the tests, the build or the internal headers.
    if printf '%s\n' "$listing" | grep -E '_test|gtest|/src/|kstring\.h|win32_api\.h|__pycache__'; then
        fail "$package holds files it should not"
    fi
done <<LIST
libvandrel0 $lib/libvandrel.so.$upstream $lib/libvandrel.so.0 usr/share/doc/libvandrel0/copyright
libvandrel-dev usr/include/vandrel.h usr/include/vandrel_browsers.h usr/include/vandrel_c.h $lib/libvandrel.so $lib/cmake/Vandrel/VandrelConfig.cmake $lib/cmake/Vandrel/VandrelTargets.cmake $lib/pkgconfig/vandrel.pc
vandrel usr/bin/vandrel usr/share/man/man1/vandrel.1.gz
python3-vandrel $py/__init__.py $py/__main__.py $py/_library.py $py/py.typed
libvandrel0-dbgsym usr/lib/debug/.build-id
vandrel-dbgsym usr/lib/debug/.build-id
LIST
dpkg-deb -f "$work/libvandrel0_${version}_$arch.deb" Depends | grep -q libstdc++6 || fail "libvandrel0 does not depend on libstdc++6"
dpkg-deb -f "$work/libvandrel-dev_${version}_$arch.deb" Depends | grep -q "libvandrel0 (= $version)" ||
    fail "libvandrel-dev does not depend on its library"
dpkg-deb --ctrl-tarfile "$work/libvandrel0_${version}_$arch.deb" | tar -tf - | grep -q '^\./symbols$' ||
    fail "libvandrel0 has no symbols file"

# Sample prefixes, each made afresh by the sample maker of the package build.
make_sample=$(ls "$tree"/obj-*/bin/vandrel_make_sample)
expected_list='C:\Program Files\Web Browser\msie6.exe
C:\Program Files\Netscape\Netscape\Netscp.exe
C:\Program Files\Netscape\Communicator\Program\netscape.exe
C:\Program Files\Netscape\Netscape 6\Netscp.exe
C:\Program Files\Navigator\Program\netscape.exe'
fresh_prefix() {
    rm -rf "$work/prefix-$1"
    "$make_sample" "$work/prefix-$1" >/dev/null
    echo "$work/prefix-$1"
}
# The Python the package is for is Debian's, whatever else is first on the PATH.
python=/usr/bin/python3

# Uses the packages' files under ROOT (/ once installed): usage ROOT NAME
use_packages() {
    root=$1 name=$2
    out=$work/use-$name
    rm -rf "$out"
    mkdir -p "$out"
    [ "$("$root/usr/bin/vandrel" --prefix "$(fresh_prefix command)" list)" = "$expected_list" ] ||
        fail "$name: vandrel list does not print the sample's browsers"
    [ "$("$python" -m vandrel --prefix "$(fresh_prefix python)" list)" = "$expected_list" ] ||
        fail "$name: python3 -m vandrel list does not print the sample's browsers"
    prefix=$(fresh_prefix browsers)
    for format in "" --json; do
        "$root/usr/bin/vandrel" --prefix "$prefix" $format browsers >"$out/command$format" || fail "$name: vandrel $format browsers failed"
        "$python" -m vandrel browsers --prefix "$prefix" $format >"$out/python$format" ||
            fail "$name: python3 -m vandrel browsers $format failed"
        cmp "$out/command$format" "$out/python$format" || fail "$name: vandrel and python3 -m vandrel differ in browsers $format"
    done
    cmake -DMODE=find_package -DCONSUMER="$source/tests/install/consumer" -DWORK="$out/find-package" \
        -DSTAGE="$root/usr" -DSOURCE_DIR="$source" -DGENERATOR=Ninja -P "$source/tests/install/consumer.cmake" \
        >"$out/find-package.log" 2>&1 || { cat "$out/find-package.log"; fail "$name: the find_package consumer failed"; }
    "$source/tests/install/pkg_config.sh" "$root/$lib/pkgconfig" "$source/tests/install/consumer/main.cpp" \
        "$out/pkg-config" c++ >"$out/pkg-config.log" 2>&1 || { cat "$out/pkg-config.log"; fail "$name: the pkg-config consumer failed"; }
    echo "debian packages ($name): vandrel, python3 -m vandrel, find_package and pkg-config consumers work"
}

# Unpacked into a folder: no root needed, nothing on the system changes.
unpacked=$work/unpacked
for deb in "$work"/*.deb; do dpkg-deb -x "$deb" "$unpacked"; done
(
    export PYTHONPATH="$unpacked/$py/.." LD_LIBRARY_PATH="$unpacked/$lib"
    unset VANDREL_LIBRARY
    use_packages "$unpacked" unpacked
)

# Installed on the system with apt-get, then purged again.
if [ "${VANDREL_INSTALL_PACKAGES:-0}" != 1 ]; then
    echo "debian packages: not installed on this system (VANDREL_INSTALL_PACKAGES=1, as root, does that)"
    exit 0
fi
[ "$(id -u)" -eq 0 ] || fail "installing the packages needs root"
packages="libvandrel0 libvandrel-dev vandrel python3-vandrel libvandrel0-dbgsym vandrel-dbgsym"
for package in $packages; do
    if dpkg-query -W -f '${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; then
        fail "$package is installed already; purge it first (apt-get purge $packages)"
    fi
done
purge() {
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -q -o DPkg::Lock::Timeout=300 $packages >"$work/purge.log" 2>&1 ||
        { cat "$work/purge.log"; echo "debian packages: apt-get purge failed" >&2; }
}
trap purge EXIT
(cd "$work" && DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o DPkg::Lock::Timeout=300 ./*.deb) \
    >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "apt-get install failed"; }
(
    unset PYTHONPATH LD_LIBRARY_PATH VANDREL_LIBRARY
    cd /
    use_packages "" installed
)
