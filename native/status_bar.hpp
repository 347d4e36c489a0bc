#pragma once
// The phone's status bar. A desktop window has none, so hiding it only records that it was asked for.
namespace engine {
class Runtime;
}

namespace native {

void hide_status_bar(engine::Runtime& runtime);
bool status_bar_hidden(const engine::Runtime& runtime);

}  // namespace native
