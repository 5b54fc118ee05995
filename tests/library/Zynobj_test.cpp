#include <gtest/gtest.h>

#include <GL/gl.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Xmlparser.h"
#include "Zynobj.h"
#include "Zynview.h"
#include "sysutils/Exceptions.h"
#include "Zynstartup.h"
#include "support/RecordingExchange.h"
#include "support/SceneLoad.h"
#include "support/RenderProbe.h"
#include "support/FreeWatch.h"

using namespace zyn;
using zyntest::RenderProbe;

namespace {

// Watches a component and reports whether it was freed.
class FreeWatch : public vcl::TComponent {
public:
    explicit FreeWatch(vcl::TComponent* target) : vcl::TComponent(nullptr) { FreeNotification(target); }
    bool freed = false;

protected:
    void Notification(vcl::TComponent* c, vcl::TOperation op) override {
        vcl::TComponent::Notification(c, op);
        if (op == vcl::opRemove) freed = true;
    }
};

std::vector<std::string> ChildNames(const zyntest::RecordingExchange::Element& e) {
    std::vector<std::string> names;
    for (const auto& c : e.Children) names.push_back(c->Name);
    return names;
}

class SceneGraph : public ::testing::Test {
protected:
    TZynNode* NewNode(const std::string& objectName = "", vcl::TComponent* by = nullptr) {
        auto* n = new TZynNode(by ? by : &owner);
        n->ObjectName = objectName;
        return n;
    }
    TZynObject* NewObject(const std::string& objectName = "", vcl::TComponent* by = nullptr) {
        auto* o = new TZynObject(by ? by : &owner);
        o->ObjectName = objectName;
        return o;
    }
    static std::vector<bool> Flags(const TZynNode* n) {
        std::vector<bool> flags;
        for (int32_t i = 0; i < n->Count(); ++i) flags.push_back(n->IsIndirect(i));
        return flags;
    }
    vcl::TComponent owner{nullptr};
};

// ---------------------------------------------------------------------------------------------
// Entries

TEST_F(SceneGraph, AddMovesAChildAndReroutesItsChanges) {
    TZynNode* a = NewNode("a");
    TZynNode* b = NewNode("b");
    TZynObject* item = NewObject("item");
    EXPECT_EQ(a->Add(item), 0);
    EXPECT_EQ(item->Node(), a);

    EXPECT_EQ(b->Add(item), 0);
    EXPECT_EQ(a->Count(), 0);
    EXPECT_EQ(b->GetItems(0), item);
    EXPECT_EQ(item->Node(), b);
    EXPECT_EQ(item->OnChange, TNotifyEvent(static_cast<TZynTransformed*>(b), &TZynTransformed::SubChange));

    // SetNode with the current parent changes nothing; SetNode(nullptr) detaches.
    item->SetNode(b);
    EXPECT_EQ(b->Count(), 1);
    item->SetNode(nullptr);
    EXPECT_EQ(b->Count(), 0);
    EXPECT_FALSE(item->OnChange.Assigned());
    item->SetNode(a);
    EXPECT_EQ(a->IndexOf(item), 0);
}

TEST_F(SceneGraph, MovingAnOwnedChildToAnotherNodeKeepsItAlive) {
    TZynNode* a = NewNode("a");
    TZynNode* b = NewNode("b");
    TZynObject* item = NewObject("item", a);  // owned by a
    a->Add(item);
    FreeWatch watch(item);

    b->Add(item);
    EXPECT_FALSE(watch.freed);
    EXPECT_EQ(item->Node(), b);
    a->Add(NewObject());
    a->Add(a->GetItems(0));  // adding again moves it to the end
    EXPECT_EQ(a->Count(), 1);

    // Freeing the owner frees the item, which leaves b without a dangling entry.
    a->Free();
    EXPECT_TRUE(watch.freed);
    EXPECT_EQ(b->Count(), 0);
}

// SetNode moves a child without freeing it; leaving for no node frees it only when the old node
// owns it. A failed Insert leaves the item where it was.
TEST_F(SceneGraph, SetNodeMovesChildrenAndFreesThemOnlyWhenTheyLeaveForNone) {
    for (bool ownedByOld : {true, false})
        for (bool toAnother : {true, false}) {
            SCOPED_TRACE(std::string(ownedByOld ? "owned by the old node, " : "owned elsewhere, ") +
                         (toAnother ? "to another node" : "to none"));
            TZynNode* a = NewNode("a");
            TZynNode* b = NewNode("b");
            TZynObject* item = NewObject("item", ownedByOld ? static_cast<vcl::TComponent*>(a) : nullptr);
            a->Add(item);
            FreeWatch watch(item);
            item->SetNode(toAnother ? b : nullptr);
            EXPECT_EQ(a->Count(), 0);
            EXPECT_EQ(watch.freed, ownedByOld && !toAnother);
            if (watch.freed) continue;
            EXPECT_EQ(item->Node(), toAnother ? b : nullptr);
            EXPECT_EQ(b->Count(), toAnother ? 1 : 0);
        }

    TZynNode* a = NewNode("a");
    TZynNode* b = NewNode("b");
    TZynObject* item = NewObject("item", a);
    a->Add(item);
    EXPECT_THROW(b->Insert(5, item), vcl::EListError);
    EXPECT_EQ(a->Count(), 1);
    EXPECT_EQ(item->Node(), a);
}

TEST_F(SceneGraph, RemovingAnOwnedChildFreesItAfterNotifying) {
    TZynNode* node = NewNode();
    TZynObject* item = NewObject("x", node);
    node->Add(item);
    FreeWatch watch(item);
    std::vector<std::string> seen;
    node->OnItemNotification = [&](vcl::TComponent* c, vcl::TOperation op) {
        // The item still exists when the handler hears of its removal.
        if (op == vcl::opRemove && c == item) seen.push_back(item->ObjectName);
    };
    EXPECT_EQ(node->Remove(item), 0);
    EXPECT_TRUE(watch.freed);
    ASSERT_FALSE(seen.empty());  // the node, as the owner, also hears the freeing itself
    EXPECT_EQ(seen.front(), "x");
    EXPECT_EQ(node->Remove(reinterpret_cast<TZynRender*>(node)), -1);
}

TEST_F(SceneGraph, FreeingAChildDirectlyLeavesItsOwnerNodeOnce) {
    TZynNode* node = NewNode();
    TZynObject* item = NewObject("x", node);
    node->Add(item);
    item->Free();  // must not be freed a second time by the node
    EXPECT_EQ(node->Count(), 0);
}

TEST_F(SceneGraph, LinksAreRenderedButNeverDetachedOrFreed) {
    TZynNode* parent = NewNode("parent");
    TZynNode* linker = NewNode("linker");
    TZynObject* item = NewObject("item", linker);  // even owned by the linking node
    parent->Add(item);
    EXPECT_EQ(linker->AddIndirect(item), 0);
    EXPECT_EQ(item->Node(), parent);
    FreeWatch watch(item);

    linker->Remove(item);
    EXPECT_EQ(item->Node(), parent);
    EXPECT_FALSE(watch.freed);
    linker->AddIndirect(item);
    linker->Clear();
    EXPECT_EQ(item->Node(), parent);
    EXPECT_TRUE(item->OnChange.Assigned());
    EXPECT_FALSE(watch.freed);
}

TEST_F(SceneGraph, FreedLinkTargetLeavesEveryLinkingNode) {
    TZynNode* a = NewNode();
    TZynNode* b = NewNode();
    TZynObject* item = NewObject();
    a->AddIndirect(item);
    b->AddIndirect(item);
    b->AddIndirect(item);
    item->Free();
    EXPECT_EQ(a->Count(), 0);
    EXPECT_EQ(b->Count(), 0);
}

TEST_F(SceneGraph, DeleteRemovesExactlyTheEntryAtTheIndex) {
    TZynNode* node = NewNode();
    TZynObject* x = NewObject("x");
    node->Add(x);
    node->Add(NewObject("y"));
    node->AddIndirect(x);
    node->Delete(2);  // the link, not the child that comes first
    ASSERT_EQ(node->Count(), 2);
    EXPECT_EQ(node->GetItems(0), x);
    EXPECT_EQ(x->Node(), node);
    EXPECT_EQ(Flags(node), (std::vector<bool>{false, false}));
    EXPECT_THROW(node->Delete(2), vcl::EListError);
    EXPECT_THROW(node->Insert(3, NewObject()), vcl::EListError);
}

// IndexOf gives the first place of an entry through every kind of change of the list, and a
// freed component leaves every place it had. Nil entries are entries too: Remove and Extract of
// nil take the first one, and without one they answer -1 and leave the list alone.
TEST_F(SceneGraph, EntriesAreFoundAtTheirFirstPlaceThroughEveryChange) {
    TZynNode* node = NewNode();
    TZynObject* x = NewObject("x");
    TZynObject* y = NewObject("y");
    TZynObject* z = NewObject("z");
    TZynObject* w = NewObject("w");
    node->Add(x);
    node->Add(y);
    node->AddIndirect(x);
    node->AddIndirect(z);
    int answer = 0;  // what the step's Remove or Extract returned
    struct Step { const char* what; std::function<void()> run; int x, y, z, w, nil, count, answer; };
    const Step steps[] = {
        {"filled", [] {}, 0, 1, 3, -1, -1, 4, 0},
        {"no nil to remove", [&] { answer = node->Remove(nullptr); }, 0, 1, 3, -1, -1, 4, -1},
        {"no nil to extract", [&] { answer = node->Extract(nullptr); }, 0, 1, 3, -1, -1, 4, -1},
        {"stored over y", [&] { node->SetItems(1, w); }, 0, -1, 3, 1, -1, 4, -1},
        {"stored over x", [&] { node->SetItems(0, z); }, 2, -1, 0, 1, -1, 4, -1},
        {"exchanged", [&] { node->Exchange(0, 2); }, 0, -1, 2, 1, -1, 4, -1},
        {"moved", [&] { node->Move(0, 3); }, 3, -1, 1, 0, -1, 4, -1},
        {"z removed once", [&] { answer = node->Remove(z); }, 2, -1, 1, 0, -1, 3, 1},
        {"w freed", [&] { w->Free(); }, 1, -1, 0, -1, -1, 2, 1},
        {"x freed", [&] { x->Free(); }, -1, -1, 0, -1, -1, 1, 1},
        {"nil added", [&] { node->Add(nullptr); }, -1, -1, 0, -1, 1, 2, 1},
        {"nil stored over z", [&] { node->SetItems(0, nullptr); }, -1, -1, -1, -1, 0, 2, 1},
        {"nil extracted", [&] { answer = node->Extract(nullptr); }, -1, -1, -1, -1, 0, 1, 0},
        {"last nil removed", [&] { answer = node->Remove(nullptr); }, -1, -1, -1, -1, -1, 0, 0},
        {"no nil left", [&] { answer = node->Remove(nullptr); }, -1, -1, -1, -1, -1, 0, -1},
    };
    for (const Step& step : steps) {
        step.run();
        // Only the addresses are compared, so the freed ones may be asked for too.
        EXPECT_EQ(node->IndexOf(x), step.x) << step.what;
        EXPECT_EQ(node->IndexOf(y), step.y) << step.what;
        EXPECT_EQ(node->IndexOf(z), step.z) << step.what;
        EXPECT_EQ(node->IndexOf(w), step.w) << step.what;
        EXPECT_EQ(node->IndexOf(nullptr), step.nil) << step.what;
        EXPECT_EQ(node->Count(), step.count) << step.what;
        EXPECT_EQ(answer, step.answer) << step.what;
    }
    EXPECT_EQ(node->Remove(y), -1);
}

TEST_F(SceneGraph, MoveAndExchangeCarryTheLinkFlags) {
    struct Case {
        std::vector<bool> flags;
        int from, to;
        std::vector<bool> expected;
        int movedTo;
    };
    const Case cases[] = {
        {{false, false, true, true}, 3, 0, {true, false, false, true}, 0},
        {{true, false, false, false}, 0, 3, {false, false, false, true}, 3},
        {{true, false, false}, 0, 99, {false, false, true}, 2},   // clamped
        {{false, true, false}, 1, -5, {true, false, false}, 0},
    };
    for (const Case& c : cases) {
        TZynNode* node = NewNode();
        std::vector<TZynObject*> items;
        for (bool link : c.flags) {
            items.push_back(NewObject());
            if (link) node->AddIndirect(items.back());
            else node->Add(items.back());
        }
        node->Move(c.from, c.to);
        EXPECT_EQ(Flags(node), c.expected) << c.from << "->" << c.to;
        EXPECT_EQ(node->GetItems(c.movedTo), items[static_cast<size_t>(c.from)]);
    }
    TZynNode* node = NewNode();
    node->Add(NewObject());
    node->AddIndirect(NewObject());
    node->Exchange(0, 1);
    EXPECT_EQ(Flags(node), (std::vector<bool>{true, false}));
    EXPECT_THROW(node->Move(2, 0), vcl::EBitsError);
}

TEST_F(SceneGraph, RefusesEveryEntryThatWouldMakeACycle) {
    TZynNode* root = NewNode("root");
    TZynNode* mid = NewNode("mid");
    TZynNode* leaf = NewNode("leaf");
    root->Add(mid);
    mid->AddIndirect(leaf);
    TZynNode* anchorChild = NewNode("anchored");
    leaf->GetAnchor()->Add(anchorChild);

    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"self as child", [&] { root->Add(root); }},
        {"self as link", [&] { root->AddIndirect(root); }},
        {"ancestor as child", [&] { mid->Add(root); }},
        {"ancestor as link", [&] { leaf->AddIndirect(root); }},
        {"ancestor reached through a link", [&] { leaf->Add(mid); }},
        {"ancestor reached through an anchor", [&] { anchorChild->AddIndirect(leaf); }},
        {"own node into its anchor", [&] { leaf->GetAnchor()->AddIndirect(leaf); }},
        {"plain store", [&] { mid->SetItems(0, root); }},
    };
    for (const Case& c : cases) {
        try {
            c.act();
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const vcl::Exception& e) {
            EXPECT_STREQ(e.what(), "Can not create a link to myself.") << c.what;
        }
    }
    // Nothing changed.
    EXPECT_EQ(root->Count(), 1);
    EXPECT_EQ(mid->Count(), 1);
    EXPECT_EQ(mid->GetItems(0), leaf);
    EXPECT_EQ(leaf->Count(), 0);
    EXPECT_EQ(root->Node(), nullptr);
    // Sharing without a cycle is fine.
    root->AddIndirect(leaf);
    EXPECT_EQ(root->Count(), 2);
}

