/*
 * Keeps the display tree, its geometry and its touch listeners. A group owns its children through
 * shared pointers while they point back weakly, so each change of place must update both the child
 * list and the back pointer. Coordinates flow through local_transform, which content_transform
 * chains up the parents; conversions and bounds build on that. Detaching only takes an object out
 * of its group, whereas marking it removed also drops its listeners and reaches down the whole
 * subtree. Text kinds get measured again whenever their text is set.
 */
#include "engine/display.hpp"

#include <algorithm>
#include <bit>

namespace engine {

// Matching is exact and in lower case; any other name, the empty one included, gives Normal.
BlendMode blend_from_name(std::string_view name) {
  if (name == "add") return BlendMode::Add;
  if (name == "multiply") return BlendMode::Multiply;
  if (name == "screen") return BlendMode::Screen;
  return BlendMode::Normal;
}

const char* blend_name(BlendMode mode) {
  switch (mode) {
    case BlendMode::Add: return "add";
    case BlendMode::Multiply: return "multiply";
    case BlendMode::Screen: return "screen";
    case BlendMode::Normal: break;
  }
  return "normal";
}

namespace {
struct FilterName {
  FilterKind kind;
  const char* name;
};
// Read in both directions by the two lookups below. None has no row, so it reaches their
// fallbacks, as does an unknown name.
constexpr FilterName kFilterNames[] = {
    {FilterKind::Blur, "blur"},           {FilterKind::Greyscale, "greyscale"},
    {FilterKind::Brightness, "brightness"}, {FilterKind::Contrast, "contrast"},
    {FilterKind::Saturation, "saturation"}, {FilterKind::Invert, "invert"},
};
}  // namespace

FilterKind filter_from_name(std::string_view name) {
  for (const auto& f : kFilterNames)
    if (name == f.name) return f.kind;
  return FilterKind::None;
}

const char* filter_name(FilterKind kind) {
  for (const auto& f : kFilterNames)
    if (kind == f.kind) return f.name;
  return "none";
}

const char* phase_name(TouchPhase phase) {
  switch (phase) {
    case TouchPhase::Began: return "began";
    case TouchPhase::Moved: return "moved";
    case TouchPhase::Ended: return "ended";
    case TouchPhase::Cancelled: return "cancelled";
  }
  // Reached only by a value outside the enumeration.
  return "began";
}

const char* kind_name(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::Group: return "group";
    case ObjectKind::Container: return "container";
    case ObjectKind::Image: return "image";
    case ObjectKind::Rect: return "rect";
    case ObjectKind::Circle: return "circle";
    case ObjectKind::Line: return "line";
    case ObjectKind::Text: return "text";
    case ObjectKind::BitmapText: return "bitmap_text";
    case ObjectKind::Emitter: return "emitter";
    case ObjectKind::Button: return "button";
  }
  return "object";
}

// ---------------------------------------------------------------------------------------------
// Tree

Group* DisplayObject::parent() const { return parent_.lock().get(); }
std::shared_ptr<Group> DisplayObject::parent_ptr() const { return parent_.lock(); }

void DisplayObject::removeSelf() {
  if (const auto p = parent_.lock()) p->detach(this);
  mark_removed();
}

// Leaves the parent's child list alone; taking the object out of that list is the work of
// detach().
void DisplayObject::mark_removed() {
  removed_ = true;
  parent_.reset();
  listeners_.clear();
}

// Removes the whole subtree: each child is marked in turn, and a child that is itself a group goes
// on to its own children.
void Group::mark_removed() {
  DisplayObject::mark_removed();
  // Moved out first: marking a child may drop the last owner of something still being walked.
  std::vector<ObjectPtr> children = std::move(children_);
  children_.clear();
  for (const auto& child : children) child->mark_removed();
}

void DisplayObject::toFront() {
  const auto p = parent_.lock();
  if (!p) return;
  auto& kids = p->children_;
  const auto it = std::find_if(kids.begin(), kids.end(), [this](const ObjectPtr& c) { return c.get() == this; });
  // Moves the object to the end and closes the gap, keeping the order of the others: B in A B C D
  // gives A C D B.
  if (it != kids.end()) std::rotate(it, it + 1, kids.end());
}

