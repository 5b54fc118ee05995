#include "classes/Component.h"

#include <algorithm>
#include <iterator>

#include "classes/TypInfo.h"
#include "sysutils/Exceptions.h"

namespace vcl {

VCL_IMPLEMENT_CLASS_PROPS(TComponent, TPersistent, [](TPropertyBuilder<TComponent>& p) {
    p.Integer("Tag", &TComponent::Tag, &TComponent::SetTag, 0);
})

namespace {

bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               auto up = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
               return up(x) == up(y);
           });
}

bool IsAlpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Removes the last occurrence; lists are emptied from the back, so that is mostly the end.
void Erase(std::vector<TComponent*>& list, TComponent* item) {
    auto it = std::find(list.rbegin(), list.rend(), item);
    if (it != list.rend()) list.erase(std::next(it).base());
}

} // namespace

bool IsValidIdent(const std::string& Ident) {
    if (Ident.empty() || !IsAlpha(static_cast<unsigned char>(Ident[0]))) return false;
    return std::all_of(Ident.begin() + 1, Ident.end(), [](unsigned char c) {
        return IsAlpha(c) || IsDigit(c);
    });
}

TComponent::TComponent(TComponent* AOwner) {
    if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    // Fallback for a plain delete: only the base is left, but no other component may keep a
    // pointer to this one.
    BeginDestroy();
}

void TComponent::Free() {
    BeginDestroy();
    delete this;
}

void TComponent::BeginDestroy() {
    if (FDestroyStarted) return;
    FDestroyStarted = true;
    Destroying();
    RemoveFreeNotifications();
    DestroyComponents();
    if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::Destroying() {
    if (FDestroyingSent) return;
    FDestroyingSent = true;
    FComponentState.Include(csDestroying);
    for (TComponent* c : FComponents) c->Destroying();
}

void TComponent::MarkDestroying() { FComponentState.Include(csDestroying); }

void TComponent::RemoveFreeNotifications() {
    while (!FFreeNotifies.empty()) {
        TComponent* other = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        Erase(other->FFreeNotifies, this);
        Notify(other, this, opRemove);
    }
}

void TComponent::DestroyComponents() {
    FComponentState.Include(csDestroying);
    while (!FComponents.empty()) {
        TComponent* instance = FComponents.back();
        RemoveComponent(instance);
        instance->Free();
    }
}

TComponent* TComponent::Components(int Index) const {
    if (Index < 0 || Index >= ComponentCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FComponents[static_cast<size_t>(Index)];
}

int TComponent::ComponentIndex() const {
    if (!FOwner) return -1;
    const auto& list = FOwner->FComponents;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

TComponent* TComponent::FindComponent(const std::string& AName) const {
    if (AName.empty()) return nullptr;
    for (TComponent* c : FComponents)
        if (SameText(c->FName, AName)) return c;
    return nullptr;
}

void TComponent::SetName(const std::string& NewName) {
    if (FName == NewName) return;
    if (!NewName.empty() && !IsValidIdent(NewName))
        throw EComponentError("'" + NewName + "' is not a valid component name");
    if (FOwner) FOwner->ValidateRename(this, FName, NewName);
    else ValidateRename(nullptr, FName, NewName);
    FName = NewName;
}

void TComponent::ValidateRename(TComponent* AComponent, const std::string& CurName,
                                const std::string& NewName) {
    if (!AComponent || SameText(CurName, NewName)) return;
    TComponent* other = FindComponent(NewName);
    if (other && other != AComponent)
        throw EComponentError("A component named " + NewName + " already exists");
}

void TComponent::SetDesigning(bool Value) {
    if (Value) FComponentState.Include(csDesigning);
    else FComponentState.Exclude(csDesigning);
    for (TComponent* c : FComponents) c->SetDesigning(Value);
}

void TComponent::InsertComponent(TComponent* AComponent) {
    if (!AComponent || AComponent->FOwner == this) return;
    if (AComponent == this) throw EComponentError("A component cannot own itself");
    for (TComponent* o = FOwner; o; o = o->FOwner)
        if (o == AComponent) throw EComponentError("A component cannot own its owner");
    ValidateRename(AComponent, "", AComponent->FName);
    if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
    Insert(AComponent);
    if (FComponentState.Contains(csDesigning)) AComponent->SetDesigning(true);
    Notify(this, AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    if (!AComponent || AComponent->FOwner != this) return;
    Notify(this, AComponent, opRemove);
    Remove(AComponent);
}

void TComponent::Insert(TComponent* AComponent) {
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
}

void TComponent::Remove(TComponent* AComponent) {
    AComponent->FOwner = nullptr;
    Erase(FComponents, AComponent);
}

void TComponent::Notify(TComponent* Target, TComponent* AComponent, TOperation Operation) {
    Target->Notification(AComponent, Operation);
    if (Operation == opRemove) Target->ReleaseRefs(AComponent);
}

void TComponent::ReleaseRefs(TComponent* AComponent) {
    for (size_t i = 0; i < FRefs.size(); ++i) FRefs[i]->Released(AComponent);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
    // Passing every removal down through a tree that is going away would make freeing it
    // quadratic.
    if (FComponentState.Contains(csDestroying)) return;
    // Last first, as the class library does; a component may leave the list meanwhile.
    for (size_t i = FComponents.size(); i-- > 0;) {
        if (i >= FComponents.size()) continue;
        Notify(FComponents[i], AComponent, Operation);
    }
}

void TComponent::FreeNotification(TComponent* AComponent) {
    if (!AComponent || AComponent == this) return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
        FFreeNotifies.push_back(AComponent);
    if (std::find(AComponent->FFreeNotifies.begin(), AComponent->FFreeNotifies.end(), this) ==
        AComponent->FFreeNotifies.end())
        AComponent->FFreeNotifies.push_back(this);
    FComponentState.Include(csFreeNotification);
    AComponent->FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    if (!AComponent) return;
    Erase(FFreeNotifies, AComponent);
    Erase(AComponent->FFreeNotifies, this);
}

void TComponent::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
    if (Root != this) return;
    const std::vector<TComponent*> owned = FComponents;
    for (TComponent* c : owned) Proc(c);
}

void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

void TComponent::SetLoading(bool Value) {
    if (Value) FComponentState.Include(csLoading);
    else FComponentState.Exclude(csLoading);
}

void TComponent::SetReading(bool Value) {
    if (Value) FComponentState.Include(csReading);
    else FComponentState.Exclude(csReading);
}

} // namespace vcl