TEST_F(SceneGraph, ClearAndDestructionDetachChildrenAndFreeTheAnchor) {
    TZynNode* node = NewNode();
    TZynObject* kept = NewObject("kept");  // owned elsewhere
    node->Add(kept);
    TZynAnchor* anchor = node->GetAnchor();
    EXPECT_EQ(node->GetAnchor(), anchor);
    EXPECT_EQ(anchor->ObjectName, "Anchor");
    EXPECT_FALSE(anchor->Enabled());
    FreeWatch watch(anchor);

    node->Clear();
    EXPECT_TRUE(watch.freed);
    EXPECT_EQ(node->Anchor(), nullptr);
    EXPECT_EQ(kept->Node(), nullptr);

    node->Add(kept);
    bool told = false;
    node->OnItemNotification = [&](vcl::TComponent* c, vcl::TOperation op) {
        if (c == node && op == vcl::opRemove) told = true;
    };
    node->Free();
    EXPECT_TRUE(told);
    EXPECT_EQ(kept->Node(), nullptr);
}

// An entry that a handler adds while the node empties leaves with the others: no entry is left
// pointing at a node that does not list it.
TEST_F(SceneGraph, ClearTakesOutEntriesAddedWhileItRuns) {
    TZynNode* node = NewNode();
    node->Add(NewObject("a"));
    node->Add(NewObject("b"));
    TZynObject* late = NewObject("late");
    bool added = false;
    node->OnItemNotification = [&](vcl::TComponent*, vcl::TOperation op) {
        if (op == vcl::opRemove && !std::exchange(added, true)) node->Add(late);
    };
    node->Clear();
    EXPECT_TRUE(added);
    EXPECT_EQ(node->Count(), 0);
    EXPECT_EQ(late->Node(), nullptr);
    node->OnItemNotification = nullptr;
}