void DisplayObject::toBack() {
  const auto p = parent_.lock();
  if (!p) return;
  auto& kids = p->children_;
  const auto it = std::find_if(kids.begin(), kids.end(), [this](const ObjectPtr& c) { return c.get() == this; });
  // The mirror case: C in A B C D gives C A B D.
  if (it != kids.end()) std::rotate(kids.begin(), it, it + 1);
}

// One past the last place appends. When the object is already a child here the index is one too
// high after the detach, and the clamp in the other overload corrects it.
void Group::insert(const ObjectPtr& object) { insert(numChildren() + 1, object); }

void Group::insert(int index, const ObjectPtr& object) {
  // A removed object cannot be put back into a tree.
  if (!object || !object->is_live()) return;
  // Refuse cycles: the object may not be this group or one of its ancestors.
  for (const DisplayObject* up = this; up; up = up->parent())
    if (up == object.get()) return;
  const ObjectPtr keep = object;  // the old parent may hold the only other reference
  if (const auto old = object->parent_.lock()) old->detach(object.get());
  // A removed group takes no children. The object has left its old parent by now, so it is marked
  // removed too instead of being left without a place.
  if (!is_live()) {
    object->mark_removed();
    return;
  }
  // Clamped after the detach, since that may have shortened this very list: with three children,
  // moving one to index 4 leaves two, so 4 becomes 3 and the position is 2, the end.
  const int position = std::clamp(index, 1, numChildren() + 1) - 1;
  children_.insert(children_.begin() + position, keep);
  // shared_from_this() needs the group to be owned by a shared_ptr already.
  object->parent_ = std::static_pointer_cast<Group>(shared_from_this());
  object->reorder_mark_ = 0;  // a mark of the old group's re-ordering means nothing here
}

// Indices count from 1; anything out of range gives null.
ObjectPtr Group::child(int index) const {
  if (index < 1 || index > numChildren()) return nullptr;
  return children_[static_cast<std::size_t>(index - 1)];
}

// Counts from 1 like child(), so 0 is free to mean "not a child".
int Group::index_of(const DisplayObject* object) const {
  for (std::size_t i = 0; i < children_.size(); ++i)
    if (children_[i].get() == object) return static_cast<int>(i) + 1;
  return 0;
}

void Group::remove(const DisplayObject* object) {
  const int index = index_of(object);
  // child() returns an owning pointer that lasts through the call, so the object outlives its
  // removal from the list.
  if (index > 0) child(index)->removeSelf();
}

// Puts the listed children last, in the order listed, and keeps the others in their old order
// before them. With children A B C D and the list C, A: A gets slot 3, C slot 2, B and D take 0
// and 1, giving B D C A. When an object is listed twice its last mention counts, as the list is
// read backwards.
void Group::reorder_to_front(std::span<DisplayObject* const> objects) {
  // Marks instead of searches: listed children get this pass's mark, then, from the last listed
  // backwards, the places at the end; a second listing finds its object placed already.
  const std::uint64_t listed = ++reorder_stamp_ * 2, placed = listed + 1;
  // Parents are compared by ownership, which needs no lock() for each object: two weak pointers
  // share an owner when neither orders before the other.
  const std::weak_ptr<DisplayObject> self = weak_from_this();
  const auto is_child = [&self](const DisplayObject* o) {
    return !o->parent_.owner_before(self) && !self.owner_before(o->parent_);
  };
  for (DisplayObject* o : objects)
    if (o && is_child(o)) o->reorder_mark_ = listed;
  std::size_t back = children_.size();
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    DisplayObject* o = *it;
    // A finished pass leaves only odd marks or 0, while this one is even. An object of another
    // group is therefore skipped even if that group has reached the same stamp.
    if (!o || o->reorder_mark_ != listed) continue;
    o->reorder_mark_ = placed;
    o->reorder_slot_ = --back;
  }
  if (back == children_.size()) return;  // nothing listed lives here

  // The buffer's storage is kept between calls, so repeated re-ordering need not allocate once it
  // is large enough.
  std::vector<ObjectPtr> next = std::move(reorder_buffer_);
  next.clear();
  next.resize(children_.size());
  // Unlisted children fill the places from 0 up to just below the last slot handed out, so each
  // place is filled exactly once.
  std::size_t front = 0;
  for (ObjectPtr& child : children_) {
    const std::size_t at = child->reorder_mark_ == placed ? child->reorder_slot_ : front++;
    next[at] = std::move(child);
  }
  children_.swap(next);
  // These are the old, emptied pointers; only their storage is worth keeping.
  next.clear();
  reorder_buffer_ = std::move(next);
}

