#pragma once
// The display tree. Objects are shared handles; a group owns its children, a child knows its parent
// weakly. Removing an object makes it (and everything below it) an inert handle: it leaves the tree,
// loses its listeners and answers is_live() false; writes to it are harmless because nothing draws it.
//
// Geometry: an object with a size (image, rect, text, container) spans
// [-anchorX*width, (1-anchorX)*width] x [-anchorY*height, (1-anchorY)*height] in its own frame; its
// frame is placed by translate(x, y) * rotate(rotation, clockwise degrees) * scale(xScale, yScale).
// Groups ignore anchors: their origin is at (x, y). Negative scales mirror.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/callback.hpp"
#include "engine/geometry.hpp"
#include "engine/listener_list.hpp"

namespace engine {

class DisplayObject;
class Group;
class Text;
class BitmapText;

enum class ObjectKind : std::uint8_t { Group, Container, Image, Rect, Circle, Line, Text, BitmapText, Emitter, Button };
const char* kind_name(ObjectKind kind);

enum class BlendMode { Normal, Add, Multiply, Screen };
// "normal", "add", "multiply", "screen"; anything else is normal.
BlendMode blend_from_name(std::string_view name);
const char* blend_name(BlendMode mode);

// Fill filters: applied to the picture of an image (made once and kept, so both renderers draw the
// same texels) and to the colour of a shape.
enum class FilterKind : std::uint8_t { None, Blur, Greyscale, Brightness, Contrast, Saturation, Invert };
// "blur", "greyscale", "brightness", "contrast", "saturation", "invert"; anything else is none.
FilterKind filter_from_name(std::string_view name);
const char* filter_name(FilterKind kind);

struct FillFilter {
  FilterKind kind = FilterKind::None;
  // Blur: the width of the spread in each direction, in pixels of the plain picture, and the Gaussian's
  // sigma (0: a sixth of the size). A blurred image keeps its edges: texels beyond them repeat the border.
  double blur_x = 0, blur_y = 0, sigma_x = 0, sigma_y = 0;
  // Brightness: added to each channel (-1..1, 0 none); contrast and saturation: the factor (1 none).
  double amount = 0;
  bool operator==(const FillFilter&) const = default;
};

enum class TouchPhase : std::uint8_t { Began, Moved, Ended, Cancelled };
const char* phase_name(TouchPhase phase);  // "began", "moved", "ended", "cancelled"
// The touch is over: it ended or was cancelled.
inline bool touch_over(TouchPhase phase) { return phase == TouchPhase::Ended || phase == TouchPhase::Cancelled; }

struct TouchEvent {
  TouchPhase phase = TouchPhase::Began;
  double x = 0, y = 0;            // content units
  double xStart = 0, yStart = 0;  // where the touch began
  int id = 1;                     // the touch's id; 0 after a listener cleared it
  double time_ms = 0;
  std::weak_ptr<DisplayObject> target;  // the object whose listener is being called
};
// Returns true to consume the event (the walk stops there).
using TouchListener = std::function<bool(TouchEvent&)>;

class DisplayObject : public std::enable_shared_from_this<DisplayObject> {
 public:
  DisplayObject(const DisplayObject&) = delete;
  DisplayObject& operator=(const DisplayObject&) = delete;
  virtual ~DisplayObject() = default;

  // Placement and appearance, read and written directly.
  double x = 0, y = 0;
  double xScale = 1, yScale = 1;
  double rotation = 0;  // degrees, clockwise
  double alpha = 1;     // multiplies down the tree
  bool isVisible = true;
  bool isHitTestable = false;  // takes touches even while invisible or fully transparent
  double anchorX = 0.5, anchorY = 0.5;
  double width = 0, height = 0;  // the object's own size; 0 for groups (see contentBounds)
  BlendMode blendMode = BlendMode::Normal;
  Color fill{1, 1, 1, 1};    // fill of shapes; tint of images and texts
  Color stroke{0, 0, 0, 1};  // stroke of shapes and lines
  FillFilter fillFilter;     // of images and shapes
  double strokeWidth = 0;
  std::string name;  // shown in dumps; scenes look objects up by it
  std::string id;

  // What the object is, for switches over object kinds (the renderer, dumps).
  virtual ObjectKind kind() const = 0;
  // The kind's name as dumps and scripts show it: "group", "container", "image", "rect", "circle",
  // "line", "text", "bitmap_text", "emitter", "button".
  const char* type() const { return kind_name(kind()); }

  // The parent group, or null for the stage and removed objects.
  Group* parent() const;
  std::shared_ptr<Group> parent_ptr() const;
  bool is_live() const { return !removed_; }

  // Removes this object from its parent and makes it and its descendants inert.
  void removeSelf();
  void toFront();  // last child of its parent: drawn on top
  void toBack();   // first child of its parent

  void scale(double sx, double sy) { xScale *= sx; yScale *= sy; }
  void setFillColor(double r, double g, double b, double a = 1) { fill = {r, g, b, a}; }
  void setStrokeColor(double r, double g, double b, double a = 1) { stroke = {r, g, b, a}; }

