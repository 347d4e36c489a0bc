#include "lib_ads/lib_ads_v2_settings.hpp"

#include <algorithm>
#include <array>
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

// A provider entry's keys, as the parse treats them: the typed ones (`p` .. `par`, in this order), the
// run-time names that neither the entry nor its `par` may set, those nothing reads, and the others,
// which travel onto the hook's `par`.
enum class entry_key { p, pid, sid, tid, pr, ty, s, cap, mid, fpe, v, par, run_time, not_read, other };
constexpr std::size_t kTypedKeys = static_cast<std::size_t>(entry_key::par) + 1;

entry_key key_of(std::string_view key) {
  switch (key.size()) {
    case 1:
      switch (key[0]) {
        case 'p': return entry_key::p;
        case 's': return entry_key::s;
        case 'v': return entry_key::v;
        case 't':
        case 'f': return entry_key::not_read;
      }
      break;
    case 2:
      if (key == "pr") return entry_key::pr;
      if (key == "ty") return entry_key::ty;
      if (key == "we") return entry_key::not_read;
      break;
    case 3:
      if (key == "pid") return entry_key::pid;
      if (key == "sid") return entry_key::sid;
      if (key == "tid") return entry_key::tid;
      if (key == "cap") return entry_key::cap;
      if (key == "mid") return entry_key::mid;
      if (key == "fpe") return entry_key::fpe;
      if (key == "par") return entry_key::par;
      break;
    default:
      if (key == "displayed" || key == "success" || key == "last_try" || key == "p_orig") return entry_key::run_time;
  }
  return entry_key::other;
}

bool typed(entry_key key) { return static_cast<std::size_t>(key) < kTypedKeys; }

std::string_view name_of(const Json::ValueIteratorBase& it) {
  const char* end = nullptr;
  const char* begin = it.memberName(&end);
  return {begin, static_cast<std::size_t>(end - begin)};
}

// One provider entry's typed members, found in a single walk over its keys (a JSON object's member
// lookup walks a tree, so the parse reads each entry once and keeps where its members are).
struct entry_view {
  Value* entry = nullptr;
  std::array<Value*, kTypedKeys> members{};  // by entry_key; null when absent
  bool has_other = false;                    // keys for the hook's `par`

  Value* operator[](entry_key key) const { return members[static_cast<std::size_t>(key)]; }
  // The member, added (null) when the entry lacks it.
  Value& make(entry_key key, const char* name) {
    Value*& member = members[static_cast<std::size_t>(key)];
    if (!member) member = &(*entry)[name];
    return *member;
  }
};

entry_view view_of(Value& entry) {
  entry_view view;
  view.entry = &entry;
  if (!entry.isObject()) return view;
  for (auto it = entry.begin(), end = entry.end(); it != end; ++it) {
    const entry_key key = key_of(name_of(it));
    if (typed(key)) view.members[static_cast<std::size_t>(key)] = &*it;
    else if (key == entry_key::other) view.has_other = true;
  }
  return view;
}

// The store's member of `s`, or null when the document has none.
const Value* store_list(const Value& document, const settings_context& context) {
  if (!document.isObject()) return nullptr;
  const Value& s = document["s"];
  if (!s.isObject()) return nullptr;
  const Value* list = s.find(context.targetPlatform.data(), context.targetPlatform.data() + context.targetPlatform.size());
  return list && present(*list) ? list : nullptr;
}

std::string text_of(const Value* member) { return member ? to_text(*member) : std::string(); }

bool present_member(const Value* value) { return value && present(*value); }

// {pid, sid, tid} of an entry; the keys are literals, which the record keeps without a copy.
Value ids_of(const entry_view& entry) {
  Value ids(Json::objectValue);
  for (const auto& [key, name] : {std::pair{entry_key::pid, Json::StaticString("pid")},
                                  {entry_key::sid, Json::StaticString("sid")}, {entry_key::tid, Json::StaticString("tid")}})
    if (const Value* id = entry[key]; id && !id->isNull()) ids[name].copyPayload(*id);
  return ids;
}

std::optional<double> finite_number(const Value& value) {
  const auto n = to_number(value);
  return n && std::isfinite(*n) ? n : std::nullopt;
}

// The entry's `pr` for ordering; 0 when it has none that is a finite number.
double priority_of(const entry_view& entry) {
  const Value* pr = entry[entry_key::pr];
  return pr ? finite_number(*pr).value_or(0) : 0;
}

double cap_of(const Value& value) {
  const auto cap = to_number(value);
  return cap && !std::isnan(*cap) ? *cap : 1;
}

// The remapped provider id and, for the three renames, the id before it.
struct remap_result {
  std::string p;
  std::optional<std::string> p_orig;
};