// Leaves the object live and its listeners in place, which is what lets insert() move it between
// groups. The back pointer is reset before the erase, because the erase may destroy the object.
void Group::detach(const DisplayObject* object) {
  const auto it = std::find_if(children_.begin(), children_.end(),
                               [object](const ObjectPtr& c) { return c.get() == object; });
  if (it == children_.end()) return;
  (*it)->parent_.reset();
  children_.erase(it);
}

// ---------------------------------------------------------------------------------------------
// Geometry

Affine DisplayObject::local_transform() const {
  // Sine and cosine are worked out again only when the rotation changes. Comparing bits lets a NaN
  // match itself, where == would recompute it on every call.
  if (std::bit_cast<std::uint64_t>(rotation) != std::bit_cast<std::uint64_t>(turned_for_)) {  // bit for bit
    const Affine turn = Affine::rotate_degrees(rotation);
    turned_for_ = rotation;
    cos_ = turn.a;
    sin_ = turn.b;
  }
  // A point is scaled first, then turned, then moved: with x 10, xScale 2 and no rotation, local x
  // 3 lands at 16. The anchor plays no part here; it shifts local_box() instead.
  return Affine::translate(x, y) * Affine{cos_, sin_, -sin_, cos_, 0, 0} * Affine::scale(xScale, yScale);
}

Affine DisplayObject::content_transform() const {
  Affine t = local_transform();
  // Each ancestor is multiplied in from the left, so it acts after everything below it.
  for (const Group* up = parent(); up; up = up->parent()) t = up->local_transform() * t;
  return t;
}

Point DisplayObject::localToContent(double lx, double ly) const { return content_transform().apply(lx, ly); }

Point DisplayObject::contentToLocal(double cx, double cy) const {
  return content_transform().inverse().apply(cx, cy);
}

// The local origin sits at the anchor: width 100 with anchorX 0.5 spans -50 to 50, with anchorX 0
// it spans 0 to 100.
Bounds DisplayObject::local_box() const {
  return {-anchorX * width, -anchorY * height, (1 - anchorX) * width, (1 - anchorY) * height};
}

// Always centred on the origin, whatever the anchor is set to.
Bounds Container::local_box() const { return {-width / 2, -height / 2, width / 2, height / 2}; }

bool DisplayObject::hit_local(double lx, double ly) const { return local_box().contains(lx, ly); }

// Measured from the local origin regardless of the anchor, with the rim counted as inside.
// Comparing squares avoids a square root.
bool Circle::hit_local(double lx, double ly) const { return lx * lx + ly * ly <= radius_ * radius_; }

// Spans the points and adds half the stroke on every side: (0, 0) to (100, 0) with a stroke of 10
// gives -5 to 105 across and -5 to 5 down. Without points it is a default Bounds, with no stroke
// added.
Bounds Line::local_box() const {
  if (points.empty()) return {};
  Bounds b{points[0].x, points[0].y, points[0].x, points[0].y};
  for (const Point& p : points) {
    b.xMin = std::min(b.xMin, p.x);
    b.yMin = std::min(b.yMin, p.y);
    b.xMax = std::max(b.xMax, p.x);
    b.yMax = std::max(b.yMax, p.y);
  }
  const double half = strokeWidth / 2;
  return {b.xMin - half, b.yMin - half, b.xMax + half, b.yMax + half};
}

