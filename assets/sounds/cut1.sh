# Scissors: one snip.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
snip 4200 0.04
