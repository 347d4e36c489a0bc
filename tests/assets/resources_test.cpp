// The built resource directory holds every resource the game names, for every target, in the form the
// game expects: pictures at their size in both densities, the star sheet's frames, the sounds in each
// target's format, the fonts, the shipped cross-promotion lists with their images, and the hair
// definitions. What the game names is listed in assets/manifest.json.
//
// The resource directory is SALON_RESOURCE_DIR (compiled in; the environment variable of that name
// overrides it).

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Checks the built resource directory against assets/manifest.json, so that a file that is absent,
// has the wrong size or is in the wrong format fails here and not in the running game. Tests walk
// a section of the manifest, build each file's path under the resource directory and look at the
// bytes, the decoded pixels or the parsed text. The small readers do not throw on an absent or
// broken file but return an empty value, which the tests then report. Many checks gather their
// findings in a `problems` text, so that one run can show several at once.
fs::path resource_dir() {
    const char* env = std::getenv("SALON_RESOURCE_DIR");
    // A variable that is set but empty counts as unset; otherwise the names would be looked up
    // from the working directory.
    return env && *env ? fs::path(env) : fs::path(SALON_RESOURCE_DIR);
}

// Binary mode keeps the bytes as they are, which the magic-byte checks need. A file that cannot be
// opened gives an empty text, and callers take that as missing.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Returns a null value when the text does not parse, with the reason in `error`. Callers test the
// type of the result, since valid JSON may still be of the wrong kind.
Json::Value parse_json(const std::string& text, std::string* error) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    if (!reader->parse(text.data(), text.data() + text.size(), &value, error)) return Json::Value();
    return value;
}

// Read and parsed once, at the first call, and shared by the tests of the run. If it does not
// parse, the failure is reported in the test that asked first.
const Json::Value& manifest() {
    static const Json::Value m = [] {
        std::string error;
        Json::Value v = parse_json(read_file(SALON_ASSETS_MANIFEST), &error);
        if (v.isNull()) ADD_FAILURE() << "manifest: " << error;
        return v;
    }();
    return m;
}

// An entry without "targets" is for every target; an entry whose list is empty is for none.
bool needed_by(const Json::Value& entry, const std::string& target) {
    if (!entry.isMember("targets")) return true;
    for (const auto& t : entry["targets"])
        if (t.asString() == target) return true;
    return false;
}

// The "-hd" twin of a resource path: "-hd" before the extension.
std::string hd_name(const std::string& path) {
    // The path must contain a dot: without one, the second substr starts past the end and throws
    // std::out_of_range.
    auto dot = path.rfind('.');
    return path.substr(0, dot) + "-hd" + path.substr(dot);
}

// Pixel size of a side shown at `points`: points x scale, halves rounded up (as the build renders).
int pixels(double points, int scale) { return static_cast<int>(std::floor(points * scale + 0.5)); }

// A default value means "not a PNG", which is why png_size can simply return {} when it gives up.
struct PngSize {
    bool ok = false;
    uint32_t w = 0, h = 0;
};

// Width and height from the PNG signature and IHDR chunk.
PngSize png_size(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // 24 bytes reach just far enough: 8 of signature, 4 of chunk length, 4 of chunk type, then
    // width and height with 4 each. A shorter file fails the read and counts as no PNG.
    unsigned char b[24] = {};
    if (!in.read(reinterpret_cast<char*>(b), sizeof b)) return {};
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!std::equal(sig, sig + 8, b) || std::string(reinterpret_cast<char*>(b + 12), 4) != "IHDR") return {};
    // PNG numbers have their highest byte first, so 00 00 01 00 is 256. The cast comes before the
    // shift because a plain int would overflow when its top byte is 128 or more.
    auto be = [&](int i) { return uint32_t(b[i]) << 24 | uint32_t(b[i + 1]) << 16 | uint32_t(b[i + 2]) << 8 | b[i + 3]; };
    return {true, be(16), be(20)};
}

