// The runtime's display factories: pictures looked up with the "-hd" rule, texts measured.
#include <algorithm>

#include "engine/events.hpp"
#include "engine/files.hpp"
#include "engine/render/picture_cache.hpp"
#include "engine/renderer.hpp"
#include "engine/runtime.hpp"
#include "engine/system.hpp"
#include "engine/widgets.hpp"

namespace engine {

namespace {

// The last step of the factories below: it inserts the object only when there is a parent, and
// hands the same pointer back, so a caller can create, attach and keep an object in one
// expression. Without a parent the returned pointer is what keeps the object alive.
template <class T>
std::shared_ptr<T> placed(Group* parent, std::shared_ptr<T> object) {
  if (parent) parent->insert(object);
  return object;
}

// Lets texts measure themselves through the renderer while knowing only the TextMetrics interface.
// It holds a plain reference, so it must not outlive the renderer; Runtime declares text_metrics_
// after renderer_, and members are destroyed in reverse order.
class RendererMetrics final : public TextMetrics {
 public:
  explicit RendererMetrics(Renderer& renderer) : renderer_(renderer) {}
  void measure(Text& text) const override { renderer_.measure(text); }
  void measure(BitmapText& text) const override { renderer_.measure(text); }

 private:
  Renderer& renderer_;
};

}  // namespace

std::shared_ptr<const TextMetrics> Runtime::make_text_metrics(Renderer& renderer) {
  return std::make_shared<RendererMetrics>(renderer);
}

Renderer& Runtime::renderer() { return *renderer_; }

std::shared_ptr<Group> Runtime::newGroup(Group* parent) { return placed(parent, Group::make()); }

std::shared_ptr<Container> Runtime::newContainer(Group* parent, double w, double h) {
  return placed(parent, Container::make(w, h));
}

namespace {

// The picture to draw for `image` in `dir`: its file (full path), pixel size and pixels per plain pixel.
struct Picture {
  std::string file;
  int w = 0, h = 0;
  double pixel_ratio = 1;
};

// Shared lookup behind the image factories. It gives nothing both when no file matches and when
// the file's size cannot be read; only the first case is reported here.
std::optional<Picture> find_picture(const Files& files, Renderer& renderer, const std::string& image, Dir dir,
                                    bool hd) {
  const auto chosen = files.image_file(image, dir, hd);
  if (!chosen) {
    renderer.report_missing(image, dir);
    return std::nullopt;
  }
  Picture p;
  if (!renderer.image_size(*chosen, dir, p.w, p.h)) return std::nullopt;
  p.file = files.path(*chosen, dir)->string();
  // A name that differs from the requested one means the "-hd" file was picked, which has two
  // pixels per plain pixel: "a.png" answered by "a-hd.png" gives 2, answered by itself 1.
  p.pixel_ratio = *chosen == image ? 1 : 2;
  return p;
}

}  // namespace

// Goes through find_picture, so merely asking about a missing picture reports it too. The pixel
// size is read but not passed on.
std::optional<Runtime::ResolvedImage> Runtime::resolve_image(const std::string& image, Dir dir) {
  auto picture = find_picture(*files_, *renderer_, image, dir, use_hd());
  if (!picture) return std::nullopt;
  return ResolvedImage{std::move(picture->file), picture->pixel_ratio};
}

// Makes the same "-hd" choice and builds the same full path as find_picture, so the picture
// decoded early is the one drawn later. It bypasses find_picture because that would report missing
// files.
void Runtime::prefetch_images(const std::vector<std::string>& images, Dir dir) {
  for (const std::string& image : images)
    if (const auto chosen = files_->image_file(image, dir, use_hd()))
      if (const auto path = files_->path(*chosen, dir)) render::PictureCache::shared().prefetch(path->string());
}

std::shared_ptr<ImageRect> Runtime::newImageRect(Group* parent, const std::string& image, double w, double h,
                                                 Dir dir) {
  auto picture = resolve_image(image, dir);
  if (!picture) return nullptr;
  return placed(parent, ImageRect::make(image, std::move(picture->file), picture->pixel_ratio, w, h));
}

// The frame stays in plain pixels whichever file was chosen; the pixel ratio stored beside it
// relates the two. A frame 32 wide covers 64 pixels of an "-hd" sheet.
std::shared_ptr<ImageRect> Runtime::newImageFrame(Group* parent, const std::string& image, SheetFrame frame, double w,
                                                  double h, Dir dir) {
  const auto picture = find_picture(*files_, *renderer_, image, dir, use_hd());
  if (!picture) return nullptr;
  auto rect = ImageRect::make(image, picture->file, picture->pixel_ratio, w, h);
  rect->frame = frame;
  return placed(parent, std::move(rect));
}

// Dividing by the ratio keeps the size on screen the same for both variants: a 128x64 "-hd" file
// and its 64x32 plain file both come out as 64x32 content units.
std::shared_ptr<ImageRect> Runtime::newImage(Group* parent, const std::string& image, Dir dir) {
  const auto picture = find_picture(*files_, *renderer_, image, dir, use_hd());
  if (!picture) return nullptr;
  // Natural size: pixels of the plain picture are content units.
  return placed(parent, ImageRect::make(image, picture->file, picture->pixel_ratio, picture->w / picture->pixel_ratio,
                                        picture->h / picture->pixel_ratio));
}

std::shared_ptr<Rect> Runtime::newRect(Group* parent, double x, double y, double w, double h) {
  auto rect = Rect::make(w, h);
  rect->x = x;
  rect->y = y;
  return placed(parent, std::move(rect));
}

std::shared_ptr<Circle> Runtime::newCircle(Group* parent, double x, double y, double radius) {
  auto circle = Circle::make(radius);
  circle->x = x;
  circle->y = y;
  return placed(parent, std::move(circle));
}

std::shared_ptr<Line> Runtime::newLine(Group* parent, double x1, double y1, double x2, double y2) {
  return placed(parent, Line::make(x1, y1, x2, y2));
}

std::shared_ptr<Text> Runtime::newText(Group* parent, const std::string& text, double x, double y,
                                       const std::string& font, double size, double wrapWidth, TextAlign align) {
  auto t = Text::make(text, {font, size, wrapWidth, align}, text_metrics_);
  t->x = x;
  t->y = y;
  return placed(parent, std::move(t));
}

std::shared_ptr<BitmapText> Runtime::newBitmapText(Group* parent, const std::string& text, const std::string& font,
                                                   double size) {
  return placed(parent, BitmapText::make(text, font, size, text_metrics_));
}

std::shared_ptr<PushButton> Runtime::newButton(Group* parent, ButtonOptions options) {
  auto button = std::shared_ptr<PushButton>(new PushButton());
  button->name = options.name;
  // The given size is used only when both sides are positive; a width of 100 with a height of 0
  // still gives the natural size. An empty file name or a missing picture leaves the view null.
  const auto picture = [&](const std::string& file) -> std::shared_ptr<DisplayObject> {
    if (file.empty()) return nullptr;
    auto view = options.width > 0 && options.height > 0
                    ? newImageRect(button.get(), file, options.width, options.height)
                    : newImage(button.get(), file);
    return view;
  };
  button->default_view = picture(options.defaultFile);
  button->over_view = picture(options.overFile);
  // Also reached when a default file was named but could not be found, since the test is on the
  // view and not on the file name.
  if (!button->default_view && options.theme == "widget_theme_android") {
    // Flat faces with a thin edge: light grey, blue while pressed.
    const auto face = [&](double r, double g, double b) -> std::shared_ptr<DisplayObject> {
      auto rect = newRect(button.get(), 0, 0, options.width, options.height);
      rect->setFillColor(r, g, b);
      rect->setStrokeColor(0.45, 0.45, 0.5);
      rect->strokeWidth = 1;
      return rect;
    };
    button->default_view = face(0.88, 0.88, 0.9);
    button->over_view = face(0.55, 0.75, 0.98);
  }
  // Both faces sit at the same place in the button, so the pressed one has to start hidden.
  if (button->over_view) button->over_view->isVisible = false;
  if (!options.label.empty()) {
    // Added after the faces so that it is drawn over them.
    button->label_view = newText(button.get(), options.label, 0, 0, options.font, options.fontSize, 0,
                                 TextAlign::Center);
    button->label_view->setFillColor(0, 0, 0);
  }
  button->metrics_ = text_metrics_;
  Input* input = input_.get();
  // The button stores this listener, so a strong pointer here would form a cycle and the button
  // would never be freed. If the lock fails, the touch counts as not handled.
  std::weak_ptr<PushButton> weak = button;
  button->addTouchListener([weak, input](TouchEvent& event) {
    const auto self = weak.lock();
    return self && self->touch(event, *input);
  });
  // Moved only now, because the faces, the label and the lambdas above read the options.
  button->options = std::move(options);
  return placed(parent, std::move(button));
}

// Builds the dialog without a parent; the caller inserts and removes it. Heights depend on the
// wrapped texts, so the pieces are created first, in back-to-front order, and positioned once
// measured.
std::shared_ptr<Group> Runtime::alert_view(const AlertRecord& alert) {
  constexpr double kPad = 12, kGap = 8, kButtonHeight = 30;
  const Screen& s = screen_;
  auto view = Group::make();
  view->name = "alert_view";
  newRect(view.get(), s.contentCenterX, s.contentCenterY, s.actualContentWidth, s.actualContentHeight)
      ->setFillColor(0, 0, 0, 0.45);

  // On a 320 wide screen this is min(280, 296) = 280, leaving 256 inside the padding; narrower
  // screens shrink the panel.
  const double panel_w = std::min(280.0, s.actualContentWidth - 2 * kPad);
  const double inner = panel_w - 2 * kPad;
  const auto text = [&](const std::string& str, const char* font, double size) {
    auto t = newText(view.get(), str, s.contentCenterX, 0, font, size, inner, TextAlign::Center);
    // Makes y the top edge, so the texts can be stacked downwards by their heights.
    t->anchorY = 0;
    t->setFillColor(0.1, 0.1, 0.1);
    return t;
  };
  // Inserted before the texts so it lies behind them; its height is a placeholder until they are
  // measured.
  auto panel = newRect(view.get(), s.contentCenterX, 0, panel_w, 0);
  panel->setFillColor(0.96, 0.96, 0.96);
  panel->setStrokeColor(0.6, 0.6, 0.6);
  panel->strokeWidth = 1;
  auto title = text(alert.title, "DejaVuSans-Bold.ttf", 16);
  auto message = text(alert.message, "DejaVuSans.ttf", 13);
  const double buttons_h = alert.buttons.empty() ? 0 : kGap + kButtonHeight;
  // With a title 20 high, a message 32 high and buttons: 12 + 20 + 8 + 32 + 38 + 12 = 122.
  panel->height = kPad + title->height + kGap + message->height + buttons_h + kPad;
  panel->y = s.contentCenterY;

  // Rects are placed by their centre, so the top edge is half a height above it: 240 - 61 = 179
  // for a 122 high panel.
  const double top = s.contentCenterY - panel->height / 2;
  title->y = top + kPad;
  message->y = title->y + title->height + kGap;
  const double row_y = message->y + message->height + kGap + kButtonHeight / 2;
  const double n = static_cast<double>(alert.buttons.size());
  // Two buttons in 256 units get (256 - 8) / 2 = 124 each, centred at 94 and 226 around a centre
  // of 160. With no buttons the loop below never uses the value.
  const double button_w = (inner - (n - 1) * kGap) / n;
  for (std::size_t i = 0; i < alert.buttons.size(); ++i) {
    const double x = s.contentCenterX - inner / 2 + button_w / 2 + static_cast<double>(i) * (button_w + kGap);
    newRect(view.get(), x, row_y, button_w, kButtonHeight)->setFillColor(0.85, 0.88, 0.95);
    newText(view.get(), alert.buttons[i], x, row_y, "DejaVuSans.ttf", 13, 0, TextAlign::Center)
        ->setFillColor(0.1, 0.3, 0.8);
  }
  return view;
}

bool Runtime::screenshot(const std::filesystem::path& file) {
  // A window shows alerts as native message boxes; headless, the picture shows the newest open one as
  // the player would see it. The dialog joins the tree for this drawing only: it never takes touches
  // and never shows in dumps.
  std::shared_ptr<Group> dialog;
  if (config_.headless && !alerts_->open().empty()) {
    dialog = alert_view(alerts_->open().back());
    // Inserted last, so it covers everything else on the stage, and before the draw list is built,
    // or it would be absent from the picture.
    stage_->insert(dialog);
  }
  renderer_->build_draw_list(*stage_);
  renderer_->rasterize();
  // The pixels are already drawn, so the dialog can leave the tree before saving, and it is gone
  // even if the save fails.
  if (dialog) dialog->removeSelf();
  return renderer_->save(file);
}

bool Runtime::capture_object(const DisplayObject& object, const std::filesystem::path& file) {
  return renderer_->capture(object, file);
}

}  // namespace engine
