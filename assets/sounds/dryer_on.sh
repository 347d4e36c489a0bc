# Hair dryer running (loop): a warm rush of air over a gentle fan whine.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
hiss "$WORK/air.wav" 3 synth pinknoise synth brownnoise mix gain -10 highpass 100 lowpass 1800
steady "$WORK/fan.wav" 3 synth sine 420 tremolo 4 40 gain -24
steady "$WORK/hum.wav" 3 synth sawtooth 100 gain -28 lowpass 400
mix "$WORK/dryer.wav" "$WORK/air.wav" "$WORK/fan.wav" "$WORK/hum.wav"
finish_loop "$WORK/dryer.wav"
