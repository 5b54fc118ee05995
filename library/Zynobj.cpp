#include "Zynobj.h"

#include <GL/gl.h>

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "Zynpersist.h"
#include "classes/TypInfo.h"
#include "sysutils/Exceptions.h"
#include "sysutils/SysUtils.h"

namespace zyn {

const std::string TZynColorAsMaterialStr[6] = {"cmNone",     "cmAmbient",  "cmDiffuse",
                                               "cmSpecular", "cmEmission", "cmAmbientDiffuse"};

namespace {

const char* const kSelfLinkMessage = "Can not create a link to myself.";

GLenum ColorMaterialParameter(TZynColorAsMaterial Mode) {
    switch (Mode) {
    case cmAmbient: return GL_AMBIENT;
    case cmDiffuse: return GL_DIFFUSE;
    case cmSpecular: return GL_SPECULAR;
    case cmEmission: return GL_EMISSION;
    case cmAmbientDiffuse: return GL_AMBIENT_AND_DIFFUSE;
    case cmNone: break;
    }
    return GL_AMBIENT_AND_DIFFUSE;
}

// An inherited event member as a member of the publishing class T.
template <class T, class E, class B>
E T::*Member(E B::*member) {
    return member;
}

} // namespace

VCL_IMPLEMENT_CLASS_PROPS(TZynObject, TZynRender, [](TPropertyBuilder<TZynObject>& p) {
    p.String("ObjectName", &TZynObject::ObjectName, &TZynObject::ObjectName);
    p.Object("Color", &TZynObject::Color, TZynColor::StaticClass());
    p.Object("Transformation", &TZynObject::Transformation, TZynTransformation::StaticClass());
    p.Event("OnTransform", Member<TZynObject>(&TZynRender::OnTransform));
    p.Event("OnAfterRender", Member<TZynObject>(&TZynRender::OnAfterRender));
    p.Event("OnBeforeRender", Member<TZynObject>(&TZynRender::OnBeforeRender));
    p.Bool("ProjectionEnabled", &TZynObject::ProjectionEnabled,
           &TZynObject::SetProjectionEnabled, false);
    p.Object("Coordinates", &TZynObject::Coordinates, TZynCoordinates::StaticClass());
})
VCL_IMPLEMENT_CLASS_PROPS(TZynNode, TZynCustomNode, [](TPropertyBuilder<TZynNode>& p) {
    p.Event("OnTransform", Member<TZynNode>(&TZynRender::OnTransform));
    p.Event("OnAfterRender", Member<TZynNode>(&TZynRender::OnAfterRender));
    p.Event("OnBeforeRender", Member<TZynNode>(&TZynRender::OnBeforeRender));
    p.Object("Transformation", &TZynNode::Transformation, TZynTransformation::StaticClass());
    p.Bool("ProjectionEnabled", &TZynNode::ProjectionEnabled, &TZynNode::SetProjectionEnabled,
           false);
    p.Event("OnRender", &TZynNode::OnRender);
    p.Event("OnTraverseDown", &TZynNode::OnTraverseDown);
    p.Event("OnTraverse", &TZynNode::OnTraverse);
    p.Event("OnTraverseUp", &TZynNode::OnTraverseUp);
})
VCL_IMPLEMENT_CLASS(TZynAnchor, TZynNode)

// ---------------------------------------------------------------------------------------------
// TZynObject

TZynObject::TZynObject(TComponent* AOwner)
    : TZynRender(AOwner), FColor(std::make_unique<TZynColor>()) {
    FColor->SetColor(0xFFFFFF);
    FColor->OnChange = TNotifyEvent(static_cast<TZynTransformed*>(this), &TZynTransformed::SubChange);
}

TZynObject::~TZynObject() = default;

// Copies a colour's values; the owned colour keeps reporting to this object.
void TZynObject::AssignColor(TZynColor* c) {
    const TNotifyEvent own = FColor->OnChange;
    FColor->Assign(c);
    FColor->OnChange = own;
}

void TZynObject::SetColor(TZynColor* c) {
    if (c) AssignColor(c);
}

void TZynObject::SetName(const std::string& NewName) {
    const std::string oldName = Name();
    TZynRender::SetName(NewName);
    const bool loading = Owner() && Owner()->ComponentState().Contains(csLoading);
    if (ObjectName == oldName && !loading) ObjectName = Name();
}

void TZynObject::Assign(TPersistent* Source) {
    const TComponentHold hold(this), sourceHold(dynamic_cast<TComponent*>(Source));
    TZynRender::Assign(Source);
    if (auto* source = dynamic_cast<TZynObject*>(Source)) {
        ObjectID = source->ObjectID;
        AssignColor(source->Color());
    }
}

// A selection pass names the object, also one that goes (freed by a handler on the way, the
// view's OnNextID among them), so that AfterRender pops what was pushed. The body of one that
// goes is not drawn, so its name is in no hit; it takes no number from the view (0, which the
// view never gives) once it goes before the name is asked for.
void TZynObject::BeforeRender(TZynCustomView* AView) {
    TZynRender::BeforeRender(AView);
    if (PushesName(AView)) glPushName(Going() ? 0 : static_cast<GLuint>(AView->GetNextID(this, -1)));
}

void TZynObject::DoRender(TZynCustomView*) {
    const TZynColorParams params = FColor->GetParams();
    glColor4fv(params.data());
    if (ColorAsMaterial != cmNone) {
        glEnable(GL_COLOR_MATERIAL);
        glColorMaterial(GL_FRONT_AND_BACK, ColorMaterialParameter(ColorAsMaterial));
    }
}

void TZynObject::AfterRender(TZynCustomView* AView) {
    // What to undo is what BeforeRender and DoRender set, whatever OnAfterRender changes.
    const bool colorMaterial = ColorAsMaterial != cmNone;
    const bool named = PushesName(AView);
    TZynRender::AfterRender(AView);
    if (colorMaterial) glDisable(GL_COLOR_MATERIAL);
    if (named) glPopName();
}

void TZynObject::WriteValues(IZynExchange* Exchange) {
    TZynRender::WriteValues(Exchange);
    persist::WriteInt(Exchange, "ObjectID", ObjectID, -1);
    persist::WriteBool(Exchange, "Textured", GetTextured(), false);
    Exchange->addtag("ColorAsMaterial", static_cast<int32_t>(ColorAsMaterial),
                     TZynColorAsMaterialStr, HighOf(TZynColorAsMaterialStr));
    Exchange->AddRef("Attributes", FAttributes);
    Exchange->AddRef("Texture", FTexture);
    Exchange->AddRef("Material", FMaterial);
    FColor->WriteComp(Exchange, "Color");
}

TObject* TZynObject::ReadComp(IZynExchange* Exchange, TXMLTag* Tag) {
    if (Tag && Tag->Name == "Color") {
        FColor->ReadValues(Exchange);
        return FColor.get();
    }
    return TZynTransformed::ReadComp(Exchange, Tag);
}

void TZynObject::ReadValues(IZynExchange* Exchange) {
    TZynRender::ReadValues(Exchange);
    ObjectID = persist::ReadInt(Exchange, "ObjectID", ObjectID);
    SetTextured(persist::ReadBool(Exchange, "Textured", false));
    ColorAsMaterial = static_cast<TZynColorAsMaterial>(
        Exchange->getenums("ColorAsMaterial", TZynColorAsMaterialStr, HighOf(TZynColorAsMaterialStr)));
    // The references are resolved by ReadRef once the whole file is read.
    Exchange->GetRef("Attributes", this);
    Exchange->GetRef("Texture", this);
    Exchange->GetRef("Material", this);
}

namespace {
// The object stored under the reference Name when it is of the class named ClassName;
// nullptr otherwise (also when that class is not part of the program).
TZynRender* ResolveRef(IZynExchange* Exchange, TObject* Holder, const std::string& Name,
                       const std::string& ClassName) {
    TClass cls = GetClass(ClassName);
    if (!cls) return nullptr;
    return dynamic_cast<TZynRender*>(Exchange->GetRefObj(Name, Holder, cls));
}
} // namespace

void TZynObject::ReadRef(IZynExchange* Exchange) {
    SetAttributes(ResolveRef(Exchange, this, "Attributes", "TZynAttributes"));
    SetTexture(ResolveRef(Exchange, this, "Texture", "TZynTexture"));
    SetMaterial(ResolveRef(Exchange, this, "Material", "TZynMaterial"));
}

// ---------------------------------------------------------------------------------------------
// TZynNode: entries

TZynNode::TZynNode(TComponent* AOwner) : TZynCustomNode(AOwner) {}

TZynNode::~TZynNode() { Teardown(); }

void TZynNode::Destroying() {
    // Its entries are freed next: as an owner being destroyed it does not pass each removal
    // down to the others.
    MarkDestroying();
    Teardown();
    TZynCustomNode::Destroying();
}

void TZynNode::Teardown() {
    if (OnItemNotification) OnItemNotification(this, opRemove);
    Clear();
    OnItemNotification.Clear();
}

void TZynNode::CheckIndex(int32_t Index, int32_t Limit) const {
    if (Index < 0 || Index > Limit) throw EListError(Format("List index out of bounds (%d)", Index));
}

bool TZynNode::Reaches(const TZynNode* Target) const {
    std::unordered_set<const TZynNode*> seen;
    std::vector<const TZynNode*> pending{this};
    while (!pending.empty()) {
        const TZynNode* node = pending.back();
        pending.pop_back();
        if (node == Target) return true;
        if (!seen.insert(node).second) continue;
        for (TZynRender* item : node->FItems)
            if (auto* child = dynamic_cast<const TZynNode*>(item)) pending.push_back(child);
        if (node->FAnchor) pending.push_back(node->FAnchor);
    }
    return false;
}

void TZynNode::CheckNoCycle(const TZynRender* Item) const {
    if (Item == this) throw Exception(kSelfLinkMessage);
    if (auto* node = dynamic_cast<const TZynNode*>(Item); node && node->Reaches(this))
        throw Exception(kSelfLinkMessage);
}

TZynRender* TZynNode::GetItems(int32_t Index) const {
    CheckIndex(Index, Count() - 1);
    return FItems[static_cast<size_t>(Index)];
}

bool TZynNode::IsIndirect(int32_t Index) const {
    CheckIndex(Index, Count() - 1);
    return FIndirect[static_cast<size_t>(Index)];
}

void TZynNode::SetItems(int32_t Index, TZynRender* Item) {
    CheckIndex(Index, Count() - 1);
    CheckNoCycle(Item);
    CountEntry(FItems[static_cast<size_t>(Index)], -1);
    FItems[static_cast<size_t>(Index)] = Item;
    CountEntry(Item, 1);
    if (Item) FreeNotification(Item);
    EntriesChanged();
}

int32_t TZynNode::Add(TZynRender* Item) {
    // Adding a child of this node again moves it to the end.
    const int32_t index = Item && Item->Node() == this ? Count() - 1 : Count();
    Insert(Count(), Item);
    return index;
}

void TZynNode::Insert(int32_t Index, TZynRender* Item) {
    CheckNoCycle(Item);
    CheckIndex(Index, Count());
    // Taking Item from its previous node runs that node's handlers, which may free Item (with
    // its owner, say), this node or entries of it: both are held until Item is in place, and
    // the position stays within the list.
    const TComponentHold hold(this), held(Item);
    if (Item) {
        // Leaving a previous place in this same list shifts the later positions down.
        const int32_t previous = Item->Node() == this ? IndexOf(Item) : -1;
        Item->SetNodeDirect(this);
        if (previous >= 0 && previous < Index) --Index;
        Index = std::min(Index, Count());
        FreeNotification(Item);
    }
    StoreAt(Index, Item, false);
    if (Item) Item->OnChange = TNotifyEvent(static_cast<TZynTransformed*>(this), &TZynTransformed::SubChange);
    EntriesChanged();
    if (OnItemNotification) OnItemNotification(Item, opInsert);
}

int32_t TZynNode::AddIndirect(TZynRender* Item) {
    CheckNoCycle(Item);
    const int32_t index = Count();
    StoreAt(index, Item, true);
    if (Item) FreeNotification(Item);
    EntriesChanged();
    return index;
}

void TZynNode::StoreAt(int32_t Index, TZynRender* Item, bool Indirect) {
    FItems.insert(FItems.begin() + Index, Item);
    FIndirect.insert(FIndirect.begin() + Index, Indirect);
    CountEntry(Item, 1);
    ShiftWalks(static_cast<size_t>(Index), 1);
}

void TZynNode::EraseAt(int32_t Index) {
    CountEntry(FItems[static_cast<size_t>(Index)], -1);
    FItems.erase(FItems.begin() + Index);
    FIndirect.erase(FIndirect.begin() + Index);
    ShiftWalks(static_cast<size_t>(Index), -1);
}

// An entry stored or erased before a walk's place moves the place with the entries after it.
void TZynNode::ShiftWalks(size_t Index, int Delta) {
    for (TEntryWalk* walk = FWalks; walk; walk = walk->FOuter)
        if (Index < walk->FNext) walk->FNext = Delta > 0 ? walk->FNext + 1 : walk->FNext - 1;
}

TZynNode::TEntryWalk::TEntryWalk(TZynNode& Node) : FNode(Node), FOuter(Node.FWalks) {
    Node.FWalks = this;
}

TZynNode::TEntryWalk::~TEntryWalk() {
    for (TEntryWalk** at = &FNode.FWalks; *at; at = &(*at)->FOuter)
        if (*at == this) {
            *at = FOuter;
            break;
        }
}

bool TZynNode::TEntryWalk::Next(TZynRender*& Item) {
    while (FNext < FNode.FItems.size()) {
        Item = FNode.FItems[FNext++];
        if (!FReordered) return true;
        auto& [met, toPass] = *FReordered;
        if (const auto pass = toPass.find(Item); pass != toPass.end() && pass->second > 0) {
            --pass->second;
            continue;
        }
        ++met[Item];
        return true;
    }
    return false;
}

// A reorder may carry an entry a walk has met past its place, or one it has not met before it:
// each walk under way counts what it has met and starts over, passing by as many of each.
void TZynNode::RestartWalks() {
    for (TEntryWalk* walk = FWalks; walk; walk = walk->FOuter) {
        if (!walk->FReordered) {
            walk->FReordered = std::make_unique<TEntryWalk::TReordered>();
            const size_t met = std::min(walk->FNext, FItems.size());
            for (size_t i = 0; i < met; ++i) ++walk->FReordered->Met[FItems[i]];
        }
        walk->FReordered->ToPass = walk->FReordered->Met;
        walk->FNext = 0;
    }
}

void TZynNode::CountEntry(const TZynRender* Item, int32_t Delta) {
    if (!Item) return;
    int32_t& count = *FEntryCounts.TryAdd(Item, 0).first;
    count += Delta;
    if (count == 0) FEntryCounts.Erase(Item);
}

// The change handlers and OnItemNotification may free this node (and with it the item it owns)
// or the item: both are held until the removal ends, and a Free asked for twice frees once.
int32_t TZynNode::RemoveAt(int32_t Index, bool FreeOwned) {
    TZynRender* item = FItems[static_cast<size_t>(Index)];
    const TComponentHold node(this), held(item);
    const bool direct = !FIndirect[static_cast<size_t>(Index)];
    EraseAt(Index);
    bool freeIt = false;
    if (item && direct && item->Node() == this) {
        item->OnChange.Clear();
        item->LeaveNode();
        freeIt = FreeOwned && item->Owner() == this && !item->IsDying();
    }
    EntriesChanged();
    // The handler hears of the removal while the item still exists.
    if (OnItemNotification) OnItemNotification(item, opRemove);
    if (freeIt) item->Free();
    return Index;
}

int32_t TZynNode::Remove(TZynRender* Item) {
    const int32_t index = IndexOf(Item);
    if (index >= 0) return RemoveAt(index, true);
    if (OnItemNotification) OnItemNotification(Item, opRemove);
    return -1;
}

int32_t TZynNode::Extract(TZynRender* Item) {
    const int32_t index = IndexOf(Item);
    return index >= 0 ? RemoveAt(index, false) : -1;
}

void TZynNode::Delete(int32_t Index) {
    CheckIndex(Index, Count() - 1);
    RemoveAt(Index, true);
}

void TZynNode::Exchange(int32_t Index1, int32_t Index2) {
    CheckIndex(Index1, Count() - 1);
    CheckIndex(Index2, Count() - 1);
    RestartWalks();
    std::swap(FItems[static_cast<size_t>(Index1)], FItems[static_cast<size_t>(Index2)]);
    const bool flag = FIndirect[static_cast<size_t>(Index1)];
    FIndirect[static_cast<size_t>(Index1)] = FIndirect[static_cast<size_t>(Index2)];
    FIndirect[static_cast<size_t>(Index2)] = flag;
    EntriesChanged();
}

void TZynNode::Move(int32_t CurIndex, int32_t NewIndex) {
    if (CurIndex < 0 || CurIndex >= Count()) throw EBitsError("Bits index out of range");
    NewIndex = std::clamp(NewIndex, 0, Count() - 1);
    if (CurIndex == NewIndex) return;
    RestartWalks();
    TZynRender* item = FItems[static_cast<size_t>(CurIndex)];
    const bool flag = FIndirect[static_cast<size_t>(CurIndex)];
    EraseAt(CurIndex);
    StoreAt(NewIndex, item, flag);
    EntriesChanged();
}

int32_t TZynNode::IndexOf(const TZynRender* Item) const {
    const int32_t* counted = Item ? FEntryCounts.Find(Item) : nullptr;
    if (Item && !counted) return -1;
    if (counted && *counted == 1) {
        // Lists are filled at the back and emptied from either end, so the only place of an
        // entry is looked for from both ends at once.
        for (size_t front = 0, back = FItems.size(); front < back; ++front) {
            if (FItems[front] == Item) return static_cast<int32_t>(front);
            if (FItems[--back] == Item) return static_cast<int32_t>(back);
        }
    }
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    return it == FItems.end() ? -1 : static_cast<int32_t>(it - FItems.begin());
}

void TZynNode::Clear() {
    // OnItemNotification may free the node while it empties: held, it is emptied first.
    // Entries go last first, also those a handler adds meanwhile: each leaves the node as a
    // Delete takes it out, so none stays linked to a node that no longer lists it.
    const TComponentHold hold(this);
    while (Count() > 0) Delete(Count() - 1);
    TZynAnchor* anchor = FAnchor;
    FAnchor = nullptr;
    if (anchor && !anchor->IsDying()) anchor->Free();
}

TZynAnchor* TZynNode::GetAnchor() {
    if (!FAnchor) {
        FAnchor = new TZynAnchor(this);
        FAnchor->ObjectName = "Anchor";
    }
    return FAnchor;
}

// ---------------------------------------------------------------------------------------------
// TZynNode: change routing, rendering, notifications

// The change handlers up to the root may free this node: held, it clears its list all the same.
void TZynNode::SubChange(TObject*) {
    const TComponentHold hold(this);
    Changed();
    ClearCache();
}

// A change of the entries clears the lists as a change below the node does: its own and its
// ancestors'. A node being destroyed tells nobody: its list goes with it, and its parent hears
// of it when it leaves.
void TZynNode::EntriesChanged() {
    if (!IsDying()) SubChange(this);
}

void TZynNode::DoRender(TZynCustomView* AView) {
    if (OnRender) OnRender(AView);
    else RenderItems(AView);
}

// An entry's handlers may free or remove entries, itself among them, or add some: each entry
// still there when its turn comes renders once. A handler that frees this node ends the walk.
void TZynNode::RenderItems(TZynCustomView* AView) {
    const TComponentHold hold(this);
    TEntryWalk walk(*this);
    TZynRender* item = nullptr;
    while (!Going() && walk.Next(item))
        if (item) item->Render(AView);
}

void TZynNode::Notification(TComponent* AComponent, TOperation Operation) {
    // A handler the notice is passed on to may free AComponent (it stays whole, held by the
    // notice), or take it away from where an insertion took it: the insertion then stops here.
    const TComponent* takenInBy = AComponent ? AComponent->Owner() : nullptr;
    TZynCustomNode::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent) {
        // A freed component leaves every entry it held here, so no entry dangles.
        bool erased = false;
        for (int32_t i = Count() - 1; i >= 0 && HoldsEntry(AComponent); --i) {
            if (i >= Count() || static_cast<TComponent*>(FItems[static_cast<size_t>(i)]) != AComponent)
                continue;
            TZynRender* item = FItems[static_cast<size_t>(i)];
            EraseAt(i);
            erased = true;
            // Once freed it has left this node as its child; an entry left is a link.
            if (item->Node() == this) {
                item->OnChange.Clear();
                item->LeaveNode();
            }
        }
        if (erased) EntriesChanged();
        if (AComponent == FAnchor) FAnchor = nullptr;
    }
    if (!OnItemNotification) return;
    if (Operation == opInsert && AComponent && (AComponent->Going() || AComponent->Owner() != takenInBy))
        return;
    OnItemNotification(AComponent, Operation);
}

