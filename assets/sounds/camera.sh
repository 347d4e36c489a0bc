# Camera shutter: click, a short mechanical rush, and the closing click.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
burst "$WORK/open.wav" 0.008 white 0.0005 30 -4 bandpass 2000 1q lowpass 6000
ping "$WORK/open_body.wav" 0.03 sine 1500 30 -14 0.001
burst "$WORK/rush.wav" 0.07 white 0.005 20 -16 bandpass 4000 0.7q lowpass 7000
burst "$WORK/close.wav" 0.01 white 0.0005 30 -6 bandpass 2600 1q lowpass 6000
ping "$WORK/close_body.wav" 0.05 sine 1200 30 -14 0.001
layer "$WORK/camera.wav" "$WORK/open.wav@0" "$WORK/open_body.wav@0" "$WORK/rush.wav@0.01" \
  "$WORK/close.wav@0.09" "$WORK/close_body.wav@0.09"
finish_shot "$WORK/camera.wav" -3 0.03