// An object that counts what it hears of other components being removed.
class HearingObject : public TZynObject {
public:
    HearingObject(vcl::TComponent* owner, int& heard) : TZynObject(owner), heard_(heard) {}

protected:
    void Notification(vcl::TComponent* c, vcl::TOperation op) override {
        if (op == vcl::opRemove && c != this) ++heard_;
        TZynObject::Notification(c, op);
    }

private:
    int& heard_;
};

// Freeing a node frees its entries without telling every remaining entry of each one (which
// made freeing a scene quadratic); what an entry watches it still hears of.
TEST_F(SceneGraph, FreeingANodeTellsItsEntriesOnlyOfWhatTheyWatch) {
    int heard = 0;
    TZynNode* node = NewNode();
    TZynObject* watched = NewObject("watched");
    for (int i = 0; i < 10; ++i) {
        auto* entry = new HearingObject(node, heard);
        entry->SetMaterial(watched);
        node->Add(entry);
    }
    auto* last = static_cast<TZynObject*>(node->GetItems(9));
    last->SetMaterial(static_cast<TZynRender*>(node->GetItems(0)));
    node->Free();
    EXPECT_EQ(heard, 1);  // entry 0 heard of entry 9: the two are linked
    watched->Free();
}

// A node that counts the notices that reach it.
class NoticedNode : public TZynNode {
public:
    using TZynNode::TZynNode;
    int notices = 0;

protected:
    void Notification(vcl::TComponent* c, vcl::TOperation op) override {
        ++notices;
        TZynNode::Notification(c, op);
    }
};

