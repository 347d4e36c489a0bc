# Towel rubbing hair: quick, lighter strokes.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
towel 0.75 7.5 3200
