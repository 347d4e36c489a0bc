# Hair too hot: a light sizzle, a soft hiss with small crackles that dies away.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
burst "$WORK/hiss.wav" 1.0 white 0.04 30 -18 highpass 3000 lowpass 8000
parts=("$WORK/hiss.wav@0")
RANDOM=11 # fixed seed: the same file on every run
for i in $(seq 0 34); do
  burst "$WORK/crackle$i.wav" 0.004 white 0.0005 30 -$((6 + RANDOM % 12)) \
    bandpass $((2000 + RANDOM % 4000)) 1q
  # crackles thin out as the sizzle fades (the product of two draws favours early times)
  a=$((RANDOM % 1000)) b=$((RANDOM % 1000))
  parts+=("$WORK/crackle$i.wav@$(calc "$a * $b / 1000000 * 0.9")")
done
layer "$WORK/burn.wav" "${parts[@]}"
finish_shot "$WORK/burn.wav" -3 0.1