// A node's OnItemNotification hears every notice that reaches the node, not only those about
// its entries: n (owned by a form) and m (owned by n) hear of a component the form takes in and
// gives up, m through n also when n has no handler of its own, m before n. Without a handler
// below it, no notice goes to n at all.
// A node's OnItemNotification hears the insertion a new entry's constructor announces, before
// the entry is built. A handler that frees the entry, or the node, there must not delete the
// half-built object, not even once a derived constructor that holds it (a view's sizes
// itself) is done with it: the entry is going, and goes with the node, or at its next Free
// once it has no owner left.
TEST_F(SceneGraph, AnEntryFreedAsItsConstructorAnnouncesItGoesOnceBuilt) {
    const struct {
        const char* what;
        bool freeNode, view;
    } cases[] = {
        {"the entry", false, false}, {"the node", true, false},
        {"the view", false, true},   {"the node, of a view", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TZynNode* node = NewNode();
        const TFreeWatch nodeWatch(node);
        node->OnItemNotification = [&](vcl::TComponent* item, vcl::TOperation op) {
            if (op != vcl::opInsert || !item) return;
            if (c.freeNode) node->Free();
            else item->Free();
        };
        vcl::TComponent* entry =
            c.view ? static_cast<vcl::TComponent*>(new TZynView(node)) : new TZynObject(node);
        const TFreeWatch entryWatch(entry);
        EXPECT_TRUE(entry->Going());
        EXPECT_EQ(nodeWatch.Freed(), c.freeNode);
        if (c.freeNode) {
            EXPECT_EQ(entry->Owner(), nullptr);
            entry->Free();
        } else {
            EXPECT_EQ(entry->Owner(), node);
            node->Free();
        }
        EXPECT_TRUE(entryWatch.Freed());
    }
}

TEST_F(SceneGraph, ItemNotificationHearsEveryNoticeThatReachesTheNode) {
    const struct {
        const char* what;
        bool onN, onM;
        std::vector<std::string> heard;
    } cases[] = {
        {"both", true, true, {"m +c", "n +c", "m -c", "n -c"}},
        {"m only", false, true, {"m +c", "m -c"}},
        {"n only", true, false, {"n +c", "n -c"}},
        {"neither", false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* form = new vcl::TComponent(nullptr);
        auto* n = new NoticedNode(form);
        auto* m = new TZynNode(n);
        vcl::TComponent* sibling = nullptr;
        std::vector<std::string> heard;
        auto hear = [&](std::string who) {
            return [&, who](vcl::TComponent* what, vcl::TOperation op) {
                heard.push_back(who + (op == vcl::opInsert ? " +" : " -") + (what == sibling ? "c" : "?"));
            };
        };
        if (c.onN) n->OnItemNotification = hear("n");
        if (c.onM) m->OnItemNotification = hear("m");
        const auto insertAndFreeSibling = [&] {
            sibling = new vcl::TComponent(nullptr);
            form->InsertComponent(sibling);
            sibling->Free();
        };
        n->notices = 0;
        insertAndFreeSibling();
        EXPECT_EQ(heard, c.heard);
        EXPECT_EQ(n->notices > 0, c.onN || c.onM);

        n->OnItemNotification = nullptr;
        m->OnItemNotification.Clear();
        heard.clear();
        const int notices = n->notices;
        insertAndFreeSibling();
        EXPECT_TRUE(heard.empty());
        EXPECT_EQ(n->notices, notices);
        form->Free();
    }
}

// A node's handler may free the component a notice is about: the notice then reaches no other
// handler, neither those of the nodes after it nor that of a node passing it on (run under
// AddressSanitizer; every handler reads the component it hears of). The form is a plain
// component or a node with a handler of its own; a and b are nodes the form owns, m a node b
// owns, and the handler that frees is b's or m's.
TEST_F(SceneGraph, AHandlerThatFreesTheComponentEndsItsNotice) {
    const struct {
        const char* what;
        bool formIsNode;
        bool freedByM;
        std::vector<std::string> heard;
    } cases[] = {
        {"b frees it under a plain form", false, false, {"m +1", "b +1", "m -1", "b -1", "a -1"}},
        {"b frees it under a node", true, false, {"m +1", "b +1", "m -1", "b -1", "a -1", "form -1"}},
        {"m frees it, b passing the notice on", true, true, {"m +1", "m -1", "b -1", "a -1", "form -1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> heard;
        auto hear = [&](std::string who, bool frees) {
            return [&heard, who, frees](vcl::TComponent* what, vcl::TOperation op) {
                heard.push_back(who + (op == vcl::opInsert ? " +" : " -") + std::to_string(what->Tag()));
                if (frees && op == vcl::opInsert && what->Tag() == 1) what->Free();
            };
        };
        auto* form = c.formIsNode ? new TZynNode(nullptr) : new vcl::TComponent(nullptr);
        auto* a = new TZynNode(form);
        auto* b = new TZynNode(form);
        auto* m = new TZynNode(b);
        if (c.formIsNode) static_cast<TZynNode*>(form)->OnItemNotification = hear("form", false);
        a->OnItemNotification = hear("a", false);
        b->OnItemNotification = hear("b", !c.freedByM);
        m->OnItemNotification = hear("m", c.freedByM);
        auto* x = new vcl::TComponent(nullptr);
        x->SetTag(1);
        form->InsertComponent(x);
        EXPECT_EQ(heard, c.heard);
        EXPECT_EQ(form->ComponentCount(), 2);
        form->Free();
    }
}

// A removal reaches every node's handler once, while the component is whole, whatever a handler
// told first does: free the component (the n1 then still hears it, by name), free
// itself, free the owner passing the notice, or take a component being freed to another owner
// (which then owns nothing). n1 keeps the names of the components it heard arrive; n2, told
// first, acts on the removal of X. Run under AddressSanitizer: nothing freed is read.
TEST_F(SceneGraph, ARemovalReachesEveryNodeWhateverAHandlerToldFirstFrees) {
    struct World {
        vcl::TComponent* f = new vcl::TComponent(nullptr);
        vcl::TComponent* g = new vcl::TComponent(nullptr);
        TZynNode* n1 = new TZynNode(f);
        TZynNode* n2 = new TZynNode(f);
        vcl::TComponent* x = nullptr;
        const TFreeWatch fGuard{f};
        ~World() {
            if (!fGuard.Freed()) f->Free();
            g->Free();
        }
    };
    const struct {
        const char* what;
        bool byFree;  // X's removal comes from X->Free(), not f->RemoveComponent(X)
        std::function<void(World&)> act;
    } cases[] = {
        {"n2 frees X", false, [](World& w) { w.x->Free(); }},
        {"n2 frees itself", false, [](World& w) { w.n2->Free(); }},
        {"n2 frees f, which passes the removal on", false, [](World& w) { w.f->Free(); }},
        {"n2 would take X, being freed, to g", true, [](World& w) { w.g->InsertComponent(w.x); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> n1Has, n1Heard;  // outlive the nodes, which hear themselves go
        World w;
        w.n1->OnItemNotification = [&](vcl::TComponent* what, vcl::TOperation op) {
            if (what != w.x) return;  // (n2 and n1 going)
            const std::string name = what->Name() + (what->Owner() == w.f ? " in f" : " elsewhere");
            n1Heard.push_back((op == vcl::opInsert ? "+" : "-") + name);
            if (op == vcl::opInsert) n1Has.push_back(what->Name());
            else std::erase(n1Has, what->Name());
        };
        World* world = &w;
        w.n2->OnItemNotification = [world, &c](vcl::TComponent* what, vcl::TOperation op) {
            if (what == world->x && op == vcl::opRemove) c.act(*world);
        };
        w.x = new vcl::TComponent(nullptr);
        w.x->SetName("X");
        w.f->InsertComponent(w.x);
        const TFreeWatch xGuard(w.x);
        if (c.byFree) w.x->Free();
        else w.f->RemoveComponent(w.x);
        EXPECT_EQ(n1Heard, (std::vector<std::string>{"+X in f", "-X in f"}));
        EXPECT_TRUE(n1Has.empty());
        EXPECT_EQ(w.g->ComponentCount(), 0);
        if (!xGuard.Freed()) w.x->Free();
    }
}

// A node class that keeps its own bookkeeping of entries: it relies on Add reaching its Insert
// and Clear reaching its Delete.
class CountingNode : public TZynNode {
public:
    using TZynNode::TZynNode;
    std::vector<std::string> calls;
    void Insert(int32_t Index, TZynRender* Item) override {
        calls.push_back("Insert " + std::to_string(Index));
        TZynNode::Insert(Index, Item);
    }
    void Delete(int32_t Index) override {
        calls.push_back("Delete " + std::to_string(Index));
        TZynNode::Delete(Index);
    }
};

TEST_F(SceneGraph, AddAndClearGoThroughTheOverridableEntryOperations) {
    auto* node = new CountingNode(&owner);
    node->Add(NewObject("a"));
    node->Add(NewObject("b"));
    node->Clear();
    EXPECT_EQ(node->calls,
              (std::vector<std::string>{"Insert 0", "Insert 1", "Delete 1", "Delete 0"}));
    EXPECT_EQ(node->Count(), 0);
}

// ---------------------------------------------------------------------------------------------
// Change routing

TEST_F(SceneGraph, ChangesRunUpToTheRoot) {
    TZynNode* root = NewNode("root");
    TZynNode* mid = NewNode("mid");
    TZynObject* leaf = NewObject("leaf");
    root->Add(mid);
    mid->Add(leaf);
    std::vector<vcl::TObject*> senders;
    root->OnChange = [&](vcl::TObject* s) { senders.push_back(s); };

    leaf->Color()->SetColor(0x00FF00);
    leaf->Transformation()->Translation()->SetX(1);
    mid->Transformation()->Rotation()->SetY(10);
    EXPECT_EQ(senders, (std::vector<vcl::TObject*>{root, root, root}));

    // Adding a link changes the root's entries; the link's own changes do not route.
    TZynObject* linked = NewObject();
    root->AddIndirect(linked);
    EXPECT_EQ(senders.size(), 4u);
    linked->Transformation()->Translation()->SetX(1);
    EXPECT_EQ(senders.size(), 4u);
}

// ---------------------------------------------------------------------------------------------
// Search and traversal

class SceneSearch : public SceneGraph {
protected:
    // root: [a(node): [x, y(node): [x]], x, link->a2(node): [z]] anchor: [m, x]
    void SetUp() override {
        root = NewNode("root");
        a = NewNode("a");
        y = NewNode("y");
        a2 = NewNode("a2");
        root->Add(a);
        a->Add(NewObject("x"));
        a->Add(y);
        y->Add(NewObject("x"));
        root->Add(NewObject("x"));
        root->AddIndirect(a2);
        a2->Add(NewObject("z"));
        root->GetAnchor()->Add(NewObject("m"));
        root->GetAnchor()->Add(NewNode("x"));
    }
    static std::vector<std::string> Names(const TZynRenderArray& list) {
        std::vector<std::string> names;
        for (TZynRender* r : list) names.push_back(r->ObjectName + ":" + r->ClassName());
        return names;
    }
    TZynNode *root = nullptr, *a = nullptr, *y = nullptr, *a2 = nullptr;
};

TEST_F(SceneSearch, FindItemListWalksEntriesLinksAndAnchorsInPreOrder) {
    EXPECT_EQ(Names(root->FindItemList("x")),
              (std::vector<std::string>{"x:TZynObject", "x:TZynObject", "x:TZynObject", "x:TZynNode"}));
    EXPECT_EQ(Names(root->FindItemList(TZynNode::StaticClass())),
              (std::vector<std::string>{"a:TZynNode", "y:TZynNode", "a2:TZynNode", "x:TZynNode"}));
    EXPECT_EQ(Names(root->FindItemList(TZynObject::StaticClass(), "z")),
              (std::vector<std::string>{"z:TZynObject"}));
    EXPECT_TRUE(root->FindItemList("root").empty());
    EXPECT_TRUE(root->FindItemList("Anchor").empty());
}

TEST_F(SceneSearch, FindItemTakesTheLastDirectEntry) {
    TZynObject* second = NewObject("x");
    root->Add(second);
    EXPECT_EQ(root->FindItem("x"), second);
    EXPECT_EQ(root->FindItem("z"), nullptr);   // not a direct entry
    EXPECT_EQ(root->FindItem("m"), nullptr);   // anchor contents are not searched
}

TEST_F(SceneSearch, CountAllItemsCountsLeavesAndEnabledAnchorContents) {
    EXPECT_EQ(root->CountAllItems(false), 5);  // x, x, x, z, m (nodes count as their leaves)
    a->SetEnabled(false);
    root->GetAnchor()->GetItems(0)->SetEnabled(false);
    EXPECT_EQ(root->CountAllItems(true), 2);   // x, z; the disabled anchor's entries still count
    EXPECT_EQ(root->CountAllItems(false), 5);
}

TEST_F(SceneSearch, TraverseFiresDownEachUpWithLevelsAndHonoursBreak) {
    std::vector<std::string> log;
    root->OnTraverseDown = [&](vcl::TObject* sender, TZynRender* item, int32_t level, bool& stop) {
        EXPECT_EQ(sender, root);
        log.push_back("down " + item->ObjectName + " " + std::to_string(level));
        stop = item == y;
    };
    root->OnTraverse = [&](vcl::TObject*, TZynRender* item, int32_t level) {
        log.push_back("each " + item->ObjectName + " " + std::to_string(level));
    };
    root->OnTraverseUp = [&](vcl::TObject*, TZynRender* item, int32_t level) {
        log.push_back("up " + item->ObjectName + " " + std::to_string(level));
    };
    root->Traverse();
    EXPECT_EQ(log, (std::vector<std::string>{
                       "down root 0", "each a 0", "down a 1", "each x 1", "each y 1", "down y 2",
                       "up a 1", "each x 0", "each a2 0", "down a2 1", "each z 1", "up a2 1",
                       "up root 0"}));
}

TEST_F(SceneGraph, TraverseHandlerMayFreeTheEntryItIsGiven) {
    TZynNode* root = NewNode("root");
    TZynNode* inner = NewNode("inner");
    TZynObject* leaf = NewObject("leaf");
    root->Add(inner);
    root->Add(leaf);
    std::vector<std::string> log;
    root->OnTraverse = [&](vcl::TObject*, TZynRender* item, int32_t) {
        log.push_back(item->ObjectName);
        if (item == inner) item->Free();  // the node it was is not walked any more
    };
    root->Traverse();
    EXPECT_EQ(log, (std::vector<std::string>{"inner", "leaf"}));
    EXPECT_EQ(root->Count(), 1);
}

// A handler that reorders the entries while a walk (here Traverse's) goes over them: each entry
// is visited once, those seen before the reorder are not visited again, and none is missed.
TEST_F(SceneGraph, AWalkVisitsEachEntryOnceWhenAHandlerReordersThem) {
    struct Case {
        const char* what;
        std::function<void(TZynNode*)> reorder;
        std::vector<std::string> visited;
        bool aTwice = false;  // a stands once more, as a link at the end
    };
    const Case cases[] = {
        {"one seen moves to the end", [](TZynNode* n) { n->Move(0, 3); }, {"a", "b", "c", "d"}},
        {"one not seen moves to the front", [](TZynNode* n) { n->Move(3, 0); }, {"a", "b", "d", "c"}},
        {"one seen and one not seen exchange", [](TZynNode* n) { n->Exchange(0, 3); }, {"a", "b", "d", "c"}},
        {"two not seen exchange", [](TZynNode* n) { n->Exchange(2, 3); }, {"a", "b", "d", "c"}},
        {"an exchange of one with itself", [](TZynNode* n) { n->Exchange(1, 1); }, {"a", "b", "c", "d"}},
        {"an entry standing twice, met once", [](TZynNode* n) { n->Move(1, 0); }, {"a", "b", "c", "d", "a"}, true},
    };
    for (const Case& c : cases) {
        TZynNode* root = NewNode("root");
        for (const char* name : {"a", "b", "c", "d"}) root->Add(NewObject(name));
        if (c.aTwice) root->AddIndirect(root->GetItems(0));
        std::vector<std::string> visited;
        root->OnTraverse = [&](vcl::TObject*, TZynRender* item, int32_t) {
            visited.push_back(item->ObjectName);
            if (item->ObjectName == "b") c.reorder(root);
        };
        root->Traverse();
        EXPECT_EQ(visited, c.visited) << c.what;
        root->Free();
    }
}

// ---------------------------------------------------------------------------------------------
// Rendering of objects and nodes

class SceneRender : public zyntest::SceneFixture {
protected:
    RenderProbe* NewProbe(const std::string& name, std::vector<std::string>* log = nullptr) {
        auto* p = new RenderProbe(&owner);
        p->ObjectName = name;
        p->log = log;
        return p;
    }
};

TEST_F(SceneRender, NodeRendersEntriesInOrderUnlessItsOwnHandlerIsSet) {
    std::vector<std::string> log;
    auto* node = new TZynNode(&owner);
    node->Add(NewProbe("a", &log));
    node->AddIndirect(NewProbe("b", &log));
    RenderProbe* off = NewProbe("c", &log);
    off->SetEnabled(false);
    node->Add(off);
    node->GetAnchor()->Add(NewProbe("anchored", &log));

    node->Render(view);
    EXPECT_EQ(log, (std::vector<std::string>{"DoRender a", "DoRender b", "DoDisable c"}));

    log.clear();
    node->OnRender = [&](TZynCustomView*) { log.push_back("handler"); };
    node->Render(view);
    EXPECT_EQ(log, std::vector<std::string>{"handler"});
}

TEST_F(SceneRender, ObjectsPushOneNamePerRenderOnlyInNamePasses) {
    RenderProbe* p = NewProbe("p");
    view->DrawMode = dmWindow;
    p->Render(view);
    EXPECT_TRUE(view->named.empty());

    GLuint buffer[64] = {};
    glSelectBuffer(64, buffer);
    glRenderMode(GL_SELECT);
    glInitNames();
    view->DrawMode = dmSelection;
    p->Render(view);
    p->Render(view);
    const GLint hits = glRenderMode(GL_RENDER);
    EXPECT_EQ(view->named, (std::vector<vcl::TObject*>{p, p}));
    ASSERT_EQ(hits, 2);
    EXPECT_EQ(buffer[0], 1u);  // one name on the stack per hit
    EXPECT_EQ(buffer[3], 1u);
    EXPECT_EQ(buffer[7], 2u);
}

TEST_F(SceneRender, ColourAsMaterialIsSwitchedOnOnlyForTheObject) {
    auto* o = new TZynObject(&owner);
    o->ColorAsMaterial = cmDiffuse;
    GLint param = 0;
    GLboolean during = GL_FALSE;
    o->OnAfterRender = [&](TZynCustomView*) {
        during = glIsEnabled(GL_COLOR_MATERIAL);
        glGetIntegerv(GL_COLOR_MATERIAL_PARAMETER, &param);
    };
    o->Color()->SetColor(0x0000FF);
    o->Render(view);
    EXPECT_TRUE(during);
    EXPECT_EQ(param, GL_DIFFUSE);
    EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 1);
    EXPECT_FLOAT_EQ(colour[2], 0);
}

TEST_F(SceneRender, ChildChangeClearsAncestorListsButNotTheChildsOwn) {
    auto* root = new TZynNode(&owner);
    auto* mid = new TZynNode(&owner);
    RenderProbe* leaf = NewProbe("leaf");
    root->Add(mid);
    mid->Add(leaf);
    leaf->SetCached(true);
    leaf->Render(view);  // the leaf's own list, compiled on its own
    const uint32_t leafList = leaf->DisplayList();
    ASSERT_NE(leafList, 0u);
    root->SetCached(true);
    mid->SetCached(true);
    root->Render(view);
    mid->Render(view);
    ASSERT_NE(root->DisplayList(), 0u);
    ASSERT_NE(mid->DisplayList(), 0u);

    leaf->Color()->SetColor(0x00FF00);
    EXPECT_EQ(root->DisplayList(), 0u);
    EXPECT_EQ(mid->DisplayList(), 0u);
    EXPECT_EQ(leaf->DisplayList(), leafList);
    EXPECT_TRUE(glIsList(leafList));
}

TEST_F(SceneRender, CachedChildInsideACompilingParentIsRecordedInline) {
    auto* parent = new TZynNode(&owner);
    RenderProbe* child = NewProbe("child");
    parent->Add(child);
    parent->SetCached(true);
    child->SetCached(true);

    parent->Render(view);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    GLint open = -1;
    glGetIntegerv(GL_LIST_INDEX, &open);
    EXPECT_EQ(open, 0);
    ASSERT_NE(parent->DisplayList(), 0u);
    EXPECT_EQ(child->DisplayList(), 0u);
    EXPECT_EQ(child->renders, 1);

    // The parent's list holds the child's drawing.
    ResetFrame();
    parent->Render(view);
    EXPECT_EQ(child->renders, 1);
    EXPECT_TRUE(zyntest::Near(Centre(), {255, 0, 0, 255})) << Centre();

    // Rendered on its own, the child compiles its own list.
    child->Render(view);
    EXPECT_NE(child->DisplayList(), 0u);
    // And inside a recompiling parent it is again drawn inline, not called by name.
    parent->ClearCache();
    child->rgb = {0, 0, 1};
    const int before = child->renders;
    parent->Render(view);
    EXPECT_EQ(child->renders, before + 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SceneRender, ChangeDuringCompilationDropsTheListOnceClosed) {
    auto* parent = new TZynNode(&owner);
    RenderProbe* child = NewProbe("child");
    parent->Add(child);
    parent->SetCached(true);
    child->duringRender = [&] { child->Transformation()->Translation()->SetX(0.25f); };
    parent->Render(view);
    EXPECT_EQ(parent->DisplayList(), 0u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    child->duringRender = nullptr;
    parent->Render(view);
    EXPECT_NE(parent->DisplayList(), 0u);
}

TEST_F(SceneRender, SelectionPassThroughCachedParentStillNamesEveryObject) {
    auto* parent = new TZynNode(&owner);
    parent->Add(NewProbe("a"));
    parent->Add(NewProbe("b"));
    parent->SetCached(true);
    parent->Render(view);  // window pass: compiled
    ASSERT_NE(parent->DisplayList(), 0u);

    view->DrawMode = dmSelection;
    parent->Render(view);
    parent->Render(view);
    EXPECT_EQ(view->named.size(), 4u);
}

// ---------------------------------------------------------------------------------------------
// Names and persistence

TEST_F(SceneGraph, ColourFromAnotherObjectKeepsNotifyingItsOwnObject) {
    TZynNode* node = NewNode();
    TZynObject* o = NewObject();
    node->Add(o);
    int nodeChanges = 0;
    node->OnChange = [&](vcl::TObject*) { ++nodeChanges; };
    {
        TZynObject* other = NewObject();
        other->Color()->SetColor(0x0000FF);
        o->SetColor(other->Color());
        o->Assign(other);
        other->Free();
    }
    EXPECT_EQ(o->Color()->Color(), 0x0000FF);
    const int before = nodeChanges;
    o->Color()->SetAlpha(0.25f);  // must reach o's node, not the freed object
    EXPECT_EQ(nodeChanges, before + 1);
}

TEST_F(SceneGraph, ObjectNameFollowsTheComponentNameUntilSetApart) {
    TZynObject* o = NewObject();
    o->SetName("Box1");
    EXPECT_EQ(o->ObjectName, "Box1");
    o->SetName("Box2");
    EXPECT_EQ(o->ObjectName, "Box2");
    o->ObjectName = "lid";
    o->SetName("Box3");
    EXPECT_EQ(o->ObjectName, "lid");
}

TEST_F(SceneGraph, ObjectValuesRoundTripThroughTheExchange) {
    TZynObject* o = NewObject("thing");
    o->ObjectID = 42;
    o->SetTextured(true);
    o->ColorAsMaterial = cmAmbientDiffuse;
    o->Color()->SetColor(0x123456);
    o->Color()->SetAlpha(0.5f);
    o->SetCached(true);
    o->SetProjectionEnabled(true);
    o->Transformation()->Translation()->SetValues(1, 2, 3);

    zyntest::RecordingExchange out;
    o->WriteComp(&out, "OBJ");
    const zyntest::RecordingExchange::Element& e = *out.Root().Children.at(0);
    EXPECT_EQ(ChildNames(e), (std::vector<std::string>{"Transformation", "Color"}));
    ASSERT_NE(e.Attribute("ColorAsMaterial"), nullptr);
    EXPECT_EQ(*e.Attribute("ColorAsMaterial"), "cmAmbientDiffuse");

    TZynObject* back = NewObject();
    zyntest::RecordingExchange in;
    zyntest::LoadScene(&in, e, back);
    EXPECT_EQ(back->ObjectName, "thing");
    EXPECT_EQ(back->ObjectID, 42);
    EXPECT_TRUE(back->GetTextured());
    EXPECT_EQ(back->ColorAsMaterial, cmAmbientDiffuse);
    EXPECT_EQ(back->Color()->Color(), 0x123456);
    EXPECT_FLOAT_EQ(back->Color()->Alpha(), 0.5f);
    EXPECT_TRUE(back->Cached());
    EXPECT_TRUE(back->ProjectionEnabled());
    EXPECT_FLOAT_EQ(back->Transformation()->Translation()->Z(), 3);
}

TEST_F(SceneGraph, MissingAttributesKeepValuesExceptProjection) {
    TZynObject* o = NewObject("keep");
    o->SetEnabled(false);
    o->SetCached(true);
    o->SetProjectionEnabled(true);
    zyntest::RecordingExchange::Element empty;
    zyntest::RecordingExchange in;
    zyntest::LoadScene(&in, empty, o);
    EXPECT_FALSE(o->Enabled());
    EXPECT_TRUE(o->Cached());
    EXPECT_EQ(o->ObjectName, "keep");
    EXPECT_FALSE(o->ProjectionEnabled());
}

TEST_F(SceneGraph, NodeTreeRoundTripsAndSkipsDisabledAndEmptyParts) {
    ZynInitialize();
    TZynNode* root = NewNode("root");
    TZynNode* a = NewNode("a");
    a->SetName("NodeA");
    a->ObjectName = "a";
    a->Transformation()->Scale()->SetValues(2, 2, 2);
    root->Add(a);
    TZynNode* inner = NewNode("inner");
    a->Add(inner);
    TZynNode* off = NewNode("off");
    off->SetEnabled(false);
    root->Add(off);
    root->AddIndirect(NewNode("linked"));
    a->GetAnchor();  // empty: not written
    root->GetAnchor()->Add(NewNode("shared"));

    zyntest::RecordingExchange out;
    root->WriteComp(&out, "TZYNNODE");
    const zyntest::RecordingExchange::Element& e = *out.Root().Children.at(0);
    EXPECT_EQ(ChildNames(e), (std::vector<std::string>{"Transformation", "TZYNNODE", "TZYNNODE", "Anchor"}));
    EXPECT_EQ(out.ProgressSteps(), 4);  // a, inner, linked, shared

    TZynNode* back = NewNode();
    zyntest::RecordingExchange in;
    zyntest::LoadScene(&in, e, back);
    ASSERT_EQ(back->Count(), 2);
    auto* backA = dynamic_cast<TZynNode*>(back->GetItems(0));
    ASSERT_NE(backA, nullptr);
    EXPECT_EQ(backA->ObjectName, "a");
    EXPECT_EQ(backA->Name(), "NodeA");
    EXPECT_EQ(backA->Owner(), back);
    EXPECT_FALSE(back->IsIndirect(1));  // a link comes back as a child
    EXPECT_FLOAT_EQ(backA->Transformation()->Scale()->Y(), 2);
    ASSERT_EQ(backA->Count(), 1);
    EXPECT_EQ(backA->GetItems(0)->ObjectName, "inner");
    EXPECT_EQ(backA->Anchor(), nullptr);
    ASSERT_NE(back->Anchor(), nullptr);
    ASSERT_EQ(back->Anchor()->Count(), 1);
    EXPECT_EQ(back->Anchor()->GetItems(0)->ObjectName, "shared");
    EXPECT_TRUE(in.Messages().empty());
}

TEST_F(SceneGraph, UnknownElementsAreReportedNotRaised) {
    ZynInitialize();
    zyntest::RecordingExchange::Element e;
    for (const char* name : {"TZYNLABEL", "tzynnode", "Whatever"}) {
        auto child = std::make_unique<zyntest::RecordingExchange::Element>();
        child->Name = name;
        e.Children.push_back(std::move(child));
    }
    TZynNode* node = NewNode();
    zyntest::RecordingExchange in;
    zyntest::LoadScene(&in, e, node);
    EXPECT_EQ(node->Count(), 1);  // the registry lookup ignores case
    EXPECT_EQ(in.Messages(), (std::vector<std::string>{" Error: Class TZYNLABEL not found.",
                                                       " Error: Class Whatever not found."}));
}

// ctest runs each test in a process of its own, so start-up has not run here.
TEST_F(SceneGraph, AClassNotFoundBeforeStartUpNamesTheMissingCall) {
    TZynRenderClassList registered;
    GetRenderClassList(registered);
    if (!registered.empty()) GTEST_SKIP() << "start-up ran earlier in this process";
    zyntest::RecordingExchange::Element e;
    auto child = std::make_unique<zyntest::RecordingExchange::Element>();
    child->Name = "TZYNATTRIBUTES";
    e.Children.push_back(std::move(child));
    TZynNode* node = NewNode();
    zyntest::RecordingExchange in;
    zyntest::LoadScene(&in, e, node);
    EXPECT_EQ(node->Count(), 0);
    EXPECT_EQ(in.Messages(), (std::vector<std::string>{
                                 " Error: Class TZYNATTRIBUTES not found. No render class is registered: "
                                 "call zyn::ZynInitialize() first."}));
}

} // namespace
