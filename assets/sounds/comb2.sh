# Comb drawn through hair, a shorter and brighter stroke.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
comb 0.6 60:80 4000
