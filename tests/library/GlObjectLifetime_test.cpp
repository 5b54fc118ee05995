// OpenGL objects live as long as what holds them: the display lists compiled for a view go with
// the view, textures freed between frames take their texture objects along. The tests note every
// list and texture name handed out and count which of them the share group still holds.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "support/TestFont.h"
#include "support/ViewFixture.h"
#include "Zynshape.h"
#include "Zyntex.h"
#include "Zyntext.h"

using namespace zyn;

namespace {

class GlObjectLifetime : public zyntest::ViewFixture {
protected:
    void TearDown() override {
        scene.reset();
        ViewFixture::TearDown();
    }

    // A 2 x 2 texture owned by the scene (outside every form).
    TZynTexture* NewTexture() {
        auto* t = new TZynTexture(scene.get());
        TBitmap b;
        b.SetPixelFormat(pf32bit);
        b.SetSize(2, 2);
        t->SetBitmap(&b);
        return t;
    }

    TZynSphere* NewSphere(TComponent* owner, TZynTexture* texture, bool cached = true) {
        auto* s = new TZynSphere(owner);
        s->SetCached(cached);
        s->SetTexture(texture);
        s->SetTextured(texture != nullptr);
        return s;
    }

    // A form of its own with a view that renders `draw` and the canvas text.
    TZynView* NewViewForm(TForm*& f, std::function<void(TZynView*)> draw) {
        f = new TForm(nullptr);
        f->SetBounds(0, 0, 200, 200);
        auto* v = new TZynView(f);
        v->SetParent(f);
        v->SetBounds(0, 0, 64, 64);
        v->Canvas()->Font()->SetName(zyntest::kTestFaceFile);
        v->OnRender = [draw](TZynView* w) {
            draw(w);
            w->Canvas()->TextOut(2, 2, "Zyn");
        };
        f->HandleNeeded();
        return v;
    }

    void Note(const TZynRender* r) {
        if (r->DisplayList() != 0) lists.insert(r->DisplayList());
    }
    void Note(const TZynTexture* t) {
        if (t->TextureName() != 0) textures.insert(t->TextureName());
    }
    void NoteGlyphs(TZynView* v) {
        if (v->Canvas()->Font()->ListBase > 0) glyphBases.insert(v->Canvas()->Font()->ListBase);
    }
    void NoteGlyphs(const TZynText* t) {
        for (int32_t base : t->ListBase)
            if (base > 0) glyphBases.insert(base);
    }

    // Counted through the kept view's context.
    template <class F> int Count(const std::set<uint32_t>& names, F isObject) {
        view->SetCurrent(true);
        int n = 0;
        for (uint32_t name : names) n += isObject(name) ? 1 : 0;
        view->SetCurrent(false);
        return n;
    }
    int LiveLists() { return Count(lists, [](uint32_t n) { return glIsList(n) == GL_TRUE; }); }
    int LiveTextures() {
        return Count(textures, [](uint32_t n) { return glIsTexture(n) == GL_TRUE; });
    }
    int LiveGlyphSets() {
        return Count(glyphBases, [](uint32_t n) { return glIsList(n) == GL_TRUE; });
    }

    std::unique_ptr<TComponent> scene = std::make_unique<TComponent>(nullptr);
    std::set<uint32_t> lists, textures, glyphBases;
};

// Each cycle opens a form with a view, renders cached objects of its own and one that outlives
// every form, and closes the form (which frees the view before the objects).
TEST_F(GlObjectLifetime, WhatWasCompiledForAViewGoesWithIt) {
    TZynTexture* keptTexture = NewTexture();
    TZynSphere* survivor = NewSphere(scene.get(), keptTexture);
    for (int cycle = 0; cycle < 4; ++cycle) {
        TForm* f = nullptr;
        TZynTexture* texture = NewTexture();
        TZynSphere* own = nullptr;
        TZynText* text = nullptr;
        TZynView* v = NewViewForm(f, [&](TZynView* w) {
            own->Render(w);
            survivor->Render(w);
            text->Render(w);
        });
        own = NewSphere(f, texture);
        text = new TZynText(f);
        text->SetText("Zyn");
        text->SetCached(true);
        v->PaintControl();
        v->PaintControl();
        ASSERT_EQ(survivor->View(), v) << "cycle " << cycle;  // compiled anew in each new view
        ASSERT_NE(survivor->DisplayList(), 0u);
        Note(own);
        Note(survivor);
        Note(text);
        Note(texture);
        Note(keptTexture);
        NoteGlyphs(v);
        NoteGlyphs(text);

        texture->Free();  // freed between frames, outside painting
        f->Free();
        vcl::Backend().ProcessMessages();

        EXPECT_EQ(survivor->View(), nullptr);
        EXPECT_EQ(survivor->DisplayList(), 0u);
        EXPECT_EQ(LiveLists(), 0) << "cycle " << cycle;
        EXPECT_EQ(LiveGlyphSets(), 0) << "cycle " << cycle;
        EXPECT_EQ(LiveTextures(), 1) << "cycle " << cycle;  // the kept texture's
    }
    EXPECT_GE(lists.size(), 3u);  // names freed may be handed out again
    EXPECT_GE(textures.size(), 2u);
}

// Frames in one view while cached objects are freed and a texture is replaced between them. The
// textured object draws directly: a cached list would go on binding the name it recorded.
TEST_F(GlObjectLifetime, FramesKeepOnlyWhatTheLiveObjectsHold) {
    std::vector<TZynSphere*> cached;
    TZynTexture* texture = NewTexture();
    TZynSphere* textured = NewSphere(scene.get(), texture, false);
    view->OnRender = [&](TZynView* w) {
        for (TZynSphere* s : cached) s->Render(w);
        textured->Render(w);
    };
    for (int i = 0; i < 3; ++i) cached.push_back(NewSphere(scene.get(), nullptr));
    for (int frame = 0; frame < 24; ++frame) {
        if (frame % 3 == 2) {
            TZynTexture* old = texture;
            texture = NewTexture();
            textured->SetTexture(texture);
            old->Free();
        }
        if (frame % 4 == 3) {
            cached.front()->Free();
            cached.erase(cached.begin());
            cached.push_back(NewSphere(scene.get(), nullptr));
        }
        Paint();
        for (TZynSphere* s : cached) Note(s);
        Note(texture);
    }
    int held = 0;
    for (TZynSphere* s : cached) held += s->DisplayList() != 0 ? 1 : 0;
    EXPECT_EQ(held, 3);
    EXPECT_EQ(LiveLists(), held);
    EXPECT_NE(texture->TextureName(), 0u);
    EXPECT_EQ(LiveTextures(), 1);
}

} // namespace
