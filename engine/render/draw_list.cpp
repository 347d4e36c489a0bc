/*
 * Walks a display tree depth first and appends its shapes, pictures and texts to one draw list as
 * coloured triangles in target pixels. Transform, alpha and clip are passed down by value, so
 * siblings don't affect each other, while vertices, indices and commands pile up in the shared
 * list in drawing order. Each piece first gets a batch from command(), then adds its vertices and
 * triangles to it. Pictures and fonts come from the DrawSources as pointers and references that
 * the list doesn't own.
 */
#include "engine/render/draw_list.hpp"

#include <algorithm>
#include <cmath>

#include "engine/particles.hpp"
#include "engine/render/filters.hpp"

namespace engine::render {

namespace {

struct Colour {
  std::uint8_t r, g, b, a;
};

// Premultiplied, as both backends blend.
Colour premultiplied(const Color& c, double alpha) {
  // Alpha is clamped before it scales the channels. Red 1 with fill alpha 0.5 under alpha 0.5
  // gives a = 0.25, so both red and alpha become 64.
  const double a = std::clamp(c.a * alpha, 0.0, 1.0);
  const auto u8 = [](double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); };
  return {u8(c.r * a), u8(c.g * a), u8(c.b * a), u8(a)};
}

// A shape's fill after its fill filter.
Color fill_of(const DisplayObject& o) {
  // The filter needs the plain colour, so it runs before premultiplied(); it leaves the fill's own
  // alpha as it is.
  return o.fillFilter.kind == FilterKind::None ? o.fill : filter_color(o.fill, o.fillFilter);
}

// Texture coordinates of two opposite corners. The all-zero default serves solid quads, which have
// no texture.
struct Uv {
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

// State of one walk. A Command& from command() points into list_.commands, so the next command()
// call may move it: finish one batch before asking for another.
class Builder {
 public:
  Builder(DrawList& list, double scale, DrawSources& sources) : list_(list), scale_(scale), sources_(sources) {}

  void visit(const DisplayObject& o, const Affine& parent, double parent_alpha, const Clip& clip) {
    if (!o.isVisible || !o.is_live()) return;
    // An object can't be more opaque than its parent: 0.5 inside 0.5 draws at 0.25, and an alpha
    // above 1 counts as 1.
    const double alpha = parent_alpha * std::min(1.0, o.alpha);
    // Zero or negative alpha drops the whole subtree, not just this object.
    if (!(alpha > 0)) return;
    // The object's own transform applies first, then the parent's.
    const Affine t = parent * o.local_transform();
    switch (o.kind()) {
      case ObjectKind::Container: {
        // Only containers narrow the clip; groups and buttons hand theirs on unchanged. An empty
        // result ends the subtree here.
        const Clip inner = clip_of(o, t, clip);
        if (inner.w <= 0 || inner.h <= 0) return;
        for (const auto& child : static_cast<const Group&>(o).children()) visit(*child, t, alpha, inner);
        break;
      }
      case ObjectKind::Group:
      case ObjectKind::Button:
        for (const auto& child : static_cast<const Group&>(o).children()) visit(*child, t, alpha, clip);
        break;
      case ObjectKind::Image: draw_image(static_cast<const ImageRect&>(o), t, alpha, clip); break;
      case ObjectKind::Rect: draw_rect(o, t, alpha, clip); break;
      case ObjectKind::Circle: draw_circle(static_cast<const Circle&>(o), t, alpha, clip); break;
      case ObjectKind::Line: draw_line(static_cast<const Line&>(o), t, alpha, clip); break;
      case ObjectKind::Text: draw_text(static_cast<const Text&>(o), t, alpha, clip); break;
      case ObjectKind::BitmapText: draw_bitmap_text(static_cast<const BitmapText&>(o), t, alpha, clip); break;
      case ObjectKind::Emitter: draw_emitter(static_cast<const Emitter&>(o), parent, alpha, clip); break;
    }
  }

