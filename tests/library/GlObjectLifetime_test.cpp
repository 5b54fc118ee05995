// OpenGL objects live as long as what holds them: the display lists compiled for a view go with
// the view, textures freed between frames take their texture objects along, and a cached list
// draws what its node holds now. The tests note every list and texture name handed out and count
// which of them the share group still holds.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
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

    // The colour at the view's centre: 'r' red, 'b' blue, '-' neither.
    char CentreColour() {
        const zyntest::Rgba c = PixelAt(view->ClientWidth() / 2, view->ClientHeight() / 2);
        if (c.r > 2 * c.b && c.r > 2 * c.g && c.r > 40) return 'r';
        if (c.b > 2 * c.r && c.b > 2 * c.g && c.b > 40) return 'b';
        return '-';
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

// Each change of a cached node's entries clears its list and its parent's: the next frame draws
// the entries as they are, through the parent's list and through the node's own. The red and the
// blue sphere stand in one place and the depth test is off, so the one drawn last shows.
TEST_F(GlObjectLifetime, ACachedNodeDrawsItsEntriesAsTheyAreAfterEachChange) {
    struct Case {
        const char* change;
        std::string entries;  // before: r the red sphere, b the blue one, l a link to the red one
        std::function<void(TZynNode*, TZynSphere* red, TZynSphere* blue)> apply;
        char after;
    };
    const Case cases[] = {
        {"free", "r", [](TZynNode*, TZynSphere* r, TZynSphere*) { r->Free(); }, '-'},
        {"delete", "r", [](TZynNode* n, TZynSphere*, TZynSphere*) { n->Delete(0); }, '-'},
        {"remove", "r", [](TZynNode* n, TZynSphere* r, TZynSphere*) { n->Remove(r); }, '-'},
        {"clear", "r", [](TZynNode* n, TZynSphere*, TZynSphere*) { n->Clear(); }, '-'},
        {"move to another node", "r",
         [](TZynNode* n, TZynSphere* r, TZynSphere*) { (new TZynNode(n->Owner()))->Add(r); }, '-'},
        {"free a linked one", "l", [](TZynNode*, TZynSphere* r, TZynSphere*) { r->Free(); }, '-'},
        {"add", "", [](TZynNode* n, TZynSphere* r, TZynSphere*) { n->Add(r); }, 'r'},
        {"insert", "b", [](TZynNode* n, TZynSphere* r, TZynSphere*) { n->Insert(1, r); }, 'r'},
        {"add a link", "", [](TZynNode* n, TZynSphere* r, TZynSphere*) { n->AddIndirect(r); }, 'r'},
        {"store", "b", [](TZynNode* n, TZynSphere* r, TZynSphere*) { n->SetItems(0, r); }, 'r'},
        {"move", "rb", [](TZynNode* n, TZynSphere*, TZynSphere*) { n->Move(1, 0); }, 'r'},
        {"exchange", "rb", [](TZynNode* n, TZynSphere*, TZynSphere*) { n->Exchange(0, 1); }, 'r'},
    };
    view->SetDepthTestEnabled(false);
    for (const Case& c : cases) {
        const auto owner = std::make_unique<TComponent>(nullptr);
        auto* parent = new TZynNode(owner.get());
        auto* node = new TZynNode(owner.get());
        parent->Add(node);
        parent->SetCached(true);
        node->SetCached(true);
        TZynSphere* red = NewSphere(owner.get(), nullptr, false);
        TZynSphere* blue = NewSphere(owner.get(), nullptr, false);
        red->Color()->SetColor(0x0000FF);
        blue->Color()->SetColor(0xFF0000);
        for (char e : c.entries) {
            if (e == 'l') node->AddIndirect(red);
            else node->Add(e == 'r' ? red : blue);
        }
        TZynRender* drawn = node;
        view->OnRender = [&drawn](TZynView* w) { drawn->Render(w); };
        Paint();  // the node's own list
        drawn = parent;
        Paint();  // the parent's, with the node drawn into it
        ASSERT_NE(node->DisplayList(), 0u) << c.change;
        ASSERT_NE(parent->DisplayList(), 0u) << c.change;
        ASSERT_EQ(CentreColour(), c.entries.empty() ? '-' : c.entries.back() == 'b' ? 'b' : 'r')
            << c.change;

        c.apply(node, red, blue);
        Paint();
        EXPECT_EQ(CentreColour(), c.after) << c.change << ", through the parent";
        drawn = node;
        Paint();
        EXPECT_EQ(CentreColour(), c.after) << c.change << ", through the node itself";
        view->OnRender = nullptr;
    }
}

// A texture freed while cached lists bind its name clears those lists, so that none replays the
// deleted name (which would make GL create the texture object again). The scene binds it through
// its spheres, drawn into its list, and a cached sphere of its own through its own list; another
// view draws the scene directly.
TEST_F(GlObjectLifetime, AFreedTextureClearsTheListsThatBindIt) {
    TZynTexture* texture = NewTexture();
    auto* node = new TZynNode(scene.get());
    node->SetCached(true);
    for (int i = 0; i < 3; ++i) node->Add(NewSphere(scene.get(), texture, false));
    TZynSphere* alone = NewSphere(scene.get(), texture);
    view->OnRender = [&](TZynView* w) {
        node->Render(w);
        alone->Render(w);
    };
    TForm* f = nullptr;
    TZynView* other = NewViewForm(f, [&](TZynView* w) { node->Render(w); });
    Paint();
    other->PaintControl();
    Note(node);
    Note(alone);
    Note(texture);
    ASSERT_EQ(lists.size(), 2u);
    ASSERT_EQ(LiveTextures(), 1);
    // A sphere that only leaves the owner it shares with the texture, and comes back, keeps its
    // list, which the texture still clears.
    scene->RemoveComponent(alone);
    scene->InsertComponent(alone);
    ASSERT_EQ(LiveLists(), 2);

    texture->Free();
    EXPECT_EQ(LiveLists(), 0);
    Paint();
    other->PaintControl();
    EXPECT_EQ(LiveTextures(), 0);
    EXPECT_NE(node->DisplayList(), 0u);  // compiled anew, without the texture
    view->OnRender = nullptr;
    f->Free();
}

} // namespace
