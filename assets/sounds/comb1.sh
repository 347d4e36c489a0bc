# Comb drawn through hair, speeding up as it goes.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
comb 0.7 45:70 3200
