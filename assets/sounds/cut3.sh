# Scissors: a longer slide before the blades meet.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
snip 3800 0.06
