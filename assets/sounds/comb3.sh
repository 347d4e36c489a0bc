# Comb drawn through hair, slowing towards the ends.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
comb 0.75 70:45 2800