  // Transform from this object's frame to its parent's, and to content coordinates.
  Affine local_transform() const;
  Affine content_transform() const;
  Point localToContent(double lx, double ly) const;
  Point contentToLocal(double cx, double cy) const;
  // Axis-aligned bounds in content coordinates of this object's shape; a group's are those of its
  // children (hidden ones too), a container's its clipping rectangle. A group with nothing inside has
  // bounds at its content position with zero size.
  Bounds contentBounds() const;
  double contentWidth() const { return contentBounds().width(); }
  double contentHeight() const { return contentBounds().height(); }

  // The rectangle this object's own shape spans in its local frame (see the header comment).
  virtual Bounds local_box() const;
  // Does the local point lie on this object's own shape? Groups answer false (their children count).
  virtual bool hit_local(double lx, double ly) const;

  // Touch listeners, called in the order added. A removed object or an empty function gives the
  // empty id. cancel, active and lifeline let an owner keep one as Listening<DisplayObject>.
  ListenerId addTouchListener(TouchListener listener);
  void removeTouchListener(ListenerId listener);
  void cancel(ListenerId listener) { removeTouchListener(listener); }
  bool active(ListenerId listener) const { return listeners_.contains(listener); }
  std::weak_ptr<const void> lifeline() const { return weak_from_this(); }
  void removeTouchListeners();
  bool has_touch_listeners() const;
  // Calls every listener of this object directly (no hit test); true when one consumed the event.
  // Listeners removed while it runs are skipped; listeners added while it runs wait for the next event.
  bool dispatch_touch(TouchEvent& event);
  // The same for the input dispatcher: only listeners added before `serial` (see listener_serial())
  // run, each through `guard`.
  bool deliver_touch(TouchEvent& event, ListenerSerial serial, const Guard& guard);
  ListenerSerial listener_serial() const { return next_listener_; }

 protected:
  DisplayObject() = default;
  friend class Group;
  virtual void mark_removed();

 private:
  std::weak_ptr<Group> parent_;
  bool removed_ = false;
  ListenerList<TouchListener> listeners_;
  ListenerSerial next_listener_ = 1;
  // Scratch of Group::reorder_to_front: which pass of its group's last re-order saw this object, and
  // the place it was given.
  std::uint64_t reorder_mark_ = 0;
  std::size_t reorder_slot_ = 0;
  // The cosine and sine of the rotation they were worked out for: transforms are asked for many times
  // a frame (hit tests, content points, the draw list) and most objects do not turn.
  mutable double turned_for_ = 0, cos_ = 1, sin_ = 0;
};

using ObjectPtr = std::shared_ptr<DisplayObject>;

class Group : public DisplayObject {
 public:
  static std::shared_ptr<Group> make() { return std::shared_ptr<Group>(new Group()); }
  ObjectKind kind() const override { return ObjectKind::Group; }

  // Appends (on top). Takes the object out of its old parent first. Inserting into a removed group
  // makes the object inert too.
  void insert(const ObjectPtr& object);
  // Inserts at a position counted from 1 (1 = the back); positions past the end append.
  void insert(int index, const ObjectPtr& object);
  int numChildren() const { return static_cast<int>(children_.size()); }
  // Child at a position counted from 1; null outside 1..numChildren.
  ObjectPtr child(int index) const;
  const std::vector<ObjectPtr>& children() const { return children_; }
  // Position (from 1) of a child, 0 when it is not a child.
  int index_of(const DisplayObject* object) const;
  void remove(const DisplayObject* object);  // same as object->removeSelf() for a child
  // Brings the listed children to the front in the order given (the last frontmost) in one pass, as
  // toFront on each in turn would; the other children keep their order behind them. Objects that are
  // not children of this group are ignored; an object listed twice counts at its last place.
  void reorder_to_front(std::span<DisplayObject* const> objects);

  bool hit_local(double, double) const override { return false; }
  Bounds local_box() const override { return {}; }

 protected:
  Group() = default;
  void mark_removed() override;

 private:
  friend class DisplayObject;
  void detach(const DisplayObject* object);  // unlink without making inert (re-parenting)
  std::vector<ObjectPtr> children_;
  std::uint64_t reorder_stamp_ = 0;        // raised by each reorder_to_front
  std::vector<ObjectPtr> reorder_buffer_;  // kept so that re-ordering allocates only once
};

// A group that clips what it draws, and the touches it passes on, to a width x height rectangle
// centred on its origin.
class Container : public Group {
 public:
  static std::shared_ptr<Container> make(double w, double h);
  ObjectKind kind() const override { return ObjectKind::Container; }
  // The clipping rectangle (width x height centred on the origin), whatever the anchors.
  Bounds local_box() const override;