// Checks a picture and its -hd twin; returns a problem description, empty when fine.
std::string check_picture(const std::string& path, double w, double h) {
    std::string problems;
    // Scale 1 is the plain file and scale 2 its -hd twin. Each is checked even if the other is
    // missing.
    for (int scale : {1, 2}) {
        const std::string name = scale == 1 ? path : hd_name(path);
        const fs::path file = resource_dir() / name;
        if (!fs::exists(file)) {
            problems += "  missing " + name + "\n";
            continue;
        }
        // Both sides are rounded by pixels(): a side of 12.5 points wants 13 pixels at scale 1
        // (13.0 floored) and 25 at scale 2 (25.5 floored).
        PngSize s = png_size(file);
        if (!s.ok) {
            problems += "  not a PNG: " + name + "\n";
        } else if (int(s.w) != pixels(w, scale) || int(s.h) != pixels(h, scale)) {
            problems += "  " + name + " is " + std::to_string(s.w) + "x" + std::to_string(s.h) + ", wants " +
                        std::to_string(pixels(w, scale)) + "x" + std::to_string(pixels(h, scale)) + "\n";
        }
    }
    return problems;
}

// A decoded RGBA picture.
struct Rgba {
    int w = 0, h = 0;
    // Rows follow each other without padding, 4 bytes per pixel in the order red, green, blue,
    // alpha.
    std::vector<uint8_t> px;
    // With w = 20, pixel (3, 2) starts at byte (2 * 20 + 3) * 4 = 172. The coordinates are not
    // checked, so callers must stay within w and h.
    const uint8_t* at(int x, int y) const { return &px[(size_t(y) * w + x) * 4]; }
};

// On failure the picture keeps w = 0 and h = 0. Callers assert on the size before they read any
// pixel.
Rgba load_rgba(const fs::path& path) {
    Rgba img;
    SDL_Surface* raw = IMG_Load(path.string().c_str());
    if (!raw) return img;
    // RGBA32 names the byte order in memory, so offset 3 is alpha on any machine. The conversion
    // makes a new surface, and the loaded one is freed at once so that both ways out below are
    // covered.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!s) return img;
    img.w = s->w;
    img.h = s->h;
    img.px.resize(size_t(s->w) * s->h * 4);
    SDL_LockSurface(s);
    // Copied row by row, because a surface's pitch may be larger than the bytes its pixels take.
    for (int y = 0; y < s->h; ++y)
        std::memcpy(&img.px[size_t(y) * s->w * 4], static_cast<uint8_t*>(s->pixels) + y * s->pitch, size_t(s->w) * 4);
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return img;
}

// A name without a slash is returned whole; one that ends in a slash gives an empty text.
std::string last_segment(const std::string& address) {
    auto slash = address.rfind('/');
    return slash == std::string::npos ? address : address.substr(slash + 1);
}

// The text-record format: records "key<=>value~" and "key:subkey<=>value~".
std::map<std::string, std::map<std::string, std::string>> read_records(const std::string& text, std::string* error) {
    // Stricter than app::load_save::decode, which skips a record without "<=>" and accepts a
    // missing final "~": here the first such record sets `error` and the result is empty.
    std::map<std::string, std::map<std::string, std::string>> tables;
    size_t pos = 0;
    // `pos` stands at the start of a record. Anything after the last "~", even a line break, is an
    // unclosed record, while an empty text gives an empty result and no error.
    while (pos < text.size()) {
        size_t end = text.find('~', pos);
        if (end == std::string::npos) {
            *error = "record without its closing ~ at " + std::to_string(pos);
            return {};
        }
        std::string record = text.substr(pos, end - pos);
        pos = end + 1;
        // The colon must come before "<=>", for one inside the value does not nest. In
        // "1:app_id<=>x" the colon is at 1 and the separator at 8, so the table is "1", the field
        // is the 6 characters from 2, and the value starts at 11.
        size_t sep = record.find("<=>");
        size_t colon = record.find(':');
        if (sep == std::string::npos || colon == std::string::npos || colon > sep) {
            *error = "not a nested record: " + record;
            return {};
        }
        // If a table and field occur twice, the later value stays.
        tables[record.substr(0, colon)][record.substr(colon + 1, sep - colon - 1)] = record.substr(sep + 3);
    }
    return tables;
}

