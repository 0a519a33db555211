#!/usr/bin/env bash
# Builds the Debian package from the build tree as `cpack -G DEB` does, unpacks it into a scratch
# root (dpkg -x) and checks what it installs: the programs answer --version, the dependencies were
# worked out from the binaries, and the desktop entry, icons, metainfo, manual pages and message
# catalogue are in place and valid.
# Usage: check_deb.sh BUILD_DIR CPACK VERSION APP_ID
set -euo pipefail
build=$1 cpack=$2 version=$3 app_id=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack -G DEB" >&2
  exit 1
fi
debs=("$work"/out/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || { echo "FAIL: expected one .deb, found ${debs[*]}" >&2; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb")"

depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
# Found in the binaries by dpkg-shlibdeps (with versions), and the run-time plugins named by hand.
names=$(sed 's/ *([^)]*)//g; s/ *| */\n/g; s/, */\n/g' <<<"$depends")
for needed in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6sql6 zlib1g \
  libmagick++-6.q16- qt6-qpa-plugins libqt6sql6-sqlite; do
  found=no
  while read -r name; do
    if [[ $name == "$needed" || ($needed == *- && $name == "$needed"*) ]]; then found=yes; fi
  done <<<"$names"
  [[ $found == yes ]] || fail "Depends lacks $needed"
done
[[ $depends == *"libqt6core6 (>= "* ]] || fail "Depends gives no version for libqt6core6"

dpkg -x "$deb" "$work/root"
root=$work/root
echo "installed files:"
(cd "$root" && find . -type f -o -type l | sed 's|^\./|/|' | sort)

for program in rm7300adm rm7300ctl rm7300sim; do
  binary=$root/usr/bin/$program
  [[ -x $binary ]] || { fail "$program is not installed"; continue; }
  # No display: answering --version must not need one.
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$binary" --version 2>&1) || fail "$program --version failed: $out"
  [[ $out == "$program $version" ]] || fail "$program --version said '$out'"
  [[ -f $root/usr/share/man/man1/$program.1.gz ]] || fail "no manual page for $program"
  if [[ -f $root/usr/share/man/man1/$program.1.gz ]]; then
    zcat "$root/usr/share/man/man1/$program.1.gz" | grep -q "^\.TH \"\?${program^^}" || fail "manual page of $program has no title"
  fi
done

desktop=$root/usr/share/applications/$app_id.desktop
metainfo=$root/usr/share/metainfo/$app_id.metainfo.xml
[[ -f $desktop ]] || fail "no desktop entry"
[[ -f $metainfo ]] || fail "no metainfo"
if command -v desktop-file-validate >/dev/null && [[ -f $desktop ]]; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate"
fi
if command -v appstreamcli >/dev/null && [[ -f $metainfo ]]; then
  appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 || { cat "$work/appstream.log" >&2; fail "appstreamcli validate"; }
fi
grep -q "^Icon=$app_id$" "$desktop" || fail "the desktop entry names another icon"
for side in 16 22 24 32 48 64 128 256; do
  icon=$root/usr/share/icons/hicolor/${side}x${side}/apps/$app_id.png
  [[ -f $icon ]] || { fail "no ${side}x${side} icon"; continue; }
  file "$icon" | grep -q "PNG image data, $side x $side" || fail "the ${side}x${side} icon is $(file -b "$icon")"
done
[[ -f $root/usr/share/icons/hicolor/scalable/apps/$app_id.svg ]] || fail "no scalable icon"

catalogue=$root/usr/share/locale/de/LC_MESSAGES/rm7300adm.mo
[[ -f $catalogue ]] || fail "no German catalogue"
if command -v gettext >/dev/null && [[ -f $catalogue ]]; then
  said=$(LC_ALL=C.UTF-8 LANGUAGE=de TEXTDOMAINDIR=$root/usr/share/locale gettext -d rm7300adm "Are You Sure?")
  [[ $said == "Sind Sie sicher?" ]] || fail "the installed catalogue says '$said'"
fi

if ((failures)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "the package installs and runs"
