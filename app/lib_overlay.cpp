/*
 * Centres a fixed design rectangle on the content and blacks out the screen around it. design_area
 * only computes the edges; load_lib_overlay uses them to limit the shared screen origin and to
 * place the bars on the stage.
 */
#include "app/lib_overlay.hpp"

#include "app/globals.hpp"
#include "app/settings.hpp"

namespace app {

DesignArea design_area(const App& app) {
  const auto& scr = app.rt.screen();
  const auto& s = app.settings();
  const double dw = s.design_game_width.value_or(360), dh = s.design_game_height.value_or(570);
  DesignArea d;
  // The design size is turned for a wide screen; a square one counts as portrait.
  const bool landscape = scr.contentWidth > scr.contentHeight;
  d.width = landscape ? dh : dw;
  d.height = landscape ? dw : dh;
  // A width of 360 on content 320 wide gives left -20 and right 340.
  d.left = -(d.width - scr.contentWidth) / 2;
  d.top = -(d.height - scr.contentHeight) / 2;
  d.right = d.width + d.left;
  d.bottom = d.height + d.top;
  return d;
}

void load_lib_overlay(App& app) {
  auto& scr = app.rt.screen();
  const DesignArea d = design_area(app);
  if (scr.screenOriginX < d.left) scr.screenOriginX = d.left;
  if (scr.screenOriginY < d.top) scr.screenOriginY = d.top;

  const double vw = scr.actualContentWidth, vh = scr.actualContentHeight;
  const double cx = scr.contentCenterX, cy = scr.contentCenterY;
  auto bar = [&](double x, double y, double w, double h, const char* name) {
    // A screen no larger than the design area on an axis gets no bars there.
    if (w <= 0 || h <= 0) return;
    auto r = app.rt.newRect(&app.rt.stage(), x, y, w, h);
    r->setFillColor(0, 0, 0);
    r->name = name;
  };
  // A view 400 wide leaves 20 a side: the left bar is centred at -30 and covers -40 to -20.
  const double side = (vw - d.width) / 2;
  bar(d.left - side / 2, cy, side, vh, "bar_left");
  bar(d.right + side / 2, cy, side, vh, "bar_right");
  const double band = (vh - d.height) / 2;
  bar(cx, d.bottom + band / 2, vw, band, "bar_bottom");
  bar(cx, d.top - band / 2, vw, band, "bar_top");
}

}  // namespace app
