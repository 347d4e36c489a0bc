# Towel rubbing hair: five soft strokes.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
towel 0.8 6 2500
