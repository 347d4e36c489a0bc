// fontpage: renders the printable ASCII glyphs of a TrueType font, white on transparent, into one
// glyph page (PNG) and writes the descriptor (JSON) that the game's bitmap text reads.
//
//   fontpage FONT.ttf SIZE OUT_STEM   ->  OUT_STEM.png, OUT_STEM.json
//
// Descriptor: {"size", "lineHeight", "base", "page", "chars": {"<codepoint>": {"x", "y", "w", "h",
// "xoffset", "yoffset", "xadvance"}}}. Offsets are from the pen position on the line's top; "base" is
// the distance from the line's top to the baseline.

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kFirst = 32;
constexpr int kLast = 126;
constexpr int kPageWidth = 512;
constexpr int kPadding = 2;

struct Glyph {
    int code = 0;
    int x = 0, y = 0, w = 0, h = 0;
    int xoffset = 0, yoffset = 0, xadvance = 0;
    SDL_Surface* pixels = nullptr;  // cropped glyph, owned by `surfaces`
};

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

SurfacePtr make_surface(SDL_Surface* s) { return SurfacePtr(s, &SDL_FreeSurface); }

// Smallest rectangle holding every pixel with some coverage; empty for blank glyphs.
SDL_Rect coverage(SDL_Surface* s) {
    int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        const auto* row = static_cast<const Uint32*>(s->pixels) + y * (s->pitch / 4);
        for (int x = 0; x < s->w; ++x) {
            Uint8 r, g, b, a;
            SDL_GetRGBA(row[x], s->format, &r, &g, &b, &a);
            if (a == 0) continue;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    }
    SDL_UnlockSurface(s);
    if (x1 < 0) return SDL_Rect{0, 0, 0, 0};
    return SDL_Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

std::string base_name(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: fontpage FONT.ttf SIZE OUT_STEM\n");
        return 2;
    }
    const std::string font_path = argv[1];
    const int size = std::atoi(argv[2]);
    const std::string stem = argv[3];
    if (size <= 0) {
        std::fprintf(stderr, "fontpage: bad size %s\n", argv[2]);
        return 2;
    }
    if (TTF_Init() != 0) {
        std::fprintf(stderr, "fontpage: %s\n", TTF_GetError());
        return 1;
    }
    TTF_Font* font = TTF_OpenFont(font_path.c_str(), size);
    if (!font) {
        std::fprintf(stderr, "fontpage: %s: %s\n", font_path.c_str(), TTF_GetError());
        return 1;
    }
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    const int ascent = TTF_FontAscent(font);

    std::vector<SurfacePtr> surfaces;
    std::vector<Glyph> glyphs;
    const SDL_Color white{255, 255, 255, 255};
    for (int code = kFirst; code <= kLast; ++code) {
        Glyph g;
        g.code = code;
        int minx, maxx, miny, maxy, advance;
        if (TTF_GlyphMetrics32(font, static_cast<Uint32>(code), &minx, &maxx, &miny, &maxy, &advance) != 0) {
            std::fprintf(stderr, "fontpage: no glyph for %d\n", code);
            return 1;
        }
        g.xadvance = advance;
        // A glyph rendered alone has its pen origin at the surface's left edge and the line top at
        // its top edge, so the cropped rectangle's corner is the offset from the pen position.
        SDL_Surface* rendered = TTF_RenderGlyph32_Blended(font, static_cast<Uint32>(code), white);
        if (!rendered) {
            std::fprintf(stderr, "fontpage: render %d: %s\n", code, TTF_GetError());
            return 1;
        }
        auto full = make_surface(SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0));
        SDL_FreeSurface(rendered);
        SDL_Rect box = coverage(full.get());
        if (box.w > 0) {
            auto crop = make_surface(SDL_CreateRGBSurfaceWithFormat(0, box.w, box.h, 32, SDL_PIXELFORMAT_RGBA32));
            SDL_SetSurfaceBlendMode(full.get(), SDL_BLENDMODE_NONE);
            SDL_BlitSurface(full.get(), &box, crop.get(), nullptr);
            g.w = box.w;
            g.h = box.h;
            // TTF_RenderGlyph shifts glyphs with a negative left bearing into the surface.
            g.xoffset = box.x + std::min(minx, 0);
            g.yoffset = box.y;
            g.pixels = crop.get();
            surfaces.push_back(std::move(crop));
        }
        glyphs.push_back(g);
    }

    // Shelf packing in code order: rows of glyphs, each row as high as its tallest glyph.
    int x = kPadding, y = kPadding, row_h = 0;
    for (auto& g : glyphs) {
        if (!g.pixels) continue;
        if (x + g.w + kPadding > kPageWidth) {
            x = kPadding;
            y += row_h + kPadding;
            row_h = 0;
        }
        g.x = x;
        g.y = y;
        x += g.w + kPadding;
        row_h = std::max(row_h, g.h);
    }
    int page_h = 1;
    while (page_h < y + row_h + kPadding) page_h *= 2;

    auto page = make_surface(SDL_CreateRGBSurfaceWithFormat(0, kPageWidth, page_h, 32, SDL_PIXELFORMAT_RGBA32));
    SDL_FillRect(page.get(), nullptr, SDL_MapRGBA(page->format, 255, 255, 255, 0));
    for (auto& g : glyphs) {
        if (!g.pixels) continue;
        SDL_SetSurfaceBlendMode(g.pixels, SDL_BLENDMODE_NONE);
        SDL_Rect dst{g.x, g.y, g.w, g.h};
        SDL_BlitSurface(g.pixels, nullptr, page.get(), &dst);
    }
    const std::string png_path = stem + ".png";
    if (IMG_SavePNG(page.get(), png_path.c_str()) != 0) {
        std::fprintf(stderr, "fontpage: %s: %s\n", png_path.c_str(), IMG_GetError());
        return 1;
    }

    std::ofstream json(stem + ".json");
    json << "{\"size\":" << size << ",\"lineHeight\":" << TTF_FontLineSkip(font) << ",\"base\":" << ascent
         << ",\"page\":\"" << base_name(png_path) << "\",\"chars\":{";
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const auto& g = glyphs[i];
        json << (i ? "," : "") << "\n\"" << g.code << "\":{\"x\":" << g.x << ",\"y\":" << g.y << ",\"w\":" << g.w
             << ",\"h\":" << g.h << ",\"xoffset\":" << g.xoffset << ",\"yoffset\":" << g.yoffset
             << ",\"xadvance\":" << g.xadvance << "}";
    }
    json << "\n}}\n";
    if (!json) {
        std::fprintf(stderr, "fontpage: cannot write %s.json\n", stem.c_str());
        return 1;
    }
    TTF_CloseFont(font);
    TTF_Quit();
    return 0;
}