remap_result remap(entry_view& entry, const std::string& ty, std::vector<std::string>* log) {
  std::string p = text_of(entry[entry_key::p]);
  // The new ids are literals, which the document keeps without a copy.
  auto renamed = [&](const char* to, std::optional<std::string> orig) {
    if (orig && log) log->push_back(ty + ": " + p + " -> " + to);
    *entry[entry_key::p] = Json::StaticString(to);  // a renamed id is never empty, so the entry has its `p`
    return remap_result{to, std::move(orig)};
  };
  if (p == "mobvista") {
    if (log) log->push_back("disabling legacy version of mobvista");
    return renamed("mobvista_disabled", std::nullopt);
  }
  if (p == "mobvista3") return renamed("mobvista", p);
  if (const Value* tid = entry[entry_key::tid]; p == "chartboost" && present_member(tid) && !to_text(*tid).empty()) {
    entry.make(entry_key::pid, "pid").copyPayload(*tid);
    entry.make(entry_key::sid, "sid").copyPayload(*tid);
    if (log) log->push_back(ty + ": chartboost -> pimvel, id " + to_text(*tid));
    *entry[entry_key::p] = Json::StaticString("pimvel");
    return {"pimvel", std::move(p)};
  }
  if (p == "superawesome") {
    if (log) log->push_back("disabling legacy version of superawesome");
    return renamed("superawesome_disabled", std::nullopt);
  }
  if (p == "superawesome2") return renamed("superawesome", p);
  return {std::move(p), std::nullopt};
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

// A provider's start record as its kept entries, in document order, make it: the entry whose {pid, sid,
// tid} it takes (the first; for "admob" each later interstitial one), every `sid` for "adcolony" and
// "vungle", the types for "appodeal". The ids are copied once, when the record is made.
struct provider_parts {
  const entry_view* ids = nullptr;
  std::vector<const Value*> sids;
  std::vector<std::string> types;

  void add(const entry_view& entry, const std::string& p, const std::string& ty) {
    if (!ids || (p == "admob" && ty == "interstitial")) ids = &entry;
    if (p == "adcolony" || p == "vungle")
      if (const Value* sid = entry[entry_key::sid]; sid && !sid->isNull()) sids.push_back(sid);
    if (p == "appodeal" && unit_of_type(ty)) types.push_back(ty);
  }

  Value init_params(const std::string& p) const {
    Value params = ids_of(*ids);
    if (p == "adcolony" || p == "vungle") {
      Value& list = params["sid"] = Value(Json::arrayValue);
      for (const Value* sid : sids) list.append(*sid);
    }
    for (const std::string& type : types) params[type] = true;
    return params;
  }
};

// The hook's dynamic field for a typed key; null for `p`, `ty`, `pr`, `cap` and `par`.
Value* value_field(hook& h, entry_key key) {
  switch (key) {
    case entry_key::pid: return &h.pid;
    case entry_key::sid: return &h.sid;
    case entry_key::tid: return &h.tid;
    case entry_key::s: return &h.s;
    case entry_key::mid: return &h.mid;
    case entry_key::fpe: return &h.fpe;
    case entry_key::v: return &h.v;
    default: return nullptr;
  }
}

// Sets a typed field of the hook (any typed key but `par`) from a `par` value.
void set_typed(hook& h, entry_key key, Value&& value) {
  if (Value* field = value_field(h, key)) *field = std::move(value);
  else if (key == entry_key::p) h.p = to_text(value);
  else if (key == entry_key::ty) h.ty = to_text(value);
  else if (key == entry_key::pr) h.pr = finite_number(value).value_or(0);
  else if (key == entry_key::cap) h.cap = cap_of(value);
}

// `par` keys fill in what the entry lacks (absent or false); a present value is never overwritten.
void apply_par(hook& h, const entry_view& entry, std::optional<engine::JsonReader>& reader) {
  const Value* par_text = entry[entry_key::par];
  const char* text_begin = nullptr;
  const char* text_end = nullptr;
  if (!par_text || !par_text->isString() || !par_text->getString(&text_begin, &text_end) || text_begin == text_end)
    return;
  if (!reader) reader.emplace();
  auto par = reader->decode(std::string_view(text_begin, static_cast<std::size_t>(text_end - text_begin)));
  if (!par || !par->isObject()) return;
  // An entry without keys of its own for the hook's `par` lacks every such key of the text: when the
  // text brings only those, it becomes the hook's `par` whole.
  if (!entry.has_other) {
    bool only_other = true;
    for (auto it = par->begin(), end = par->end(); it != end && only_other; ++it)
      only_other = key_of(name_of(it)) == entry_key::other;
    if (only_other) {
      h.par = std::move(*par);
      return;
    }
  }
  for (auto it = par->begin(), end = par->end(); it != end; ++it) {
    const std::string_view name = name_of(it);
    const entry_key key = key_of(name);
    if (key == entry_key::run_time || key == entry_key::par) continue;
    const Value* own = typed(key)         ? entry[key]
                       : entry.has_other ? entry.entry->find(name.data(), name.data() + name.size())
                                         : nullptr;
    if (present_member(own)) continue;
    if (typed(key)) set_typed(h, key, std::move(*it));
    else *h.par.demand(name.data(), name.data() + name.size()) = std::move(*it);
  }
}

// Fills a fresh hook from a kept entry: a copy of its members after the remap, then what its `par` text
// adds. The hook is made where it stays (a hook holds many values; moving one is not free).
// (Values are copied without the decoder's comments and text offsets, which nothing reads.)
void fill_hook(hook& h, const entry_view& entry, std::string p, std::string ty, double pr,
               std::optional<std::string> p_orig, std::optional<engine::JsonReader>& reader) {
  h.p = std::move(p);
  h.ty = std::move(ty);
  h.pr = pr;
  if (const Value* cap = entry[entry_key::cap]) h.cap = cap_of(*cap);
  for (std::size_t i = 0; i < kTypedKeys; ++i)
    if (Value* field = value_field(h, static_cast<entry_key>(i)); field && entry.members[i])
      field->copyPayload(*entry.members[i]);
  if (entry.has_other)
    for (auto it = entry.entry->begin(), end = entry.entry->end(); it != end; ++it)
      if (const std::string_view name = name_of(it); key_of(name) == entry_key::other)
        h.par.demand(name.data(), name.data() + name.size())->copyPayload(*it);
  apply_par(h, entry, reader);
  h.p_orig = std::move(p_orig);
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
  for (Value& entry : list) {
    if (!entry.isObject()) return false;
    const entry_view view = view_of(entry);
    Value* pr = view[entry_key::pr];
    if (!present_member(view[entry_key::p]) || !present_member(view[entry_key::pid]) || !present_member(pr))
      return false;
    const auto number = finite_number(*pr);
    if (!number) return false;  // ordering needs a number
    if (pr->type() != Json::realValue) *pr = *number;
    if (!present_member(view[entry_key::ty])) return false;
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
  std::vector<bool> keep(entries.size(), true);

  // Remap and remove, last entry first (`kept` runs backwards; `in_order` reads it forwards).
  struct kept_entry {
    entry_view view;
    std::string p, ty;
    std::optional<std::string> p_orig;
    double pr;
  };
  std::vector<kept_entry> kept;
  kept.reserve(entries.size());
  for (std::size_t i = entries.size(); i-- > 0;) {
    entry_view view = view_of(*entries[i]);
    std::string ty = text_of(view[entry_key::ty]);
    remap_result r = remap(view, ty, context.collect_log ? &out.log : nullptr);
    if (const char* reason = removal_reason(r.p, ty, out, context)) {
      if (context.collect_log) out.log.push_back(reason + ty + " / " + r.p);
      keep[i] = false;
      continue;
    }
    const double pr = priority_of(view);
    kept.push_back({view, std::move(r.p), std::move(ty), std::move(r.p_orig), pr});
  }
  const std::size_t kept_count = kept.size();
  auto in_order = [&](std::size_t i) -> kept_entry& { return kept[kept_count - 1 - i]; };

  // Provider records in document order; each unit's hooks are made in ascending `pr` (document order
  // among equals).
  struct placed {
    ad_unit unit;
    double pr;
    std::size_t index;  // document order among the kept entries
  };
  std::vector<placed> order;
  order.reserve(kept_count);
  std::map<std::string, provider_parts> providers;
  for (std::size_t i = 0; i < kept_count; ++i) {
    const kept_entry& k = in_order(i);
    providers[k.p].add(k.view, k.p, k.ty);
    if (const auto unit = unit_of_type(k.ty)) order.push_back({*unit, k.pr, i});
  }
  for (const auto& [p, parts] : providers) out.providers.emplace(p, provider_init{p, parts.init_params(p)});
  std::sort(order.begin(), order.end(), [](const placed& a, const placed& b) {
    return a.unit != b.unit ? a.unit < b.unit : a.pr != b.pr ? a.pr < b.pr : a.index < b.index;
  });
  std::optional<engine::JsonReader> reader;  // made for the first `par` text
  for (auto run = order.begin(); run != order.end();) {
    const auto run_end = std::find_if(run, order.end(), [&](const placed& e) { return e.unit != run->unit; });
    road_map& map = out.road_map[run->unit];
    map.hooks.reserve(static_cast<std::size_t>(run_end - run));
    for (; run != run_end; ++run) {
      kept_entry& k = in_order(run->index);
      fill_hook(map.hooks.emplace_back(), k.view, std::move(k.p), std::move(k.ty), k.pr, std::move(k.p_orig), reader);
    }
    reset_road_map(map);
  }

  // The removed entries leave the document last (the views point into the entries where they stand):
  // the kept ones move up in order, the tail goes.
  if (kept_count != entries.size()) {
    std::size_t to = 0;
    for (std::size_t from = 0; from < entries.size(); ++from) {
      if (!keep[from]) continue;
      if (to != from) entries[to]->swapPayload(*entries[from]);
      ++to;
    }
    list.resize(static_cast<Json::ArrayIndex>(to));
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
