/*
 * Turns a font description into pixels. One FontLibrary, built on first use, maps a face name to a
 * family, swapping classic faces for installed substitutes. It then asks fontconfig for the
 * closest file, or reads a file path directly, opens the face with FreeType and notes whether bold
 * or italic must be synthesised. Families, resolutions and open faces are cached; resolutions are
 * keyed by name and style only, so one face serves every size and Prepare must set the pixel size
 * before each use. MeasureText and RenderText load one glyph per byte through code page 1252,
 * summing advances or passing each inked pixel to the caller's plot function.
 */
#include "graphics/FontRaster.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <tuple>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

namespace vcl::fontraster {

namespace {

// Largest em height rendered; larger requests are drawn at this size.
constexpr int32_t kMaxEmHeight = 2048;

struct FaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using FacePtr = std::unique_ptr<FT_FaceRec_, FaceDeleter>;

// A face chosen for a description, with the styles FreeType must synthesise.
struct Resolved {
    // Borrowed from faces_. It is null when no file was found or FreeType could not open it, which
    // makes Prepare fail.
    FT_Face face = nullptr;
    bool embolden = false;
    bool oblique = false;
};

// The fontconfig configuration, the FreeType library and the faces opened so far. One per
// process, created on first use; the GUI thread is the only user.
class FontLibrary {
public:
    // Either step may fail. Without config_, only file-path names resolve and no substitution is
    // made; without library_, Resolve always returns an empty Resolved.
    FontLibrary() {
        config_ = FcInitLoadConfigAndFonts();
        if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    }
    ~FontLibrary() {
        // Faces are released before the FreeType library that created them.
        faces_.clear();
        if (library_) FT_Done_FreeType(library_);
        if (config_) FcConfigDestroy(config_);
    }
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    bool Find(const TFontDescription& font, std::string& path, int& index, int& weight, int& slant);
    Resolved Resolve(const TFontDescription& font);
    std::string Family(const std::string& name);

private:
    bool Installed(const char* family);