// ---------------------------------------------------------------------------------------------
// TZynNode: counting, search, traversal

int32_t TZynNode::CountAllItems(bool OnlyEnabled) const {
    int32_t count = 0;
    for (TZynRender* item : FItems) {
        if (!item || (OnlyEnabled && !item->Enabled())) continue;
        if (auto* node = dynamic_cast<const TZynNode*>(item)) count += node->CountAllItems(OnlyEnabled);
        else ++count;
    }
    if (FAnchor) count += FAnchor->CountAllItems(OnlyEnabled);
    return count;
}

TZynRender* TZynNode::FindItem(const std::string& Name) const {
    TZynRender* found = nullptr;
    for (TZynRender* item : FItems)
        if (item && item->ObjectName == Name) found = item;
    return found;
}

void TZynNode::InternalFindItemList(TClass AClass, const std::string* Name,
                                    TZynRenderArray& Result) const {
    for (TZynRender* item : FItems) {
        if (!item) continue;
        const bool classMatches = !AClass || item->InheritsFrom(AClass);
        const bool nameMatches = !Name || item->ObjectName == *Name;
        if (classMatches && nameMatches) Result.push_back(item);
        if (auto* node = dynamic_cast<const TZynNode*>(item)) node->InternalFindItemList(AClass, Name, Result);
    }
    if (FAnchor) FAnchor->InternalFindItemList(AClass, Name, Result);
}