 private:
  // Reuses the last batch if texture, blend and clip all match, else starts a new one. Earlier
  // batches aren't searched, because joining one would change what is drawn on top: two solid
  // rectangles with a picture between them need three commands.
  Command& command(const Picture* tex, BlendMode mode, const Clip& clip) {
    auto& cmds = list_.commands;
    if (!cmds.empty()) {
      Command& last = cmds.back();
      if (last.texture == tex && last.mode == mode && last.clip == clip) return last;
    }
    cmds.push_back({tex, mode, clip, static_cast<int>(list_.vertices.size()), 0,
                    static_cast<int>(list_.indices.size()), 0});
    return cmds.back();
  }

  // Returns the vertex's index counted from the command's first vertex, not from the start of the
  // list. It must be the last command, or its vertices would no longer lie in one run.
  int vertex(Command& c, const Affine& t, double lx, double ly, Colour k, float u = 0, float v = 0) {
    const Point p = t.apply(lx, ly);
    list_.vertices.push_back({static_cast<float>(p.x), static_cast<float>(p.y), k.r, k.g, k.b, k.a, u, v});
    return c.vertex_count++;
  }

  void triangle(Command& c, int a, int b, int d) {
    list_.indices.push_back(a);
    list_.indices.push_back(b);
    list_.indices.push_back(d);
    c.index_count += 3;
  }

  // Four corners in order around, drawn as the triangles (0, 1, 2) and (0, 2, 3).
  void quad4(Command& c, const Affine& t, const Point (&p)[4], Colour k, const Uv& uv = {}) {
    const float us[4] = {uv.u0, uv.u1, uv.u1, uv.u0}, vs[4] = {uv.v0, uv.v0, uv.v1, uv.v1};
    int n[4];
    for (int i = 0; i < 4; ++i) n[i] = vertex(c, t, p[i].x, p[i].y, k, us[i], vs[i]);
    triangle(c, n[0], n[1], n[2]);
    triangle(c, n[0], n[2], n[3]);
  }

  void quad(Command& c, const Affine& t, const Bounds& box, Colour k, const Uv& uv = {}) {
    // Clockwise on a y-down screen from the top left, the order in which quad4 hands out the
    // corners of uv.
    const Point p[4] = {{box.xMin, box.yMin}, {box.xMax, box.yMin}, {box.xMax, box.yMax}, {box.xMin, box.yMax}};
    quad4(c, t, p, k, uv);
  }

  // A picture (its texels uv, in 0..1) over `box`, cut down to the picture's visible texels with one
  // texel to spare for the filtering: the rest is fully transparent and changes nothing in any blend.
  void picture_quad(const Picture& pic, BlendMode mode, const Clip& clip, const Affine& t, const Bounds& box,
                    Colour k, Uv uv) {
    if (pic.x1 <= pic.x0 || pic.y1 <= pic.y0) return;  // nothing visible
    const double w = pic.w, h = pic.h;
    // Visible range in 0..1, widened by the spare texel but kept inside the picture. For w = 100
    // and texels 20 to 60 it is 0.19 to 0.61.
    const double vx0 = std::max(0, pic.x0 - 1) / w, vx1 = std::min(pic.w, pic.x1 + 1) / w;
    const double vy0 = std::max(0, pic.y0 - 1) / h, vy1 = std::min(pic.h, pic.y1 + 1) / h;
    Bounds b = box;
    // Cutting needs a uv range that runs forwards; an empty or reversed one is drawn whole, which
    // also keeps the divisions below from dividing by zero.
    if (uv.u1 > uv.u0 && uv.v1 > uv.v0) {
      // Box units per whole texture. With uv 0..1 on a box from 0 to 200, su is 200 and the range
      // 0.19 to 0.61 becomes 38 to 122.
      const double su = box.width() / (uv.u1 - uv.u0), sv = box.height() / (uv.v1 - uv.v0);
      const double nu0 = std::max<double>(uv.u0, vx0), nu1 = std::min<double>(uv.u1, vx1);
      const double nv0 = std::max<double>(uv.v0, vy0), nv1 = std::min<double>(uv.v1, vy1);
      if (nu0 >= nu1 || nv0 >= nv1) return;
      b = {box.xMin + (nu0 - uv.u0) * su, box.yMin + (nv0 - uv.v0) * sv, box.xMin + (nu1 - uv.u0) * su,
           box.yMin + (nv1 - uv.v0) * sv};
      // Must shrink together with the box, or the remaining texels would be stretched.
      uv = {static_cast<float>(nu0), static_cast<float>(nv0), static_cast<float>(nu1), static_cast<float>(nv1)};
    }
    quad(command(&pic, mode, clip), t, b, k, uv);
  }

