#pragma once
// The showcase view of the finished style and its photo. Next switches the salon to the showcase behind
// a fade to black (no shelf, no furniture, the character larger and lower, sparkles, a smile); Back
// returns to styling as it was. In the showcase the photo button saves a picture of the screen, with
// the small logo, to the photo library.
#include "engine/json.hpp"

namespace game {

struct Salon;

// Next (true) shows the showcase, Back (false) returns to styling.
void switch_view(Salon& salon, bool to_showcase);
// Saves a picture of the screen to the photo library; a request while one is under way does nothing.
void take_photo(Salon& salon);
// Listener of "gotStoragePermissionEvent": a granted storage permission takes the waiting photo.
void on_storage_permission(Salon& salon, const engine::Value& event);

// Where the interstitial for opening the showcase will be asked for; the ad library comes later.
void ask_end_scene_interstitial(Salon& salon);

}  // namespace game
