#pragma once
// Passphrase encipherment in the form the `openssl enc -aes-256-cbc -md md5 -a -A` command writes and
// reads: "Salted__", an 8-byte random salt, then the AES-256-CBC ciphertext, whose key and IV come from
// the passphrase and the salt (EVP_BytesToKey, MD5, one iteration); all of it in standard Base64 ("="
// padding) on one line.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Nothing when the cipher or the random source fails.
std::optional<std::string> encipher_with_passphrase(std::string_view plain, std::string_view passphrase);

// Standard Base64 with "=" padding, on one line.
std::string base64_encode(std::string_view bytes);

}  // namespace engine