  // A frame between two boxes (the stroke of a rectangle).
  void box_ring(Command& c, const Affine& t, const Bounds& outer, const Bounds& inner, Colour k) {
    const double ox[4] = {outer.xMin, outer.xMax, outer.xMax, outer.xMin};
    const double oy[4] = {outer.yMin, outer.yMin, outer.yMax, outer.yMax};
    const double ix[4] = {inner.xMin, inner.xMax, inner.xMax, inner.xMin};
    const double iy[4] = {inner.yMin, inner.yMin, inner.yMax, inner.yMax};
    int o[4], in[4];
    // Outer and inner corners are added in pairs, and each side is a trapezoid between
    // neighbouring pairs. The sides meet without overlapping, so a translucent stroke isn't
    // blended twice at the corners.
    for (int i = 0; i < 4; ++i) {
      o[i] = vertex(c, t, ox[i], oy[i], k);
      in[i] = vertex(c, t, ix[i], iy[i], k);
    }
    for (int i = 0; i < 4; ++i) {
      const int n = (i + 1) % 4;
      triangle(c, o[i], o[n], in[n]);
      triangle(c, o[i], in[n], in[i]);
    }
  }

  static int circle_segments(const Affine& t, double radius) {
    // The root of the determinant is the transform's average scale. Segments are about 6 pixels
    // long, between 12 and 128 of them: radius 50 at scale 2 is 100 pixels and gives 105.
    const double pixels = radius * std::sqrt(std::fabs(t.determinant()));
    const double segments = std::ceil(2 * M_PI * pixels / 6);  // clamped before the conversion to int
    return !(segments > 12) ? 12 : segments < 128 ? static_cast<int>(segments) : 128;
  }

  void disc(Command& c, const Affine& t, double cx, double cy, double r, int n, Colour k) {
    // A fan of n triangles around the centre. The last one returns to the stored first vertex, so
    // the rim closes without a gap.
    const int centre = vertex(c, t, cx, cy, k);
    const int first = vertex(c, t, cx + r, cy, k);
    int prev = first;
    for (int i = 1; i < n; ++i) {
      const double a = 2 * M_PI * i / n;
      const int cur = vertex(c, t, cx + r * std::cos(a), cy + r * std::sin(a), k);
      triangle(c, centre, prev, cur);
      prev = cur;
    }
    triangle(c, centre, prev, first);
  }

  void ring(Command& c, const Affine& t, double r0, double r1, int n, Colour k) {
    // A band around the local origin, built from inner and outer vertex pairs. When r0 is 0, the
    // second triangle of each step has no area.
    const int base_in = vertex(c, t, r0, 0, k), base_out = vertex(c, t, r1, 0, k);
    int pi = base_in, po = base_out;
    for (int i = 1; i <= n; ++i) {
      int ci = base_in, co = base_out;
      // The last step reuses the starting pair instead of computing the full turn, so rounding
      // can't leave a seam.
      if (i < n) {
        const double a = 2 * M_PI * i / n, cs = std::cos(a), sn = std::sin(a);
        ci = vertex(c, t, r0 * cs, r0 * sn, k);
        co = vertex(c, t, r1 * cs, r1 * sn, k);
      }
      triangle(c, pi, po, co);
      triangle(c, pi, co, ci);
      pi = ci;
      po = co;
    }
  }

