// The sound-file extension of the shared services, kept beside the audio service that uses it.
#include "app/settings.hpp"
#include "app/utils.hpp"

namespace app {

std::string Utils::get_sfx_suffix() const { return app_.settings().targetPlatform == "itunes" ? ".caf" : ".ogg"; }

}  // namespace app