namespace {

struct BoundsAcc {
  Bounds b;
  bool any = false;
  void add(const Point& p) {
    // The first point sets the box; growing it from the default one would pull in a corner that no
    // object has.
    if (!any) {
      b = {p.x, p.y, p.x, p.y};
      any = true;
      return;
    }
    b.xMin = std::min(b.xMin, p.x);
    b.yMin = std::min(b.yMin, p.y);
    b.xMax = std::max(b.xMax, p.x);
    b.yMax = std::max(b.yMax, p.y);
  }
  // All four corners are needed, since a rotation can make any of them the extreme: a box of 100
  // by 20 turned by 90 degrees spans 20 by 100.
  void add_box(const Affine& t, const Bounds& box) {
    add(t.apply(box.xMin, box.yMin));
    add(t.apply(box.xMax, box.yMin));
    add(t.apply(box.xMax, box.yMax));
    add(t.apply(box.xMin, box.yMax));
  }
};

// Adds what `object` spans under the content transform `t` (its own transform included).
void accumulate(const DisplayObject& object, const Affine& t, BoundsAcc& acc) {
  const Group* group = as_group(object);
  // A container counts as its own box and its children are not looked at, even where they stick
  // out. Other groups, buttons included, span just what their children do, so an empty one adds
  // nothing.
  if (!group || object.kind() == ObjectKind::Container) {
    acc.add_box(t, object.local_box());
    return;
  }
  for (const auto& child : group->children()) accumulate(*child, t * child->local_transform(), acc);
}

}  // namespace

Bounds DisplayObject::contentBounds() const {
  const Affine t = content_transform();
  BoundsAcc acc;
  accumulate(*this, t, acc);
  // A group with nothing in it still gets a position: a box of no size at its origin.
  if (!acc.any) acc.add(t.apply(0, 0));
  return acc.b;
}

// ---------------------------------------------------------------------------------------------
// Touch listeners

ListenerId DisplayObject::addTouchListener(TouchListener listener) {
  // A removed object takes no listeners, and an empty function is refused here rather than failing
  // when a touch arrives.
  if (removed_ || !listener) return {};
  const ListenerId added = next_listener_id(next_listener_);
  listeners_.add(added, std::move(listener));
  return added;
}

void DisplayObject::removeTouchListener(ListenerId listener) { listeners_.remove(listener); }

void DisplayObject::removeTouchListeners() { listeners_.clear(); }

bool DisplayObject::has_touch_listeners() const { return !listeners_.empty(); }

// With an empty guard the listeners run directly, so an exception from one reaches the caller.
bool DisplayObject::dispatch_touch(TouchEvent& event) { return deliver_touch(event, next_listener_, Guard{}); }

bool DisplayObject::deliver_touch(TouchEvent& event, ListenerSerial serial, const Guard& guard) {
  // A listener may remove this object, dropping its last owner: hold on to it.
  const auto self = weak_from_this().lock();
  bool consumed = false;
  listeners_.for_each(
      [&](TouchListener& fn) {
        // Set anew for each listener, because they all share the one event.
        event.target = weak_from_this();
        // The call stands before the || so that each listener is asked even after an earlier one
        // has consumed the touch. A listener that fails under the guard counts as not consuming.
        consumed = ask_guarded(guard, "touch listener", fn, event) || consumed;
      },
      serial);
  return consumed;
}

// ---------------------------------------------------------------------------------------------
// Kinds

std::shared_ptr<Container> Container::make(double w, double h) {
  auto c = std::shared_ptr<Container>(new Container());
  c->width = w;
  c->height = h;
  return c;
}

std::shared_ptr<ImageRect> ImageRect::make(std::string image, std::string file, double pixel_ratio, double w,
                                           double h) {
  auto r = std::shared_ptr<ImageRect>(new ImageRect());
  r->set_picture(std::move(image), std::move(file), pixel_ratio);
  r->width = w;
  r->height = h;
  return r;
}

void ImageRect::set_picture(std::string image, std::string file, double pixel_ratio) {
  image_ = std::move(image);
  file_ = std::move(file);
  pixel_ratio_ = pixel_ratio;
}

std::shared_ptr<Rect> Rect::make(double w, double h) {
  auto r = std::shared_ptr<Rect>(new Rect());
  r->width = w;
  r->height = h;
  return r;
}

std::shared_ptr<Circle> Circle::make(double radius) {
  auto c = std::shared_ptr<Circle>(new Circle());
  c->set_radius(radius);
  return c;
}