 protected:
  Container() = default;
};

// A frame of an image sheet, in pixels of the plain (1x) picture.
struct SheetFrame {
  int x = 0, y = 0, w = 0, h = 0;
};

// A picture drawn at width x height. `image` is the path as asked for ("images/tools/comb.png"); `file`
// is the file actually used ("-hd" twin or plain, in the resource or documents directory). The three
// are found together when the picture is made and stay as they are.
class ImageRect : public DisplayObject {
 public:
  // pixel_ratio: pixels of `file` per pixel of the plain picture (2 for "-hd").
  static std::shared_ptr<ImageRect> make(std::string image, std::string file, double pixel_ratio, double w,
                                         double h);
  ObjectKind kind() const override { return ObjectKind::Image; }
  const std::string& image() const { return image_; }
  const std::string& file() const { return file_; }
  double pixel_ratio() const { return pixel_ratio_; }
  // Shows another picture; the size stays.
  void set_picture(std::string image, std::string file, double pixel_ratio);
  std::optional<SheetFrame> frame;  // set for image-sheet frames

 protected:
  ImageRect() = default;

 private:
  std::string image_, file_;
  double pixel_ratio_ = 1;
};

class Rect : public DisplayObject {
 public:
  static std::shared_ptr<Rect> make(double w, double h);
  ObjectKind kind() const override { return ObjectKind::Rect; }

 protected:
  Rect() = default;
};

// A circle centred on (x, y) whatever the anchors.
class Circle : public DisplayObject {
 public:
  static std::shared_ptr<Circle> make(double radius);
  ObjectKind kind() const override { return ObjectKind::Circle; }
  double radius() const { return radius_; }
  void set_radius(double radius);  // width and height follow (2 * radius)
  bool hit_local(double lx, double ly) const override;
  Bounds local_box() const override { return {-radius_, -radius_, radius_, radius_}; }

 protected:
  Circle() = default;

 private:
  double radius_ = 0;
};

// A polyline in its own frame; its points start at the origin. Lines take no touches. Appended points
// are in the coordinates the line was made with (its parent's, as at creation).
class Line : public DisplayObject {
 public:
  static std::shared_ptr<Line> make(double x1, double y1, double x2, double y2);
  ObjectKind kind() const override { return ObjectKind::Line; }
  void append(double px, double py);
  std::vector<Point> points;  // relative to (x, y)
  bool hit_local(double, double) const override { return false; }
  Bounds local_box() const override;  // the points' box, widened by half the stroke

 protected:
  Line() = default;
  Point start_;  // the first point as given to make()
};

enum class TextAlign { Left, Center, Right };

// Measures texts: sets their width and height from what they show. The runtime's renderer is the one
// its texts use; a text made without one keeps the size it was given.
class TextMetrics {
 public:
  virtual ~TextMetrics() = default;
  virtual void measure(Text& text) const = 0;
  virtual void measure(BitmapText& text) const = 0;
};

struct TextStyle {
  std::string font;  // a file under the resource directory's "fonts/", e.g. "DejaVuSans-Bold.ttf"
  double fontSize = 12;
  double wrapWidth = 0;  // 0: one line
  TextAlign align = TextAlign::Left;
};

// TTF text. Width and height are measured when the text is made and whenever it changes; with a wrap
// width the text wraps to it.
class Text : public DisplayObject {
 public:
  static std::shared_ptr<Text> make(std::string text = {}, TextStyle style = {},
                                    std::weak_ptr<const TextMetrics> metrics = {});
  ObjectKind kind() const override { return ObjectKind::Text; }
  const std::string& text() const { return text_; }
  void set_text(std::string text);  // measured again
  const std::string& font() const { return style_.font; }
  double fontSize() const { return style_.fontSize; }
  double wrapWidth() const { return style_.wrapWidth; }
  TextAlign align() const { return style_.align; }

 protected:
  Text() = default;

 private:
  void measure();
  std::string text_;
  TextStyle style_;
  std::weak_ptr<const TextMetrics> metrics_;
};

// Text drawn from a glyph page ("fonts/<name>.png" with its "fonts/<name>.json" descriptor), measured
// as a Text is.
class BitmapText : public DisplayObject {
 public:
  // font: the descriptor's name, e.g. "open_sans_regular_64".
  static std::shared_ptr<BitmapText> make(std::string text = {}, std::string font = {}, double fontSize = 15,
                                          std::weak_ptr<const TextMetrics> metrics = {});
  ObjectKind kind() const override { return ObjectKind::BitmapText; }
  const std::string& text() const { return text_; }
  void set_text(std::string text);  // measured again
  const std::string& font() const { return font_; }
  double fontSize() const { return font_size_; }

 protected:
  BitmapText() = default;

 private:
  void measure();
  std::string text_, font_;
  double font_size_ = 15;
  std::weak_ptr<const TextMetrics> metrics_;
};

// The object as the group it is (a group, container or button), or null.
const Group* as_group(const DisplayObject& object);
Group* as_group(DisplayObject& object);

// Walks a subtree in drawing order: an object, then its children from the back to the front.
void for_each_back_to_front(const ObjectPtr& root, const std::function<void(DisplayObject&)>& fn);

// Finds the first live object named `name` in `root`'s subtree, root included (depth first, drawing
// order), or null.
ObjectPtr find_by_name(const ObjectPtr& root, std::string_view name);

}  // namespace engine
