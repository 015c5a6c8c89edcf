#!/usr/bin/env bash
# Builds the Debian package from the built tree, lists it, unpacks it into
# a temporary root and checks there where the program keeps its archives:
# the folder /etc/quindora.conf names when installed, its own folder when
# run from a folder it may write. The real /etc and /var are never touched:
# QUINDORA_CONF_FILE points the program at the unpacked setting.
# Usage: deb_package.sh BUILD_DIR APP_ID START_PROBE
set -euo pipefail
build=$1 id=$2 probe=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
chmod 755 "$tmp"   # other users run the unpacked program below
# The probe too: the build tree may sit in a folder only its owner enters.
cp "$probe" "$tmp/probe.so"
chmod 644 "$tmp/probe.so"
probe=$tmp/probe.so
fail() { echo "FAIL: $*" >&2; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

cpack --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log"; fail "cpack"; }
deb=$tmp/out/quindora_${version}_amd64.deb
[ -f "$deb" ] || { ls "$tmp/out"; fail "no $(basename "$deb")"; }

# Contents: the program, its files, the desktop files and the setting; no
# archive folder (dpkg would remove it with the package).
dpkg-deb -c "$deb" | awk '{print $6}' >"$tmp/list"
for f in ./usr/bin/quindora ./etc/quindora.conf "./usr/share/applications/$id.desktop" \
         "./usr/share/metainfo/$id.metainfo.xml" "./usr/share/icons/hicolor/scalable/apps/$id.svg" \
         "./usr/share/icons/hicolor/48x48/apps/$id.png" ./usr/share/quindora/unins000.dll \
         ./usr/share/quindora/Guida.pdf ./usr/share/quindora/Avviso.mp3; do
  grep -qxF "$f" "$tmp/list" || fail "$f is not in the package"
done
! grep -q '^\./var\|^\./usr/etc' "$tmp/list" || fail "the package holds $(grep '^\./var\|^\./usr/etc' "$tmp/list" | head -1)"

# Control: dependencies computed from the libraries plus the declared ones,
# the setting kept as a configuration file, the maintainer script sound.
depends=$(dpkg-deb -f "$deb" Depends)
for p in libqt6widgets6 libqt6multimedia6 libsodium23 libc6 gstreamer1.0-plugins-good fonts-dejavu-core \
         fonts-liberation2 qt6-translations-l10n adduser; do
  grep -q "\(^\|, \)$p\b" <<<"$depends" || fail "Depends lacks $p: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = quindora ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Architecture)" = amd64 ] || fail "architecture"
dpkg-deb -e "$deb" "$tmp/control"
grep -qx /etc/quindora.conf "$tmp/control/conffiles" || fail "/etc/quindora.conf is not a conffile"
grep -qx /etc/xdg/autostart/quindora-notifica.desktop "$tmp/control/conffiles" || fail "the autostart entry is not a conffile"
[ -x "$tmp/control/postinst" ] && sh -n "$tmp/control/postinst" || fail "postinst"
for s in prerm postrm; do [ ! -e "$tmp/control/$s" ] || fail "the package has a $s"; done

root=$tmp/root
dpkg-deb -x "$deb" "$root"

# The reminders' timer and service, as systemd reads them (with the program
# where the package puts it); a warning fails as an error does.
units=$root/lib/systemd/system
[ -f "$units/quindora-promemoria.service" ] && [ -f "$units/quindora-promemoria.timer" ] || units=$root/usr/lib/systemd/system
for u in quindora-promemoria.service quindora-promemoria.timer; do
  [ -f "$units/$u" ] || fail "$u is not in the package"
  sed "s|/usr/bin/quindora|$root/usr/bin/quindora|" "$units/$u" >"$tmp/$u"
done
grep -qx 'ExecStart=/usr/bin/quindora --promemoria --ogni-giorno' "$units/quindora-promemoria.service" || fail "the service's command"
# The notification at login: an autostart entry the desktop accepts.
autostart=$root/etc/xdg/autostart/quindora-notifica.desktop
[ -f "$autostart" ] || fail "no autostart entry"
grep -qx 'Exec=quindora --notifica' "$autostart" || fail "the autostart entry's command"
desktop-file-validate "$autostart" || fail "the autostart entry does not validate"
grep -qx 'Persistent=true' "$units/quindora-promemoria.timer" || fail "the timer is not persistent"
verified=$(systemd-analyze verify "$tmp/quindora-promemoria.service" "$tmp/quindora-promemoria.timer" 2>&1) \
  && [ -z "$verified" ] || fail "systemd-analyze verify: $verified"
