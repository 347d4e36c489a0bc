#pragma once
// The showcase view of the finished style and its photo. Next switches the salon to the showcase behind
// a fade to black (no shelf, no furniture, the character larger and lower, sparkles, a smile); Back
// returns to styling as it was. In the showcase the photo button saves a picture of the screen, with
// the small logo, to the photo library. Sharing the picture by mail is there too, with no control
// that asks for it.
#include "engine/json.hpp"

namespace app {
struct App;
}
namespace native {
class MailForm;
}

namespace game {

struct Salon;

// Next (true) shows the showcase, Back (false) returns to styling.
void switch_view(Salon& salon, bool to_showcase);
// Saves a picture of the screen to the photo library; a request while one is under way does nothing.
void take_photo(Salon& salon);
// Saves the scene, with the logo and without the buttons, as the setting `attachment_filename` in the
// temporary folder and opens the e-mail form with it attached, after the buttons have had 200 ms to
// go; a request while one is under way does nothing.
void mail_share(Salon& salon);
// The e-mail form of the share, made on first use and kept with the game instance.
native::MailForm& mail_form(app::App& app);
// Listener of "gotStoragePermissionEvent": a granted storage permission takes the waiting photo.
void on_storage_permission(Salon& salon, const engine::Value& event);

}  // namespace game
