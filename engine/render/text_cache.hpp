#pragma once
// TTF fonts and the pictures of TTF texts (made again when what a text shows changes, dropped once the
// text is gone), and glyph-page descriptors. One per renderer: SDL_ttf fonts are not shared between
// threads.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include "engine/display.hpp"
#include "engine/files.hpp"
#include "engine/render/bitmap_font.hpp"
#include "engine/render/picture.hpp"

typedef struct _TTF_Font TTF_Font;

namespace engine::render {

class TextCache {
 public:
  // `warn` gets one line for each font or glyph page that cannot be used, the first time.
  TextCache(const Files& files, std::function<void(const std::string&)> warn);
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // The text's picture at `scale` pixels per content unit (null: empty text or no font).
  const Picture* picture(const Text& text, double scale);
  void measure(Text& text, double scale);
  void measure(BitmapText& text);
  const BitmapFont& bitmap_font(const std::string& name);
  // Drops the pictures of texts that are gone. Each drawn frame does; without drawing (headless runs,
  // a suspended window) the cache does it itself whenever it has doubled since the last time.
  void evict();
  std::size_t size() const { return texts_.size(); }  // texts held

 private:
  struct Entry;
  Entry& entry(const Text& text, double scale);
  TTF_Font* font(const std::string& name, int pixel_size);
  void warn_once(const std::string& key, const std::string& line);

  const Files& files_;
  std::function<void(const std::string&)> warn_;
  std::set<std::string> warned_;
  std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
  std::unordered_map<const DisplayObject*, std::unique_ptr<Entry>> texts_;
  std::size_t evict_at_ = kFirstEviction;
  static constexpr std::size_t kFirstEviction = 256;
  std::unordered_map<std::string, BitmapFont> bitmap_fonts_;
};

}  // namespace engine::render