TZynRenderArray TZynNode::FindItemList(TClass AClass, const std::string& Name) const {
    TZynRenderArray result;
    InternalFindItemList(AClass, &Name, result);
    return result;
}

TZynRenderArray TZynNode::FindItemList(TClass AClass) const {
    TZynRenderArray result;
    InternalFindItemList(AClass, nullptr, result);
    return result;
}

TZynRenderArray TZynNode::FindItemList(const std::string& Name) const {
    TZynRenderArray result;
    InternalFindItemList(TZynRender::StaticClass(), &Name, result);
    return result;
}

void TZynNode::Traverse() {
    // The walk keeps its own copies of the events: a handler may free this node.
    const TZynTraverseDownEvent down = OnTraverseDown;
    const TZynTraverseEvent each = OnTraverse, up = OnTraverseUp;
    DoTraverse(this, down, each, up, 0);
}

// A handler may free the node being walked: its walk ends there. One that frees or removes an
// entry keeps it from being walked into; each entry still there when its turn comes is walked
// once.
void TZynNode::DoTraverse(TObject* Sender, const TZynTraverseDownEvent& Down,
                          const TZynTraverseEvent& Each, const TZynTraverseEvent& Up,
                          int32_t Level) {
    const TComponentHold hold(this);
    bool stop = false;
    if (Down) Down(Sender, this, Level, stop);
    if (stop || Going()) return;
    TEntryWalk walk(*this);
    TZynRender* item = nullptr;
    while (walk.Next(item)) {
        const TComponentHold held(item);
        if (Each) {
            Each(Sender, item, Level);
            if (Going()) return;
            if (item && (item->Going() || IndexOf(item) < 0)) continue;
        }
        if (auto* node = dynamic_cast<TZynNode*>(item)) {
            node->DoTraverse(Sender, Down, Each, Up, Level + 1);
            if (Going()) return;
        }
    }
    if (Up) Up(Sender, this, Level);
}

