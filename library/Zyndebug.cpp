/*
 * Builds a plain-text diagnostic report with CR LF line ends and shows error message boxes.
 * GetReportString passes the fixed library list to BuildReport. BuildReport writes the header,
 * then one block per library from GetDllVersionReport, then the OpenGL state from
 * GetGLStateReport. GetGLStateReport walks the GetValues table, and QueryValues formats each row
 * by its kind letter. When no context is current, the rows print zeroed or empty values, so the
 * report keeps its layout. TransformEqual checks a transformation by comparing the matrix OpenGL
 * builds with the one it computes.
 */
#include "Zyndebug.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Zyndefs.h"
#include "classes/Strings.h"
#include "forms/Forms.h"
#include "gl/GLPlatform.h"
#include "sysutils/SysUtils.h"

namespace zyn {

namespace {

// Every report line ends in CR LF, whatever the platform's own convention is.
constexpr const char* CRLF = "\r\n";
constexpr size_t kMessageLimit = 99;  // a 100-character buffer with its terminating zero
// The Path= value is cut to this many characters.
constexpr size_t kPathLimit = 199;

// OpenGL and GLU string queries give null on failure, and this turns null into an empty string so
// it can be concatenated.
std::string Text(const GLubyte* s) { return s ? reinterpret_cast<const char*>(s) : ""; }

// Truncates to at most n characters; shorter strings pass through. For example, "abcdef" with n =
// 3 gives "abc".
std::string Limit(std::string s, size_t n) {
    if (s.size() > n) s.resize(n);
    return s;
}

// Thirty-five dashes and a line end, the rule drawn between report sections.
std::string Separator() { return std::string(35, '-') + CRLF; }

// The values of one query; without a context every buffer stays zeroed.
std::string QueryValues(const TGetValue& v, bool query) {
    // Values are joined by commas with none trailing, and a kind letter outside the switch yields
    // an empty string. A 'b' row with Count 4 prints four entries such as "true,false,true,true",
    // while an 'f' row with Count 16 prints all sixteen matrix elements.
    std::string out;
    // Never past the end of the zeroed buffer.
    const int count = std::min<int32_t>(v.Count, v.Kind == 'b' ? 4 : 16);
    switch (v.Kind) {
    case 'f': {
        // The buffer is zeroed so that a row that is not queried prints zeros rather than stack
        // contents.
        GLfloat buf[16] = {};
        if (query) glGetFloatv(v.Value, buf);
        for (int i = 0; i < count; ++i) out += (i ? "," : "") + FloatToStr(buf[i]);
        break;
    }
    case 'b': {
        GLboolean buf[4] = {};
        if (query) glGetBooleanv(v.Value, buf);
        // The std::string wrapper is needed here because both operands are plain character
        // literals, and adding two pointers would not concatenate them.
        for (int i = 0; i < count; ++i) out += std::string(i ? "," : "") + (buf[i] ? "true" : "false");
        break;
    }
    case 'i': {
        GLint buf[16] = {};
        if (query) glGetIntegerv(v.Value, buf);
        for (int i = 0; i < count; ++i) out += (i ? "," : "") + std::to_string(buf[i]);
        break;
    }
    // String kinds have no buffer to cap, so they follow Count directly. Each repeat asks OpenGL
    // again, and without a context each field is left empty.
    case 's':
        for (int i = 0; i < v.Count; ++i)
            out += (i ? "," : "") + (query ? Text(glGetString(v.Value)) : std::string());
        break;
    // Same as 's', but the text comes from gluGetString.
    case 'S':
        for (int i = 0; i < v.Count; ++i)
            out += (i ? "," : "") + (query ? Text(gluGetString(v.Value)) : std::string());
        break;
    }
    return out;
}

} // namespace

// The report prints these rows in this order. The array size is fixed by kGetValueCount, so adding
// an initializer beyond it fails to compile.
const TGetValue GetValues[kGetValueCount] = {
    {"GL_ACCUM_ALPHA_BITS", GL_ACCUM_ALPHA_BITS, 'i', 1},
    {"GL_ACCUM_BLUE_BITS", GL_ACCUM_BLUE_BITS, 'i', 1},
    {"GL_ACCUM_CLEAR_VALUE", GL_ACCUM_CLEAR_VALUE, 'f', 4},
    {"GL_ACCUM_GREEN_BITS", GL_ACCUM_GREEN_BITS, 'i', 1},
    {"GL_ACCUM_RED_BITS", GL_ACCUM_RED_BITS, 'i', 1},
    {"GL_ALPHA_BIAS", GL_ALPHA_BIAS, 'f', 1},
    {"GL_ALPHA_BITS", GL_ALPHA_BITS, 'i', 1},
    {"GL_ALPHA_SCALE", GL_ALPHA_SCALE, 'f', 1},
    {"GL_ALPHA_TEST", GL_ALPHA_TEST, 'b', 1},
    {"GL_ALPHA_TEST_FUNC", GL_ALPHA_TEST_FUNC, 'i', 1},
    {"GL_ALPHA_TEST_REF", GL_ALPHA_TEST_REF, 'f', 1},
    {"GL_ATTRIB_STACK_DEPTH", GL_ATTRIB_STACK_DEPTH, 'i', 1},
    {"GL_AUTO_NORMAL", GL_AUTO_NORMAL, 'b', 1},
    {"GL_AUX_BUFFERS", GL_AUX_BUFFERS, 'i', 1},
    {"GL_BLEND", GL_BLEND, 'b', 1},
    {"GL_BLEND_DST", GL_BLEND_DST, 'i', 1},
    {"GL_BLEND_SRC", GL_BLEND_SRC, 'i', 1},
    {"GL_BLUE_BIAS", GL_BLUE_BIAS, 'f', 1},
    {"GL_BLUE_BITS", GL_BLUE_BITS, 'i', 1},
    {"GL_BLUE_SCALE", GL_BLUE_SCALE, 'f', 1},
    {"GL_CLIP_PLANE0", GL_CLIP_PLANE0, 'b', 1},
    {"GL_CLIP_PLANE1", GL_CLIP_PLANE1, 'b', 1},
    {"GL_CLIP_PLANE2", GL_CLIP_PLANE2, 'b', 1},
    {"GL_CLIP_PLANE3", GL_CLIP_PLANE3, 'b', 1},
    {"GL_CLIP_PLANE4", GL_CLIP_PLANE4, 'b', 1},
    {"GL_CLIP_PLANE5", GL_CLIP_PLANE5, 'b', 1},
    {"GL_COLOR_CLEAR_VALUE", GL_COLOR_CLEAR_VALUE, 'f', 4},
    {"GL_COLOR_MATERIAL", GL_COLOR_MATERIAL, 'b', 1},
    {"GL_COLOR_MATERIAL_FACE", GL_COLOR_MATERIAL_FACE, 'i', 1},
    {"GL_COLOR_MATERIAL_PARAMETER", GL_COLOR_MATERIAL_PARAMETER, 'i', 1},
    {"GL_COLOR_WRITEMASK", GL_COLOR_WRITEMASK, 'b', 4},
    {"GL_CULL_FACE", GL_CULL_FACE, 'b', 1},
    {"GL_CULL_FACE_MODE", GL_CULL_FACE_MODE, 'i', 1},
    {"GL_CURRENT_COLOR", GL_CURRENT_COLOR, 'f', 4},
    {"GL_CURRENT_INDEX", GL_CURRENT_INDEX, 'i', 1},
    {"GL_CURRENT_NORMAL", GL_CURRENT_NORMAL, 'f', 3},
    {"GL_CURRENT_RASTER_COLOR", GL_CURRENT_RASTER_COLOR, 'f', 4},
    {"GL_CURRENT_RASTER_DISTANCE", GL_CURRENT_RASTER_DISTANCE, 'f', 1},
    {"GL_CURRENT_RASTER_INDEX", GL_CURRENT_RASTER_INDEX, 'i', 1},
    {"GL_CURRENT_RASTER_POSITION", GL_CURRENT_RASTER_POSITION, 'f', 4},
    {"GL_CURRENT_RASTER_TEXTURE_COORDS", GL_CURRENT_RASTER_TEXTURE_COORDS, 'f', 4},
    {"GL_CURRENT_RASTER_POSITION_VALID", GL_CURRENT_RASTER_POSITION_VALID, 'b', 1},
    {"GL_CURRENT_TEXTURE_COORDS", GL_CURRENT_TEXTURE_COORDS, 'f', 4},
    {"GL_DEPTH_BIAS", GL_DEPTH_BIAS, 'f', 1},
    {"GL_DEPTH_BITS", GL_DEPTH_BITS, 'i', 1},
    {"GL_DEPTH_CLEAR_VALUE", GL_DEPTH_CLEAR_VALUE, 'f', 1},
    {"GL_DEPTH_FUNC", GL_DEPTH_FUNC, 'i', 1},
    {"GL_DEPTH_RANGE", GL_DEPTH_RANGE, 'f', 2},
    {"GL_DEPTH_SCALE", GL_DEPTH_SCALE, 'f', 1},
    {"GL_DEPTH_TEST", GL_DEPTH_TEST, 'b', 1},
    {"GL_DEPTH_WRITEMASK", GL_DEPTH_WRITEMASK, 'b', 1},
    {"GL_DITHER", GL_DITHER, 'b', 1},
    {"GL_DOUBLEBUFFER", GL_DOUBLEBUFFER, 'b', 1},
    {"GL_DRAW_BUFFER", GL_DRAW_BUFFER, 'i', 1},
    {"GL_EDGE_FLAG", GL_EDGE_FLAG, 'b', 1},
    {"GL_FOG", GL_FOG, 'b', 1},
    {"GL_FOG_COLOR", GL_FOG_COLOR, 'f', 4},
    {"GL_FOG_DENSITY", GL_FOG_DENSITY, 'f', 1},
    {"GL_FOG_END", GL_FOG_END, 'f', 1},
    {"GL_FOG_HINT", GL_FOG_HINT, 'i', 1},
    {"GL_FOG_INDEX", GL_FOG_INDEX, 'i', 1},
    {"GL_FOG_MODE", GL_FOG_MODE, 'i', 1},
    {"GL_FOG_START", GL_FOG_START, 'f', 1},
    {"GL_FRONT_FACE", GL_FRONT_FACE, 'i', 1},
    {"GL_GREEN_BIAS", GL_GREEN_BIAS, 'f', 1},
    {"GL_GREEN_BITS", GL_GREEN_BITS, 'i', 1},
    {"GL_GREEN_SCALE", GL_GREEN_SCALE, 'f', 1},
    {"GL_INDEX_BITS", GL_INDEX_BITS, 'i', 1},
    {"GL_INDEX_CLEAR_VALUE", GL_INDEX_CLEAR_VALUE, 'i', 1},
    {"GL_INDEX_MODE", GL_INDEX_MODE, 'b', 1},
    {"GL_INDEX_OFFSET", GL_INDEX_OFFSET, 'i', 1},
    {"GL_INDEX_SHIFT", GL_INDEX_SHIFT, 'i', 1},
    {"GL_INDEX_WRITEMASK", GL_INDEX_WRITEMASK, 'i', 1},
    {"GL_LIGHT0", GL_LIGHT0, 'b', 1},
    {"GL_LIGHT1", GL_LIGHT1, 'b', 1},
    {"GL_LIGHT2", GL_LIGHT2, 'b', 1},
    {"GL_LIGHT3", GL_LIGHT3, 'b', 1},
    {"GL_LIGHT4", GL_LIGHT4, 'b', 1},
    {"GL_LIGHT5", GL_LIGHT5, 'b', 1},
    {"GL_LIGHT6", GL_LIGHT6, 'b', 1},
    {"GL_LIGHT7", GL_LIGHT7, 'b', 1},
    {"GL_LIGHTING", GL_LIGHTING, 'b', 1},
    {"GL_LIGHT_MODEL_AMBIENT", GL_LIGHT_MODEL_AMBIENT, 'f', 4},
    {"GL_LIGHT_MODEL_LOCAL_VIEWER", GL_LIGHT_MODEL_LOCAL_VIEWER, 'b', 1},
    {"GL_LIGHT_MODEL_TWO_SIDE", GL_LIGHT_MODEL_TWO_SIDE, 'b', 1},
    {"GL_LINE_SMOOTH", GL_LINE_SMOOTH, 'b', 1},
    {"GL_LINE_SMOOTH_HINT", GL_LINE_SMOOTH_HINT, 'i', 1},
    {"GL_LINE_STIPPLE", GL_LINE_STIPPLE, 'b', 1},
    {"GL_LINE_STIPPLE_PATTERN", GL_LINE_STIPPLE_PATTERN, 'i', 1},
    {"GL_LINE_STIPPLE_REPEAT", GL_LINE_STIPPLE_REPEAT, 'i', 1},
    {"GL_LINE_WIDTH", GL_LINE_WIDTH, 'f', 1},
    {"GL_LINE_WIDTH_GRANULARITY", GL_LINE_WIDTH_GRANULARITY, 'f', 1},
    {"GL_LINE_WIDTH_RANGE", GL_LINE_WIDTH_RANGE, 'f', 2},
    {"GL_LIST_BASE", GL_LIST_BASE, 'i', 1},
    {"GL_LIST_INDEX", GL_LIST_INDEX, 'i', 1},
    {"GL_LIST_MODE", GL_LIST_MODE, 'i', 1},
    {"GL_LOGIC_OP", GL_LOGIC_OP, 'b', 1},
    {"GL_LOGIC_OP_MODE", GL_LOGIC_OP_MODE, 'i', 1},
    {"GL_MAP1_COLOR_4", GL_MAP1_COLOR_4, 'b', 1},
    {"GL_MAP1_GRID_DOMAIN", GL_MAP1_GRID_DOMAIN, 'f', 2},
    {"GL_MAP1_GRID_SEGMENTS", GL_MAP1_GRID_SEGMENTS, 'i', 1},
    {"GL_MAP1_INDEX", GL_MAP1_INDEX, 'b', 1},
    {"GL_MAP1_NORMAL", GL_MAP1_NORMAL, 'b', 1},
    {"GL_MAP1_TEXTURE_COORD_1", GL_MAP1_TEXTURE_COORD_1, 'b', 1},
    {"GL_MAP1_TEXTURE_COORD_2", GL_MAP1_TEXTURE_COORD_2, 'b', 1},
    {"GL_MAP1_TEXTURE_COORD_3", GL_MAP1_TEXTURE_COORD_3, 'b', 1},
    {"GL_MAP1_TEXTURE_COORD_4", GL_MAP1_TEXTURE_COORD_4, 'b', 1},
    {"GL_MAP1_VERTEX_3", GL_MAP1_VERTEX_3, 'b', 1},
    {"GL_MAP1_VERTEX_4", GL_MAP1_VERTEX_4, 'b', 1},
    {"GL_MAP2_COLOR_4", GL_MAP2_COLOR_4, 'b', 1},
    {"GL_MAP2_GRID_DOMAIN", GL_MAP2_GRID_DOMAIN, 'f', 4},
    {"GL_MAP2_GRID_SEGMENTS", GL_MAP2_GRID_SEGMENTS, 'i', 2},
    {"GL_MAP2_INDEX", GL_MAP2_INDEX, 'b', 1},
    {"GL_MAP2_NORMAL", GL_MAP2_NORMAL, 'b', 1},
    {"GL_MAP2_TEXTURE_COORD_1", GL_MAP2_TEXTURE_COORD_1, 'b', 1},
    {"GL_MAP2_TEXTURE_COORD_2", GL_MAP2_TEXTURE_COORD_2, 'b', 1},
    {"GL_MAP2_TEXTURE_COORD_3", GL_MAP2_TEXTURE_COORD_3, 'b', 1},
    {"GL_MAP2_TEXTURE_COORD_4", GL_MAP2_TEXTURE_COORD_4, 'b', 1},
    {"GL_MAP2_VERTEX_3", GL_MAP2_VERTEX_3, 'b', 1},
    {"GL_MAP2_VERTEX_4", GL_MAP2_VERTEX_4, 'b', 1},
    {"GL_MAP_COLOR", GL_MAP_COLOR, 'b', 1},
    {"GL_MAP_STENCIL", GL_MAP_STENCIL, 'b', 1},
    {"GL_MATRIX_MODE", GL_MATRIX_MODE, 'i', 1},
    {"GL_MAX_ATTRIB_STACK_DEPTH", GL_MAX_ATTRIB_STACK_DEPTH, 'i', 1},
    {"GL_MAX_CLIP_PLANES", GL_MAX_CLIP_PLANES, 'i', 1},
    {"GL_MAX_EVAL_ORDER", GL_MAX_EVAL_ORDER, 'i', 1},
    {"GL_MAX_LIGHTS", GL_MAX_LIGHTS, 'i', 1},
    {"GL_MAX_LIST_NESTING", GL_MAX_LIST_NESTING, 'i', 1},
    {"GL_MAX_MODELVIEW_STACK_DEPTH", GL_MAX_MODELVIEW_STACK_DEPTH, 'i', 1},
    {"GL_MAX_NAME_STACK_DEPTH", GL_MAX_NAME_STACK_DEPTH, 'i', 1},
    {"GL_MAX_PIXEL_MAP_TABLE", GL_MAX_PIXEL_MAP_TABLE, 'i', 1},
    {"GL_MAX_TEXTURE_SIZE", GL_MAX_TEXTURE_SIZE, 'i', 1},
    {"GL_MAX_TEXTURE_STACK_DEPTH", GL_MAX_TEXTURE_STACK_DEPTH, 'i', 1},
    {"GL_MAX_VIEWPORT_DIMS", GL_MAX_VIEWPORT_DIMS, 'f', 2},
    {"GL_MODELVIEW_MATRIX", GL_MODELVIEW_MATRIX, 'f', 16},
    {"GL_MODELVIEW_STACK_DEPTH", GL_MODELVIEW_STACK_DEPTH, 'i', 1},
    {"GL_NAME_STACK_DEPTH", GL_NAME_STACK_DEPTH, 'i', 1},
    {"GL_NORMALIZE", GL_NORMALIZE, 'b', 1},
    {"GL_PACK_ALIGNMENT", GL_PACK_ALIGNMENT, 'i', 1},
    {"GL_PACK_LSB_FIRST", GL_PACK_LSB_FIRST, 'b', 1},
    {"GL_PACK_ROW_LENGTH", GL_PACK_ROW_LENGTH, 'i', 1},
    {"GL_PACK_SKIP_PIXELS ", GL_PACK_SKIP_PIXELS, 'i', 1},
    {"GL_PACK_SKIP_ROWS ", GL_PACK_SKIP_ROWS, 'i', 1},
    {"GL_PACK_SWAP_BYTES", GL_PACK_SWAP_BYTES, 'b', 1},
    {"GL_PERSPECTIVE_CORRECTION_HINT", GL_PERSPECTIVE_CORRECTION_HINT, 'i', 1},
    {"GL_PIXEL_MAP_A_TO_A_SIZE", GL_PIXEL_MAP_A_TO_A_SIZE, 'f', 1},
    {"GL_PIXEL_MAP_B_TO_B_SIZE", GL_PIXEL_MAP_B_TO_B_SIZE, 'f', 1},
    {"GL_PIXEL_MAP_G_TO_G_SIZE", GL_PIXEL_MAP_G_TO_G_SIZE, 'f', 1},
    {"GL_PIXEL_MAP_I_TO_A_SIZE", GL_PIXEL_MAP_I_TO_A_SIZE, 'f', 1},
    {"GL_PIXEL_MAP_I_TO_B_SIZE", GL_PIXEL_MAP_I_TO_B_SIZE, 'f', 1},
    {"GL_PIXEL_MAP_I_TO_G_SIZE", GL_PIXEL_MAP_I_TO_G_SIZE, 'f', 1},
    {"GL_PIXEL_MAP_I_TO_I_SIZE", GL_PIXEL_MAP_I_TO_I_SIZE, 'f', 1},
    {"GL_PIXEL_MAP_I_TO_R_SIZE", GL_PIXEL_MAP_I_TO_R_SIZE, 'f', 1},
    {"GL_PIXEL_MAP_R_TO_R_SIZE", GL_PIXEL_MAP_R_TO_R_SIZE, 'f', 1},
    {"GL_PIXEL_MAP_S_TO_S_SIZE", GL_PIXEL_MAP_S_TO_S_SIZE, 'f', 1},
    {"GL_POINT_SIZE", GL_POINT_SIZE, 'f', 1},
    {"GL_POINT_SIZE_GRANULARITY", GL_POINT_SIZE_GRANULARITY, 'f', 1},
    {"GL_POINT_SIZE_RANGE", GL_POINT_SIZE_RANGE, 'f', 2},
    {"GL_POINT_SMOOTH", GL_POINT_SMOOTH, 'b', 1},
    {"GL_POINT_SMOOTH_HINT", GL_POINT_SMOOTH_HINT, 'i', 1},
    {"GL_POLYGON_MODE", GL_POLYGON_MODE, 'i', 2},
    {"GL_POLYGON_SMOOTH", GL_POLYGON_SMOOTH, 'b', 1},
    {"GL_POLYGON_SMOOTH_HINT", GL_POLYGON_SMOOTH_HINT, 'i', 1},
    {"GL_POLYGON_STIPPLE", GL_POLYGON_STIPPLE, 'b', 1},
    {"GL_PROJECTION_MATRIX", GL_PROJECTION_MATRIX, 'f', 16},
    {"GL_PROJECTION_STACK_DEPTH", GL_PROJECTION_STACK_DEPTH, 'i', 1},
    {"GL_READ_BUFFER", GL_READ_BUFFER, 'i', 1},
    {"GL_RED_BIAS", GL_RED_BIAS, 'f', 1},
    {"GL_RED_BITS", GL_RED_BITS, 'i', 1},
    {"GL_RED_SCALE", GL_RED_SCALE, 'f', 1},
    {"GL_RENDER_MODE", GL_RENDER_MODE, 'i', 1},
    {"GL_RGBA_MODE", GL_RGBA_MODE, 'b', 1},
    {"GL_SCISSOR_BOX", GL_SCISSOR_BOX, 'f', 4},
    {"GL_SCISSOR_TEST", GL_SCISSOR_TEST, 'b', 1},
    {"GL_SHADE_MODEL", GL_SHADE_MODEL, 'i', 1},
    {"GL_STENCIL_BITS", GL_STENCIL_BITS, 'i', 1},
    {"GL_STENCIL_CLEAR_VALUE", GL_STENCIL_CLEAR_VALUE, 'i', 1},
    {"GL_STENCIL_FAIL", GL_STENCIL_FAIL, 'i', 1},
    {"GL_STENCIL_FUNC", GL_STENCIL_FUNC, 'i', 1},
    {"GL_STENCIL_PASS_DEPTH_FAIL", GL_STENCIL_PASS_DEPTH_FAIL, 'i', 1},
    {"GL_STENCIL_PASS_DEPTH_PASS", GL_STENCIL_PASS_DEPTH_PASS, 'i', 1},
    {"GL_STENCIL_REF", GL_STENCIL_REF, 'f', 1},
    {"GL_STENCIL_TEST", GL_STENCIL_TEST, 'b', 1},
    {"GL_STENCIL_VALUE_MASK", GL_STENCIL_VALUE_MASK, 'i', 1},
    {"GL_STENCIL_WRITEMASK", GL_STENCIL_WRITEMASK, 'i', 1},
    {"GL_STEREO", GL_STEREO, 'i', 1},
    {"GL_SUBPIXEL_BITS", GL_SUBPIXEL_BITS, 'f', 1},
    {"GL_TEXTURE_1D", GL_TEXTURE_1D, 'b', 1},
    {"GL_TEXTURE_2D", GL_TEXTURE_2D, 'b', 1},
    {"GL_TEXTURE_ENV_COLOR", GL_TEXTURE_ENV_COLOR, 'f', 4},
    {"GL_TEXTURE_ENV_MODE", GL_TEXTURE_ENV_MODE, 'i', 1},
    {"GL_TEXTURE_GEN_S", GL_TEXTURE_GEN_S, 'b', 1},
    {"GL_TEXTURE_GEN_T", GL_TEXTURE_GEN_T, 'b', 1},
    {"GL_TEXTURE_GEN_R", GL_TEXTURE_GEN_R, 'b', 1},
    {"GL_TEXTURE_GEN_Q", GL_TEXTURE_GEN_Q, 'b', 1},
    {"GL_TEXTURE_MATRIX", GL_TEXTURE_MATRIX, 'f', 16},
    {"GL_TEXTURE_STACK_DEPTH", GL_TEXTURE_STACK_DEPTH, 'i', 1},
    {"GL_UNPACK_ALIGNMENT", GL_UNPACK_ALIGNMENT, 'i', 1},
    {"GL_UNPACK_LSB_FIRST", GL_UNPACK_LSB_FIRST, 'b', 1},
    {"GL_UNPACK_ROW_LENGTH", GL_UNPACK_ROW_LENGTH, 'i', 1},
    {"GL_UNPACK_SKIP_PIXELS ", GL_UNPACK_SKIP_PIXELS, 'i', 1},
    {"GL_UNPACK_SKIP_ROWS ", GL_UNPACK_SKIP_ROWS, 'i', 1},
    {"GL_UNPACK_SWAP_BYTES", GL_UNPACK_SWAP_BYTES, 'b', 1},
    {"GL_VIEWPORT", GL_VIEWPORT, 'f', 4},
    {"GL_ZOOM_X", GL_ZOOM_X, 'f', 1},
    {"GL_ZOOM_Y", GL_ZOOM_Y, 'f', 1},
    {"GL_VENDOR", GL_VENDOR, 's', 1},
    {"GL_RENDERER", GL_RENDERER, 's', 1},
    {"GL_VERSION", GL_VERSION, 's', 1},
    {"GL_EXTENSIONS", GL_EXTENSIONS, 's', 1},
    {"GLU_VERSION", GLU_VERSION, 'S', 1},
    {"GLU_EXTENSIONS", GLU_EXTENSIONS, 'S', 1},
};

// The same roles as on other systems: the OpenGL library and its dispatch, GLU, GLUT, and the
// vendor drivers.
const char* const GraphicDriverDLL[kGraphicDriverCount] = {
    "libGL.so.1",         "libOpenGL.so.0",     "libGLU.so.1",       "libGLU.so",
    "libglut.so.3",       "libglut.so",         "libGLX_nvidia.so.0", "libnvidia-glcore.so",
    "libGLX_mesa.so.0",   "libEGL_mesa.so.0",   "libEGL.so.1",       "libgbm.so.1",
};

// Zero means no error, and nothing is shown. Codes above INT32_MAX are not passed to
// strerrordesc_np. Any code without a description shows an empty box, and the text is cut to
// kMessageLimit characters.
void TestError(uint32_t code) {
    if (code == 0) return;
    // The description alone (no "Unknown error" for numbers the system does not know).
    const char* text = code <= INT32_MAX ? strerrordesc_np(static_cast<int>(code)) : nullptr;
    Application->MessageBox(Limit(text ? text : "", kMessageLimit), "ErrorMessage", MB_OK);
}

void ShowGLError() {
    // glGetError needs a current context, so without one the check is skipped.
    if (gl::GetCurrentContext() == 0) return;
    // Each call reads and clears one error flag, so more pending errors need more calls.
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) return;
    Application->MessageBox(Text(gluErrorString(error)), "Error", MB_OK);
}

