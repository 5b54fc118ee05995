// Glyph display lists from FreeType, with faces found by the graphics layer's font lookup: glBitmap glyphs for 2D text, and outline glyphs
// flattened, tessellated with the GLU tessellator and extruded for 3D text.
#include "gl/GLState.h"
#include "graphics/FontRaster.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <limits>
#include <memory>
#include <vector>

namespace vcl::gl {

namespace {

// ---- Owning wrappers -----------------------------------------------------------------------------

struct FtLibraryFree {
    // Closes the library; FreeType also frees any face still open in it, though LoadedFace
    // releases its face first.
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
using FtLibraryPtr = std::unique_ptr<FT_LibraryRec_, FtLibraryFree>;

struct FtFaceFree {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using FtFacePtr = std::unique_ptr<FT_FaceRec_, FtFaceFree>;

struct GluTessFree {
    void operator()(GLUtesselator* tess) const { gluDeleteTess(tess); }
};
using GluTessPtr = std::unique_ptr<GLUtesselator, GluTessFree>;

// A face opened with the library it belongs to (the face is released first).
struct LoadedFace {
    // Declared before face so it is destroyed after it, because FT_Done_Face needs its library
    // still alive.
    FtLibraryPtr library;
    FtFacePtr face;
};

// Upper bound in pixels for the bitmap em height. Larger requests are clamped to it, after taking
// their absolute value, before FT_Set_Pixel_Sizes.
constexpr int MaxBitmapHeight = 1024;

// Finds the font file and face index through the graphics layer, then opens that face. On any
// failure it returns a LoadedFace with a null face, and a library already created is released by
// its wrapper.
LoadedFace OpenFace(const FontDesc& font) {
    LoadedFace loaded;
    std::string path;
    int index = 0;
    FT_Library library = nullptr;
    // Because of short-circuiting, FreeType is initialised only after a file was found, so a
    // missing font creates no library.
    if (!fontraster::FindFontFile(font, path, index) || FT_Init_FreeType(&library) != 0) return {};
    loaded.library.reset(library);
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), index, &face) != 0) return {};
    loaded.face.reset(face);
    return loaded;
}

// The selected font of a device context, or the default one.
FontDesc SelectedFont(HDC handle) {
    // Falls back when the handle is unknown or no font was selected into it. The fallback is a
    // 16-pixel description that is neither bold nor italic.
    DeviceContext* dc = Platform::Get().dc(handle);
    return dc && dc->font ? *dc->font : FontDesc{"", 16, false, false};
}

// Accepts a byte-code range inside 0..255 and a list base whose last list number does not wrap.
// Both checks are written as subtractions so neither can overflow. Example: first 32, count 224
// passes (codes 32..255); first 32, count 225 fails because 225 > 224; first 256, count 0 passes
// and builds nothing.
bool ValidRange(std::uint32_t first, std::uint32_t count, std::uint32_t listBase) {
    return first <= 256 && count <= 256 - first && listBase != 0 &&
           listBase <= std::numeric_limits<std::uint32_t>::max() - count;
}

// The glyph index for a byte code, or nothing for control codes (C0, DEL and C1, where the
// undefined bytes of code page 1252 land).
bool GlyphFor(FT_Face face, std::uint8_t code, FT_UInt* index) {
    std::uint32_t unicode = fontraster::Cp1252ToUnicode(code);
    // The control-code test runs on the mapped code point, so such bytes are skipped even in a
    // symbol face.
    if (unicode < 0x20 || (unicode >= 0x7F && unicode < 0xA0)) return false;
    // Symbol faces map the bytes themselves, at 0xF000 + byte.
    if (face->charmap && face->charmap->encoding == FT_ENCODING_MS_SYMBOL)
        *index = FT_Get_Char_Index(face, 0xF000u + code);
    else
        *index = FT_Get_Char_Index(face, unicode);  // 0: the face's missing-glyph shape
    return true;
}

// ---- Bitmap glyphs -------------------------------------------------------------------------------

// Compiles the current list: the glyph's bitmap, then the move by its advance.
void CompileBitmapGlyph(FT_Face face, std::uint8_t code) {
    // Any failure to map, load or render leaves the list empty, so calling it neither draws nor
    // moves the raster position.
    FT_UInt index = 0;
    if (!GlyphFor(face, code, &index) || FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO) != 0 ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0)
        return;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // The advance is in 26.6 fixed point: 576 becomes 9.0 pixels.
    const float advance = static_cast<float>(slot->advance.x) / 64.0f;
    const int width = static_cast<int>(bitmap.width), height = static_cast<int>(bitmap.rows);
    // Each packed row needs one bit per pixel, rounded up to whole bytes: a width of 10 gives 2
    // bytes.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) + 7) / 8;
    // Blank glyphs such as the space, and bitmaps not in the one-bit layout copied below, still
    // advance the raster position through a zero-size glBitmap.
    if (width == 0 || height == 0 || bitmap.pixel_mode != FT_PIXEL_MODE_MONO ||
        bitmap.pitch < static_cast<int>(rowBytes)) {
        glBitmap(0, 0, 0, 0, advance, 0, nullptr);
        return;
    }
    // glBitmap wants rows bottom-up; FreeType gives them top-down.
    std::vector<GLubyte> bits(rowBytes * static_cast<std::size_t>(height));
    // Only rowBytes are copied per row, which drops FreeType's pitch padding; this matches the
    // unpack alignment of 1 set by the caller. Source row 0 (the top row) lands in the last
    // destination row.
    for (int row = 0; row < height; ++row) {
        const unsigned char* source = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
        std::copy_n(source, rowBytes, bits.begin() + static_cast<std::ptrdiff_t>((height - 1 - row) * rowBytes));
    }
    // The bitmap's lower-left corner is drawn at the raster position minus the origin. An xorig of
    // -bitmap_left shifts it right by the left bearing. A yorig of height - bitmap_top lowers it
    // below the baseline: 12 rows with bitmap_top 10 put 2 rows under the baseline.
    glBitmap(width, height, static_cast<float>(-slot->bitmap_left),
             static_cast<float>(height - slot->bitmap_top), advance, 0, bits.data());
}