// Shipped entries must have all of these, none empty. Both list tests check this before calling
// check_entry_addresses.
const char* const kEntryFields[] = {"app_id", "app_name", "url_icon", "url_icon_hd", "url_icon_xhd", "url_store"};

// Problems of one cross-promotion entry's addresses: the -hd/-xhd names follow the plain one, and
// the store link carries a package name after "=".
std::string check_entry_addresses(const std::map<std::string, std::string>& e) {
    // at() throws if a field is absent, so the entry must hold at least the url fields.
    std::string problems;
    // Only the last segment is compared, so the three icons may lie in different directories.
    const std::string icon = last_segment(e.at("url_icon"));
    auto dot = icon.rfind('.');
    if (dot == std::string::npos) return "  url_icon without extension: " + icon + "\n";
    // The second character tells the suffixes apart: "-hd" goes with url_icon_hd and "-xhd" with
    // url_icon_xhd. For "a.png" they must end in "a-hd.png" and "a-xhd.png".
    for (const char* suffix : {"-hd", "-xhd"}) {
        const std::string want = icon.substr(0, dot) + suffix + icon.substr(dot);
        const std::string field = std::string("url_icon") + (suffix[1] == 'h' ? "_hd" : "_xhd");
        if (last_segment(e.at(field)) != want) problems += "  " + field + " should end in " + want + "\n";
    }
    const std::string& store = e.at("url_store");
    // Something must follow the first "=", so a link that ends in "id=" is reported.
    auto eq = store.find('=');
    if (eq == std::string::npos || eq + 1 == store.size()) problems += "  url_store without package name: " + store + "\n";
    // Looks at every field of the entry, not just the addresses.
    for (const auto& [k, v] : e)
        if (v.find("://") != std::string::npos) problems += "  " + k + " must not carry a scheme: " + v + "\n";
    return problems;
}

// The parameter is the name of a target; the tests of this class run once for each name in the
// instantiation below.
class ForTarget : public ::testing::TestWithParam<std::string> {};

TEST_P(ForTarget, EveryPictureInBothDensitiesAtItsSize) {
    std::string problems;
    for (const auto& e : manifest()["images"])
        if (needed_by(e, GetParam())) problems += check_picture(e["path"].asString(), e["size"][0].asDouble(), e["size"][1].asDouble());
    // A sheet is checked here as one whole picture; its frames have a test of their own.
    for (const auto& e : manifest()["image_sheets"])
        if (needed_by(e, GetParam())) problems += check_picture(e["path"].asString(), e["size"][0].asDouble(), e["size"][1].asDouble());
    EXPECT_EQ(problems, "");
}

TEST_P(ForTarget, EverySoundInTheTargetsFormat) {
    // Only "itunes" has its own sound extension, and the other targets share the default.
    const std::string ext = GetParam() == "itunes" ? manifest()["sound_ext"]["itunes"].asString()
                                                   : manifest()["sound_ext"]["default"].asString();
    // Magic bytes at the start of each format.
    const std::map<std::string, std::string> magic = {{".ogg", "OggS"}, {".caf", "caff"}, {".wav", "RIFF"}};
    std::string problems;
    // `e` must be one of the extensions listed in `magic`, since at() throws for another. An empty
    // file is reported as missing too.
    auto check = [&](const std::string& name, const std::string& e) {
        const std::string head = read_file(resource_dir() / name).substr(0, 4);
        if (head.empty()) problems += "  missing " + name + "\n";
        else if (head != magic.at(e)) problems += "  " + name + " is not " + e + "\n";
    };
    for (const auto& stem : manifest()["sounds"]) check("sounds/" + stem.asString() + ext, ext);
    // These are .wav files for every target, whatever its usual sound format.
    for (const auto& stem : manifest()["wav_sounds"]) check("sounds/" + stem.asString() + ".wav", ".wav");
    EXPECT_EQ(problems, "");
}

