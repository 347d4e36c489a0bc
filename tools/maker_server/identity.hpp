#pragma once
// The house-ad server's side of the identity values (`aaid`, `asku`): Base64 of OpenSSL's passphrase
// encipherment ("Salted__" + salt + AES-256-CBC, key and IV by EVP_BytesToKey with MD5, one iteration),
// the passphrase being the device's advertising id.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace maker_server {

// The plain text under `passphrase`; nothing when the value is not such a cipher text or the
// passphrase does not open it.
std::optional<std::string> decipher_identity(std::string_view base64, std::string_view passphrase);

// Tries each known advertising id: the plain text of the first one that opens the value and whose
// text begins with that id (ADID, or ADID followed by an app's sku). Nothing when none does.
std::optional<std::string> decipher_with_known_ids(std::string_view base64, const std::vector<std::string>& ids);

}  // namespace maker_server
