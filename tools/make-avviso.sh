#!/usr/bin/env bash
# Builds resources/shipped/Avviso.mp3, the chime of the maintenance calendar
# when appointments are due: two soft bell tones, high then low, about 1.3 s.
# Needs sox and lame (Debian: apt-get install sox lame). The result is
# committed; run this only to change the sound.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One bell tone: a sine with a quieter octave above, a quick attack and an
# exponential fade.
tone() { # frequency seconds output
  sox -n -r 44100 -c 1 "$work/a.wav" synth "$2" sine "$1" vol 0.55
  sox -n -r 44100 -c 1 "$work/b.wav" synth "$2" sine "$(( $1 * 2 ))" vol 0.18
  sox -m "$work/a.wav" "$work/b.wav" "$3" fade q 0.01 "$2" "$(echo "$2 - 0.02" | bc -l)"
}
tone 784 0.55 "$work/high.wav"   # G5
tone 523 0.75 "$work/low.wav"    # C5
sox "$work/high.wav" "$work/low.wav" "$work/chime.wav" reverb 20 50 60 norm -3
lame --quiet -m m -b 64 --tt "Avviso" "$work/chime.wav" resources/shipped/Avviso.mp3
echo "resources/shipped/Avviso.mp3: $(stat -c %s resources/shipped/Avviso.mp3) bytes"