INSTANTIATE_TEST_SUITE_P(Resources, ForTarget, ::testing::Values("play", "itunes", "amazon", "windows", "tarvessa"));

TEST(Resources, ManifestNamesEveryTarget) {
    std::vector<std::string> targets;
    for (const auto& t : manifest()["targets"]) targets.push_back(t.asString());
    // Compared in order as well. A target added to the manifest must also be added here and in the
    // instantiation above, or its files would not be tested.
    EXPECT_EQ(targets, (std::vector<std::string>{"play", "itunes", "amazon", "windows", "tarvessa"}));
    // A lower bound, so pictures can be added without a change here.
    EXPECT_GE(manifest()["images"].size(), 174u);
}

// Frame k of the star sheet (20x20 at x 2, y 2 + 24(k - 1)) is filled (k - 1) tenths of the star's width
// from the left: left of the cut its columns are those of the full frame, right of it those of the
// empty one. Nothing lies outside the frames.
TEST(Resources, StarSheetFramesFillByTenths) {
    for (const auto& sheet : manifest()["image_sheets"]) {
        const auto& f = sheet["frames"];
        for (int scale : {1, 2}) {
            const std::string name = scale == 1 ? sheet["path"].asString() : hd_name(sheet["path"].asString());
            SCOPED_TRACE(name);
            Rgba img = load_rgba(resource_dir() / name);
            // These two also stop the test when the picture did not load, before any pixel is
            // read.
            ASSERT_EQ(img.w, pixels(sheet["size"][0].asDouble(), scale));
            ASSERT_EQ(img.h, pixels(sheet["size"][1].asDouble(), scale));
            // Frame measures in the manifest are in points and grow with the scale. With the
            // numbers above, frame 3 at scale 2 starts at (2 + 24 * 2) * 2 = 100 pixels from the
            // top.
            const int count = f["count"].asInt(), fw = f["w"].asInt() * scale, fh = f["h"].asInt() * scale;
            // The frames stand in one column, so the frame number does not matter for x.
            auto frame_x = [&](int) { return f["x"].asInt() * scale; };
            auto frame_y = [&](int k) { return (f["y"].asInt() + f["step_y"].asInt() * (k - 1)) * scale; };

            // Outside every frame the sheet is clear.
            int stray = 0;
            for (int y = 0; y < img.h; ++y)
                for (int x = 0; x < img.w; ++x) {
                    bool inside = false;
                    for (int k = 1; k <= count && !inside; ++k)
                        inside = x >= frame_x(k) && x < frame_x(k) + fw && y >= frame_y(k) && y < frame_y(k) + fh;
                    // Alpha up to 8 of 255 still counts as clear.
                    if (!inside && img.at(x, y)[3] > 8) ++stray;
                }
            EXPECT_EQ(stray, 0) << "pixels outside the frames";

            // x and y count from the frame's own corner, so the same pair names the same spot of
            // the star in every frame.
            auto px = [&](int k, int x, int y) { return img.at(frame_x(k) + x, frame_y(k) + y); };
            // Two pixels count as the same while no channel, alpha included, differs by more than
            // 40.
            auto same = [](const uint8_t* a, const uint8_t* b) {
                for (int c = 0; c < 4; ++c)
                    if (std::abs(int(a[c]) - int(b[c])) > 40) return false;
                return true;
            };
            // The star's horizontal extent, from the full frame.
            int left = fw, right = -1;
            // `right` is one past the last visible column. The start values are crossed over, so a
            // frame without visible pixels leaves left > right and fails the assertion below.
            for (int y = 0; y < fh; ++y)
                for (int x = 0; x < fw; ++x)
                    if (px(count, x, y)[3] > 8) left = std::min(left, x), right = std::max(right, x + 1);
            ASSERT_LT(left, right) << "the full frame is empty";
            int differing = 0;
            for (int y = 0; y < fh; ++y)
                for (int x = 0; x < fw; ++x) differing += !same(px(1, x, y), px(count, x, y));
            // Needed before the fill checks, which would hold for any cut if both frames looked
            // alike. For a frame of 20 by 20, more than 40 pixels must differ.
            EXPECT_GT(differing, fw * fh / 10) << "the empty and the full star look alike";

            double last_coverage = -1;
            for (int k = 1; k <= count; ++k) {
                // Runs from `left` for the first frame to `right` for the last. With 11 frames,
                // left 1 and right 19, frame 4 is cut at 1 + 18 * 3 / 10 = 6.4. Columns up to 4
                // must then match the full star and columns from 8 on the empty one; 5 to 7,
                // around the cut, are not compared.
                const double cut = left + (right - left) * (k - 1) / double(count - 1);
                int wrong = 0;
                double coverage = 0;
                for (int y = 0; y < fh; ++y)
                    for (int x = 0; x < fw; ++x) {
                        // Counts the pixels that differ from the empty frame, so frame 1 has 0 and
                        // each later frame must have strictly more than the one before.
                        coverage += !same(px(k, x, y), px(1, x, y));
                        if (x + 1 < cut - 1 && !same(px(k, x, y), px(count, x, y))) ++wrong;
                        if (x > cut + 1 && !same(px(k, x, y), px(1, x, y))) ++wrong;
                    }
                EXPECT_EQ(wrong, 0) << "frame " << k << " is not filled " << k - 1 << " tenths";
                if (k > 1) {
                    EXPECT_GT(coverage, last_coverage) << "frame " << k << " is not fuller than frame " << k - 1;
                }
                last_coverage = coverage;
            }
        }
    }
}

