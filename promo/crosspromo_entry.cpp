/*
 * Turns single fields of the server's list entries into file names, store links and package names,
 * and prepares the pieces of request addresses. The functions keep no state and are chained by
 * callers, as with icon_address and then image_file_name for an icon to save. An unusable field
 * gives an empty optional, which passes down the chain.
 */
#include "promo/crosspromo_entry.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "app/load_save.hpp"
#include "app/settings.hpp"
#include "engine/files.hpp"

namespace promo {

std::optional<std::string> text_field(const engine::Value& entry, const char* key) {
  // jsoncpp fails on a key lookup in a value that is neither object nor null, so this test must
  // come first.
  if (!entry.isObject()) return std::nullopt;
  const engine::Value& v = entry[key];
  if (!v.isString()) return std::nullopt;
  return v.asString();
}

std::string last_segment(std::string_view address) {
  const auto slash = address.rfind('/');
  return std::string(slash == std::string_view::npos ? address : address.substr(slash + 1));
}

std::optional<std::string> icon_address(const engine::Value& entry, const std::string& suffix) {
  if (suffix == "-xhd") return text_field(entry, "url_icon_xhd");
  if (suffix == "-hd") return text_field(entry, "url_icon_hd");
  return text_field(entry, "url_icon");
}

// Recognises the names of the app's own data files, which a downloaded picture must not replace.
bool is_own_file(std::string_view name) {
  static constexpr std::array<std::string_view, 6> exact = {"session.dat", "options.data",  "adid.json",
                                                            "gdpr_notice.json", "lap_ref.json", "eu_policy.data"};
  struct Family {
    std::string_view prefix, suffix;
  };
  static constexpr std::array<Family, 3> families = {
      Family{"lib_ads_", ".json"}, Family{"crosspromo", ".json"}, Family{"crossPromo", ".data"}};
  if (std::find(exact.begin(), exact.end(), name) != exact.end()) return true;
  return std::any_of(families.begin(), families.end(), [name](const Family& f) {
    // The length test stops prefix and suffix from sharing characters; "crossPromo.data" just
    // fits, with nothing between them.
    return name.size() >= f.prefix.size() + f.suffix.size() && name.starts_with(f.prefix) &&
           name.ends_with(f.suffix);
  });
}

std::optional<std::string> image_file_name(std::string_view address, std::string_view prefix) {
  const std::string segment = last_segment(address);
  if (segment.empty() || !engine::is_plain_file_name(segment)) return std::nullopt;
  std::string name = std::string(prefix) + segment;
  // Checked again with the prefix, which can turn an ordinary name into one of the app's own:
  // "lib_ads_" before "x.json".
  if (!engine::is_plain_file_name(name) || is_own_file(name)) return std::nullopt;
  return name;
}

std::optional<std::string> package_name(const engine::Value& entry) {
  const auto store = text_field(entry, "url_store");
  if (!store) return std::nullopt;
  const auto pieces = app::string_split(*store, "=");
  if (pieces.size() < 2) return std::nullopt;
  return pieces[1];
}

// An unset set means nothing is known about installed packages and lets filter_installed keep
// everything. count is the number of pieces less one, floored at 0, and can differ from the set's
// size, since the set drops empty and repeated pieces.
InstalledPackages read_installed_packages(const app::Settings& s, const PackagesSource& packages) {
  InstalledPackages out;
  if (s.targetPlatform != "play" && s.targetPlatform != "amazon") return out;
  if (!s.orvaneEnterprise || !packages) return out;
  const auto text = packages("get");
  if (!text) return out;
  const auto pieces = app::my_split(*text, ";");
  if (!pieces.empty()) {
    out.set.emplace();
    for (const auto& piece : pieces)
      if (!piece.empty()) out.set->insert(piece);
  }
  out.count = std::max(0, static_cast<int>(pieces.size()) - 1);
  return out;
}

engine::Value filter_installed(const engine::Value& list, const PackageSet& installed) {
  engine::Value all(Json::arrayValue), kept(Json::arrayValue);
  if (!list.isArray()) return all;
  for (const auto& entry : list) {
    if (!entry.isObject()) continue;
    all.append(entry);
    const auto package = package_name(entry);
    if (!installed || !package || !installed->count(*package)) kept.append(entry);
  }
  // If every game is installed the full list comes back, so the filter by itself never empties a
  // list that has object entries.
  return (!installed || kept.empty()) ? all : kept;
}

std::string request_scheme(const app::Settings& s) { return s.network_mode.empty() ? "https://" : s.network_mode; }

std::string web_host(const app::Settings& s) {
  std::string host = s.appURL;
  if (const auto scheme = host.find("://"); scheme != std::string::npos) host.erase(0, scheme + 3);
  if (const auto slash = host.find('/'); slash != std::string::npos) host.erase(slash);
  return host;
}

std::optional<std::string> store_link(const app::Settings& s, const std::optional<std::string>& url_store) {
  if (!url_store || url_store->empty()) return std::nullopt;
  const std::string& link = *url_store;
  // A scheme of its own ("javascript:", "tel:") would become the host of the web link; a port after the
  // host is all a ":" may bring before the path or query.
  const std::string_view host = std::string_view(link).substr(0, link.find_first_of("/?#"));
  const auto colon = host.find(':');
  // "shop:8080/a" has only digits after the colon and passes, while "shop:" and "mail:x" count as
  // schemes.
  const bool scheme = colon != std::string_view::npos &&
                      (colon + 1 == host.size() || host.find_first_not_of("0123456789", colon + 1) != std::string_view::npos);
  const bool unsafe = scheme || link.find("://") != std::string::npos || link.front() == '/' ||
                      std::any_of(link.begin(), link.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; });
  if (unsafe) return std::nullopt;
  return (s.targetPlatform == "windows" ? "zune:" : "https://") + link;
}

// Works on bytes, so a two-byte UTF-8 letter becomes two escapes, and a space "%20". unsigned char
// keeps the hex index within 0 to 15 for bytes above 127.
std::string query_value(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '.' || c == '_' || c == '~' || c == '-') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

bool is_http_url(std::string_view url) {
  for (std::string_view scheme : {"https://", "http://"}) {
    // The strict size test leaves at least one character after the scheme, so rest.front() is
    // valid.
    if (url.size() > scheme.size() && url.substr(0, scheme.size()) == scheme) {
      const auto rest = url.substr(scheme.size());
      return rest.front() != '/' &&
             std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; });
    }
  }
  return false;
}

}  // namespace promo
