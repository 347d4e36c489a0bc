# Shampoo lather: a handful of bubbles popping.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
bubbles 700@0 1150@0.06 900@0.13 1500@0.2 800@0.27 1250@0.33
