// The consent configuration answer and the older EU notice's state file, separated by a NUL byte. An
// answer that asks for a notice builds it headless; it runs until it closes by itself (or a moment), then is
// removed. The state file is read as the older notice reads it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/json.hpp"
#include "engine/runtime.hpp"
#include "fuzz/headless_app.hpp"
#include "promo/crosspromo_entry.hpp"
#include "promo/eu_policy.hpp"
#include "promo/lib_gdpr_notice.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\0');
  app::App& app = fuzzing::headless_app();
  static const promo::BannerControl banner;
  static promo::LibGdprNotice module(app, banner);

  fuzzing::put_file(fuzzing::documents_dir(), promo::eu_policy::kFile,
                    cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1));
  promo::eu_policy::load_eu_privacy(app);

  const auto answer = engine::json_decode(input.substr(0, cut));
  if (!answer || !answer->isObject() || !(*answer)["t"].isString() || (*answer)["t"].asString() == "e") return 0;
  const promo::NoticeParams params = promo::notice_params(*answer, "https://www.pimvel.example/privacy");
  fuzzing::check(promo::is_http_url(params.privacy_address));
  auto notice = std::make_shared<promo::ConsentNotice>(app, module, params);
  app.rt.stage().insert(notice->group);
  notice->create();
  app.rt.step();
  app.rt.advance(params.close_time > 0 && params.close_time <= 1000 ? params.close_time + 50 : 50);
  notice->destroy();
  app.rt.step();
  return 0;
}
