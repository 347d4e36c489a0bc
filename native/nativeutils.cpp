/*
 * Simulates a device lookup that ends after a set number of polls, and makes random UUIDs. A poll
 * counts only after requestAdvertisingId_async(), which also restarts the count.
 */
#include "native/nativeutils.hpp"

#include <openssl/rand.h>

#include <cstdio>

namespace native {

AdvertisingIdConfig AdvertisingIdConfig::from_json(const engine::Value& section, AdvertisingIdConfig base) {
  if (!section.isObject()) return base;
  const engine::Value& id = section["advertising_id"];
  // An empty text keeps the id in `base`; only an explicit null clears it.
  if (id.isString() && !id.asString().empty()) base.id = id.asString();
  else if (id.isNull() && section.isMember("advertising_id")) base.id.reset();
  const engine::Value& polls = section["found_after_polls"];
  if (polls.isInt() && polls.asInt() >= 1 && polls.asInt() <= 1000) base.found_after_polls = polls.asInt();
  return base;
}

std::optional<std::string> NativeUtils::getStoredAdvertisingId() {
  if (!requested_) return std::nullopt;
  ++polls_;
  // With found_after_polls at 3, polls 1 and 2 give none, and poll 3 and later ones give the id.
  if (polls_ < config_.found_after_polls) return std::nullopt;
  return config_.id;
}

std::optional<std::string> NativeUtils::get_random_UUID() const {
  unsigned char b[16];
  if (RAND_bytes(b, sizeof b) != 1) return std::nullopt;
  // Keeps the low four bits and sets the high four: 0xAB becomes 0x4B.
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);  // RFC 4122 variant
  // 32 hex digits, 4 hyphens and the closing zero byte.
  char text[37];
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0],
                b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return std::string(text);
}

}  // namespace native
