# Scissors: a quicker snip, slightly higher.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
snip 4700 0.03