// Loading by name either brings the library in or adds a reference to it. The link map then gives
// the file the loader resolved, and dlclose drops the reference again. If the load fails, the
// Path= line carries the loader's error text instead.
std::string GetDllVersionReport(const std::string& Name) {
    std::string s = "Filename=" + Name + CRLF;
    std::string path;
    if (void* lib = dlopen(Name.c_str(), RTLD_LAZY | RTLD_LOCAL)) {
        link_map* map = nullptr;
        // Each of the three conditions guards the next. A failed dlinfo, a null map or a null name
        // all leave path empty.
        if (dlinfo(lib, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) path = map->l_name;
        dlclose(lib);
    } else {
        const char* error = dlerror();
        path = error ? error : "";
    }
    s += "Path=" + Limit(path, kPathLimit) + CRLF;
    // Shared libraries here carry no version resource: the block ends with the path.
    return s;
}

// The view's context is made current and is not released afterwards. With a null View, whatever
// context is already current is reported.
std::string GetGLStateReport(TZynCustomView* View) {
    if (View) View->SetCurrent(true);
    std::string s = "DC " + std::to_string(gl::GetCurrentDC()) + CRLF;
    s += "HGLRC " + std::to_string(gl::GetCurrentContext()) + CRLF;
    // Without a current context nothing may be asked of OpenGL: the rows keep their zeroed
    // values, so the report keeps its layout.
    const bool query = gl::GetCurrentContext() != 0;
    // After each queried row the error flag is read and cleared. An enum the implementation
    // rejects therefore shows up on the line right after its own row and does not carry into later
    // rows. An error left pending before this call appears after the first row.
    for (const TGetValue& v : GetValues) {
        s += std::string(v.Name) + "=" + QueryValues(v, query) + CRLF;
        // Without a context glGetError may not be called, so the error line is skipped.
        if (!query) continue;
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR) s += Text(gluErrorString(error)) + CRLF;
    }
    return s;
}

