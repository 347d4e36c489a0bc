# Shampoo lather: a few fat bubbles and a small one.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
bubbles 600@0 850@0.09 1300@0.14 700@0.22 1000@0.32
