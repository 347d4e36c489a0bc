/*
 * Records each mail request, then, outside headless runs, hands the system a mail link built from
 * it. The body's line breaks are made uniform before encoding, since afterwards no raw break is
 * left to find.
 */
#include "native/mail_form.hpp"

#include <utility>

#include "engine/runtime.hpp"
#include "engine/system.hpp"

namespace native {

namespace {

void percent_encode(std::string& out, const std::string& text) {
  constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : text) {
    // Unsigned, so bytes above 127 still give table indexes from 0 to 15: é in UTF-8 becomes
    // %C3%A9.
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
}

// Line breaks as CR LF, whichever way the text has them.
std::string crlf_lines(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      out += "\r\n";
      // Skips the LF of a CR LF pair, so the pair yields one break, not two.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::string mailto_link(const MailRequest& request) {
  std::string link = "mailto:?subject=";
  percent_encode(link, request.subject);
  link += "&body=";
  percent_encode(link, crlf_lines(request.body));
  return link;
}

void MailForm::show(MailRequest request) {
  shown_.push_back(std::move(request));
  if (runtime_.config().headless) return;
  // `request` has been moved from, so the link is built from the stored entry; this reference
  // holds until the next push_back.
  const MailRequest& shown = shown_.back();
  if (!runtime_.system().open_mail_link(mailto_link(shown))) runtime_.log("Mail: no mail client opened");
  for (const MailAttachment& a : shown.attachments)
    runtime_.log("Mail: attach the " + a.type + " " + a.file.string());
}

}  // namespace native