    FcConfig* config_ = nullptr;
    FT_Library library_ = nullptr;
    // A file that fails to open is kept as a null entry, so it is not opened again.
    std::map<std::pair<std::string, int>, FacePtr> faces_;
    // Keyed without the pixel height. A failed resolution is cached too and never retried.
    std::map<std::tuple<std::string, bool, bool>, Resolved> resolved_;
    std::map<std::string, std::string> families_;
};

FontLibrary& Library() {
    static FontLibrary library;
    return library;
}

// The classic faces of form files and the installed faces drawn in their place, best first:
// metric-compatible ones or narrower ones, so that texts laid out for the classic face still fit
// (a wider face, which fontconfig would fall back to, pushes them past their controls' edges).
// The classic dialog face is narrower than the classic Arial: its first substitute is a narrow
// face, whose widths come close to it at dialog sizes.
struct ClassicFace {
    const char* name;
    std::array<const char*, 4> substitutes;  // ends early at a nullptr
};
constexpr std::array<const char*, 4> kDialogSubstitutes{"Liberation Sans Narrow", "Liberation Sans", "Arimo",
                                                        "DejaVu Sans Condensed"};
// Arrays with fewer than four names are padded with nullptr, which the substitute loop skips.
constexpr std::array<const char*, 4> kSansSubstitutes{"Liberation Sans", "Arimo", "DejaVu Sans Condensed"};
constexpr std::array<const char*, 4> kSerifSubstitutes{"Liberation Serif", "Tinos", "DejaVu Serif Condensed"};
constexpr std::array<const char*, 4> kMonoSubstitutes{"Liberation Mono", "Cousine", "DejaVu Sans Mono"};
constexpr ClassicFace kClassicFaces[] = {
    {"MS Sans Serif", kDialogSubstitutes},  {"MS Shell Dlg", kDialogSubstitutes},
    {"MS Shell Dlg 2", kDialogSubstitutes}, {"Arial", kSansSubstitutes},
    {"Times New Roman", kSerifSubstitutes}, {"Courier New", kMonoSubstitutes},
};

bool SameName(const std::string& a, const char* b) {
    return FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(a.c_str()),
                              reinterpret_cast<const FcChar8*>(b)) == 0;
}

// A face name that is the path of a font file names that file.
bool IsFontFilePath(const std::string& name) { return !name.empty() && name.front() == '/'; }

bool FontLibrary::Installed(const char* family) {
    // FcFontList returns only faces whose family matches the pattern, unlike FcFontMatch, which
    // always offers a nearest face. This answers whether the family itself is installed.
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = objects ? FcFontList(config_, pattern, objects) : nullptr;
    const bool installed = fonts && fonts->nfont > 0;
    if (fonts) FcFontSetDestroy(fonts);
    if (objects) FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return installed;
}

std::string FontLibrary::Family(const std::string& name) {
    if (auto it = families_.find(name); it != families_.end()) return it->second;
    std::string family = name;
    // Names compare case-insensitively, and only the first matching classic entry is used; a name
    // matching none keeps itself. The answer is cached even when no substitute is installed.
    for (const ClassicFace& classic : kClassicFaces) {
        if (!SameName(name, classic.name)) continue;
        for (const char* substitute : classic.substitutes)
            if (substitute && config_ && Installed(substitute)) {
                family = substitute;
                break;
            }
        break;
    }
    families_[name] = family;
    return family;
}

// The style of the first face in a font file, as fontconfig reads it.
bool QueryFontFile(const std::string& path, int& weight, int& slant) {
    int count = 0;
    // Reads the first face of the file itself; the fontconfig configuration is not consulted.
    FcPattern* pattern = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), 0, nullptr, &count);
    if (!pattern) return false;
    if (FcPatternGetInteger(pattern, FC_WEIGHT, 0, &weight) != FcResultMatch) weight = FC_WEIGHT_REGULAR;
    if (FcPatternGetInteger(pattern, FC_SLANT, 0, &slant) != FcResultMatch) slant = FC_SLANT_ROMAN;
    FcPatternDestroy(pattern);
    return true;
}

