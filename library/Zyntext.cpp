#include "Zyntext.h"

#include <GL/gl.h>

#include <cmath>

#include "Zynattr.h"
#include "Zynpersist.h"
#include "classes/Filer.h"
#include "classes/TypInfo.h"
#include "gl/GLPlatform.h"
#include "graphics/Font.h"

namespace zyn {

VCL_IMPLEMENT_CLASS_PROPS(TZynText, TZynObject, [](TPropertyBuilder<TZynText>& p) {
    p.Object("Font", &TZynText::Font, TFont::StaticClass());
    p.String("Text", &TZynText::Text, &TZynText::SetText);
    p.Float("Depth", &TZynText::GetDepth, &TZynText::SetDepth);
    p.Float("Quality", &TZynText::Quality, &TZynText::SetQuality);
    p.Bool("Textured", &TZynText::GetTextured, &TZynText::SetTextured, false);
    p.Reference("Texture", &TZynText::Texture, &TZynText::SetTexture, TZynRender::StaticClass());
    p.Reference("Attributes", &TZynText::Attributes, &TZynText::SetAttributes, TZynRender::StaticClass());
    p.Reference("Material", &TZynText::Material, &TZynText::SetMaterial, TZynRender::StaticClass());
})

namespace {

constexpr GLbitfield kAllAttribBits = 0xFFFFF;

// Outlines are extruded backwards from the face; a negative or undefined depth gives flat letters.
float ExtrusionDepth(float Depth) { return Depth > 0 && std::isfinite(Depth) ? Depth : 0.0f; }

} // namespace

TZynText::TZynText(TComponent* AOwner)
    : TZynObject(AOwner), FFont(std::make_unique<TFont>()), FFontDC(gl::CreateFontDC()) {
    FFont->OnChange = TNotifyEvent(this, &TZynText::FontChange);
    FFont->SetName("Arial");
}

TZynText::~TZynText() {
    DropGlyphs();
    gl::ReleaseDC(FFontDC);
    FFont->OnChange = TNotifyEvent();
}

void TZynText::SetFont(TFont* Value) {
    if (Value) FFont->Assign(Value);
}

void TZynText::SetText(const std::string& Value) { FText = Value; }

void TZynText::SetQuality(float Value) {
    if (Value >= 0) FQuality = Value;
}

float TZynText::Deviation() const { return FQuality != 0 ? 0.01f / FQuality : 0.0f; }

int32_t TZynText::GlyphSet(const TZynCustomView* AView) const {
    return IsMyView(AView) && AView->DrawMode == dmWindow ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------
// Glyph sets

void TZynText::CreateMetrics(TZynCustomView* AView) {
    if (!FFont || FText.empty() || !AView || !AView->GetCurrent()) return;
    const int32_t set = GlyphSet(AView);
    // Each set stops when it is complete on its own (CreateAllMetrics fills set 0 only).
    if (FBuilt[static_cast<size_t>(set)] == 256) return;
    const int32_t base = ListsOf(static_cast<size_t>(set));
    const float depth = ExtrusionDepth(Depth);
    bool selected = false;  // the font is selected for the first glyph to build
    for (unsigned char c : FText) {
        bool& built = GlyphBuilt[static_cast<size_t>(set)][c];
        if (built) continue;
        if (!selected) {
            gl::SelectFont(FFontDC, FFont->Description());
            selected = true;
        }
        if (base > 0)
            gl::UseFontOutlines(FFontDC, c, 1, static_cast<uint32_t>(base) + c, Deviation(), depth,
                                gl::WGL_FONT_POLYGONS, &GlyphMetrics[static_cast<size_t>(set)][c]);
        built = true;  // a failed glyph stays built: its list draws nothing
        ++GlyphCount;
        ++FBuilt[static_cast<size_t>(set)];
    }
}

// The set's list base; its 256 lists are generated when it has none.
int32_t TZynText::ListsOf(size_t Set) {
    int32_t& base = ListBase[Set];
    if (base <= 0) base = static_cast<int32_t>(glGenLists(256));
    return base;
}

// Forgets the set's glyphs; its lists stay.
void TZynText::ForgetSet(size_t Set) {
    GlyphCount = 0;
    GlyphBuilt[Set].fill(false);
    FBuilt[Set] = 0;
}

// Forgets the set's glyphs and deletes its lists (a context of the share group is current).
void TZynText::ClearSet(int32_t Set) {
    const auto s = static_cast<size_t>(Set);
    ForgetSet(s);
    if (ListBase[s] > 0) glDeleteLists(static_cast<GLuint>(ListBase[s]), 256);
    ListBase[s] = 0;
}

void TZynText::ClearMetrics(TZynCustomView* AView) {
    if (!AView || !AView->GetCurrent()) return;
    try {
        ClearSet(GlyphSet(AView));
    } catch (...) {
    }
}

// Both sets go, also outside a pass and after the bound view has gone: the lists belong to the
// share group. Without any context (no OpenGL at all) the glyphs are still forgotten and their
// list names kept, so a later build overwrites them instead of drawing the old font.
void TZynText::DropGlyphs() {
    const gl::ShareGroupScope group;
    if (group.current()) {
        ClearSet(0);
        ClearSet(1);
        return;
    }
    ForgetSet(0);
    ForgetSet(1);
}

void TZynText::CreateAllMetrics() {
    ClearMetrics(View());
    if (!FFont || FText.empty()) return;
    const int32_t base = ListsOf(0);
    gl::SelectFont(FFontDC, FFont->Description());
    const float depth = ExtrusionDepth(Depth);
    if (base > 0)
        gl::UseFontOutlines(FFontDC, 0, 256, static_cast<uint32_t>(base), Deviation(), depth,
                            gl::WGL_FONT_POLYGONS, GlyphMetrics[0].data());
    GlyphBuilt[0].fill(true);
    FBuilt[0] = 256;
    GlyphCount = 256;
}

void TZynText::GenerateTexture() {
    const GLfloat s[4] = {1, 0, 0, 0}, t[4] = {0, 1, 0, 0};
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glTexGenfv(GL_S, GL_OBJECT_PLANE, s);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glTexGenfv(GL_T, GL_OBJECT_PLANE, t);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
}

void TZynText::FontChange(TObject*) { DropGlyphs(); }

void TZynText::SetView(TZynCustomView* Value) {
    DropGlyphs();
    TZynObject::SetView(Value);
}

void TZynText::SetCached(bool Value) {
    TZynObject::SetCached(Value);
    DropGlyphs();
}

// ---------------------------------------------------------------------------------------------
// Rendering

// The attributes are pushed also for a text that goes (freed by a handler on the way), as
// AfterRender pops them; its glyphs are not built then.
void TZynText::BeforeRender(TZynCustomView* AView) {
    TZynObject::BeforeRender(AView);
    if (!Going()) {
        // A cached text binds to the first view that renders it (as the cache would a moment
        // later), so the glyphs are built into the set that its display list will call.
        if (Cached() && !View() && AView) SetView(AView);
        CreateMetrics(AView);
    }
    glPushAttrib(kAllAttribBits);
}

void TZynText::DoRender(TZynCustomView* AView) {
    TZynObject::DoRender(AView);
    SetLastRenderedAttributes(nullptr);
    if (!FFont || FText.empty()) return;
    const int32_t base = ListBase[static_cast<size_t>(GlyphSet(AView))];
    if (GetTextured()) {
        if (Texture()) Texture()->Render(AView);
        GenerateTexture();
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    // A set without lists draws nothing (list base 0 would call other objects' lists).
    if (base <= 0) return;
    GLint saved = 0;
    glGetIntegerv(GL_LIST_BASE, &saved);
    glListBase(static_cast<GLuint>(base));
    glCallLists(static_cast<GLsizei>(FText.size()), GL_UNSIGNED_BYTE, FText.data());
    glListBase(static_cast<GLuint>(saved));
}

void TZynText::AfterRender(TZynCustomView* AView) {
    if (!Cached() || (!IsMyView(AView) && GlyphCount != 256)) ClearMetrics(AView);
    glPopAttrib();
    TZynObject::AfterRender(AView);
}

// ---------------------------------------------------------------------------------------------
// Copy and persistence

void TZynText::Assign(TPersistent* Source) {
    const TComponentHold hold(this), sourceHold(dynamic_cast<TComponent*>(Source));
    if (auto* source = dynamic_cast<TZynText*>(Source)) {
        FFont->Assign(source->FFont.get());
        FText = source->FText;
        Depth = source->Depth;
        FQuality = source->FQuality;
        SetTextured(source->GetTextured());
    }
    TZynObject::Assign(Source);
}

void TZynText::DefineProperties(TFiler* Filer) {
    TZynObject::DefineProperties(Filer);
    DefineZeroFloat(Filer, "Depth", Depth);
    DefineZeroFloat(Filer, "Quality", FQuality);
}

void TZynText::WriteValues(IZynExchange* Exchange) {
    TZynObject::WriteValues(Exchange);
    persist::WriteString(Exchange, "FontName", FFont->Name(), "");
    persist::WriteString(Exchange, "Text", FText, "");
    persist::WriteFloat(Exchange, "Depth", Depth, 0.15f);
    persist::WriteFloat(Exchange, "Quality", FQuality, 0);
}

void TZynText::ReadValues(IZynExchange* Exchange) {
    FFont->SetName(persist::ReadString(Exchange, "FontName", FFont->Name()));
    SetText(persist::ReadString(Exchange, "Text", FText));
    Depth = static_cast<float>(persist::ReadFloat(Exchange, "Depth", Depth));
    SetQuality(static_cast<float>(persist::ReadFloat(Exchange, "Quality", FQuality)));
    TZynObject::ReadValues(Exchange);
}

void ZyntextInitialization() { RegisterRenderClass(TZynText::StaticClass()); }

} // namespace zyn
