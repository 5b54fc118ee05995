// The scene graph and the render-class registry.
//
//   TZynObject  base of every visible object: colour, colour-as-material mode, texture,
//               attributes and material references, selection names
//   TZynNode    group node: ordered entries (direct children and links), change routing with
//               display-list clearing, rendering in order, traversal, search, persistence
//   TZynAnchor  the disabled node each group node creates on first use for shared resources
//
// The graph is kept acyclic: a child or link that would make a node reach itself is refused.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "classes/FlatTable.h"

#include "Zyncomp.h"

namespace zyn {
using namespace vcl;

class TZynNode;
class TZynAnchor;

enum TZynColorAsMaterial { cmNone, cmAmbient, cmDiffuse, cmSpecular, cmEmission, cmAmbientDiffuse };
extern const std::string TZynColorAsMaterialStr[6];

using TZynRenderArray = std::vector<TZynRender*>;
using TNotificationEvent = TEvent<TComponent*, TOperation>;
using TZynTraverseDownEvent = TEvent<TObject*, TZynRender*, int32_t, bool&>;  // Break by ref
using TZynTraverseEvent = TEvent<TObject*, TZynRender*, int32_t>;

class TZynObject : public TZynRender {
    VCL_CLASS(TZynObject, TZynRender)
public:
    explicit TZynObject(TComponent* AOwner);
    ~TZynObject() override;

    int32_t ObjectID = -1;
    TZynColorAsMaterial ColorAsMaterial = cmNone;

    TZynColor* Color() const { return FColor.get(); }
    // Copies c's values in (nullptr ignored); the owned colour keeps notifying this object.
    virtual void SetColor(TZynColor* c);
    virtual bool GetTextured() const { return FTextured; }
    virtual void SetTextured(bool Value) { FTextured = Value; }

    // References to the state nodes the object uses. Not owned, watched (cleared when the
    // referenced component is freed), stored without change notification.
    TZynRender* Texture() const { return FTexture; }
    TZynRender* Attributes() const { return FAttributes; }
    TZynRender* Material() const { return FMaterial; }
    virtual void SetTexture(TZynRender* Value) { FTexture = Value; }
    virtual void SetAttributes(TZynRender* Value) { FAttributes = Value; }
    virtual void SetMaterial(TZynRender* Value) { FMaterial = Value; }

    void SetName(const std::string& NewName) override;
    void Assign(TPersistent* Source) override;
    void WriteValues(IZynExchange* Exchange) override;
    void ReadValues(IZynExchange* Exchange) override;
    TObject* ReadComp(IZynExchange* Exchange, TXMLTag* Tag) override;
    void ReadRef(IZynExchange* Exchange) override;

protected:
    void BeforeRender(TZynCustomView* AView) override;
    void DoRender(TZynCustomView* AView) override;
    void AfterRender(TZynCustomView* AView) override;
    bool PushesName(const TZynCustomView* AView) const override {
        return AView && AView->NamesPass();
    }

private:
    void AssignColor(TZynColor* c);

    std::unique_ptr<TZynColor> FColor;
    bool FTextured = false;
    TComponentRef<TZynRender> FTexture{this};
    TComponentRef<TZynRender> FAttributes{this};
    TComponentRef<TZynRender> FMaterial{this};
};

class TZynNode : public TZynCustomNode {
    VCL_CLASS(TZynNode, TZynCustomNode)
public:
    explicit TZynNode(TComponent* AOwner);
    ~TZynNode() override;

    // Hears of the entries added and removed here, and of every other notice that reaches the
    // node: while a handler is assigned, the node observes every notice its owners receive.
    TObservingEvent<TComponent*, TOperation> OnItemNotification{this};
    TZynRenderEvent OnRender;
    TZynTraverseDownEvent OnTraverseDown;
    TZynTraverseEvent OnTraverse;
    TZynTraverseEvent OnTraverseUp;

    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    TZynRender* GetItems(int32_t Index) const;  // EListError when out of range
    // A plain store: no re-parenting, rerouting or flag change. Refuses a cycle.
    void SetItems(int32_t Index, TZynRender* Item);
    bool IsIndirect(int32_t Index) const;  // EListError when out of range

    // Direct children. Insert moves Item out of its previous parent (without freeing it) and
    // routes its changes here. Raises "Can not create a link to myself." when Item is this
    // node or would make the graph cyclic; EListError for an index outside 0..Count.
    int32_t Add(TZynRender* Item) override;
    virtual void Insert(int32_t Index, TZynRender* Item);
    // A link: rendered, searched, counted and written like a child, never re-parented or freed.
    virtual int32_t AddIndirect(TZynRender* Item);
    // Removes the first entry equal to Item (a direct child is detached, and freed when this
    // node owns it). Returns its index or -1; notifies OnItemNotification in both cases.
    int32_t Remove(TZynRender* Item) override;
    int32_t Extract(TZynRender* Item) override;
    // Removes exactly the entry at Index.
    virtual void Delete(int32_t Index);
    virtual void Exchange(int32_t Index1, int32_t Index2);
    virtual void Move(int32_t CurIndex, int32_t NewIndex);
    virtual int32_t IndexOf(const TZynRender* Item) const;
    // Deletes every entry, last first, and frees the anchor.
    virtual void Clear();

