#!/usr/bin/env bash
# Stages `cmake --install` into a temporary folder and checks the tree, the
# desktop file, the metainfo, and that the staged program starts as far as
# its login window, filling an empty archive folder with the factory files.
# Usage: staged_install.sh BUILD_DIR APP_ID START_PROBE
set -euo pipefail
build=$1 id=$2 probe=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

stage=$tmp/stage
cmake --install "$build" --prefix "$stage" >"$tmp/install.log" || { cat "$tmp/install.log"; fail "cmake --install"; }

# The tree, file for file: nothing missing, nothing stray.
expected=(
  bin/quindora
  etc/quindora.conf
  etc/xdg/autostart/quindora-notifica.desktop
  lib/systemd/system/quindora-promemoria.service
  lib/systemd/system/quindora-promemoria.timer
  "share/applications/$id.desktop"
  "share/metainfo/$id.metainfo.xml"
  "share/icons/hicolor/scalable/apps/$id.svg"
  share/quindora/Avviso.mp3
  share/quindora/Guida.pdf
  share/quindora/unins000.dll
)
sizes=(16 24 32 48 64 128 256)
for s in "${sizes[@]}"; do expected+=("share/icons/hicolor/${s}x$s/apps/$id.png"); done
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$stage" && find . -type f -o -type l | sed 's|^\./||' | sort) \
  || fail "the staged tree differs from the expected one (< expected, > found)"
[ -x "$stage/bin/quindora" ] || fail "bin/quindora is not executable"

# Each PNG has the size of its folder.
for s in "${sizes[@]}"; do
  file "$stage/share/icons/hicolor/${s}x$s/apps/$id.png" | grep -q "PNG image data, $s x $s," \
    || fail "icon ${s}x$s: $(file -b "$stage/share/icons/hicolor/${s}x$s/apps/$id.png")"
done

# Desktop entry and metainfo: valid, and naming one another, the icon and
# the window class by the one id.
desktop=$stage/share/applications/$id.desktop
metainfo=$stage/share/metainfo/$id.metainfo.xml
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
key() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(key Icon)" = "$id" ] || fail "Icon=$(key Icon)"
[ "$(key StartupWMClass)" = "$id" ] || fail "StartupWMClass=$(key StartupWMClass)"
[ -x "$stage/bin/$(key TryExec)" ] || fail "TryExec=$(key TryExec) is not in bin"
[ "$(key Exec)" = "$(key TryExec)" ] || fail "Exec=$(key Exec)"
grep -q "<id>$id</id>" "$metainfo" || fail "metainfo id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "metainfo launchable"
grep -q "<release version=\"$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")\"" "$metainfo" \
  || fail "metainfo release is not the project's version"

# The staged program on an empty archive folder: it reaches the login
# window, its desktop id is the one above, and the folder now holds the
# factory password file and the guide.
data=$tmp/data
mkdir "$data"
out=$(cd "$tmp" && QT_QPA_PLATFORM=offscreen QUINDORA_ARCHIVE_DIR="$data" LD_PRELOAD="$probe" \
      timeout 60 "$stage/bin/quindora" 2>"$tmp/stderr") || { rc=$?; cat "$tmp/stderr"; fail "the staged program did not start (exit $rc)"; }
echo "$out"
grep -qx "login= Quindora 5.0 - Autenticazione" <<<"$out" || fail "no login window"
grep -qx "desktop=$id" <<<"$out" || fail "desktop file name is not $id"
grep -qx "application=$id" <<<"$out" || fail "window class is not $id"
cmp "$data/unins000.dll" "$stage/share/quindora/unins000.dll" || fail "no factory password file in the archive folder"
cmp "$data/Guida.pdf" "$stage/share/quindora/Guida.pdf" || fail "no guide in the archive folder"
echo "staged install: ok"