// Width and height follow the radius because local_box() reads them, while hit_local() reads the
// radius itself.
void Circle::set_radius(double radius) {
  radius_ = radius;
  width = height = 2 * radius;
}

// The first end becomes the object's position and the points are stored relative to it: (10, 20)
// to (40, 60) gives x 10, y 20 and the points (0, 0) and (30, 40).
std::shared_ptr<Line> Line::make(double x1, double y1, double x2, double y2) {
  auto l = std::shared_ptr<Line>(new Line());
  l->x = x1;
  l->y = y1;
  l->start_ = {x1, y1};
  l->strokeWidth = 1;
  l->points = {{0, 0}, {x2 - x1, y2 - y1}};
  return l;
}

// Takes the coordinates make() took. It subtracts the stored start, not the current x and y, so
// moving the line in between does not bend it: after a start at (10, 20), appending (50, 20)
// stores (40, 0).
void Line::append(double px, double py) { points.push_back({px - start_.x, py - start_.y}); }

std::shared_ptr<Text> Text::make(std::string text, TextStyle style, std::weak_ptr<const TextMetrics> metrics) {
  auto t = std::shared_ptr<Text>(new Text());
  t->text_ = std::move(text);
  t->style_ = std::move(style);
  t->metrics_ = std::move(metrics);
  // Comes last, as measuring needs the text, style and metrics in place.
  t->measure();
  return t;
}

void Text::set_text(std::string text) {
  text_ = std::move(text);
  measure();
}

// The metrics are held weakly; once their owner is gone the text can still change, but nothing is
// measured again.
void Text::measure() {
  if (const auto metrics = metrics_.lock()) metrics->measure(*this);
}

std::shared_ptr<BitmapText> BitmapText::make(std::string text, std::string font, double fontSize,
                                             std::weak_ptr<const TextMetrics> metrics) {
  auto t = std::shared_ptr<BitmapText>(new BitmapText());
  t->text_ = std::move(text);
  t->font_ = std::move(font);
  t->font_size_ = fontSize;
  t->metrics_ = std::move(metrics);
  t->measure();
  return t;
}

void BitmapText::set_text(std::string text) {
  text_ = std::move(text);
  measure();
}

void BitmapText::measure() {
  if (const auto metrics = metrics_.lock()) metrics->measure(*this);
}

// ---------------------------------------------------------------------------------------------
// Walks

const Group* as_group(const DisplayObject& object) {
  // The cast relies on kind() alone, so a new kind derived from Group must be added to the first
  // cases, or the walks and bounds will treat it as a leaf.
  switch (object.kind()) {
    case ObjectKind::Group:
    case ObjectKind::Container:
    case ObjectKind::Button: return static_cast<const Group*>(&object);
    case ObjectKind::Image:
    case ObjectKind::Rect:
    case ObjectKind::Circle:
    case ObjectKind::Line:
    case ObjectKind::Text:
    case ObjectKind::BitmapText:
    case ObjectKind::Emitter: return nullptr;
  }
  return nullptr;
}

Group* as_group(DisplayObject& object) {
  // Casting const away is sound here, because the object came in as non-const.
  return const_cast<Group*>(as_group(static_cast<const DisplayObject&>(object)));
}

void for_each_back_to_front(const ObjectPtr& root, const std::function<void(DisplayObject&)>& fn) {
  if (!root) return;
  // A parent comes before its children, and the children are read only afterwards, so changes fn
  // makes to them here are already seen.
  fn(*root);
  if (const Group* group = as_group(*root)) {
    // A copy: fn may reorder or remove children.
    const std::vector<ObjectPtr> children = group->children();
    // The copy also owns the children, so one that fn removes during the walk is still visited.
    for (const auto& child : children) for_each_back_to_front(child, fn);
  }
}

// Searches depth first and returns the first match, the root itself included; a removed object is
// skipped with all below it.
ObjectPtr find_by_name(const ObjectPtr& root, std::string_view name) {
  if (!root || !root->is_live()) return nullptr;
  if (root->name == name) return root;
  if (const Group* group = as_group(*root))
    for (const auto& child : group->children())
      if (auto found = find_by_name(child, name)) return found;
  return nullptr;
}

}  // namespace engine