    TZynAnchor* GetAnchor();
    TZynAnchor* Anchor() const { return FAnchor; }  // nullptr until first GetAnchor

    int32_t CountAllItems(bool OnlyEnabled) const;
    TZynRender* FindItem(const std::string& Name) const;
    TZynRenderArray FindItemList(TClass AClass, const std::string& Name) const;
    TZynRenderArray FindItemList(TClass AClass) const;
    TZynRenderArray FindItemList(const std::string& Name) const;
    void Traverse();
    void DoTraverse(TObject* Sender, const TZynTraverseDownEvent& Down,
                    const TZynTraverseEvent& Each, const TZynTraverseEvent& Up, int32_t Level);

    // A walk over the entries, first to last, for code that calls handlers on the way: it
    // keeps its place while they store or erase entries, so each entry still there when its
    // turn comes is visited once and none is skipped (one stored before the walk's place is
    // passed by). When a handler reorders them (Exchange, Move), the walk starts over and passes
    // by each entry as often as it has met it. The code that walks holds the node meanwhile.
    class TEntryWalk {
    public:
        explicit TEntryWalk(TZynNode& Node);
        ~TEntryWalk();
        TEntryWalk(const TEntryWalk&) = delete;
        TEntryWalk& operator=(const TEntryWalk&) = delete;
        // Takes the next entry (which may be nullptr) into Item; false at the end.
        bool Next(TZynRender*& Item);

    private:
        friend class TZynNode;
        TZynNode& FNode;
        size_t FNext = 0;  // the index of the next entry
        TEntryWalk* FOuter;  // the walk begun before it on the same node
        // Made once a handler reorders the entries: how often the walk has met each entry, and
        // how many of those meetings it has still to pass by since it started over (an entry
        // may stand more than once). A walk that sees no reorder makes nothing.
        struct TReordered {
            std::unordered_map<const TZynRender*, int32_t> Met, ToPass;
        };
        std::unique_ptr<TReordered> FReordered;
    };

    // True when Target can be reached from this node through entries and anchors.
    bool Reaches(const TZynNode* Target) const;

    void SubChange(TObject* Sender) override;
    void WriteValues(IZynExchange* Exchange) override;
    TObject* ReadComp(IZynExchange* Exchange, TXMLTag* Tag) override;

protected:
    void DoRender(TZynCustomView* AView) override;
    void RenderItems(TZynCustomView* AView);
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Destroying() override;

private:
    void CheckIndex(int32_t Index, int32_t Limit) const;
    void CheckNoCycle(const TZynRender* Item) const;
    int32_t RemoveAt(int32_t Index, bool FreeOwned);
    void EntriesChanged();
    void ShiftWalks(size_t Index, int Delta);
    void RestartWalks();
    void StoreAt(int32_t Index, TZynRender* Item, bool Indirect);
    void EraseAt(int32_t Index);
    bool HoldsEntry(const TComponent* Item) const { return Item && FEntryCounts.Find(Item); }
    void CountEntry(const TZynRender* Item, int32_t Delta);
    void InternalFindItemList(TClass AClass, const std::string* Name,
                              TZynRenderArray& Result) const;
    void Teardown();

    std::vector<TZynRender*> FItems;
    std::vector<bool> FIndirect;  // parallel to FItems: true for links
    // How often each component is an entry, so that telling whether one is (on every removal
    // notice) and finding it do not scan the whole list. Nil entries are not counted.
    TFlatTable<const TComponent*, int32_t> FEntryCounts;
    TZynAnchor* FAnchor = nullptr;
    TEntryWalk* FWalks = nullptr;  // the walks under way, latest first
};

// Holds shared resources of a node; never rendered, not an entry of its node.
class TZynAnchor : public TZynNode {
    VCL_CLASS(TZynAnchor, TZynNode)
public:
    explicit TZynAnchor(TComponent* AOwner);
};

// The render-class registry: render-node classes by name, in registration order.
struct TZynRenderClassEntry {
    std::string Name;
    TClass Class = nullptr;
};
using TZynRenderClassList = std::vector<TZynRenderClassEntry>;

// Enters a TZynRender class (and registers it with the class registry). A second class of the
// same name, without regard to case, is ignored silently; so is anything that fails.
void RegisterRenderClass(TClass AClass);
// The class registered under Name (without regard to case; first match), or nullptr.
TClass GetRenderClass(const std::string& Name);
// Replaces List with a copy of the registry.
void GetRenderClassList(TZynRenderClassList& List);

// Unit start-up (registers TZynNode) and shutdown (frees the registry).
void ZynobjInitialization();
void ZynobjFinalization();

} // namespace zyn
