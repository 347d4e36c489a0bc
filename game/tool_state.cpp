#include "game/tool_state.hpp"

#include "game/game.hpp"

namespace game {

namespace {
constexpr const char* kItemName = "tool_state";
}

ToolState* tool_state(Salon& salon) {
  if (!salon.salon_root) return nullptr;
  app::SceneObject& root = *salon.salon_root;
  if (app::Item* held = root.item(kItemName)) return static_cast<ToolState*>(held);
  root.add_item(kItemName, std::make_shared<ToolState>());
  return static_cast<ToolState*>(root.item(kItemName));
}

}  // namespace game
