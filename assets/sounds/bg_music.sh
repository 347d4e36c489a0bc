# Background music (loop): a cheerful little tune in C major, 16 bars at 120 beats a minute
# (32 s). A mallet plays the tune over a plucked bass, a soft chord pad, a gentle kick and a
# shaker. The last bar walks back up to the first, and the reverb tail is folded onto the
# start, so the loop plays round without a seam.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

EIGHTH=0.25 # seconds; note lengths below count eighths, eight to a bar
BARS=16

# ---- instruments ------------------------------------------------------------------------
mallet() { bell "$1" "$2" "$(hz "$3")" -12 "$(calc "$2 * 28")"; }

bass() { ping "$1" "$2" triangle "$(hz "$3")" "$(calc "$2 * 24")" -14 0.012; }

# a chord of sines that swells in and out again over its length
chord_pad() {
  local f=$1 len=$2 note i=0
  local tones=()
  for note in ${3//+/ }; do
    gen "$f.$i.wav" synth "$len" sine "$(hz "$note")" gain -26
    tones+=("$f.$i.wav")
    i=$((i + 1))
  done
  mix "$f.tones.wav" "${tones[@]}"
  sx "$f.tones.wav" "$f" fade h "$(calc "$len * 0.2")" "$len" "$(calc "$len * 0.3")"
}

# k: kick (a low thump); x and o: loud and soft shaker strokes
drum() {
  case $3 in
    k) ping "$1.hit.wav" 0.2 sine 120/45 30 -14 0.002 ;;
    x) burst "$1.hit.wav" 0.05 white 0.008 30 -18 highpass 6000 lowpass 9000 lowpass 9000 ;;
    o) burst "$1.hit.wav" 0.04 white 0.006 30 -24 highpass 6000 lowpass 9000 lowpass 9000 ;;
  esac
  sx "$1.hit.wav" "$1" pad 0 "$(calc "$2 - $(soxi -D "$1.hit.wav")")"
}

# ---- score (one bar per line) -----------------------------------------------------------
tune=(
  C5:2 E5:2 G5:2 E5:2
  F5:2 A5:2 G5:2 F5:2
  D5:2 G5:2 F5:2 D5:2
  E5:4 C5:4
  C5:2 E5:2 G5:2 C6:2
  A5:2 F5:2 A5:2 C6:2
  B5:2 G5:2 D5:2 F5:2
  E5:2 D5:1 E5:1 C5:4
  A5:2 G5:2 E5:2 C5:2
  F5:1 G5:1 A5:2 F5:4
  G5:2 E5:2 C5:2 E5:2
  D5:2 E5:1 F5:1 G5:4
  C5:2 E5:2 G5:2 E5:2
  F5:2 A5:2 G5:2 F5:2
  E5:2 F5:2 D5:2 B4:2
  C5:4 G4:2 B4:2
)

C=C4+E4+G4 F=C4+F4+A4 G=B3+D4+G4 G7=B3+D4+F4 Am=C4+E4+A4
chords=(
  $C:8 $F:8 $G:8 $C:8
  $C:8 $F:8 $G7:8 $C:8
  $Am:8 $F:8 $C:8 $G:8
  $C:8 $F:8 $G:8 $C:4 $G:4
)

bassline=(
  C3:2 G2:2 C3:2 G2:2
  F2:2 C3:2 F2:2 C3:2
  G2:2 D3:2 G2:2 D3:2
  C3:2 G2:2 C3:2 G2:2
  C3:2 G2:2 C3:2 G2:2
  F2:2 C3:2 F2:2 C3:2
  G2:2 D3:2 G2:2 B2:2
  C3:2 G2:2 C3:2 G2:2
  A2:2 E3:2 A2:2 E3:2
  F2:2 C3:2 F2:2 C3:2
  C3:2 G2:2 C3:2 G2:2
  G2:2 D3:2 G2:2 D3:2
  C3:2 G2:2 C3:2 G2:2
  F2:2 C3:2 F2:2 C3:2
  G2:2 D3:2 G2:2 D3:2
  C3:2 G2:2 G2:2 B2:2
)

kicks=() shaker=()
for _ in $(seq "$BARS"); do
  kicks+=(k:4 k:4)
  shaker+=(o:1 x:1 o:1 x:1 o:1 x:1 o:1 x:1)
done

# ---- render -----------------------------------------------------------------------------
voice "$WORK/tune.wav" "$EIGHTH" mallet "${tune[@]}"
voice "$WORK/chords.wav" "$EIGHTH" chord_pad "${chords[@]}"
voice "$WORK/bass.wav" "$EIGHTH" bass "${bassline[@]}"
voice "$WORK/kick.wav" "$EIGHTH" drum "${kicks[@]}"
voice "$WORK/shaker.wav" "$EIGHTH" drum "${shaker[@]}"

pan "$WORK/tune.wav" "$WORK/tune-st.wav" 0.8 0.6
pan "$WORK/chords.wav" "$WORK/chords-st.wav" 0.6 0.8
pan "$WORK/bass.wav" "$WORK/bass-st.wav" 0.7 0.7
pan "$WORK/kick.wav" "$WORK/kick-st.wav" 0.7 0.7
pan "$WORK/shaker.wav" "$WORK/shaker-st.wav" 0.45 0.8
mix "$WORK/band.wav" "$WORK/tune-st.wav" "$WORK/chords-st.wav" "$WORK/bass-st.wav" \
  "$WORK/kick-st.wav" "$WORK/shaker-st.wav"

length=$(calc "$BARS * 8 * $EIGHTH")
sx "$WORK/band.wav" "$WORK/room.wav" pad 0 3 reverb 30 50 70
fold "$WORK/room.wav" "$WORK/loop.wav" "$length"
finish_loop "$WORK/loop.wav" -6 2