bool FontLibrary::Find(const TFontDescription& font, std::string& path, int& index, int& weight,
                       int& slant) {
    // A path names its file directly, with face index 0, even when fontconfig failed to load.
    if (IsFontFilePath(font.Name)) {
        if (!QueryFontFile(font.Name, weight, slant)) return false;
        path = font.Name;
        index = 0;
        return true;
    }
    if (!config_) return false;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    const std::string family = Family(font.Name);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, font.Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, font.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Fills in the configured and default properties that fontconfig needs before matching.
    FcConfigSubstitute(config_, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // The result is the nearest face, possibly of another family, and its own weight and slant are
    // reported back.
    FcPattern* match = FcFontMatch(config_, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    FcChar8* file = nullptr;
    const bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
    if (found) {
        // The string is copied before FcPatternDestroy frees the match that owns it.
        path = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
        if (FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) != FcResultMatch) weight = FC_WEIGHT_REGULAR;
        if (FcPatternGetInteger(match, FC_SLANT, 0, &slant) != FcResultMatch) slant = FC_SLANT_ROMAN;
    }
    FcPatternDestroy(match);
    return found;
}

Resolved FontLibrary::Resolve(const TFontDescription& font) {
    const auto key = std::make_tuple(font.Name, font.Bold, font.Italic);
    if (auto it = resolved_.find(key); it != resolved_.end()) return it->second;
    Resolved r;
    std::string path;
    int index = 0, weight = 0, slant = 0;
    if (library_ && Find(font, path, index, weight, slant)) {
        auto faceKey = std::make_pair(path, index);
        auto it = faces_.find(faceKey);
        if (it == faces_.end()) {
            FT_Face face = nullptr;
            if (FT_New_Face(library_, path.c_str(), index, &face) != 0) face = nullptr;
            it = faces_.emplace(faceKey, FacePtr(face)).first;
        }
        r.face = it->second.get();
        // A bold request matched by a face lighter than demibold gets emboldened. An italic
        // request matched by an upright face gets slanted; oblique faces already count as slanted.
        r.embolden = font.Bold && weight < FC_WEIGHT_DEMIBOLD;
        r.oblique = font.Italic && slant == FC_SLANT_ROMAN;
    }
    resolved_[key] = r;
    return r;
}

int32_t EmOf(const TFontDescription& font) {
    // PixelHeight 0 draws at 1 pixel, and 5000 draws at 2048.
    return std::clamp<int32_t>(font.PixelHeight, 1, kMaxEmHeight);
}

// Rounds 26.6 fixed point up to whole pixels: 700 gives (700 + 63) >> 6 = 11.
int32_t CeilPixels(FT_Pos v) { return static_cast<int32_t>((v + 63) >> 6); }

// Sets the face's size; returns false when the face is missing or refuses it.
bool Prepare(const Resolved& r, const TFontDescription& font) {
    // The size is set again on every call because one face object serves all sizes of its name and
    // style.
    return r.face && FT_Set_Pixel_Sizes(r.face, 0, static_cast<FT_UInt>(EmOf(font))) == 0;
}

TextMetrics LineMetrics(FT_Face face) {
    TextMetrics m;
    m.ascent = CeilPixels(face->size->metrics.ascender);
    // The descender is negative, so it is negated. Ascent and descent are each rounded up before
    // they are added.
    m.height = m.ascent + CeilPixels(-face->size->metrics.descender);
    return m;
}

// Loads a character into the face's glyph slot, synthesising bold or italic when asked, and
// renders it as a 1-bit bitmap when render is set. Returns false when the glyph is unusable.
bool LoadGlyph(const Resolved& r, uint8_t byte, bool render) {
    const FT_UInt index = FT_Get_Char_Index(r.face, Cp1252ToUnicode(byte));
    FT_Int32 flags = FT_LOAD_TARGET_MONO;
    // Synthesis transforms the outline, so embedded bitmaps are skipped when a style is
    // synthesised.
    if (r.embolden || r.oblique) flags |= FT_LOAD_NO_BITMAP;
    if (FT_Load_Glyph(r.face, index, flags) != 0) return false;
    if (r.embolden) FT_GlyphSlot_Embolden(r.face->glyph);
    if (r.oblique) FT_GlyphSlot_Oblique(r.face->glyph);
    if (render && r.face->glyph->format != FT_GLYPH_FORMAT_BITMAP)
        return FT_Render_Glyph(r.face->glyph, FT_RENDER_MODE_MONO) == 0;
    return true;
}

// Rounds the 26.6 advance to the nearest pixel: 470 gives 502 >> 6 = 7.
int32_t Advance(FT_Face face) { return static_cast<int32_t>((face->glyph->advance.x + 32) >> 6); }

void PlotGlyph(FT_GlyphSlot slot, int32_t penX, int32_t baseline, PlotFn plot, void* context) {
    const FT_Bitmap& bm = slot->bitmap;
    for (unsigned row = 0; row < bm.rows; ++row) {
        const unsigned char* line = bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch;
        for (unsigned col = 0; col < bm.width; ++col) {
            // Mono bitmaps pack eight pixels per byte, leftmost in the high bit: column 10 reads
            // bit 5 of byte 1. Other pixel modes count a byte of 128 or more as ink.
            const bool ink = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (line[col >> 3] >> (7 - (col & 7))) & 1
                                                                  : line[col] >= 128;
            // bitmap_top is measured upward from the baseline, hence the subtraction.
            if (ink) plot(context, penX + slot->bitmap_left + int32_t(col), baseline - slot->bitmap_top + int32_t(row));
        }
    }
}

void PlotBand(int32_t x, int32_t width, int32_t top, int32_t thickness, PlotFn plot, void* context) {
    for (int32_t y = top; y < top + thickness; ++y)
        for (int32_t i = 0; i < width; ++i) plot(context, x + i, y);
}

} // namespace