  void draw_image(const ImageRect& img, const Affine& t, double alpha, const Clip& clip) {
    const Picture* pic = sources_.picture(img.file());
    if (pic && img.fillFilter.kind != FilterKind::None) pic = sources_.filtered(*pic, img.fillFilter, img.pixel_ratio());
    if (!pic) return;
    Uv uv{0, 0, 1, 1};
    if (img.frame && pic->w > 0 && pic->h > 0) {
      // The frame is in content units and the ratio turns it into texels: x = 10 and w = 20 at
      // ratio 2 in a picture 100 wide give u from 0.2 to 0.6.
      const double k = img.pixel_ratio();
      uv = {static_cast<float>(img.frame->x * k / pic->w), static_cast<float>(img.frame->y * k / pic->h),
            static_cast<float>((img.frame->x + img.frame->w) * k / pic->w),
            static_cast<float>((img.frame->y + img.frame->h) * k / pic->h)};
    }
    picture_quad(*pic, img.blendMode, clip, t, img.local_box(), premultiplied(img.fill, alpha), uv);
    ++list_.items;
  }

  void draw_rect(const DisplayObject& r, const Affine& t, double alpha, const Clip& clip) {
    const Bounds box = r.local_box();
    // The fill comes first so that the stroke covers its edge. Only the fill passes through the
    // fill filter.
    if (r.fill.a * alpha > 0) quad(command(nullptr, r.blendMode, clip), t, box, premultiplied(fill_of(r), alpha));
    if (r.strokeWidth > 0 && r.stroke.a * alpha > 0) {
      // The stroke is centred on the edge, half outside and half inside the box.
      const double h = r.strokeWidth / 2;
      const Bounds outer{box.xMin - h, box.yMin - h, box.xMax + h, box.yMax + h};
      const Bounds inner{box.xMin + h, box.yMin + h, box.xMax - h, box.yMax - h};
      Command& c = command(nullptr, r.blendMode, clip);
      // A stroke as thick as the box leaves no hole: a 10x4 box with stroke 4 has an empty inner
      // box and becomes a solid 14x8.
      if (inner.xMin < inner.xMax && inner.yMin < inner.yMax)
        box_ring(c, t, outer, inner, premultiplied(r.stroke, alpha));
      else
        quad(c, t, outer, premultiplied(r.stroke, alpha));
    }
    ++list_.items;
  }

  void draw_circle(const Circle& circle, const Affine& t, double alpha, const Clip& clip) {
    const double r = circle.radius(), h = circle.strokeWidth / 2;
    // Counted for the outermost radius and shared by fill and stroke, so their corners lie at the
    // same angles.
    const int n = circle_segments(t, r + h);
    if (circle.fill.a * alpha > 0 && r > 0)
      disc(command(nullptr, circle.blendMode, clip), t, 0, 0, r, n, premultiplied(fill_of(circle), alpha));
    // The inner radius stops at zero: radius 3 with stroke 10 gives a band from 0 to 8.
    if (h > 0 && circle.stroke.a * alpha > 0)
      ring(command(nullptr, circle.blendMode, clip), t, std::max(0.0, r - h), r + h, n,
           premultiplied(circle.stroke, alpha));
    ++list_.items;
  }

  void draw_line(const Line& line, const Affine& t, double alpha, const Clip& clip) {
    const double h = line.strokeWidth / 2;
    if (!(h > 0) || line.stroke.a * alpha <= 0 || line.points.size() < 2) return;
    const Colour k = premultiplied(line.stroke, alpha);
    Command& c = command(nullptr, line.blendMode, clip);
    const auto& pts = line.points;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
      const double dx = pts[i + 1].x - pts[i].x, dy = pts[i + 1].y - pts[i].y, len = std::hypot(dx, dy);
      // Repeated points have no direction, and dividing by their length would fail.
      if (len == 0) continue;
      // A normal of length h. From (0, 0) to (10, 0) with stroke 4 it is (0, 2), so the quad spans
      // y from -2 to 2.
      const double nx = -dy / len * h, ny = dx / len * h;
      const Point p[4] = {{pts[i].x + nx, pts[i].y + ny},
                          {pts[i + 1].x + nx, pts[i + 1].y + ny},
                          {pts[i + 1].x - nx, pts[i + 1].y - ny},
                          {pts[i].x - nx, pts[i].y - ny}};
      quad4(c, t, p, k);
    }
    // Round joints, so thick polylines (trails) have no notches at their bends.
    if (pts.size() > 2 && h * std::sqrt(std::fabs(t.determinant())) > 1) {
      // Discs go on the inner points only, so both ends of the line stay flat.
      const int n = std::min(16, circle_segments(t, h));
      for (std::size_t i = 1; i + 1 < pts.size(); ++i) disc(c, t, pts[i].x, pts[i].y, h, n, k);
    }
    ++list_.items;
  }

