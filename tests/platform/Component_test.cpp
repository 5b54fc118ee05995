#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classes/Component.h"
#include "sysutils/Exceptions.h"

using namespace vcl;

namespace {

// Records what it hears in a shared log. The label is a member of the derived class, so an
// entry made by an override proves the object was still whole when the call came.
class TLogged : public TComponent {
public:
    TLogged(TComponent* owner, std::vector<std::string>& log, std::string label)
        : TComponent(owner), log_(log), label_(std::move(label)) {}

    TComponentRef<TLogged> Watched{this};
    std::string WatchedLabelWhenNotified;

    const std::string& Label() const { return label_; }

protected:
    void Notification(TComponent* c, TOperation op) override {
        auto* other = dynamic_cast<TLogged*>(c);
        log_.push_back(label_ + (op == opInsert ? " +" : " -") + (other ? other->label_ : "?"));
        if (op == opRemove && Watched && c == Watched) WatchedLabelWhenNotified = Watched->label_;
        TComponent::Notification(c, op);
    }
    void Destroying() override {
        if (!ComponentState().Contains(csDestroying)) log_.push_back(label_ + " destroying");
        TComponent::Destroying();
    }

private:
    std::vector<std::string>& log_;
    std::string label_;
};

} // namespace

TEST(Component, OwnerListsItsComponentsAndFindsThemByNameWithoutCase) {
    TComponent owner(nullptr);
    auto* a = new TComponent(&owner);
    auto* b = new TComponent(&owner);
    a->SetName("Alpha");
    b->SetName("beta");
    EXPECT_EQ(owner.ComponentCount(), 2);
    EXPECT_EQ(owner.Components(1), b);
    EXPECT_EQ(b->ComponentIndex(), 1);
    EXPECT_EQ(owner.FindComponent("ALPHA"), a);
    EXPECT_EQ(owner.FindComponent(""), nullptr);
    EXPECT_THROW(owner.Components(2), EListError);
    EXPECT_THROW(owner.Components(-1), EListError);
}

TEST(Component, NamesMustBeIdentifiers) {
    struct Case { const char* name; bool valid; };
    const Case cases[] = {
        {"", true}, {"A", true}, {"_x1", true}, {"Button_12", true},
        {"1abc", false}, {"a b", false}, {"a-b", false}, {"a.b", false}, {"\xC3\xA9t\xC3\xA9", false},
    };
    for (const Case& c : cases) {
        TComponent comp(nullptr);
        if (c.valid) {
            EXPECT_NO_THROW(comp.SetName(c.name)) << c.name;
        } else {
            try {
                comp.SetName(c.name);
                ADD_FAILURE() << "accepted " << c.name;
            } catch (const EComponentError& e) {
                EXPECT_EQ(e.Message(), "'" + std::string(c.name) + "' is not a valid component name");
            }
        }
    }
}

TEST(Component, NamesAreUniqueAmongTheOwnersComponents) {
    TComponent owner(nullptr), other(nullptr);
    auto* a = new TComponent(&owner);
    auto* b = new TComponent(&owner);
    a->SetName("Part");
    try {
        b->SetName("PART");
        ADD_FAILURE() << "duplicate accepted";
    } catch (const EComponentError& e) {
        EXPECT_EQ(e.Message(), "A component named PART already exists");
    }
    EXPECT_NO_THROW(a->SetName("part"));  // renaming itself, only the case changes
    EXPECT_NO_THROW(b->SetName(""));      // empty names never clash
    auto* c = new TComponent(&owner);
    EXPECT_NO_THROW(c->SetName(""));

    // Moving a component into an owner that already holds its name is refused too.
    auto* d = new TComponent(&other);
    d->SetName("Part");
    EXPECT_THROW(owner.InsertComponent(d), EComponentError);
    EXPECT_EQ(d->Owner(), &other);
}

TEST(Component, InsertAndRemoveNotifyTheOwnerAndItsComponents) {
    std::vector<std::string> log;
    TLogged* owner = new TLogged(nullptr, log, "O");
    new TLogged(owner, log, "A");
    // Inserted when whole (a component that its constructor inserts is heard while it is still
    // being built, so only its TComponent part may be used then).
    TLogged* b = new TLogged(nullptr, log, "B");
    log.clear();
    owner->InsertComponent(b);
    EXPECT_EQ(log, (std::vector<std::string>{"O +B", "B +B", "A +B"}));

    log.clear();
    TLogged* other = new TLogged(nullptr, log, "P");
    other->InsertComponent(b);
    EXPECT_EQ(b->Owner(), other);
    EXPECT_EQ(owner->ComponentCount(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"O -B", "B -B", "A -B", "P +B", "B +B"}));
    EXPECT_THROW(b->InsertComponent(other), EComponentError);  // an owner cycle
    other->Free();
    owner->Free();
}

TEST(Component, FreeNotifiesWhileEveryObjectIsWholeInTheClassLibrarysOrder) {
    std::vector<std::string> log;
    TLogged* form = new TLogged(nullptr, log, "F");
    TLogged* a = new TLogged(form, log, "A");
    new TLogged(a, log, "A1");
    new TLogged(form, log, "B");
    // A watcher owned elsewhere holds a reference to A.
    TLogged* elsewhere = new TLogged(nullptr, log, "E");
    TLogged* watcher = new TLogged(elsewhere, log, "W");
    watcher->Watched = a;
    log.clear();

    form->Free();
    const std::vector<std::string> expected = {
        "F destroying", "A destroying", "A1 destroying", "B destroying",
        // owned components go last first: each is removed from F (only F hears it: what F
        // owns goes too, so a dying owner passes nothing down), then freed: it tells the
        // components linked to it, then frees its own
        "F -B",
        "F -A",
        "W -A",
        "A -A1",
    };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(watcher->Watched.Get(), nullptr);
    EXPECT_EQ(watcher->WatchedLabelWhenNotified, "A");
    elsewhere->Free();
}

TEST(Component, WatchedReferenceClearsWhenEitherSideGoes) {
    std::vector<std::string> log;
    TLogged* target = new TLogged(nullptr, log, "T");
    {
        TLogged* watcher = new TLogged(nullptr, log, "W");
        watcher->Watched = target;
        watcher->Free();  // the link goes with the watcher; freeing the target later is safe
    }
    log.clear();
    target->Free();
    EXPECT_EQ(log, std::vector<std::string>{"T destroying"});

    // A plain delete still tells the watchers (only the base part is left by then).
    TLogged* watcher = new TLogged(nullptr, log, "W");
    watcher->Watched = new TLogged(nullptr, log, "P");
    delete watcher->Watched.Get();
    EXPECT_EQ(watcher->Watched.Get(), nullptr);
    watcher->Free();
}

TEST(Component, DesigningReachesOwnedAndLaterInsertedComponents) {
    TComponent owner(nullptr);
    auto* a = new TComponent(&owner);
    owner.SetDesigning(true);
    EXPECT_TRUE(a->ComponentState().Contains(csDesigning));
    auto* b = new TComponent(&owner);
    EXPECT_TRUE(b->ComponentState().Contains(csDesigning));
    owner.SetDesigning(false);
    EXPECT_FALSE(b->ComponentState().Contains(csDesigning));
}

TEST(Component, FreeAndNilClearsThePointerAndAcceptsNull) {
    TComponent* c = new TComponent(nullptr);
    FreeAndNil(c);
    EXPECT_EQ(c, nullptr);
    FreeAndNil(c);
}
