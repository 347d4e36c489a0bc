#include "lib_ads/lib_ads_v2_settings.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace ads {

using engine::present;
using engine::to_number;
using engine::to_text;
using engine::Value;

const char* unit_name(ad_unit unit) {
  switch (unit) {
    case ad_unit::interstitial: return "interstitial";
    case ad_unit::banner: return "banner";
    case ad_unit::video: return "video";
    case ad_unit::panel: return "panel";
  }
  return "";
}

std::optional<ad_unit> unit_of_type(std::string_view type) {
  if (type == "interstitial" || type == "interstitial_video") return ad_unit::interstitial;
  if (type == "banner") return ad_unit::banner;
  if (type == "rewarded_video") return ad_unit::video;
  if (type == "panel") return ad_unit::panel;
  return std::nullopt;
}

namespace {

// The run-time names that neither the entry nor its `par` may set.
constexpr std::string_view kRunTime[] = {"displayed", "success", "last_try", "p_orig"};

template <std::size_t N>
bool one_of(std::string_view name, const std::string_view (&names)[N]) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// The store's member of `s`, or null when the document has none.
const Value* store_list(const Value& document, const settings_context& context) {
  if (!document.isObject()) return nullptr;
  const Value& s = document["s"];
  if (!s.isObject()) return nullptr;
  const Value* list = s.find(context.targetPlatform.data(), context.targetPlatform.data() + context.targetPlatform.size());
  return list && present(*list) ? list : nullptr;
}

bool present_member(const Value* value) { return value && present(*value); }

Value ids_of(const Value& entry) {
  Value ids(Json::objectValue);
  for (const char* key : {"pid", "sid", "tid"})
    if (!entry[key].isNull()) ids[key] = entry[key];
  return ids;
}

std::optional<double> finite_number(const Value& value) {
  const auto n = to_number(value);
  return n && std::isfinite(*n) ? n : std::nullopt;
}

// The remapped provider id and, for the three renames, the id before it.
struct remap_result {
  std::string p;
  std::optional<std::string> p_orig;
};

remap_result remap(Value& entry, std::vector<std::string>* log) {
  const std::string p = to_text(entry["p"]);
  const std::string ty = to_text(entry["ty"]);
  auto renamed = [&](std::string to, std::optional<std::string> orig) {
    if (orig && log) log->push_back(ty + ": " + p + " -> " + to);
    entry["p"] = to;
    return remap_result{std::move(to), std::move(orig)};
  };
  if (p == "mobvista") {
    if (log) log->push_back("disabling legacy version of mobvista");
    return renamed("mobvista_disabled", std::nullopt);
  }
  if (p == "mobvista3") return renamed("mobvista", p);
  if (p == "chartboost" && present(entry["tid"]) && !to_text(entry["tid"]).empty()) {
    entry["pid"] = entry["tid"];
    entry["sid"] = entry["tid"];
    if (log) log->push_back(ty + ": chartboost -> pimvel, id " + to_text(entry["tid"]));
    entry["p"] = "pimvel";
    return {"pimvel", p};
  }
  if (p == "superawesome") {
    if (log) log->push_back("disabling legacy version of superawesome");
    return renamed("superawesome_disabled", std::nullopt);
  }
  if (p == "superawesome2") return renamed("superawesome", p);
  return {p, std::nullopt};
}

// Why an entry goes, or nothing when it stays.
const char* removal_reason(const std::string& p, const std::string& ty, const parsed_settings& out,
                           const settings_context& context) {
  if (!context.provider_modules.count(p)) return "removing hook due to no provider lib: ";
  if (context.banners_disabled && ty == "banner") return "removing hook due to disabled banners: ";
  if (out.interstitials_disabled && (ty == "interstitial" || ty == "interstitial_video"))
    return "removing hook due to disabled interstitials: ";
  if (!context.showAds && !(ty == "rewarded_video" && context.show_rewarded))
    return "removing hook due to disabled ad unit: ";
  return nullptr;
}

void add_provider(std::map<std::string, provider_init>& providers, const Value& entry, const std::string& p,
                  const std::string& ty) {
  const bool sid_list = p == "adcolony" || p == "vungle";
  auto found = providers.find(p);
  if (found == providers.end()) {
    provider_init record{p, ids_of(entry)};
    if (sid_list) {
      record.init_params["sid"] = Value(Json::arrayValue);
      if (!entry["sid"].isNull()) record.init_params["sid"].append(entry["sid"]);
    }
    if (p == "appodeal" && unit_of_type(ty)) record.init_params[ty] = true;
    providers.emplace(p, std::move(record));
    return;
  }
  Value& params = found->second.init_params;
  if (p == "admob" && ty == "interstitial") params = ids_of(entry);
  if (p == "appodeal" && unit_of_type(ty)) params[ty] = true;
  if (sid_list && !entry["sid"].isNull()) params["sid"].append(entry["sid"]);
}

// Sets a typed field of the hook by its key; false when the key is not one of them.
bool set_typed(hook& h, std::string_view key, const Value& value) {
  if (key == "p") h.p = to_text(value);
  else if (key == "pid") h.pid = value;
  else if (key == "sid") h.sid = value;
  else if (key == "tid") h.tid = value;
  else if (key == "pr") h.pr = finite_number(value).value_or(0);
  else if (key == "ty") h.ty = to_text(value);
  else if (key == "s") h.s = value;
  else if (key == "cap") {
    const auto cap = to_number(value);
    h.cap = cap && !std::isnan(*cap) ? *cap : 1;
  } else if (key == "mid") h.mid = value;
  else if (key == "fpe") h.fpe = value;
  else if (key == "v") h.v = value;
  else return key == "par";
  return true;
}

// The entry's own keys that nothing reads; they are not carried onto the hook.
constexpr std::string_view kNotRead[] = {"t", "f", "we"};

hook make_hook(const Value& entry, std::optional<std::string> p_orig, std::optional<engine::JsonReader>& reader) {
  hook h;
  for (auto it = entry.begin(), end_of_entry = entry.end(); it != end_of_entry; ++it) {
    const char* end = nullptr;
    const char* begin = it.memberName(&end);
    const std::string_view key(begin, static_cast<std::size_t>(end - begin));
    if (one_of(key, kRunTime) || one_of(key, kNotRead) || set_typed(h, key, *it)) continue;
    h.par[std::string(key)] = *it;
  }
  // `par` keys fill in what the entry lacks (absent or false); a present value is never overwritten.
  const Value& par_text = entry["par"];
  if (par_text.isString() && !par_text.asString().empty()) {
    if (!reader) reader.emplace();
    const auto par = reader->decode(par_text.asString());
    if (par && par->isObject())
      for (auto it = par->begin(), end_of_par = par->end(); it != end_of_par; ++it) {
        const char* end = nullptr;
        const char* begin = it.memberName(&end);
        const std::string_view key(begin, static_cast<std::size_t>(end - begin));
        const Value* own = entry.find(begin, end);
        if (one_of(key, kRunTime) || (own && present(*own))) continue;
        if (!set_typed(h, key, *it)) h.par[std::string(key)] = *it;
      }
  }
  h.p_orig = std::move(p_orig);
  return h;
}

}  // namespace

