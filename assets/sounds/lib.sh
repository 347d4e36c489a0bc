# Helpers shared by the sound recipes (sourced, not run).
#
# A recipe is run as `bash <stem>.sh OUT.wav`. It builds its layers in the scratch directory
# $WORK with the helpers below and ends with finish_shot or finish_loop, which write OUT as a
# 16-bit 44.1 kHz WAV. Layers are mono 32-bit so nothing is dithered or clipped on the way;
# keep each layer well below full scale (the helpers take a gain in dB) because the final step
# normalises anyway.
set -euo pipefail

RATE=44100
OUT=${1:?usage: bash <recipe>.sh OUT.wav}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
LAYER=(-r "$RATE" -c 1 -b 32 -e signed-integer)

# -R fixes sox's random seeds, so a recipe writes the same file on every run. Noise layers made
# by separate calls of the same length are therefore identical; that is fine for short bursts,
# while anything that must differ takes its own colour, filter or length.
sx() { sox -R -V2 "$@"; }

# calc EXPR: floating-point arithmetic for the shell.
calc() { awk "BEGIN { print ($*) }"; }

# samples SECONDS: the whole number of samples nearest to SECONDS.
samples() { awk "BEGIN { printf \"%d\", $1 * $RATE + 0.5 }"; }

# hz NOTE: the frequency of a note name such as A4, C#5 or Bb3 (equal temperament).
hz() {
  awk -v n="$1" 'BEGIN {
    semi = index("C.D.EF.G.A.B", substr(n, 1, 1)) - 1
    rest = substr(n, 2)
    if (substr(rest, 1, 1) == "#") { semi++; rest = substr(rest, 2) }
    else if (substr(rest, 1, 1) == "b") { semi--; rest = substr(rest, 2) }
    printf "%.3f", 440 * 2 ^ ((12 * (rest + 1) + semi - 69) / 12)
  }'
}

# gen FILE SOX-EFFECTS...: a new layer from nothing, e.g. gen a.wav synth 1 sine 440 gain -12
gen() { local f=$1; shift; sx -n "${LAYER[@]}" "$f" "$@"; }

# ping FILE LEN WAVE FREQ DECAY_DB [GAIN_DB] [ATTACK_S]
# A struck tone: WAVE (sine, triangle, square...) at FREQ (Hz, note name like C5, or a sweep
# like 600/900) that dies away exponentially by DECAY_DB over LEN seconds. It rises from
# silence over ATTACK_S (default 4 ms) and its last moments fade to zero, so it neither starts
# nor stops on a step.
ping() {
  local f=$1 len=$2 wave=$3 freq=$4 decay=$5 gain=${6:-0} attack=${7:-0.004}
  gen "$f" synth "$len" "$wave" "$freq" \
    synth "$len" exp amod "$(calc "1 / $len")" 0 0 "$(calc "100 * $attack / $len")" \
    "$(calc "$decay / 2")" \
    fade h "$attack" "$len" "$(calc "$len < 0.08 ? $len / 4 : 0.02")" gain "$gain"
}