  void draw_text(const Text& text, const Affine& t, double alpha, const Clip& clip) {
    const Picture* pic = sources_.text(text);
    if (!pic) return;
    const Bounds box = text.local_box();
    // The picture was made at scale_ pixels per unit, so 300 pixels at scale 2 cover 150 units.
    const double tw = pic->w / scale_, th = pic->h / scale_;
    // The share of spare width that goes to the left. In a box of 200, a text of 150 moves by 25
    // when centred and by 50 when right-aligned; a text wider than its box sticks out by the same
    // rule.
    const double k = text.align() == TextAlign::Center ? 0.5 : text.align() == TextAlign::Right ? 1 : 0;
    const double left = box.xMin + (box.width() - tw) * k;
    picture_quad(*pic, text.blendMode, clip, t, {left, box.yMin, left + tw, box.yMin + th},
                 premultiplied(text.fill, alpha), {0, 0, 1, 1});
    ++list_.items;
  }

  void draw_bitmap_text(const BitmapText& text, const Affine& t, double alpha, const Clip& clip) {
    const BitmapFont& bf = sources_.bitmap_font(text.font());
    if (!bf.ok) return;
    const Picture* page = sources_.picture(bf.page);
    if (!page || page->w <= 0 || page->h <= 0) return;
    const Bounds box = text.local_box();
    // From the font's units to content units: font size 64 shown at 32 gives 0.5, which scales
    // offsets, glyph sizes and advances alike.
    const double k = text.fontSize() / bf.size;
    const Colour colour = premultiplied(text.fill, alpha);
    // Fetched once for all glyphs, which is fine as nothing in the loop calls command(). A text
    // with no drawable glyph can leave a batch without triangles.
    Command& c = command(page, text.blendMode, clip);
    const float pw = static_cast<float>(page->w), ph = static_cast<float>(page->h);
    double pen = 0, top = 0;
    for (std::size_t i = 0; i < text.text().size();) {
      // Moves i on by at least one byte, even for bad input, so the loop ends.
      const std::uint32_t cp = next_codepoint(text.text(), i);
      if (cp == '\n') {
        pen = 0;
        top += bf.lineHeight * k;
        continue;
      }
      const auto g = bf.glyphs.find(cp);
      // A character missing from the font draws nothing and doesn't move the pen.
      if (g == bf.glyphs.end()) continue;
      const Glyph& gl = g->second;
      // Glyphs without an area, as a space may be, still advance the pen below.
      if (gl.w > 0 && gl.h > 0) {
        const double x0 = box.xMin + pen + gl.xoffset * k, y0 = box.yMin + top + gl.yoffset * k;
        quad(c, t, {x0, y0, x0 + gl.w * k, y0 + gl.h * k}, colour,
             {gl.x / pw, gl.y / ph, (gl.x + gl.w) / pw, (gl.y + gl.h) / ph});
      }
      pen += gl.xadvance * k;
    }
    ++list_.items;
  }

  // Particles live in the emitter's parent frame: drawn with the parent's transform (`parent`), under
  // the emitter's alpha, each a picture centred on its position and tinted by its colour.
  void draw_emitter(const Emitter& emitter, const Affine& parent, double alpha, const Clip& clip) {
    for (std::size_t i = 0; i < emitter.batch_count(); ++i) {
      const ParticleBatch b = emitter.batch(i);
      const Bounds box{-b.width / 2, -b.height / 2, b.width / 2, b.height / 2};
      // One past the last file, an index no accepted sprite can have, so the first one looks up
      // its picture.
      std::size_t cached = b.files.size();
      const Picture* pic = nullptr;
      for (const ParticleSprite& p : b.sprites) {
        if (!(p.alpha > 0) || p.scale == 0 || p.picture >= b.files.size()) continue;
        if (p.picture != cached) {  // particles of a batch mostly share a picture
          cached = p.picture;
          // A null result is remembered too, so a run of sprites with a missing picture asks only
          // once.
          pic = b.files[cached].empty() ? nullptr : sources_.picture(b.files[cached]);
        }
        if (!pic) continue;
        // Read from the right: scale and turn about the particle's centre, move to its position,
        // then apply the parent's transform.
        const Affine t = parent * Affine::translate(p.x, p.y) * Affine::rotate_degrees(p.rotation) *
                         Affine::scale(p.scale, p.scale);
        picture_quad(*pic, b.blend, clip, t, box, premultiplied({p.r, p.g, p.b, 1}, alpha * p.alpha), {0, 0, 1, 1});
      }
    }
    ++list_.items;
  }