// ---------------------------------------------------------------------------------------------
// TZynNode: persistence

// The exchange's handlers may free this node or its entries: held, the node and the entry being
// written stay whole, and the walk writes each entry still there when its turn comes, once.
void TZynNode::WriteValues(IZynExchange* Exchange) {
    const TComponentHold hold(this);
    TZynRender::WriteValues(Exchange);
    TEntryWalk walk(*this);
    for (TZynRender* item; walk.Next(item);) {
        if (!item || !item->Enabled()) continue;
        const TComponentHold held(item);
        item->WriteComp(Exchange, UpperCase(item->ClassName()));
        Exchange->ProgressStep();
    }
    if (FAnchor && FAnchor->Count() > 0) FAnchor->WriteComp(Exchange, "Anchor");
}

namespace {
std::string ClassNotFoundMessage(const std::string& Name) {
    std::string text = Format("Class %s not found.", Name);
    // Start-up registers the library's classes; with none registered, it has not run (a program
    // linking the static archive calls ZynInitialize itself).
    TZynRenderClassList registered;
    GetRenderClassList(registered);
    if (registered.empty()) text += " No render class is registered: call zyn::ZynInitialize() first.";
    return text;
}
} // namespace

TObject* TZynNode::ReadComp(IZynExchange* Exchange, TXMLTag* Tag) {
    if (!Tag) return nullptr;
    if (Tag->Name == "Anchor") {
        TZynAnchor* anchor = GetAnchor();
        anchor->ReadValues(Exchange);
        return anchor;
    }
    if (TClass cls = GetRenderClass(Tag->Name)) {
        TObject* created = cls->Create(this);
        if (auto* item = dynamic_cast<TZynRender*>(created)) {
            // Whole while it is read, whatever a handler frees; the exchange holds it from its
            // first value on (GetAsRef) until the load ends.
            const TComponentHold held(item);
            Add(item);
            item->ReadValues(Exchange);
            return item;
        }
        if (auto* component = dynamic_cast<TComponent*>(created)) component->Free();
        else delete created;
    }
    if (TObject* consumer = TZynTransformed::ReadComp(Exchange, Tag)) return consumer;
    Exchange->Error(10, ClassNotFoundMessage(Tag->Name));
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// TZynAnchor

TZynAnchor::TZynAnchor(TComponent* AOwner) : TZynNode(AOwner) { SetEnabled(false); }

// ---------------------------------------------------------------------------------------------
// Render-class registry

namespace {
// Created by the first registration, freed by the unit's shutdown. A plain pointer, so that no
// static destructor runs behind the shutdown's back.
TZynRenderClassList*& Registry() {
    static TZynRenderClassList* registry = nullptr;
    return registry;
}
} // namespace

void RegisterRenderClass(TClass AClass) {
    try {
        if (!AClass) return;
        auto& registry = Registry();
        if (!registry) registry = new TZynRenderClassList();
        const std::string key = UpperCase(AClass->name);
        for (const auto& entry : *registry)
            if (UpperCase(entry.Name) == key) throw Exception("This class was already registered.");
        registry->push_back({AClass->name, AClass});
        RegisterClass(AClass);
    } catch (const std::exception&) {
        // Registration never fails visibly: a duplicate simply adds nothing.
    }
}

TClass GetRenderClass(const std::string& Name) {
    const auto& registry = Registry();
    if (!registry) return nullptr;
    const std::string key = UpperCase(Name);
    for (const auto& entry : *registry)
        if (UpperCase(entry.Name) == key) return entry.Class;
    return nullptr;
}

void GetRenderClassList(TZynRenderClassList& List) {
    const auto& registry = Registry();
    List = registry ? *registry : TZynRenderClassList{};
}

void ZynobjInitialization() { RegisterRenderClass(TZynNode::StaticClass()); }

void ZynobjFinalization() {
    delete Registry();
    Registry() = nullptr;
}

} // namespace zyn
