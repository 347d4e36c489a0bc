#pragma once
// The records both cross-promotion strips share: `crosspromo_entry` (one promoted game) and
// `crosspromo_list` (a server answer), the installed-package set and its filter, and the checks every
// server value passes before it names a file or opens a link.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "engine/json.hpp"

namespace app {
struct App;
struct Settings;
}  // namespace app

namespace promo {

// A text field of an entry; any other type counts as absent.
std::optional<std::string> text_field(const engine::Value& entry, const char* key);

// The last "/"-separated segment of an address.
std::string last_segment(std::string_view address);

// The entry's image address for the image suffix: `url_icon_xhd` for "-xhd", `url_icon_hd` for "-hd",
// else `url_icon`.
std::optional<std::string> icon_address(const engine::Value& entry, const std::string& suffix);

// True for the names of the app's own state files, which no server may overwrite.
bool is_own_file(std::string_view name);

// `prefix` + the address's last segment, when that makes a plain name that is none of the app's files.
std::optional<std::string> image_file_name(std::string_view address, std::string_view prefix = {});

// The package name: the text after the first "=" of `url_store`, up to a further "=".
std::optional<std::string> package_name(const engine::Value& entry);

// Installed packages; absent when the device cannot tell, and then no list is filtered.
using PackageSet = std::optional<std::set<std::string>>;

struct InstalledPackages {
  PackageSet set;
  std::optional<int> count;  // pieces less one, not below 0; sent to analytics when present
};

using PackagesSource = std::function<std::optional<std::string>(const std::string& command)>;

// Only "play" and "amazon" builds of the maker with the native library ask it.
InstalledPackages read_installed_packages(const app::Settings& settings, const PackagesSource& packages);

// A copy of the list without the installed games; the whole list when none is left or without a set.
// Entries that are not objects are dropped.
engine::Value filter_installed(const engine::Value& list, const PackageSet& installed);

// The scheme of requests to the maker's servers: `network_mode`, or "https://".
std::string request_scheme(const app::Settings& settings);
// The maker's web host (of its web site address), which serves the lists, images and web pages.
std::string web_host(const app::Settings& settings);

// The game's store page: "https://" + link, or "zune:" + link on the "windows" build. Nothing for an
// absent link or one that would change what is opened (a scheme of its own, spaces, control bytes).
std::optional<std::string> store_link(const app::Settings& settings, const std::optional<std::string>& url_store);

// A query value with every byte outside [A-Za-z0-9._~-] percent-encoded, so it cannot change the URL.
std::string query_value(std::string_view text);

// True for an http:// or https:// address with a host.
bool is_http_url(std::string_view url);

}  // namespace promo