// ---- Outline glyphs ------------------------------------------------------------------------------

struct Point {
    double x, y;
};
using Contour = std::vector<Point>;

// Flattens an outline given in font units into contours in em units.
class Flattener {
public:
    // scale converts font units to em (1 / units_per_EM); deviation is the largest allowed gap
    // between a chord and its curve, in em.
    Flattener(double scale, double deviation) : scale_(scale), deviation_(deviation) {}

    // Decomposes through callbacks that receive this object as their user pointer. Shift and delta
    // stay zero in the value-initialised struct, so the callbacks see raw outline coordinates. A
    // decomposition error discards everything and yields no contours.
    std::vector<Contour> Run(FT_Outline* outline) {
        FT_Outline_Funcs funcs{};
        funcs.move_to = [](const FT_Vector* to, void* self) { return Self(self)->MoveTo(*to); };
        funcs.line_to = [](const FT_Vector* to, void* self) { return Self(self)->LineTo(*to); };
        funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* self) {
            return Self(self)->ConicTo(*c, *to);
        };
        funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* self) {
            return Self(self)->CubicTo(*c1, *c2, *to);
        };
        if (FT_Outline_Decompose(outline, &funcs, this) != 0) return {};
        // The last contour has no following move_to to flush it, so it is closed here.
        Close();
        return std::move(contours_);
    }

