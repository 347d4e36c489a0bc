# Success: a bright rising arpeggio landing on a ringing major chord, with a little glitter.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
parts=()
i=0
for note in C5 E5 G5; do
  bell "$WORK/step$i.wav" 0.5 "$(hz $note)" -12 30
  parts+=("$WORK/step$i.wav@$(calc "$i * 0.11")")
  i=$((i + 1))
done
for note in C5 E5 G5 C6; do
  bell "$WORK/chord$i.wav" 1.25 "$(hz $note)" -16 30
  parts+=("$WORK/chord$i.wav@0.33")
  i=$((i + 1))
done
for i in 0 1 2 3 4; do
  ping "$WORK/glint$i.wav" 0.06 sine $((4200 + i * 350)) 36 -30
  parts+=("$WORK/glint$i.wav@$(calc "0.36 + $i * 0.08")")
done
layer "$WORK/success.wav" "${parts[@]}"
finish_shot "$WORK/success.wav" -3 0.2
