#!/usr/bin/env bash
# The copies of safety from a shell, through the real program on a
# temporary archive folder: "--copia", "--ripristina", a refused copy, and
# a restore killed part way that the next start resolves.
# Usage: copy_commands.sh PROGRAM
set -euo pipefail
exe=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export QUINDORA_ARCHIVE_DIR=$tmp/archivi
data=$QUINDORA_ARCHIVE_DIR
copies="$data/Copie di sicurezza"
mkdir -p "$data/Autoparco"
printf '[Accesso]\r\nValore=AB\r\n' >"$data/unins000.dll"
records() { head -c $(($1 * 3410)) /dev/zero | tr '\0' "$2"; }
records 2 A >"$data/Parco_Automezzi.pro"
printf 'foto uno' >"$data/Autoparco/Scheda_Veicolo_1.jpg"

out=$("$exe" --copia) || fail "--copia exit $?"
[[ $out == "Copia di sicurezza completata e verificata: $copies/Quindora_"*.zip ]] || fail "--copia said: $out"
first=$(basename "$out")
"$exe" --copia >/dev/null || fail "second --copia"
[ "$(ls "$copies" | wc -l)" -eq 2 ] || fail "a copy replaced another: $(ls "$copies")"

# What was saved since goes; the copy comes back, named as the window lists it.
records 3 B >"$data/Parco_Automezzi.pro"
printf 'foto due' >"$data/Autoparco/Scheda_Veicolo_2.jpg"
out=$("$exe" --ripristina "$first") || fail "--ripristina exit $?"
[[ $out == "Ripristino completato: gli archivi sono tornati alla copia «$first»; lo stato precedente è nella copia «$copies/Quindora_"*.zip"»." ]] \
  || fail "--ripristina said: $out"
cmp -s "$data/Parco_Automezzi.pro" <(records 2 A) || fail "the archive was not restored"
[ ! -e "$data/Autoparco/Scheda_Veicolo_2.jpg" ] || fail "a photo the copy lacks stayed"

# Refused: a copy that does not exist, and one with a file of another kind.
rc=0; err=$("$exe" --ripristina nessuna.zip 2>&1 >/dev/null) || rc=$?
[ "$rc" -eq 1 ] && [ "$err" = "Ripristino non eseguito: la copia «nessuna.zip» non esiste." ] || fail "missing copy: $rc $err"
python3 - "$tmp/estranea.zip" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr("Parco_Automezzi.pro", b"C" * 3410)
    z.writestr("evil.sh", "rm -rf ~\n")
PY
rc=0; err=$("$exe" --ripristina "$tmp/estranea.zip" 2>&1 >/dev/null) || rc=$?
[ "$rc" -eq 1 ] || fail "foreign copy: exit $rc"
[ "$err" = "Ripristino non eseguito: la copia contiene «evil.sh», che non è un archivio di Quindora. Gli archivi sono rimasti come prima." ] \
  || fail "foreign copy said: $err"
[ ! -e "$data/evil.sh" ] && cmp -s "$data/Parco_Automezzi.pro" <(records 2 A) || fail "a refused copy changed the folder"

# Killed part way through a restore big enough to take a while: the next
# start leaves the folder wholly as it was or wholly restored, and says which.
records 6000 D >"$data/Parco_Automezzi.pro"
for i in $(seq 1 300); do head -c 20000 /dev/urandom >"$data/Autoparco/Scheda_Veicolo_$i.jpg"; done
big=$(basename "$("$exe" --copia)")
old_sum=$(cd "$data" && cat Parco_Automezzi.pro Autoparco/* | md5sum)
records 7000 E >"$data/Parco_Automezzi.pro"
for i in $(seq 1 300); do head -c 20000 /dev/urandom >"$data/Autoparco/Scheda_Veicolo_$i.jpg"; done
now_sum=$(cd "$data" && cat Parco_Automezzi.pro Autoparco/* | md5sum)
seen=""
for delay in 0.05 0.15 0.3 0.5; do
  "$exe" --ripristina "$big" >/dev/null 2>&1 &
  pid=$!
  sleep "$delay"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  out=$("$exe" --copia 2>&1) || fail "start after a kill: $out"
  sum=$(cd "$data" && cat Parco_Automezzi.pro Autoparco/* | md5sum)
  if [ "$sum" = "$old_sum" ]; then
    grep -q "è stato completato\|^Copia di sicurezza completata" <<<"$out" || fail "restored, but said: $out"
    state=restored
  elif [ "$sum" = "$now_sum" ]; then
    grep -q "prima di cambiare gli archivi\|annullato\|^Copia di sicurezza completata" <<<"$out" || fail "as before, but said: $out"
    state=before
  else
    fail "a mixed folder after a kill at +${delay}s: $out"
  fi
  [ -z "$(ls -A "$data" | grep '^\.Quindora-ripristino')" ] || fail "leftovers after a kill at +${delay}s: $(ls -A "$data")"
  ! ls "$copies" | grep -q '\.zip\.' || fail "an unfinished zip stayed: $(ls "$copies")"
  seen="$seen $delay:$state"
  # Back to the state before for the next round.
  if [ "$state" = restored ]; then
    "$exe" --ripristina "$(ls -t "$copies" | sed -n 2p)" >/dev/null || fail "back"
    now_sum=$(cd "$data" && cat Parco_Automezzi.pro Autoparco/* | md5sum)
  fi
done
echo "copy commands: ok ($seen)"
