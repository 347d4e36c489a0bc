# Towel rubbing hair: slower, duller strokes.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
towel 0.85 4.5 1800
