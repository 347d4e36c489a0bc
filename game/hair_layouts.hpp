#pragma once
// The four hair layouts: where each strand's anchor stands on the head, in which order the strands
// are made, and which are crown-edge (`back`) or hang behind the body (`behind`). Offsets are from the
// character's head_normal position (the middle of the head picture's lower edge); y grows downwards.
//
// Blocks, in the order they are made: five top rows (row 1 arches with a wave), the crown edge (left
// half from the temple to the middle, then the right half from the temple inward), the right side and
// then the left side (each lowest first), and three double rows behind the body (column by column,
// upper before lower).
#include <array>
#include <span>

#include "engine/geometry.hpp"

namespace game {

class Character;

struct hair_row {
  double x0;
  int n;
  double y;
};

struct hair_double_row {
  double x0, step;
  int n;
  double upper, lower;
};

struct hair_layout {
  char name;
  double step;  // of the top rows
  std::array<hair_row, 5> top_rows;
  double crown_L;                   // the temple's x offset; the others are 38, 34, ... 0
  std::array<double, 10> crown_d;   // the crown's y offsets, temple to middle
  std::span<const engine::Point> sides;  // right side, lowest first; the left side mirrors it
  std::array<hair_double_row, 3> behind;

  int top_count() const;
  static constexpr int crown_count() { return 19; }
  int side_count() const { return static_cast<int>(sides.size()) * 2; }
  int behind_count() const;
  int strand_count() const { return top_count() + crown_count() + side_count() + behind_count(); }
};

// The added y of row 1's strands 1 to 14.
inline constexpr std::array<double, 14> front_row_wave{2, 0, -2, -2, -2, -3, -3, -3, -3, -2, -2, -2, 0, 2};
inline constexpr std::array<double, 10> crown_offsets_x{0 /* L */, 38, 34, 30, 25, 20, 15, 10, 5, 0};

extern const hair_layout hair_layout_A, hair_layout_B, hair_layout_C, hair_layout_D;

// The layout of a character id: 1 A, 2 B, 3 C, anything else D.
const hair_layout& layout_for(int id);

// Makes all strands of the layout for the character, in order, through add_strand. The character's
// hair build state (style, colour, hair definition) must be set first.
void place_hair(Character& character, const hair_layout& layout);

}  // namespace game
