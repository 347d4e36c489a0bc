#pragma once
// The phone's e-mail form, with no recipients: the player picks them. On the desktop every form asked
// for is recorded, so tests read it back. In a window the system's mail client opens through a
// "mailto:" link with the subject and the message; such a link cannot carry a file, so the log says
// where each attachment is. Headless runs open nothing.
#include <filesystem>
#include <string>
#include <vector>

namespace engine {
class Runtime;
}

namespace native {

struct MailAttachment {
  std::filesystem::path file;
  std::string type;  // "image"
};

struct MailRequest {
  std::string subject;
  std::string body;  // plain text
  std::vector<MailAttachment> attachments;
};

// "mailto:?subject=...&body=...": both percent-encoded (all but letters, digits and "-._~"), the
// body's line breaks as CR LF, as mail links carry them.
std::string mailto_link(const MailRequest& request);

class MailForm {
 public:
  explicit MailForm(engine::Runtime& runtime) : runtime_(runtime) {}
  MailForm(const MailForm&) = delete;
  MailForm& operator=(const MailForm&) = delete;

  void show(MailRequest request);
  // Every form asked for, oldest first.
  const std::vector<MailRequest>& shown() const { return shown_; }

 private:
  engine::Runtime& runtime_;
  std::vector<MailRequest> shown_;
};

}  // namespace native
