#pragma once
// The loading dots: a row of dots that light up in turn while a strip waits for its data.
#include "app/lib_object.hpp"

namespace app {

struct App;

struct LoadingDotsParams {
  int cnt = 3;            // dots
  double spacing = 30;    // between dot centres, in points
  double time = 1000;     // pulse period in ms
  double min_alpha = 0.25;  // resting opacity
};

namespace lib_loading {

// A scene object whose items "dot_1" ... "dot_<cnt>" sit in a row centred on its origin and pulse one
// after the other. The caller places it and destroys it; destroying it stops every pulse.
SceneObjectPtr new_loading_dots(App& app, const LoadingDotsParams& params = {});

}  // namespace lib_loading
}  // namespace app
