/*
 * Opens enciphered identity values: Base64 is decoded, the header and salt are split off, a key
 * and IV are derived from the passphrase and salt, and the rest is decrypted. Bad input ends in an
 * empty optional at whichever step notices it. When the passphrase is not known, the candidates
 * are tried in turn and the plain text itself confirms the match.
 */
#include "tools/maker_server/identity.hpp"

#include <openssl/evp.h>

#include <memory>

namespace maker_server {

namespace {

constexpr std::string_view kMagic = "Salted__";
constexpr std::size_t kSaltBytes = 8;

std::optional<std::string> base64_decode(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  // Four characters decode to three bytes, which is why lengths that are not a multiple of four
  // are refused first.
  std::string out(text.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return std::nullopt;
  // For "TQ==" the decoder reports 3 bytes; the two padding signs bring that down to the 1 real
  // byte.
  std::size_t size = static_cast<std::size_t>(n);
  // EVP_DecodeBlock counts the padding as zero bytes.
  for (std::size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) --size;
  out.resize(size);
  return out;
}

}  // namespace

std::optional<std::string> decipher_identity(std::string_view base64, std::string_view passphrase) {
  const auto raw = base64_decode(base64);
  // Sixteen bytes of header and salt must be followed by at least one sealed byte.
  if (!raw || raw->size() <= kMagic.size() + kSaltBytes || raw->compare(0, kMagic.size(), kMagic) != 0)
    return std::nullopt;
  const auto* salt = reinterpret_cast<const unsigned char*>(raw->data() + kMagic.size());
  const auto* sealed = salt + kSaltBytes;
  const int sealed_size = static_cast<int>(raw->size() - kMagic.size() - kSaltBytes);

  const EVP_CIPHER* cipher = EVP_aes_256_cbc();
  unsigned char key[EVP_MAX_KEY_LENGTH], iv[EVP_MAX_IV_LENGTH];
  if (EVP_BytesToKey(cipher, EVP_md5(), salt, reinterpret_cast<const unsigned char*>(passphrase.data()),
                     static_cast<int>(passphrase.size()), 1, key, iv) <= 0)
    return std::nullopt;
  const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  // Decryption may need up to a block more room than its input; the string is cut to the real
  // length afterwards.
  std::string plain(static_cast<std::size_t>(sealed_size) + EVP_MAX_BLOCK_LENGTH, '\0');
  auto* out = reinterpret_cast<unsigned char*>(plain.data());
  int body = 0, tail = 0;
  // The final step checks the padding, which is how a wrong passphrase usually shows. Some wrong
  // ones still end in valid padding by chance.
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), cipher, nullptr, key, iv) != 1 ||
      EVP_DecryptUpdate(ctx.get(), out, &body, sealed, sealed_size) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), out + body, &tail) != 1)
    return std::nullopt;
  plain.resize(static_cast<std::size_t>(body + tail));
  return plain;
}

std::optional<std::string> decipher_with_known_ids(std::string_view base64, const std::vector<std::string>& ids) {
  for (const auto& id : ids) {
    auto plain = decipher_identity(base64, id);
    // The prefix test rejects such a chance success, where the result is noise and does not begin
    // with the id.
    if (plain && plain->starts_with(id)) return plain;
  }
  return std::nullopt;
}

}  // namespace maker_server
