/*
 * Maps a property name and a JSON value onto one field of a display object: a table of member
 * pointers covers the plain numbers, and a chain of key tests covers the rest. The value's type is
 * checked before anything is stored, so a call that returns false leaves the object as it was.
 */
#include "engine/properties.hpp"

namespace engine {

namespace {

// Writes `out` only on success, so a caller may pass a live field.
bool read_number(const Value& v, double& out) {
  if (!v.isNumeric() || v.isBool()) return false;
  out = v.asDouble();
  return true;
}

bool read_color(const Value& v, Color& out) {
  if (!v.isArray() || v.size() < 3 || v.size() > 4) return false;
  // Channels gather here first, so a bad third entry cannot leave a half-changed colour; [1, 0, 0]
  // gets alpha 1. Values outside 0..1 pass unclamped.
  double c[4] = {0, 0, 0, 1};
  for (Json::ArrayIndex i = 0; i < v.size(); ++i)
    if (!read_number(v[i], c[i])) return false;
  out = {c[0], c[1], c[2], c[3]};
  return true;
}

}  // namespace

bool set_property(DisplayObject& object, std::string_view key, const Value& value) {
  struct NumberField {
    std::string_view name;
    double DisplayObject::*field;
  };
  static constexpr NumberField numbers[] = {
      {"x", &DisplayObject::x},           {"y", &DisplayObject::y},
      {"xScale", &DisplayObject::xScale}, {"yScale", &DisplayObject::yScale},
      {"rotation", &DisplayObject::rotation}, {"alpha", &DisplayObject::alpha},
      {"anchorX", &DisplayObject::anchorX},   {"anchorY", &DisplayObject::anchorY},
      {"width", &DisplayObject::width},       {"height", &DisplayObject::height},
      {"strokeWidth", &DisplayObject::strokeWidth},
  };
  for (const auto& f : numbers)
    if (f.name == key) return read_number(value, object.*f.field);
  if (key == "isVisible" || key == "isHitTestable") {
    if (!value.isBool()) return false;
    (key == "isVisible" ? object.isVisible : object.isHitTestable) = value.asBool();
    return true;
  }
  if (key == "name" || key == "id") {
    if (!value.isString()) return false;
    (key == "name" ? object.name : object.id) = value.asString();
    return true;
  }
  if (key == "blendMode") {
    if (!value.isString()) return false;
    object.blendMode = blend_from_name(value.asString());
    return true;
  }
  if (key == "color" || key == "fill") return read_color(value, object.fill);
  return false;
}

}  // namespace engine