private:
    static Flattener* Self(void* p) { return static_cast<Flattener*>(p); }
    // Example: with 2048 units per em, x = 1024 becomes 0.5.
    Point Em(const FT_Vector& v) const { return {v.x * scale_, v.y * scale_}; }

    // Starting a contour ends the previous one. current_ tracks the pen so that curves know their
    // start point.
    int MoveTo(const FT_Vector& to) {
        Close();
        current_ = Em(to);
        contour_.push_back(current_);
        return 0;
    }
    int LineTo(const FT_Vector& to) {
        Add(Em(to));
        return 0;
    }
    // The chord of n even parameter steps leaves a quadratic curve by at most |p0 - 2p1 + p2| / (4n²).
    int ConicTo(const FT_Vector& control, const FT_Vector& to) {
        Point p0 = current_, p1 = Em(control), p2 = Em(to);
        double bend = std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y);
        // Example: p0 (0,0), p1 (0.5,1) and p2 (1,0) give a bend of 2 and an error bound of 0.5.
        // With a deviation of 0.005, Steps returns ceil(sqrt(100)) = 10 segments.
        int n = Steps(bend / 4);
        // Steps start at 1 because p0 is already in the contour. At t = 1 the loop lands exactly
        // on p2, so the next segment starts from the true end point.
        for (int i = 1; i <= n; ++i) {
            double t = double(i) / n, u = 1 - t;
            Add({u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x, u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y});
        }
        return 0;
    }
    // For a cubic the second derivative is at most 6 max(|p0 - 2p1 + p2|, |p1 - 2p2 + p3|).
    int CubicTo(const FT_Vector& c1, const FT_Vector& c2, const FT_Vector& to) {
        Point p0 = current_, p1 = Em(c1), p2 = Em(c2), p3 = Em(to);
        double bend = std::max(std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y),
                               std::hypot(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y));
        // The chord error is at most the second derivative's bound divided by 8n², hence the
        // factor 6/8 applied to the larger second difference.
        int n = Steps(bend * 6 / 8);
        for (int i = 1; i <= n; ++i) {
            double t = double(i) / n, u = 1 - t;
            double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
            Add({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
        }
        return 0;
    }
    // Steps so that error / n² stays within the deviation.
    int Steps(double error) const {
        // The result is clamped to 1..256 segments per curve. A non-finite result, such as from a
        // zero deviation, falls back to a single segment.
        double n = std::ceil(std::sqrt(error / deviation_));
        return std::isfinite(n) ? static_cast<int>(std::clamp(n, 1.0, 256.0)) : 1;
    }
    // The pen moves even when a repeated point is dropped, so consecutive duplicates never reach
    // the tessellator or become zero-length walls.
    void Add(Point p) {
        current_ = p;
        if (contour_.empty() || contour_.back().x != p.x || contour_.back().y != p.y) contour_.push_back(p);
    }
    // Drops a closing point that repeats the start, then keeps only contours of three or more
    // points. MetricsOf relies on this when it reads the first point of the first contour.
    void Close() {
        if (contour_.size() > 1 && contour_.front().x == contour_.back().x &&
            contour_.front().y == contour_.back().y)
            contour_.pop_back();
        if (contour_.size() >= 3) contours_.push_back(std::move(contour_));
        contour_.clear();
    }

    double scale_;
    double deviation_;
    Point current_{0, 0};
    Contour contour_;
    std::vector<Contour> contours_;
};

// Vertices handed to the GLU tessellator; they must stay in place until the polygon ends.
struct TessRun {
    // A deque is used because push_back leaves existing elements in place. Pointers handed to
    // gluTessVertex or returned from the combine callback therefore stay valid while more vertices
    // are added.
    std::deque<std::array<GLdouble, 3>> vertices;
    bool failed = false;
};

// The tessellator calls these while gluTessEndPolygon runs inside glNewList, so the primitives
// they emit are recorded into the current display list.
void GLAPIENTRY TessBegin(GLenum type, void*) { glBegin(type); }
void GLAPIENTRY TessVertex(void* vertex, void*) { glVertex3dv(static_cast<const GLdouble*>(vertex)); }
void GLAPIENTRY TessEnd(void*) { glEnd(); }
void GLAPIENTRY TessError(GLenum, void* run) { static_cast<TessRun*>(run)->failed = true; }
// Called where contours cross or points merge. The new vertex is stored in the run so it outlives
// the callback, and its address is what TessVertex later draws. Weights and neighbours are ignored
// because vertices carry only positions.
void GLAPIENTRY TessCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* run) {
    auto& vertices = static_cast<TessRun*>(run)->vertices;
    vertices.push_back({coords[0], coords[1], coords[2]});
    *out = vertices.back().data();
}