uint32_t Cp1252ToUnicode(uint8_t Byte) {
    static constexpr std::array<uint16_t, 32> kHigh = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    // Bytes outside 0x80 to 0x9F keep their value as the code point; only that range goes through
    // the table.
    return Byte >= 0x80 && Byte < 0xA0 ? kHigh[Byte - 0x80] : Byte;
}

std::string FamilyFor(const std::string& Name) { return Library().Family(Name); }

bool FindFontFile(const TFontDescription& Font, std::string& Path, int& FaceIndex) {
    int weight = 0, slant = 0;
    return Library().Find(Font, Path, FaceIndex, weight, slant);
}

int32_t EmHeightForCellHeight(const TFontDescription& Font, int32_t CellHeight) {
    const Resolved r = Library().Resolve(Font);
    // Without a usable face, the cell height itself is taken as the em height, at least 1.
    if (!r.face || r.face->units_per_EM == 0) return std::max<int32_t>(1, CellHeight);
    const int64_t cell = int64_t(r.face->ascender) - int64_t(r.face->descender);
    if (cell <= 0) return std::max<int32_t>(1, CellHeight);
    // Scales by units per em over the ascender-to-descender span, rounded. With 2048 units per em,
    // ascender 1854 and descender -434, the span is 2288, and a 13-pixel cell gives (26624 + 1144)
    // / 2288 = 12.
    const int64_t em = (int64_t(CellHeight) * r.face->units_per_EM + cell / 2) / cell;
    return static_cast<int32_t>(std::clamp<int64_t>(em, 1, kMaxEmHeight));
}

TextMetrics MeasureText(const TFontDescription& Font, const std::string& Text) {
    const Resolved r = Library().Resolve(Font);
    if (!Prepare(r, Font)) return {};
    TextMetrics m = LineMetrics(r.face);
    int64_t width = 0;
    for (char c : Text)
        if (LoadGlyph(r, static_cast<uint8_t>(c), false)) width += Advance(r.face);
    m.width = static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX));
    return m;
}

void RenderText(const TFontDescription& Font, bool Underline, bool StrikeOut,
                const std::string& Text, int32_t X, int32_t Y, PlotFn Plot, void* Context) {
    const Resolved r = Library().Resolve(Font);
    if (!Prepare(r, Font)) return;
    const TextMetrics m = LineMetrics(r.face);
    const int32_t baseline = Y + m.ascent;
    int64_t pen = X;
    for (char c : Text) {
        // Stopping here keeps the pen, and every coordinate derived from it, within 32 bits.
        if (pen > INT32_MAX / 2) break;  // far beyond any bitmap
        if (!LoadGlyph(r, static_cast<uint8_t>(c), true)) continue;
        PlotGlyph(r.face->glyph, static_cast<int32_t>(pen), baseline, Plot, Context);
        pen += Advance(r.face);
    }
    const int32_t width = static_cast<int32_t>(std::min<int64_t>(pen - X, INT32_MAX / 2));
    // One pixel for every 14 pixels of em, at least 1: em 11 gives 1 and em 28 gives 2.
    const int32_t thickness = std::max<int32_t>(1, EmOf(Font) / 14);
    // The underline starts thickness pixels below the baseline.
    if (Underline) PlotBand(X, width, baseline + std::max<int32_t>(1, thickness), thickness, Plot, Context);
    // The strike-out starts three tenths of the ascent above the baseline: ascent 10 gives 3
    // pixels.
    if (StrikeOut) PlotBand(X, width, baseline - m.ascent * 3 / 10, thickness, Plot, Context);
}

} // namespace vcl::fontraster
