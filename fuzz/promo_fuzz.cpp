// The cross-promotion strips of both generations against hostile cached server data. The input holds
// up to four parts separated by NUL bytes: the newer strip's list answer and version answer (JSON),
// then the older strip's list and version answers (JSON, kept as text records as that strip keeps
// them). Each part is stored where the strip keeps what the server sent, then both strips start on a
// fresh parent, run a few frames and stop.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/load_save.hpp"
#include "app/utils.hpp"
#include "engine/json.hpp"
#include "engine/runtime.hpp"
#include "fuzz/headless_app.hpp"
#include "promo/crosspromo.hpp"
#include "promo/crosspromo_entry.hpp"
#include "promo/lib_crosspromo_v2.hpp"
#include "promo/promo.hpp"

namespace {

std::vector<std::string_view> parts(std::string_view input, std::size_t count) {
  std::vector<std::string_view> out;
  while (out.size() + 1 < count) {
    const std::size_t cut = input.find('\0');
    if (cut == std::string_view::npos) break;
    out.push_back(input.substr(0, cut));
    input.remove_prefix(cut + 1);
  }
  out.push_back(input);
  out.resize(count);
  return out;
}

// What both strips do with each listed game before they show or fetch anything.
void walk_entries(const app::App& app, const engine::Value& list) {
  if (!list.isArray()) return;
  for (const auto& entry : list) {
    for (const char* suffix : {"", "-hd", "-xhd"})
      if (const auto address = promo::icon_address(entry, suffix))
        if (const auto name = promo::image_file_name(*address, "v2_"))
          fuzzing::check(!promo::is_own_file(*name) && *name != "." && *name != ".." &&
                         name->find('/') == std::string::npos);
    promo::package_name(entry);
    if (const auto link = promo::store_link(app.settings(), promo::text_field(entry, "url_store")))
      fuzzing::check(link->starts_with("https://") || link->starts_with("zune:"));
  }
}

void reset_documents() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(fuzzing::documents_dir(), ec))
    std::filesystem::remove_all(entry.path(), ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto part = parts(std::string_view(reinterpret_cast<const char*>(data), size), 4);
  app::App& app = fuzzing::headless_app();
  if (!app.promo) {
    app.promo = std::make_unique<promo::Promo>(app);
    // The device reports one of the listed games as installed, so the filter runs too.
    app.promo->Packages = [](const std::string&) -> std::optional<std::string> {
      return std::string("com.pimvel.ponypicnic;com.pimvel.bakery");
    };
  }
  reset_documents();

  engine::JsonReader reader;
  const auto v2_list = reader.decode(part[0]);
  const auto v2_version = reader.decode(part[1]);
  const auto v1_list = reader.decode(part[2]);
  const auto v1_version = reader.decode(part[3]);
  const double now = app.rt.system_time();
  if (v2_list && v2_list->isObject()) {
    walk_entries(app, (*v2_list)["games"]);
    if ((*v2_list)["games"].isArray()) app.utils->saveTable((*v2_list)["games"], "crosspromo.json");
  }
  if (v2_version && v2_version->isObject()) {
    engine::Value file = *v2_version;
    file["last_update"] = now;
    app.utils->saveTable(file, "crosspromo_version.json");
  }
  if (v1_list && v1_list->isObject()) {
    walk_entries(app, (*v1_list)["games"]);
    if ((*v1_list)["games"].isArray()) app::load_save::Save(app, (*v1_list)["games"], "crossPromo.data");
  }
  if (v1_version && v1_version->isObject()) {
    engine::Value file(Json::objectValue);
    file["version"] = (*v1_version)["version"];
    file["last_update"] = now;
    app::load_save::Save(app, file, "crossPromoVersion.data");
    app::load_save::Save(app, file, "crossPromoRemoteVersion.data");
  }

  auto parent = app.rt.newGroup(&app.rt.stage());
  promo::StripParams params;
  params.parent_group = parent;
  params.item_callback = [](const engine::Value&) {};
  promo::LibCrosspromoV2& v2 = app.promo->lib_crosspromo_v2();
  v2.init(params);
  if (const auto saved = v2.saved_list()) walk_entries(app, *saved);
  promo::Crosspromo& v1 = app.promo->crosspromo();
  v1.init(params);
  v1.newAppsExist();
  for (int i = 0; i < 3; ++i) app.rt.step();
  v1.destroy();
  v2.destroy();
  parent->removeSelf();
  app.rt.step();
  return 0;
}
