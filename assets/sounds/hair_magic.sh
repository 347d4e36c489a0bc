# Magic on the hair: a rising run of little bells with a glitter of tiny high twinkles.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
parts=()
i=0
for note in G5 C6 E6 G6 C7 E7; do
  bell "$WORK/run$i.wav" 0.8 "$(hz $note)" -12 36
  parts+=("$WORK/run$i.wav@$(calc "$i * 0.07")")
  i=$((i + 1))
done
RANDOM=7 # fixed seed: the same file on every run
for i in $(seq 0 13); do
  ping "$WORK/glint$i.wav" 0.05 sine $((3500 + RANDOM % 4000)) 36 -$((26 + RANDOM % 8))
  jitter=$((RANDOM % 30))
  parts+=("$WORK/glint$i.wav@$(calc "0.05 + $i * 0.06 + $jitter / 1000")")
done
burst "$WORK/air.wav" 1.0 pink 0.3 18 -34 highpass 4000 lowpass 9000
layer "$WORK/magic.wav" "${parts[@]}" "$WORK/air.wav@0"
finish_shot "$WORK/magic.wav" -3 0.15
