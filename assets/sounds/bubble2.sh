# Shampoo lather: a quicker, higher run of bubbles.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
bubbles 1200@0 950@0.04 1600@0.1 1100@0.15 1400@0.22 1000@0.3