  // The clip of a container: its rectangle's pixel box, inside the clip it already is in.
  Clip clip_of(const DisplayObject& box, const Affine& t, const Clip& outer) const {
    // Takes the upright box around the four transformed corners. A rotated container therefore
    // clips to that box and not to its slanted outline: a 100-pixel square turned by 45 degrees
    // clips to about 141 pixels.
    const Bounds b = box.local_box();
    double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
    for (const Point& p : {t.apply(b.xMin, b.yMin), t.apply(b.xMax, b.yMin), t.apply(b.xMax, b.yMax),
                           t.apply(b.xMin, b.yMax)}) {
      x0 = std::min(x0, p.x);
      y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x);
      y1 = std::max(y1, p.y);
    }
    // Without an outer clip the whole target is the limit, so a clip that is on never reaches
    // outside the target.
    const Clip limit = outer.on ? outer : Clip{0, 0, list_.target_w, list_.target_h, true};
    // Kept within the outer clip before the conversion to int, which far-off edges would overflow.
    const auto edge = [](double v, int lo, int hi) {
      return !(v > lo) ? lo : !(v < hi) ? hi : static_cast<int>(std::lround(v));
    };
    // With limits 0 to 800, edges at -50 and 300.4 become 0 and 300. A box wholly outside puts
    // both edges on the same limit, and the zero size makes visit() stop.
    const int l = edge(x0, limit.x, limit.x + limit.w), r = edge(x1, limit.x, limit.x + limit.w);
    const int tp = edge(y0, limit.y, limit.y + limit.h), bt = edge(y1, limit.y, limit.y + limit.h);
    return {l, tp, std::max(0, r - l), std::max(0, bt - tp), true};
  }

  DrawList& list_;
  const double scale_;
  DrawSources& sources_;
};

}  // namespace

std::uint32_t next_codepoint(std::string_view text, std::size_t& i) {
  // The caller must ensure i < text.size(), since this byte is read unchecked.
  const unsigned char c = static_cast<unsigned char>(text[i]);
  int extra = 0;
  std::uint32_t cp = 0;
  if (c < 0x80) {
    ++i;
    return c;
  } else if ((c >> 5) == 0x6) {
    // The lead byte tells how many bytes follow and holds the top bits. C3 A9 starts with 3, then
    // (3 << 6) | 0x29 gives U+00E9 and i moves by 2.
    extra = 1;
    cp = c & 0x1F;
  } else if ((c >> 4) == 0xE) {
    extra = 2;
    cp = c & 0x0F;
  } else if ((c >> 3) == 0x1E) {
    extra = 3;
    cp = c & 0x07;
  } else {
    // A stray continuation byte or an impossible lead byte costs one byte.
    ++i;
    return 0xFFFD;
  }
  // i stays on the lead byte until every following byte has passed, so a broken sequence skips
  // just that one: E2 41 gives U+FFFD and then 'A'.
  for (int k = 1; k <= extra; ++k) {
    const std::size_t at = i + static_cast<std::size_t>(k);
    if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (static_cast<unsigned char>(text[at]) & 0x3F);
  }
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

void build_draw_list(DrawList& list, const DisplayObject& root, const Affine& to_pixels, int w, int h, double scale,
                     DrawSources& sources) {
  // clear() leaves the target size alone, and clip_of() reads it during the walk, so both sizes
  // are set before visit().
  list.clear();
  list.target_w = w;
  list.target_h = h;
  // The root starts fully opaque with its clip off; clipping begins at the first container.
  Builder(list, scale, sources).visit(root, to_pixels, 1.0, Clip{});
}

}  // namespace engine::render