exe=$root/usr/bin/quindora
file "$exe" | grep -q ', stripped' || fail "the program is not stripped: $(file -b "$exe")"
folder() { env -u QUINDORA_ARCHIVE_DIR "$@" --cartella-archivi; }

# Installed: the packaged setting names /var/lib/quindora; a missing
# setting means the same; a setting naming another folder moves them there.
[ "$(QUINDORA_CONF_FILE=$root/etc/quindora.conf folder "$exe")" = /var/lib/quindora/ ] || fail "packaged setting"
[ "$(QUINDORA_CONF_FILE=$root/etc/none.conf folder "$exe")" = /var/lib/quindora/ ] || fail "missing setting"
shared=$root/var/lib/quindora
sed "s|^Cartella=.*|Cartella=$shared|" "$root/etc/quindora.conf" >"$tmp/quindora.conf"
export QUINDORA_CONF_FILE=$tmp/quindora.conf
[ "$(folder "$exe")" = "$shared/" ] || fail "installed program: $(folder "$exe")"
[ "$(QUINDORA_ARCHIVE_DIR=$tmp/elsewhere "$exe" --cartella-archivi)" = "$tmp/elsewhere/" ] \
  || fail "QUINDORA_ARCHIVE_DIR does not win"

# Portable: a copy in a folder it may write keeps them beside itself.
mkdir "$tmp/portable"
cp "$exe" "$tmp/portable/"
[ "$(folder "$tmp/portable/quindora")" = "$tmp/portable/" ] || fail "portable copy: $(folder "$tmp/portable/quindora")"

# The installed program starts on the shared folder as the package leaves
# it (set-group-id, no access for others): the factory files are put there,
# writable for the group, and nothing beside the program.
mkdir -p "$shared"
chmod 2770 "$shared"
before=$(ls -A "$root/usr/bin")
start() { (cd "$tmp" && QT_QPA_PLATFORM=offscreen LD_PRELOAD="$probe" timeout 60 "$@" 2>>"$tmp/stderr"); }
out=$(start "$exe") || { cat "$tmp/stderr"; fail "the installed program did not start"; }
grep -qx "login= Quindora 5.0 - Autenticazione" <<<"$out" || fail "no login window: $out"
cmp "$shared/unins000.dll" "$root/usr/share/quindora/unins000.dll" || fail "no factory password file"
cmp "$shared/Guida.pdf" "$root/usr/share/quindora/Guida.pdf" || fail "no guide"
[ "$(stat -c %a "$shared/unins000.dll")" = 664 ] || fail "password file mode $(stat -c %a "$shared/unins000.dll")"
[ "$(ls -A "$root/usr/bin")" = "$before" ] || fail "files written beside the installed program"

# Other users (run as nobody when the test runs as root).
if [ "$(id -u)" -eq 0 ]; then
  as_other() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
  # A copy in a folder it may not write uses the shared folder.
  chmod 755 "$tmp/portable"
  [ "$(as_other env -u QUINDORA_ARCHIVE_DIR "$tmp/portable/quindora" --cartella-archivi)" = "$shared/" ] \
    || fail "read-only copy does not use the shared folder"
  # A user outside the group gets the access-failure message, not the login.
  rc=0
  out=$(cd "$tmp" && as_other env HOME="$tmp" QT_QPA_PLATFORM=offscreen LD_PRELOAD="$probe" timeout 60 "$exe" 2>/dev/null) || rc=$?
  [ "$rc" -eq 1 ] || fail "exit $rc for a user outside the group: $out"
  grep -q "^message=Attenzione: il sistema non permette di accedere all'archivio." <<<"$out" \
    || fail "no access-failure message for a user outside the group: $out"
else
  echo "not root: the checks as another user are skipped"
fi
echo "package: ok ($(du -k "$deb" | cut -f1) KiB)"
