# Shower running (loop): a soft rush of water with drops pattering through it.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
hiss "$WORK/rush.wav" 3 synth pinknoise gain -10 highpass 500 lowpass 7000 lowpass 9000
parts=()
RANDOM=5 # fixed seed: the same file on every run
for i in $(seq 0 39); do
  ping "$WORK/drop$i.wav" 0.03 sine $((1500 + RANDOM % 2500)) 36 -$((18 + RANDOM % 10)) 0.001
  at=$((RANDOM % 3000))
  parts+=("$WORK/drop$i.wav@$(calc "$at / 1000")")
done
layer "$WORK/drops.wav" "${parts[@]}"
fold "$WORK/drops.wav" "$WORK/drops-loop.wav" 3
mix "$WORK/shower.wav" "$WORK/rush.wav" "$WORK/drops-loop.wav"
finish_loop "$WORK/shower.wav"