// Pictures that the game tints at run time must be white, or the tint comes out darker.
TEST(Resources, TintedPicturesAreWhite) {
    for (const auto& e : manifest()["images"]) {
        // An entry without "white" is taken as not tinted.
        if (!e.get("white", false).asBool()) continue;
        for (int scale : {1, 2}) {
            const std::string name = scale == 1 ? e["path"].asString() : hd_name(e["path"].asString());
            Rgba img = load_rgba(resource_dir() / name);
            ASSERT_GT(img.w, 0) << name;
            int visible = 0, coloured = 0;
            for (int y = 0; y < img.h; ++y)
                for (int x = 0; x < img.w; ++x) {
                    const uint8_t* p = img.at(x, y);
                    // Pixels that are almost clear are skipped, as their colour hardly shows.
                    if (p[3] < 16) continue;
                    ++visible;
                    // The lowest channel decides: (240, 240, 240) passes as white, but (255, 255,
                    // 200) counts as coloured.
                    coloured += std::min({p[0], p[1], p[2]}) < 235;
                }
            EXPECT_GT(visible, 0) << name << " is empty";
            EXPECT_EQ(coloured, 0) << name << " has non-white pixels";
        }
    }
}

TEST(Resources, FontsArePresent) {
    for (const auto& name : manifest()["fonts"]) {
        const std::string head = read_file(resource_dir() / name.asString()).substr(0, 4);
        // The length 4 is needed because the first tag begins with a zero byte, at which a plain
        // literal would end. The tags are those of TrueType, of OpenType with CFF outlines, and of
        // Apple's TrueType. A missing file gives an empty head and fails.
        EXPECT_TRUE(head == std::string("\0\1\0\0", 4) || head == "OTTO" || head == "true") << name.asString();
    }
}

