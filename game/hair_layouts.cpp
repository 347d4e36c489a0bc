/*
 * Holds the offset tables of four haircuts and turns a chosen one into strands on a character.
 * place_hair walks the blocks of a layout and hands each anchor to add_strand, which numbers the
 * strand by its place in hair_array. That number picks the strand's entry in the hair definition,
 * so the order of loops and table rows is data too: changing it gives strands the rotation and
 * scale meant for others.
 */
#include "game/hair_layouts.hpp"

#include "game/hair_strand.hpp"
#include "game/lib_character.hpp"

namespace game {

namespace {

constexpr engine::Point sides_A[] = {{49, -80}, {49, -83}, {50, -86},  {50, -89},  {50, -92},  {49, -95},
                                     {48, -97}, {47, -101}, {46, -105}, {44, -109}, {43, -113}, {40, -116}};
constexpr engine::Point sides_B[] = {{47, -83}, {47, -87},  {47, -91},  {46, -94},  {46, -97},  {45, -99},
                                     {44, -103}, {43, -107}, {43, -111}, {42, -115}, {40, -120}};
constexpr engine::Point sides_C[] = {{49, -72}, {49, -76},    {49, -80},  {48, -84},  {48, -87},  {48, -90},
                                     {47, -92}, {46.5, -96}, {45, -100}, {44, -104}, {43, -108}, {40, -114}};
constexpr engine::Point sides_D[] = {{47.5, -83}, {47.5, -87}, {47.5, -90}, {47, -93},  {47, -97},
                                     {47, -100},  {47, -103},  {46, -105},  {46, -109}, {45, -113},
                                     {44, -117},  {43, -121},  {38, -125}};

}  // namespace

// Layout A makes 55 top, 19 crown, 24 side and 66 behind strands, 164 in all. A row's first strand
// stands one step right of x0, so row 1 runs from -42 + 5.7 = -36.3 to -42 + 14 * 5.7 = 37.8.
const hair_layout hair_layout_A{
    'A', 5.7, {{{-42, 14, -124}, {-39, 13, -127}, {-36, 12, -130}, {-28, 9, -134}, {-23, 7, -138}}},
    42,  {-116, -122, -126, -130, -134, -137, -139, -141, -142, -142},
    sides_A,
    {{{-58, 9.65, 11, -94, -90}, {-58.5, 9.75, 11, -85, -80}, {-59, 9.8, 11, -75, -70}}}};

const hair_layout hair_layout_B{
    'B', 5.5, {{{-42, 14, -125}, {-39, 13, -128}, {-34, 11, -131}, {-28, 9, -135}, {-22.5, 7, -139}}},
    40,  {-118.8, -124.8, -128.8, -132.8, -136.8, -139.8, -141.8, -142.8, -143.8, -143.8},
    sides_B,
    {{{-55, 10, 10, -96, -92}, {-55.5, 10, 10, -87, -82}, {-55.5, 10, 10, -78, -73}}}};

const hair_layout hair_layout_C{
    'C', 5.5, {{{-42, 14, -120}, {-39, 13, -123}, {-34, 11, -126}, {-31, 10, -130}, {-22, 7, -134}}},
    42,  {-113, -119, -123, -127, -130, -133, -135, -137, -138, -138},
    sides_C,
    {{{-58.5, 9.7, 11, -90, -85}, {-59, 9.75, 11, -80, -75}, {-58, 9.65, 11, -70, -65}}}};

const hair_layout hair_layout_D{
    'D', 5.5, {{{-42, 14, -130}, {-39, 13, -133}, {-34, 11, -136}, {-27.5, 9, -140}, {-22, 7, -144}}},
    41,  {-126, -131, -135, -139, -143, -146, -148, -149, -150, -150},
    sides_D,
    {{{-57.5, 9.5, 11, -100, -95}, {-58, 9.6, 11, -90, -85}, {-57.5, 9.5, 11, -80, -75}}}};

int hair_layout::top_count() const {
  int n = 0;
  for (const auto& row : top_rows) n += row.n;
  return n;
}

int hair_layout::behind_count() const {
  int n = 0;
  // Each column holds two strands, an upper and a lower one.
  for (const auto& row : behind) n += row.n * 2;
  return n;
}

const hair_layout& layout_for(int id) {
  switch (id) {
    case 1: return hair_layout_A;
    case 2: return hair_layout_B;
    case 3: return hair_layout_C;
    default: return hair_layout_D;
  }
}

void place_hair(Character& character, const hair_layout& layout) {
  // Without a head_normal item the offsets count from the character's own (0, 0).
  const engine::ObjectPtr head = character.item_object("head_normal");
  const double hx = head ? head->x : 0, hy = head ? head->y : 0;
  const auto add = [&](double dx, double dy, bool back, std::optional<bool> behind) {
    add_strand(character, hx + dx, hy + dy, back, behind);
  };

  for (std::size_t r = 0; r < layout.top_rows.size(); ++r) {
    const hair_row& row = layout.top_rows[r];
    for (int i = 1; i <= row.n; ++i) {
      // A strand of row 1 past the end of the wave table gets 0 instead of reading beyond it.
      const double wave = r == 0 && i <= static_cast<int>(front_row_wave.size()) ? front_row_wave[i - 1] : 0;
      add(row.x0 + layout.step * i, row.y + wave, false, std::nullopt);
    }
  }

  const auto crown_x = [&layout](int k) { return k == 0 ? layout.crown_L : crown_offsets_x[k]; };
  for (int k = 0; k < 10; ++k) add(-crown_x(k), layout.crown_d[k], true, std::nullopt);
  // Stops at k = 8: the middle strand (k = 9, x 0) was made with the left half, so the crown has
  // 10 + 9 = 19 strands, as crown_count says.
  for (int k = 0; k < 9; ++k) add(crown_x(k), layout.crown_d[k], true, std::nullopt);

  for (const auto& p : layout.sides) add(p.x, p.y, false, std::nullopt);
  for (const auto& p : layout.sides) add(-p.x, p.y, false, std::nullopt);

  for (const auto& row : layout.behind) {
    for (int i = 1; i <= row.n; ++i) {
      const double dx = row.x0 + row.step * i;
      // The last argument, true, puts these into hair_back_group; the nullopt of the other blocks
      // means hair_group.
      add(dx, row.upper, false, true);
      add(dx, row.lower, false, true);
    }
  }
}

}  // namespace game