Value hook::get(std::string_view key) const {
  if (key == "p") return p;
  if (key == "pid") return pid;
  if (key == "sid") return sid;
  if (key == "tid") return tid;
  if (key == "pr") return pr;
  if (key == "ty") return ty;
  if (key == "s") return s;
  if (key == "cap") return cap;
  if (key == "mid") return mid;
  if (key == "fpe") return fpe;
  if (key == "v") return v;
  if (key == "p_orig") return p_orig ? Value(*p_orig) : Value();
  const Value* found = par.find(key.data(), key.data() + key.size());
  return found ? *found : Value();
}

bool validate_settings(Value& document, const settings_context& context) {
  if (!document.isObject()) return false;
  const Value expected_app = context.more_games_app_id ? Value(*context.more_games_app_id) : Value();
  if (!(static_cast<const Value&>(document)["a"] == expected_app)) return false;
  if (!store_list(document, context)) return false;
  Value& list = document["s"][context.targetPlatform];
  if (!list.isArray()) return list.isObject();  // an object holds no entries in order: nothing to check
  auto member = [](const Value& entry, std::string_view key) { return entry.find(key.data(), key.data() + key.size()); };
  for (Value& entry : list) {
    if (!entry.isObject()) return false;
    const Value* pr = member(entry, "pr");
    if (!present_member(member(entry, "p")) || !present_member(member(entry, "pid")) || !present_member(pr))
      return false;
    const auto number = finite_number(*pr);
    if (!number) return false;  // ordering needs a number
    entry["pr"] = *number;
    if (!present_member(member(entry, "ty"))) return false;
  }
  return true;
}

