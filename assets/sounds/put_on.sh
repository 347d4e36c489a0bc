# Glasses put on: two light plastic ticks and a small happy blip.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
ping "$WORK/tick1.wav" 0.03 sine 2200 40 -6 0.001
burst "$WORK/tap1.wav" 0.005 white 0.0005 30 -10 bandpass 3000 1q lowpass 6000
ping "$WORK/tick2.wav" 0.03 sine 1800 40 -8 0.001
ping "$WORK/blip.wav" 0.12 sine 700/1200 36 -6 0.004
layer "$WORK/put_on.wav" "$WORK/tick1.wav@0" "$WORK/tap1.wav@0" "$WORK/tick2.wav@0.05" \
  "$WORK/blip.wav@0.06"
finish_shot "$WORK/put_on.wav" -3 0.03
