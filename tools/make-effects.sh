#!/bin/sh
# Makes the three sound effects of the trainer with sox:
#   correct.wav  ~0.6 s  a rising major arpeggio, soft bell-like notes
#   wrong.wav    ~0.12 s a short, low, muted tone
#   finish.wav   ~2.8 s  a small fanfare ending on a held major chord
# All are stereo PCM, 96 kHz, 24 bits, normalised to -1 dBFS so they never clip.
# Usage: tools/make-effects.sh [output directory]   (default: interface/sounds)
set -eu

out_dir=${1:-"$(dirname "$0")/../interface/sounds"}
command -v sox >/dev/null || { echo "make-effects: sox is not installed" >&2; exit 1; }
mkdir -p "$out_dir"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

FORMAT="-r 96000 -c 2 -b 24 -e signed-integer"

# note FILE START LENGTH FREQUENCY: one bell-like note (fundamental plus a
# quieter octave), struck at once and dying away, starting START seconds in.
note() {
  # shellcheck disable=SC2086
  sox -n $FORMAT "$work/fund.wav" synth "$3" sine "$4"
  # shellcheck disable=SC2086
  sox -n $FORMAT "$work/octave.wav" synth "$3" sine "$(awk "BEGIN { print $4 * 2 }")" vol 0.3
  sox -m -v 1 "$work/fund.wav" -v 1 "$work/octave.wav" "$1" fade h 0.004 "$3" "$(awk "BEGIN { print $3 * 0.85 }")" pad "$2"
}

# mix OUTPUT LENGTH NOTES...: lays the notes over each other, cuts to
# LENGTH seconds and normalises the peak to -1 dBFS.
mix() {
  output=$1 length=$2
  shift 2
  if [ "$#" -gt 1 ]; then
    sox -m "$@" "$work/mixed.wav"
  else
    cp "$1" "$work/mixed.wav"
  fi
  # Pad first, then cut in a second pass: sox warns when one chain pads and trims.
  sox "$work/mixed.wav" "$work/padded.wav" pad 0 "$length"
  # shellcheck disable=SC2086
  sox "$work/padded.wav" $FORMAT "$output" trim 0 "$length" fade h 0 "$length" 0.02 gain -n -1
}

# correct: C6, E6, G6 in quick succession.
note "$work/c1.wav" 0.00 0.40 1046.50
note "$work/c2.wav" 0.09 0.42 1318.51
note "$work/c3.wav" 0.18 0.42 1567.98
mix "$out_dir/correct.wav" 0.6 "$work/c1.wav" "$work/c2.wav" "$work/c3.wav"

# wrong: one short low tone with a soft edge, so it does not click.
# shellcheck disable=SC2086
sox -n $FORMAT "$work/w1.wav" synth 0.12 sine 196 fade h 0.01 0.12 0.04
# shellcheck disable=SC2086
sox -n $FORMAT "$work/w2.wav" synth 0.12 sine 147 fade h 0.01 0.12 0.04
mix "$out_dir/wrong.wav" 0.12 "$work/w1.wav" "$work/w2.wav"

# finish: G5 C6 E6 G6 rising, then the C major chord held to the end.
note "$work/f1.wav" 0.00 0.30 783.99
note "$work/f2.wav" 0.18 0.30 1046.50
note "$work/f3.wav" 0.36 0.30 1318.51
note "$work/f4.wav" 0.54 0.45 1567.98
note "$work/f5.wav" 0.90 1.90 523.25
note "$work/f6.wav" 0.90 1.90 659.25
note "$work/f7.wav" 0.90 1.90 783.99
note "$work/f8.wav" 0.90 1.90 1046.50
mix "$out_dir/finish.wav" 2.8 "$work"/f?.wav

for effect in correct wrong finish; do
  printf '%s: ' "$effect"
  soxi -D "$out_dir/$effect.wav"
done