// Fills the contours as one polygon at height z, facing +z or -z.
bool TessellateFace(GLUtesselator* tess, const std::vector<Contour>& contours, double z, bool front) {
    // The run stays on the stack until gluTessEndPolygon returns, and the tessellator stops using
    // the vertex pointers by then.
    TessRun run;
    // glNormal3d is recorded for lighting. gluTessNormal makes the tessellator emit triangles
    // wound to face the same way, so the back face (front false) is wound the other way.
    glNormal3d(0, 0, front ? 1 : -1);
    gluTessNormal(tess, 0, 0, front ? 1 : -1);
    gluTessBeginPolygon(tess, &run);
    for (const Contour& contour : contours) {
        gluTessBeginContour(tess);
        for (const Point& p : contour) {
            run.vertices.push_back({p.x, p.y, z});
            gluTessVertex(tess, run.vertices.back().data(), run.vertices.back().data());
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    return !run.failed;
}

// The walls between the faces, each edge a quad whose normal points out of the letter.
void ExtrudeSides(const std::vector<Contour>& contours, double depth, bool outerClockwise) {
    // All walls of all contours go into one GL_QUADS batch.
    glBegin(GL_QUADS);
    for (const Contour& contour : contours) {
        for (std::size_t i = 0; i < contour.size(); ++i) {
            const Point& a = contour[i];
            // The modulo wraps the last point back to the first, which closes each contour's ring
            // of walls.
            const Point& b = contour[(i + 1) % contour.size()];
            double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
            // A zero-length edge has no direction for a normal, so it gets no quad.
            if (length == 0) continue;
            // For an edge (dx, dy), the outward normal is its right side (dy, -dx) when outer
            // contours run counterclockwise, and its left side (-dy, dx) when they run clockwise.
            // Example: the bottom edge (1,0) of a counterclockwise outer contour gives (0,-1).
            // Holes run the other way, so their walls face into the hole.
            double nx = outerClockwise ? -dy : dy, ny = outerClockwise ? dx : -dx;
            glNormal3d(nx / length, ny / length, 0);
            // Swapping the endpoints for clockwise outlines keeps the quad's vertex order
            // counterclockwise as seen from outside, matching its normal.
            const Point& first = outerClockwise ? b : a;
            const Point& second = outerClockwise ? a : b;
            glVertex3d(first.x, first.y, 0);
            glVertex3d(first.x, first.y, -depth);
            glVertex3d(second.x, second.y, -depth);
            glVertex3d(second.x, second.y, 0);
        }
    }
    glEnd();
}

// Each contour becomes a closed loop at z = 0; no extrusion applies in this mode.
void OutlineAsLines(const std::vector<Contour>& contours) {
    for (const Contour& contour : contours) {
        glBegin(GL_LINE_LOOP);
        for (const Point& p : contour) glVertex3d(p.x, p.y, 0);
        glEnd();
    }
}

// Takes the bounds over every flattened point, in em. With no contours (a blank glyph) only the
// advance is set and the box stays zero. gmfCellIncY is never set, so it keeps its zero default.
GLYPHMETRICSFLOAT MetricsOf(const std::vector<Contour>& contours, double advance) {
    GLYPHMETRICSFLOAT m;
    m.gmfCellIncX = static_cast<float>(advance);
    if (contours.empty()) return m;
    // Seeded from the first point, which exists because the flattener keeps only contours of three
    // or more points.
    double minX = contours[0][0].x, maxX = minX, minY = contours[0][0].y, maxY = minY;
    for (const Contour& contour : contours)
        for (const Point& p : contour) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    m.gmfBlackBoxX = static_cast<float>(maxX - minX);
    m.gmfBlackBoxY = static_cast<float>(maxY - minY);
    // Example: points spanning x 0.05..0.55 and y -0.01..0.7 give a 0.5 by 0.71 box whose origin
    // is (0.05, 0.7).
    m.gmfptGlyphOrigin = {static_cast<float>(minX), static_cast<float>(maxY)};
    return m;
}

struct OutlineStyle {
    double deviation;  // em units
    // In em; the back face lies at z = -depth.
    double depth;
    // WGL_FONT_LINES or WGL_FONT_POLYGONS, as checked by UseFontOutlines.
    int format;
};

// Compiles the current list: the glyph's outline, then the move by its advance.
GLYPHMETRICSFLOAT CompileOutlineGlyph(FT_Face face, GLUtesselator* tess, std::uint8_t code,
                                      const OutlineStyle& style) {
    // The caller rejects faces whose units_per_EM is zero, so this division has a nonzero divisor.
    const double scale = 1.0 / face->units_per_EM;
    FT_UInt index = 0;
    // On failure the list stays empty, with no geometry and no translation, and the returned
    // metrics are all zero.
    if (!GlyphFor(face, code, &index) ||
        FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return {};
    FT_Outline* outline = &face->glyph->outline;
    // With FT_LOAD_NO_SCALE the advance is in font units, so it is scaled to em like the points.
    const double advance = static_cast<double>(face->glyph->advance.x) * scale;
    std::vector<Contour> contours = Flattener(scale, style.deviation).Run(outline);
    // TrueType orientation means outer contours run clockwise and holes counterclockwise; this
    // decides which side of each edge the walls face.
    const bool outerClockwise = FT_Outline_Get_Orientation(outline) == FT_ORIENTATION_TRUETYPE;

    if (style.format == WGL_FONT_LINES) {
        OutlineAsLines(contours);
    } else if (!contours.empty()) {
        // The front face is drawn even without extrusion; the back face and walls only when depth
        // is positive.
        TessellateFace(tess, contours, 0, true);
        if (style.depth > 0) {
            TessellateFace(tess, contours, -style.depth, false);
            ExtrudeSides(contours, style.depth, outerClockwise);
        }
    }
    // The translation follows the geometry, so calling consecutive lists lays glyphs out along x.
    glTranslated(advance, 0, 0);
    return MetricsOf(contours, advance);
}

} // namespace

// Stores the description in the device context, where the glyph services read it later. An unknown
// handle is rejected with no other effect.
bool SelectFont(HDC handle, const FontDesc& font) {
    DeviceContext* dc = Platform::Get().dc(handle);
    if (!dc) return false;
    dc->font = font;
    return true;
}

bool UseFontBitmaps(HDC dc, std::uint32_t first, std::uint32_t count, std::uint32_t listBase) {
    // Both checks run before any font work, so a rejected call creates no lists.
    if (GetCurrentContext() == 0 || !ValidRange(first, count, listBase)) return false;
    const FontDesc font = SelectedFont(dc);
    LoadedFace loaded = OpenFace(font);
    // A negative height counts as positive, and the result is kept within 1..MaxBitmapHeight: -20
    // gives 20, 0 gives 1, 5000 gives 1024. A width of 0 tells FreeType to match the height.
    const int height = std::clamp(std::abs(font.PixelHeight), 1, MaxBitmapHeight);
    if (!loaded.face || FT_Set_Pixel_Sizes(loaded.face.get(), 0, static_cast<FT_UInt>(height)) != 0)
        return false;

    // Declared before the pixel-store changes so that they and the whole compile loop fall within
    // its lifetime.
    GlClientAttribScope keepPixelStore;
    // The copied rows are tightly packed and most significant bit first, as FreeType's monochrome
    // bitmaps are. A row length and skips of 0 make glBitmap read exactly the copied buffer when
    // it is compiled.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    for (std::uint32_t i = 0; i < count; ++i) {
        glNewList(listBase + i, GL_COMPILE);
        // ValidRange keeps first + i at or below 255, so the cast keeps the code intact.
        CompileBitmapGlyph(loaded.face.get(), static_cast<std::uint8_t>(first + i));
        glEndList();
    }
    return true;
}

bool UseFontOutlines(HDC dc, std::uint32_t first, std::uint32_t count, std::uint32_t listBase,
                     float deviation, float extrusion, int format, GLYPHMETRICSFLOAT* metrics) {
    // Written as !(x >= 0) so that NaN fails too.
    if (GetCurrentContext() == 0 || !ValidRange(first, count, listBase) || !(deviation >= 0) ||
        !std::isfinite(deviation) || !(extrusion >= 0) || !std::isfinite(extrusion) ||
        (format != WGL_FONT_LINES && format != WGL_FONT_POLYGONS))
        return false;
    LoadedFace loaded = OpenFace(SelectedFont(dc));
    GluTessPtr tess(gluNewTess());
    // A zero units-per-em would leave the em scale without a valid divisor. A face that is not
    // scalable has no outlines to flatten.
    if (!loaded.face || !FT_IS_SCALABLE(loaded.face.get()) || loaded.face->units_per_EM == 0 || !tess)
        return false;

    using Callback = _GLUfuncptr;
    // Nonzero winding fills outer contours and leaves holes that are wound the other way empty.
    gluTessProperty(tess.get(), GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    // The _DATA callbacks receive the TessRun pointer passed to gluTessBeginPolygon as their last
    // argument.
    gluTessCallback(tess.get(), GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(TessBegin));
    gluTessCallback(tess.get(), GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(TessVertex));
    gluTessCallback(tess.get(), GLU_TESS_END_DATA, reinterpret_cast<Callback>(TessEnd));
    gluTessCallback(tess.get(), GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(TessError));
    gluTessCallback(tess.get(), GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(TessCombine));

    // A deviation of 0 follows the curves to one design unit.
    const OutlineStyle style{deviation > 0 ? deviation : 1.0 / loaded.face->units_per_EM, extrusion, format};
    // One tessellator and one style serve every glyph. With 2048 units per em, a zero deviation
    // becomes 1/2048, about 0.00049 em.
    for (std::uint32_t i = 0; i < count; ++i) {
        glNewList(listBase + i, GL_COMPILE);
        GLYPHMETRICSFLOAT m = CompileOutlineGlyph(loaded.face.get(), tess.get(),
                                                  static_cast<std::uint8_t>(first + i), style);
        glEndList();
        // When given, metrics needs room for count entries; entry i belongs to list listBase + i.
        if (metrics) metrics[i] = m;
    }
    return true;
}

} // namespace vcl::gl