// A game installed by one user is run by others: every built file is theirs to read.
TEST(Resources, EveryBuiltFileIsReadableByEveryone) {
    // Counted so that an empty directory does not pass.
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(resource_dir())) {
        if (!entry.is_regular_file()) continue;
        ++files;
        using P = fs::perms;
        const P perms = entry.status().permissions() & P::mask;
        // An exact match with mode 0644: a file that others may write or execute fails as well,
        // not just one they cannot read.
        EXPECT_EQ(perms, P::owner_read | P::owner_write | P::group_read | P::others_read) << entry.path();
        if (HasFailure()) break;  // one is enough to show it
    }
    EXPECT_GT(files, 0);
}

// The bitmap font: a descriptor covering the printable characters whose glyph rectangles lie on the
// page, and a page of white glyphs.
TEST(Resources, BitmapFontDescribesItsGlyphPage) {
    for (const auto& font : manifest()["bitmap_fonts"]) {
        const std::string stem = font["name"].asString();
        SCOPED_TRACE(stem);
        std::string error;
        Json::Value d = parse_json(read_file(resource_dir() / (stem + ".json")), &error);
        ASSERT_TRUE(d.isObject()) << error;
        EXPECT_EQ(d["size"].asInt(), font["size"].asInt());
        EXPECT_GT(d["lineHeight"].asInt(), 0);
        EXPECT_GT(d["base"].asInt(), 0);
        EXPECT_LE(d["base"].asInt(), d["lineHeight"].asInt());
        // The page is named relative to the descriptor's own directory.
        const fs::path page_path = resource_dir() / fs::path(stem).parent_path() / d["page"].asString();
        Rgba page = load_rgba(page_path);
        ASSERT_GT(page.w, 0) << page_path;
        // Both ends of the range are included.
        for (int c = font["first"].asInt(); c <= font["last"].asInt(); ++c) {
            const Json::Value& g = d["chars"][std::to_string(c)];
            ASSERT_TRUE(g.isObject()) << "no glyph " << c;
            // Checked before the values are used, because asInt() turns an absent field into 0,
            // which some of the limits below would accept.
            for (const char* k : {"x", "y", "w", "h", "xoffset", "yoffset", "xadvance"})
                ASSERT_TRUE(g[k].isInt()) << "glyph " << c << " lacks " << k;
            EXPECT_GT(g["xadvance"].asInt(), 0) << c;
            // A space must move the pen on, but it needs no picture.
            if (c == ' ') continue;
            EXPECT_GT(g["w"].asInt() * g["h"].asInt(), 0) << "glyph " << c << " is blank";
            EXPECT_LE(g["x"].asInt() + g["w"].asInt(), page.w) << c;
            EXPECT_LE(g["y"].asInt() + g["h"].asInt(), page.h) << c;
            // A glyph may hang below the line by up to a quarter of the font size, which is 8 for
            // a size of 32.
            EXPECT_LE(g["yoffset"].asInt() + g["h"].asInt(), d["lineHeight"].asInt() + font["size"].asInt() / 4) << c;
        }
        int dark = 0;
        // Steps one pixel at a time, with the alpha at offset 3. Visible pixels must have all
        // three colours at 235 or more, the limit also used for tinted pictures.
        for (size_t i = 0; i < page.px.size(); i += 4)
            if (page.px[i + 3] > 16 && std::min({page.px[i], page.px[i + 1], page.px[i + 2]}) < 235) ++dark;
        EXPECT_EQ(dark, 0) << "the glyphs must be white, for tinting";
    }
}

TEST(Resources, HairDefinitionsHaveOneElementPerStrand) {
    for (const auto& def : manifest()["hair_defs"]) {
        const std::string name = def["path"].asString();
        SCOPED_TRACE(name);
        std::string error;
        Json::Value v = parse_json(read_file(resource_dir() / name), &error);
        ASSERT_TRUE(v.isArray()) << (error.empty() ? "not an array" : error);
        // One element too few or too many fails, since elements belong to strands by position.
        EXPECT_EQ(v.size(), def["count"].asUInt());
        for (Json::ArrayIndex k = 0; k < v.size(); ++k) {
            ASSERT_TRUE(v[k].isObject()) << "element " << k + 1;
            // These fields may be left out, but must be numbers where they are present.
            for (const char* field : {"rotation", "xScale", "yScale"})
                if (v[k].isMember(field)) {
                    EXPECT_TRUE(v[k][field].isNumeric()) << "element " << k + 1 << " " << field;
                }
        }
    }
}