// The sections come in a fixed order: header lines, the library block with a blank line after each
// library, a separator, and the OpenGL state. The library names are taken from the caller, so a
// test can pass its own list.
std::string BuildReport(TZynCustomView* View, const std::vector<std::string>& Libraries) {
    std::string s = std::string("Zynar Report") + CRLF;
    // A temporary TProductInfo is built only for its version string. Its language is read from the
    // environment on construction, but the string does not depend on it.
    s += "Zynar " + TProductInfo().GetVersionString() + CRLF;
    s += std::string("Version 1.01") + CRLF;
    s += DateTimeToStr(vcl::Now()) + CRLF;
    s += Separator() + "DLL Versions" + CRLF + CRLF;
    for (const std::string& name : Libraries) s += GetDllVersionReport(name) + CRLF;
    s += Separator();
    // The view's Tag belongs to the application: the report leaves it alone.
    s += std::string("OpenGL Status View") + CRLF + CRLF;
    // This can leave the view's context current as a side effect of building the report.
    s += GetGLStateReport(View) + CRLF;
    return s;
}

std::string GetReportString(TZynCustomView* View) {
    // The full fixed library list is copied into a vector so that it matches BuildReport's
    // parameter.
    return BuildReport(View, std::vector<std::string>(std::begin(GraphicDriverDLL),
                                                      std::end(GraphicDriverDLL)));
}