parsed_settings parse_settings(Value& document, const settings_context& context) {
  parsed_settings out;
  const Value& doc = document;
  out.is_eu = to_text(doc["eu"]) == "1";

  const Value& h = doc["h"];
  if (context.showAds && h.isString()) {
    std::string names;
    for (char c : h.asString())
      if (!std::isspace(static_cast<unsigned char>(c))) names += c;
    std::size_t start = 0;
    while (start <= names.size()) {
      const std::size_t comma = std::min(names.find(',', start), names.size());
      if (comma > start) {
        out.hook_names.insert(names.substr(start, comma - start));
        out.interstitials_disabled = false;
      }
      start = comma + 1;
    }
  }

  Value& list = document["s"][context.targetPlatform];
  if (!list.isArray()) return out;

  // The entries once, in order (indexing a JSON array is a lookup).
  std::vector<Value*> entries;
  entries.reserve(list.size());
  for (Value& entry : list) entries.push_back(&entry);

  // Remap and remove, last entry first; kept entries keep their document order.
  struct kept_entry {
    const Value* entry;
    std::string p, ty;
    std::optional<std::string> p_orig;
  };
  std::vector<kept_entry> kept;
  kept.reserve(entries.size());
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    Value& entry = **it;
    remap_result r = remap(entry, context.collect_log ? &out.log : nullptr);
    std::string ty = to_text(entry["ty"]);
    if (const char* reason = removal_reason(r.p, ty, out, context)) {
      if (context.collect_log) out.log.push_back(reason + ty + " / " + r.p);
      *it = nullptr;
      continue;
    }
    kept.push_back({&entry, std::move(r.p), std::move(ty), std::move(r.p_orig)});
  }
  std::reverse(kept.begin(), kept.end());
  if (kept.size() != entries.size()) {
    Value remaining(Json::arrayValue);
    for (Value* entry : entries)
      if (entry) remaining.append(std::move(*entry));
    list = std::move(remaining);
    Json::ArrayIndex i = 0;
    for (kept_entry& k : kept) k.entry = &list[i++];
  }

  std::optional<engine::JsonReader> reader;  // made for the first `par` text
  // Each unit's entries in ascending `pr` (document order among equals); the hooks are made in that order.
  struct placed {
    double pr;
    std::size_t index;
  };
  std::map<ad_unit, std::vector<placed>> units;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const kept_entry& k = kept[i];
    add_provider(out.providers, *k.entry, k.p, k.ty);
    if (const auto unit = unit_of_type(k.ty)) units[*unit].push_back({finite_number((*k.entry)["pr"]).value_or(0), i});
  }
  for (auto& [unit, placed_entries] : units) {
    std::sort(placed_entries.begin(), placed_entries.end(),
              [](const placed& a, const placed& b) { return a.pr < b.pr || (a.pr == b.pr && a.index < b.index); });
    road_map& map = out.road_map[unit];
    map.hooks.reserve(placed_entries.size());
    for (const placed& e : placed_entries)
      map.hooks.push_back(make_hook(*kept[e.index].entry, kept[e.index].p_orig, reader));
    reset_road_map(map);
  }
  return out;
}

void reset_road_map(road_map& map) {
  for (hook& h : map.hooks) h.displayed = 0;
  map.counter = 0;
  map.listen_to.reset();
  map.last_provider_shown.reset();
  map.skipped.reset();
  map.mode.reset();
}

Value without_ids(const Value& document) {
  Value copy = document;
  if (!copy.isObject() || !copy["s"].isObject()) return copy;
  for (const std::string& store : copy["s"].getMemberNames()) {
    Value& entries = copy["s"][store];
    if (!entries.isArray() && !entries.isObject()) continue;
    for (Value& entry : entries)
      if (entry.isObject())
        for (const char* key : {"pid", "sid", "tid"})
          if (entry.isMember(key)) entry[key] = "<hidden>";
  }
  return copy;
}

Value settings_version(Value& document, const settings_context& context) {
  if (!validate_settings(document, context)) return 0;
  const Value& list = document["s"][context.targetPlatform];
  if (!list.isArray() || list.empty() || !present(list[0]["v"])) return 0;
  return list[0]["v"];
}

double refresh_hours(const Value& document) {
  if (!document.isObject()) return 0;
  const auto uh = finite_number(document["uh"]);
  return uh.value_or(0);
}

std::optional<double> min_time_between_ads(const Value& document) {
  if (!document.isObject()) return std::nullopt;
  const auto tba = finite_number(document["tba"]);
  return tba && *tba > 0 ? tba : std::nullopt;
}

}  // namespace ads
