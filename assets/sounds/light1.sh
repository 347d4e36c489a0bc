# Lamp switch: a small two-part click with a little body to it.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
burst "$WORK/down.wav" 0.006 white 0.0005 30 -6 bandpass 2500 1q lowpass 6000
ping "$WORK/body.wav" 0.08 sine 700 36 -14 0.001
ping "$WORK/snap.wav" 0.04 sine 1100 30 -12 0.001
burst "$WORK/up.wav" 0.005 white 0.0005 30 -12 bandpass 3500 1q lowpass 6000
layer "$WORK/light.wav" "$WORK/down.wav@0" "$WORK/body.wav@0" "$WORK/snap.wav@0" "$WORK/up.wav@0.03"
finish_shot "$WORK/light.wav" -3 0.02