# burst FILE LEN COLOUR ATTACK_S DECAY_DB [GAIN_DB] [SOX-EFFECTS...]
# A noise burst (COLOUR white, pink or brown) with the same envelope as ping, shaped by the
# given filters.
burst() {
  local f=$1 len=$2 colour=$3 attack=$4 decay=$5 gain=${6:-0}
  shift $(($# < 6 ? $# : 6))
  gen "$f" synth "$len" "${colour}noise" \
    synth "$len" exp amod "$(calc "1 / $len")" 0 0 "$(calc "100 * $attack / $len")" \
    "$(calc "$decay / 2")" gain "$gain" \
    "$@" fade h "$attack" "$len" "$(calc "$len < 0.08 ? $len / 4 : 0.01")"
}

# layer OUT IN@SECONDS...: mixes the inputs, each starting SECONDS after the start of OUT.
layer() {
  local out=$1 i=0 item in at
  shift
  local inputs=()
  for item in "$@"; do
    in=${item%@*}
    at=${item##*@}
    sx "$in" "${out%.wav}.at$i.wav" pad "$at"
    inputs+=(-v 1 "${out%.wav}.at$i.wav")
    i=$((i + 1))
  done
  if [ "$i" -eq 1 ]; then
    mv "${out%.wav}.at0.wav" "$out"
  else
    sx -m "${inputs[@]}" "$out"
  fi
}

# chain OUT IN...: the inputs one after another.
chain() { local out=$1; shift; sx "$@" "$out"; }

# mix OUT IN...: the inputs played together, at their own levels.
mix() {
  local out=$1 in
  shift
  local inputs=()
  for in in "$@"; do inputs+=(-v 1 "$in"); done
  sx -m "${inputs[@]}" "$out"
}

# wrap IN OUT RUN_ON_S: IN is a loop followed by RUN_ON_S seconds of run-on. The run-on is
# crossfaded (equal power, right for noise) into the head, so the last sample of OUT leads
# straight into its first. Tonal layers are better made from whole periods instead.
wrap() {
  local in=$1 out=$2 x n len
  x=$(samples "$3")
  n=$(soxi -s "$in")
  len=$((n - x))
  sx "$in" "$WORK/wrap-head.wav" trim 0 "${x}s" fade q "${x}s"
  sx "$in" "$WORK/wrap-tail.wav" trim "${len}s" "${x}s" fade q 0 "${x}s" "${x}s"
  sx "$in" "$WORK/wrap-body.wav" trim "${x}s" "$((len - x))s"
  mix "$WORK/wrap-join.wav" "$WORK/wrap-head.wav" "$WORK/wrap-tail.wav"
  chain "$out" "$WORK/wrap-join.wav" "$WORK/wrap-body.wav"
}

# steady FILE LEN_S SOX-EFFECTS...: a tonal loop layer made of whole periods. The effects start
# from silence, so synth takes no length (e.g. synth sawtooth 130 lowpass 2000). They run one
# second longer and that first second is dropped, so filters have settled. Every frequency
# (tones, tremolo, modulation) must complete whole cycles in one second and in LEN_S; whole
# hertz do both when LEN_S is whole seconds.
steady() {
  local f=$1 len=$2
  shift 2
  gen "$f.long.wav" trim 0 "$(calc "$len + 1")" "$@"
  sx "$f.long.wav" "$f" trim 1
}

# hiss FILE LEN_S SOX-EFFECTS...: a noise loop layer: like steady, but the noise runs on for a
# quarter second that wrap crossfades into its head.
hiss() {
  local f=$1 len=$2
  shift 2
  gen "$f.long.wav" trim 0 "$(calc "$len + 1.25")" "$@"
  sx "$f.long.wav" "$f.run-on.wav" trim 1
  wrap "$f.run-on.wav" "$f" 0.25
}

# fold IN OUT LEN_S: keeps the first LEN_S seconds of IN and adds whatever rings on after them
# (release and reverb tails) onto the start, as a loop playing round would.
fold() {
  local in=$1 out=$2 len
  len=$(samples "$3")
  # padding first makes both halves exactly LEN_S long, however long IN is
  sx "$in" "$WORK/fold-padded.wav" pad 0 "$((2 * len))s"
  sx "$WORK/fold-padded.wav" "$WORK/fold-body.wav" trim 0 "${len}s"
  sx "$WORK/fold-padded.wav" "$WORK/fold-tail.wav" trim "${len}s" "${len}s"
  mix "$out" "$WORK/fold-body.wav" "$WORK/fold-tail.wav"
}

# finish_shot IN [PEAK_DB] [FADE_OUT_S]: writes a one-shot effect: rumble removed, gentle
# fades at both edges, peak at PEAK_DB (default -3 dBFS).
finish_shot() {
  local in=$1 peak=${2:--3} tail=${3:-0.03}
  sx "$in" -r "$RATE" -c 1 -b 16 "$OUT" gain -6 highpass 40 fade q 0.003 -0 "$tail" gain -n "$peak"
}

# finish_loop IN [PEAK_DB] [CHANNELS]: writes a loop as it stands (its ends already meet),
# peak at PEAK_DB (default -3 dBFS).
finish_loop() {
  local in=$1 peak=${2:--3} channels=${3:-1}
  sx "$in" -r "$RATE" -c "$channels" -b 16 "$OUT" gain -n "$peak"
}

# voice OUT UNIT_S INSTRUMENT NOTE:UNITS...: one line of music. Each note lasts UNITS times
# UNIT_S seconds and is a note name (E5), a chord of names joined by + (C4+E4+G4), a word the
# instrument knows, or r for a rest. The shell function INSTRUMENT is called as
# INSTRUMENT FILE LEN_S NOTE; a note that comes again is rendered once.
voice() {
  local out=$1 unit=$2 inst=$3 item note len file
  shift 3
  local files=()
  for item in "$@"; do
    note=${item%:*}
    len=$(calc "${item##*:} * $unit")
    file="$WORK/$inst-${note//+/_}-$len.wav"
    if [ ! -e "$file" ]; then
      if [ "$note" = r ]; then gen "$file" trim 0 "$len"; else "$inst" "$file" "$len" "$note"; fi
    fi
    files+=("$file")
  done
  chain "$out" "${files[@]}"
}

# pan IN OUT LEFT RIGHT: a mono layer made stereo, LEFT and RIGHT being the gain of each side.
pan() { sx "$1" -c 2 "$2" remix "1v$3" "1v$4"; }

# ---------------------------------------------------------------------------------------------
# Instruments and families of effects used by more than one recipe.

# bell FILE LEN HZ [GAIN_DB] [DECAY_DB]: a soft glockenspiel-like tone; the fundamental plus two
# quieter overtones that die away faster, so it is bright at the strike and round after.
bell() {
  local f=$1 len=$2 freq=$3 gain=${4:-0} decay=${5:-40}
  ping "$f.1.wav" "$len" sine "$freq" "$decay" "$gain"
  ping "$f.2.wav" "$len" sine "$(calc "$freq * 2")" "$(calc "$decay * 2")" "$(calc "$gain - 12")"
  ping "$f.3.wav" "$len" sine "$(calc "$freq * 3")" "$(calc "$decay * 3")" "$(calc "$gain - 20")"
  mix "$f" "$f.1.wav" "$f.2.wav" "$f.3.wav"
}

# bubbles HZ@SECONDS...: shampoo lather: small bubbles popping at the given times, each a quick
# upward-gliding blip (small bubbles are higher and shorter), over a faint fizz.
bubbles() {
  local item freq at len i=0 end=0
  local parts=()
  for item in "$@"; do
    freq=${item%@*}
    at=${item##*@}
    len=$(calc "$freq > 1600 ? 0.025 : 42 / $freq")
    ping "$WORK/bubble$i.wav" "$len" sine "$freq/$(calc "$freq * 1.7")" 36 -6 0.002
    parts+=("$WORK/bubble$i.wav@$at")
    end=$(calc "$at + $len > $end ? $at + $len : $end")
    i=$((i + 1))
  done
  burst "$WORK/fizz.wav" "$end" pink 0.05 12 -30 highpass 2500 lowpass 7000
  layer "$WORK/bubbles.wav" "${parts[@]}" "$WORK/fizz.wav@0"
  finish_shot "$WORK/bubbles.wav"
}

# comb LEN TEETH_HZ BAND_HZ: a comb drawn through hair: a fine rasp of teeth passing at
# TEETH_HZ (a sweep like 45:70 speeds up) heard around BAND_HZ, over a soft swish.
comb() {
  local len=$1 teeth=$2 band=$3
  gen "$WORK/teeth.wav" synth "$len" whitenoise synth "$len" square amod "$teeth" 0 0 12 gain -6 \
    bandpass "$band" 1.2q lowpass 8000 fade h "$(calc "$len * 0.25")" "$len" "$(calc "$len * 0.4")"
  gen "$WORK/swish.wav" synth "$len" pinknoise gain -18 highpass 400 lowpass 3000 \
    fade h "$(calc "$len * 0.3")" "$len" "$(calc "$len * 0.5")"
  mix "$WORK/comb.wav" "$WORK/teeth.wav" "$WORK/swish.wav"
  finish_shot "$WORK/comb.wav"
}

# towel LEN STROKES_HZ LOWPASS_HZ: a towel rubbing hair dry: soft cloth noise swelling and
# falling with each stroke, STROKES_HZ strokes a second.
towel() {
  local len=$1 strokes=$2 lowpass=$3
  # the stroke sine starts at its trough (phase 75 %), so the towel starts from silence
  gen "$WORK/towel.wav" synth "$len" pinknoise synth "$len" sine amod "$strokes" 0 75 \
    gain -6 highpass 200 lowpass "$lowpass" \
    fade h "$(calc "$len * 0.15")" "$len" "$(calc "$len * 0.3")"
  finish_shot "$WORK/towel.wav"
}

# snip RING_HZ SLIDE_S: one cut of the scissors: the blades slide (a short bright rasp over
# SLIDE_S seconds) and meet with a small click that rings briefly at RING_HZ.
snip() {
  local ring=$1 slide=$2
  burst "$WORK/slide.wav" "$slide" white "$(calc "$slide * 0.7")" 20 -12 \
    highpass 2500 lowpass 6500 lowpass 6500
  burst "$WORK/click.wav" 0.012 white 0.001 30 -4 bandpass 3000 0.8q lowpass 6000
  ping "$WORK/ring1.wav" 0.09 sine "$ring" 40 -16
  ping "$WORK/ring2.wav" 0.06 sine "$(calc "$ring * 1.47")" 40 -22
  layer "$WORK/snip.wav" "$WORK/slide.wav@0" "$WORK/click.wav@$slide" "$WORK/ring1.wav@$slide" \
    "$WORK/ring2.wav@$slide"
  finish_shot "$WORK/snip.wav" -3 0.02
}
