# Hair spray (loop): the soft steady hiss of a spray can.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
hiss "$WORK/spray.wav" 2 synth whitenoise gain -10 highpass 2500 lowpass 8000 \
  equalizer 5500 1q 3
finish_loop "$WORK/spray.wav"
