# Button press: a soft, round pop with a faint tick on top.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
ping "$WORK/pop.wav" 0.12 sine 520/1040 36 -6 0.002
ping "$WORK/tick.wav" 0.025 sine 2600 30 -16 0.001
mix "$WORK/button.wav" "$WORK/pop.wav" "$WORK/tick.wav"
finish_shot "$WORK/button.wav" -3 0.02