// The newer strip's shipped list: a JSON array of entries, each with its banner "v2_<icon name>" in both
// densities.
TEST(Resources, ShippedBannerListsHaveTheirBanners) {
    for (const auto& list : manifest()["crosspromo_v2"]) {
        const std::string name = list["path"].asString();
        SCOPED_TRACE(name);
        std::string error;
        Json::Value v = parse_json(read_file(resource_dir() / name), &error);
        // An empty `error` means that the text parsed but holds something other than an array.
        ASSERT_TRUE(v.isArray()) << (error.empty() ? "not an array" : error);
        EXPECT_GE(v.size(), 2u) << "a single banner never rotates";
        std::string problems;
        for (const auto& entry : v) {
            std::map<std::string, std::string> e;
            for (const char* field : kEntryFields) {
                if (!entry[field].isString() || entry[field].asString().empty()) problems += std::string("  entry lacks ") + field + "\n";
                // Stored even when empty, so that the keys read by check_entry_addresses exist.
                e[field] = entry[field].asString();
            }
            // Stops at the first entry with a problem; the entries after it are not looked at.
            if (!problems.empty()) break;
            problems += check_entry_addresses(e);
            const std::string dir = fs::path(name).parent_path().string();
            // Banners lie beside the list: for "x/list.json" and an icon ending in "a.png" they
            // are "x/v2_a.png" and "x/v2_a-hd.png".
            problems += check_picture(dir + "/v2_" + last_segment(e["url_icon"]), list["banner_size"][0].asDouble(),
                                      list["banner_size"][1].asDouble());
        }
        EXPECT_EQ(problems, "");
    }
}

// The older strip's shipped lists: text records "<n>:<field><=><value>~" per entry, each with its icon
// in "cross/" in both densities.
TEST(Resources, ShippedIconListsHaveTheirIcons) {
    for (const auto& list : manifest()["crosspromo"]) {
        const std::string name = list["path"].asString();
        SCOPED_TRACE(name);
        const std::string text = read_file(resource_dir() / name);
        ASSERT_FALSE(text.empty()) << "missing";
        std::string error;
        auto tables = read_records(text, &error);
        ASSERT_TRUE(error.empty()) << error;
        EXPECT_GE(tables.size(), 2u);
        std::string problems;
        // Looked up by number because the keys are text, which sorts "10" before "2". Finding 1 up
        // to the number of tables proves there is no gap: with "1", "2" and "4" the search for "3"
        // fails.
        for (int n = 1; n <= int(tables.size()); ++n) {
            auto it = tables.find(std::to_string(n));
            if (it == tables.end()) {
                problems += "  entries are not numbered 1.." + std::to_string(tables.size()) + "\n";
                break;
            }
            bool complete = true;
            // The lookup with [] adds an absent field as an empty text, so both cases are reported
            // the same way.
            for (const char* field : kEntryFields)
                if (it->second[field].empty()) problems += std::string("  entry lacks ") + field + "\n", complete = false;
            // Skips just this entry, since its addresses cannot be checked, and goes on with the
            // next.
            if (!complete) continue;
            problems += check_entry_addresses(it->second);
            const std::string dir = fs::path(name).parent_path().string();
            problems += check_picture(dir + "/" + last_segment(it->second["url_icon"]), list["icon_size"][0].asDouble(),
                                      list["icon_size"][1].asDouble());
        }
        EXPECT_EQ(problems, "");
    }
}

}  // namespace
