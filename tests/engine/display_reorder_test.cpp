// Group::reorder_to_front against the toFront calls it stands for.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/display.hpp"

namespace {

using engine::DisplayObject;
using engine::Group;

// Two groups with the same children by position, and a way to name a child by its position.
struct Twins {
  std::shared_ptr<Group> a = Group::make(), b = Group::make();
  // Both lists stay in creation order while the groups are reordered, so an index means the same
  // twin throughout a test.
  std::vector<std::shared_ptr<Group>> kids_a, kids_b;
  explicit Twins(int n) {
    for (int i = 0; i < n; ++i) {
      kids_a.push_back(Group::make());
      kids_b.push_back(Group::make());
      kids_a.back()->name = kids_b.back()->name = std::to_string(i);
      a->insert(kids_a.back());
      b->insert(kids_b.back());
    }
  }
  static std::vector<std::string> order(const Group& g) {
    std::vector<std::string> v;
    for (const auto& c : g.children()) v.push_back(c->name);
    return v;
  }
};

TEST(GroupReorder, MatchesToFrontOnEachInTurn) {
  // A fixed seed makes a failing round come up again on the next run.
  std::mt19937 rng(17);
  auto stranger = Group::make();  // a child of another group
  auto other = Group::make();
  other->insert(stranger);
  for (int round = 0; round < 200; ++round) {
    const int n = std::uniform_int_distribution<int>(0, 40)(rng);
    Twins t(n);
    std::vector<DisplayObject*> list;
    std::vector<int> picks;
    const int k = std::uniform_int_distribution<int>(0, 60)(rng);
    // Picks are drawn with repeats, and k may exceed n. The check on n matters because a
    // distribution from 0 to n - 1 is not valid for an empty group.
    for (int i = 0; i < k && n > 0; ++i) picks.push_back(std::uniform_int_distribution<int>(0, n - 1)(rng));
    for (int p : picks) {
      list.push_back(t.kids_a[p].get());
      // The reference result: one toFront per pick, in order, so the last mention of a repeated
      // child decides. With children 0 to 4, the picks 1, 3, 1 give 0 2 4 3 1.
      t.kids_b[p]->toFront();
    }
    // A child of another group in the middle and a null at the end must be passed over without
    // disturbing the picks around them.
    list.insert(list.begin() + static_cast<long>(list.size() / 2), stranger.get());
    list.push_back(nullptr);
    t.a->reorder_to_front(list);
    ASSERT_EQ(Twins::order(*t.a), Twins::order(*t.b)) << "round " << round;
    for (const auto& kid : t.kids_a) ASSERT_EQ(kid->parent(), t.a.get());
    ASSERT_EQ(stranger->parent(), other.get());
    ASSERT_EQ(other->numChildren(), 1);
  }
}

TEST(GroupReorder, RepeatedPassesSeeOnlyTheirOwnMarks) {
  Twins t(5);
  DisplayObject* list[] = {t.kids_a[1].get(), t.kids_a[3].get()};
  t.a->reorder_to_front(list);
  // The same list again must give the same order: 1 and 3 are on top already, and marks left by
  // the first pass must not change the outcome.
  t.a->reorder_to_front(list);
  EXPECT_EQ(Twins::order(*t.a), (std::vector<std::string>{"0", "2", "4", "1", "3"}));
}

TEST(GroupReorder, ChildMovedFromAnotherGroupIsOrdinaryThere) {
  // The first pass of each group: the moved child's mark from its old group must not count here.
  Twins t(3);
  DisplayObject* first[] = {t.kids_a[1].get()};
  t.a->reorder_to_front(first);
  auto elsewhere = Group::make();
  auto extra = Group::make();
  elsewhere->insert(extra);
  // Child 1 leaves its old group and lands above extra. Only extra is listed in the pass below, so
  // it must end on top; were the old mark still counted, child 1 would be treated as listed too.
  elsewhere->insert(t.kids_a[1]);
  DisplayObject* one[] = {extra.get()};
  elsewhere->reorder_to_front(one);
  ASSERT_EQ(elsewhere->numChildren(), 2);
  EXPECT_EQ(elsewhere->child(1), t.kids_a[1]);
  EXPECT_EQ(elsewhere->child(2), extra);
  EXPECT_EQ(Twins::order(*t.a), (std::vector<std::string>{"0", "2"}));
}

}  // namespace
