/*
 * Seals a plaintext under a passphrase as one line of text. A fresh salt is drawn and mixed with
 * the passphrase into key and IV, the padded ciphertext is put behind the marker and that salt,
 * and base64_encode turns the whole into characters. Equal inputs give different results from call
 * to call, because the salt differs.
 */
#include "engine/cipher.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <vector>

namespace engine {

namespace {
constexpr std::string_view kMagic = "Salted__";
constexpr int kSaltBytes = 8;
}  // namespace

std::string base64_encode(std::string_view bytes) {
  // Four characters for each three bytes begun: 4 bytes give 4 * (6 / 3) = 8. The NUL that
  // EVP_EncodeBlock adds falls on the string's own terminator.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
  return out;
}

std::optional<std::string> encipher_with_passphrase(std::string_view plain, std::string_view passphrase) {
  const EVP_CIPHER* cipher = EVP_aes_256_cbc();
  unsigned char salt[kSaltBytes];
  unsigned char key[EVP_MAX_KEY_LENGTH], iv[EVP_MAX_IV_LENGTH];
  if (RAND_bytes(salt, kSaltBytes) != 1) return std::nullopt;
  if (EVP_BytesToKey(cipher, EVP_md5(), salt, reinterpret_cast<const unsigned char*>(passphrase.data()),
                     static_cast<int>(passphrase.size()), 1, key, iv) <= 0)
    return std::nullopt;

  const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  // Padding always adds 1 to 16 bytes, so the output outgrows the input: 16 bytes become 32.
  std::vector<unsigned char> sealed(plain.size() + EVP_MAX_BLOCK_LENGTH);
  int body = 0, tail = 0;
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, key, iv) != 1 ||
      EVP_EncryptUpdate(ctx.get(), sealed.data(), &body, reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), sealed.data() + body, &tail) != 1)
    return std::nullopt;

  std::string raw(kMagic);
  raw.append(reinterpret_cast<const char*>(salt), kSaltBytes);
  raw.append(reinterpret_cast<const char*>(sealed.data()), static_cast<std::size_t>(body + tail));
  return base64_encode(raw);
}

}  // namespace engine
