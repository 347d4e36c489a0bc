#pragma once
// The design area: a 360x570 area centred on the content. Loading clamps the published screen origin to
// its edges and draws black bars over the screen beyond it, once, above the scenes.
namespace app {

struct App;

struct DesignArea {
  double width = 360, height = 570;
  double left = -20, top = -45, right = 340, bottom = 525;
};

DesignArea design_area(const App& app);
// Runs the module's one-time work: the clamp and the bars.
void load_lib_overlay(App& app);

}  // namespace app
