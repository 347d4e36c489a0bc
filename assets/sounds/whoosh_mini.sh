# A small whoosh: a band of air noise sweeping upwards as something flies past.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# narrow noise shifted up by a sweeping carrier makes a band that moves with it
gen "$WORK/band.wav" synth 0.45 whitenoise gain -6 lowpass 500 lowpass 500 \
  synth 0.45 sine amod 300/2200 highpass 250 fade h 0.2 0.45 0.25
burst "$WORK/air.wav" 0.45 pink 0.2 12 -24 highpass 1000 lowpass 5000
mix "$WORK/whoosh.wav" "$WORK/band.wav" "$WORK/air.wav"
finish_shot "$WORK/whoosh.wav" -3 0.05