void SaveReportFile(const std::string& FileName, TZynCustomView* View) {
    TStringList lines;
    // SetText splits the report at its line breaks, so the file holds one stored line per report
    // line.
    lines.SetText(GetReportString(View));
    lines.SaveToFile(FileName);
}

bool MatrixEqual(const TZynMatrix& A, const TZynMatrix& B) {
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(A.Data()[i] - B.Data()[i]) < 0.001)) return false;
    return true;
}

bool TransformEqual(TZynTransformation& T) {
    // Without a context nothing can be read back from OpenGL, so the result is false.
    if (gl::GetCurrentContext() == 0) return false;
    TZynMatrix G;
    // Pushing first saves the caller's model-view matrix, which glPopMatrix restores once the
    // result has been read.
    glPushMatrix();
    // Starting from identity leaves exactly the matrix that T's own OpenGL calls produce.
    glLoadIdentity();
    T.Execute();
    // The matrix must be read before the pop, or the caller's restored matrix would be read
    // instead.
    G.PickGLModelviewMatrix();
    glPopMatrix();
    TZynMatrix C;
    // CalcMatrix starts from the same identity as the OpenGL side, so the two results can be
    // compared.
    C.SetIdentityMatrix();
    T.CalcMatrix(C);
    return MatrixEqual(C, G);
}

} // namespace zyn
