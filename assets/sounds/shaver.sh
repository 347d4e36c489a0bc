# Electric shaver running (loop): a soft motor buzz with a light rasp of blades.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
steady "$WORK/motor.wav" 2 synth sawtooth 130 tremolo 8 25 gain -10 \
  highpass 90 lowpass 1800 lowpass 2500
hiss "$WORK/blades.wav" 2 synth whitenoise synth sawtooth amod 130 gain -22 \
  bandpass 3500 1q lowpass 6000
mix "$WORK/shaver.wav" "$WORK/motor.wav" "$WORK/blades.wav"
finish_loop "$WORK/shaver.wav"
