#include "Zyncomp.h"

#include <GL/gl.h>

#include "Zynpersist.h"
#include "classes/Filer.h"
#include "classes/TypInfo.h"
#include "gl/GLPlatform.h"
#include "sysutils/Exceptions.h"

namespace zyn {

VCL_IMPLEMENT_CLASS(TZynCustomView, TCustomControl)
VCL_IMPLEMENT_CLASS(TZynComponent, TComponent)
VCL_IMPLEMENT_CLASS(TZynTransformed, TZynComponent)
VCL_IMPLEMENT_CLASS_PROPS(TZynRender, TZynTransformed, [](TPropertyBuilder<TZynRender>& p) {
    p.Bool("Enabled", &TZynRender::Enabled, &TZynRender::SetEnabled, true);
    // The node class derives from this one and cannot be named while this class is described;
    // the setter accepts only nodes.
    p.Reference("Node", &TZynRender::Node, &TZynRender::SetNode, TZynComponent::StaticClass());
})
VCL_IMPLEMENT_CLASS(TZynCustomNode, TZynRender)
VCL_IMPLEMENT_CLASS_PROPS(TZynCoordinates, TZynRenderProperty,
                          [](TPropertyBuilder<TZynCoordinates>& p) {
    p.Bool("Visible", &TZynCoordinates::Visible, &TZynCoordinates::SetVisible, false);
    p.Float("Length", &TZynCoordinates::Length, &TZynCoordinates::SetLength);
    p.Integer("ColorX", &TZynCoordinates::ColorX, &TZynCoordinates::SetColorX, 0x0000FF);
    p.Integer("ColorY", &TZynCoordinates::ColorY, &TZynCoordinates::SetColorY, 0x00FF00);
    p.Integer("ColorZ", &TZynCoordinates::ColorZ, &TZynCoordinates::SetColorZ, 0xFF0000);
})

// ---------------------------------------------------------------------------------------------
// TZynComponent

TZynComponent::TZynComponent(TComponent* AOwner) : TComponent(AOwner) {}

void TZynComponent::Changed() {
    if (OnChange) OnChange(this);
}

void TZynComponent::Assign(TPersistent* Source) {
    const TComponentHold hold(this), sourceHold(dynamic_cast<TComponent*>(Source));
    // Values only: the change handler stays this component's own, so it never points into the
    // source's parent (which may be freed first).
    if (dynamic_cast<TZynComponent*>(Source)) Changed();
}

void TZynComponent::WriteValues(IZynExchange* Exchange) {
    Exchange->AddAsRef("ID", this);
    persist::WriteString(Exchange, "Name", Name(), "");
}

void TZynComponent::ReadValues(IZynExchange* Exchange) {
    Exchange->GetAsRef("ID", this);
    const std::string name = persist::ReadString(Exchange, "Name", Name());
    try {
        SetName(name);
    } catch (const Exception&) {
        // An invalid or duplicate name in a file keeps the current name.
    }
}

void TZynComponent::WriteComp(IZynExchange* Exchange, const std::string& Tag) {
    Exchange->StartTag(Tag);
    WriteValues(Exchange);
    Exchange->EndTag();
}

TObject* TZynComponent::ReadComp(IZynExchange*, TXMLTag*) { return nullptr; }

void TZynComponent::ReadRef(IZynExchange*) {}

// ---------------------------------------------------------------------------------------------
// TZynTransformed

TZynTransformed::TZynTransformed(TComponent* AOwner)
    : TZynComponent(AOwner), FTransformation(std::make_unique<TZynTransformation>()) {
    FTransformation->SetHolder(this);
    FTransformation->OnChange = TNotifyEvent(this, &TZynTransformed::SubChange);
}

TZynTransformed::~TZynTransformed() = default;

void TZynTransformed::SetTransformation(TZynTransformation* Value) {
    if (!Value) return;
    // OnChange hears each part as it is copied, and may free this component.
    const TComponentHold hold(this);
    FTransformation->Assign(Value);
    Changed();
}

void TZynTransformed::SubChange(TObject*) { Changed(); }

void TZynTransformed::Assign(TPersistent* Source) {
    const TComponentHold hold(this), sourceHold(dynamic_cast<TComponent*>(Source));
    if (auto* source = dynamic_cast<TZynTransformed*>(Source))
        FTransformation->Assign(source->Transformation());
    TZynComponent::Assign(Source);
}

void TZynTransformed::WriteValues(IZynExchange* Exchange) {
    TZynComponent::WriteValues(Exchange);
    FTransformation->WriteComp(Exchange, "Transformation");
}

TObject* TZynTransformed::ReadComp(IZynExchange* Exchange, TXMLTag* Tag) {
    if (Tag && Tag->Name == "Transformation") {
        FTransformation->ReadValues(Exchange);
        return FTransformation.get();
    }
    return TZynComponent::ReadComp(Exchange, Tag);
}

void TZynTransformed::CreateModelviewMatrix() {
    if (!FModelviewMatrix) FModelviewMatrix = std::make_unique<TZynMatrix>();
}

// ---------------------------------------------------------------------------------------------
// TZynCoordinates

TZynCoordinates::TZynCoordinates() = default;

void TZynCoordinates::SetVisible(bool Value) {
    if (Value == FVisible) return;
    FVisible = Value;
    Changed();
}

void TZynCoordinates::SetLength(float Value) {
    if (Value == FLength) return;
    FLength = Value;
    Changed();
}

int32_t TZynCoordinates::GetColor(int Index) const {
    return Index >= 0 && Index < 3 ? FColors[Index] : 0;
}

void TZynCoordinates::SetColor(int Index, int32_t Value) {
    if (Index < 0 || Index >= 3 || FColors[Index] == Value) return;
    FColors[Index] = Value;
    Changed();
}

void TZynCoordinates::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TZynCoordinates*>(Source);
    if (!source) return;
    // Values only; the change handler stays this object's own.
    FVisible = source->FVisible;
    FLength = source->FLength;
    for (int i = 0; i < 3; ++i) FColors[i] = source->FColors[i];
    Changed();
}

void TZynCoordinates::DefineProperties(TFiler* Filer) {
    TZynRenderProperty::DefineProperties(Filer);
    DefineZeroFloat(Filer, "Length", FLength);
}

void TZynCoordinates::WriteValues(IZynExchange* Exchange) {
    TZynRenderProperty::WriteValues(Exchange);
    persist::WriteBool(Exchange, "Visible", FVisible, false);
    persist::WriteFloat(Exchange, "Length", FLength, 1.0);
    persist::WriteString(Exchange, "ColorX", Exchange->int2hex(FColors[0]),
                         Exchange->int2hex(0x0000FF));
    persist::WriteString(Exchange, "ColorY", Exchange->int2hex(FColors[1]),
                         Exchange->int2hex(0x00FF00));
    persist::WriteString(Exchange, "ColorZ", Exchange->int2hex(FColors[2]),
                         Exchange->int2hex(0xFF0000));
}

void TZynCoordinates::ReadValues(IZynExchange* Exchange) {
    SetVisible(persist::ReadBool(Exchange, "Visible", FVisible));
    SetLength(static_cast<float>(persist::ReadFloat(Exchange, "Length", FLength)));
    static const char* const names[3] = {"ColorX", "ColorY", "ColorZ"};
    for (int i = 0; i < 3; ++i) {
        const std::string text =
            persist::ReadString(Exchange, names[i], Exchange->int2hex(FColors[i]));
        SetColor(i, Exchange->hex2int(text));
    }
    TZynRenderProperty::ReadValues(Exchange);
}

void TZynCoordinates::DrawAxisLines(float AxisLength) const {
    for (int axis = 0; axis < 3; ++axis) {
        const int32_t c = FColors[axis];
        glColor3f(static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                  static_cast<float>((c >> 16) & 0xFF) / 255.0f);
        glVertex3f(0.0f, 0.0f, 0.0f);
        glVertex3f(axis == 0 ? AxisLength : 0.0f, axis == 1 ? AxisLength : 0.0f,
                   axis == 2 ? AxisLength : 0.0f);
    }
}

void TZynCoordinates::Render() {
    if (!FVisible) return;
    glPushAttrib(0x000FFFFF);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_FOG);
    glDisable(GL_LINE_SMOOTH);
    glLineWidth(1.0f);
    glDisable(GL_LINE_STIPPLE);
    glBegin(GL_LINES);
    DrawAxisLines(FLength);
    glEnd();
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(10, 0x5555);
    glBegin(GL_LINES);
    DrawAxisLines(-FLength);
    glEnd();
    glPopAttrib();
}

// ---------------------------------------------------------------------------------------------
// TZynRender

TZynRender::TZynRender(TComponent* AOwner)
    : TZynTransformed(AOwner), FCoordinates(std::make_unique<TZynCoordinates>()) {}

TZynRender::~TZynRender() {
    FDying = true;
    FCoordinates.reset();
    Teardown();
}

void TZynRender::Destroying() {
    // While the object is still whole: leave the parent and drop the list.
    TZynTransformed::Destroying();
    FDying = true;
    Teardown();
}

void TZynRender::Teardown() {
    ClearCache();
    SetNode(nullptr);
}

void TZynRender::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    FEnabled = Value;
    Changed();
}

void TZynRender::SetView(TZynCustomView* Value) {
    if (FView) ClearCache();
    FView = Value;  // watched: a freed view unbinds the cache
}

void TZynRender::SetCached(bool Value) {
    if (Value == FCached) return;
    FCached = Value;
    if (!FCached) ClearCache();
}

void TZynRender::SetProjectionEnabled(bool Value) {
    if (Value != FProjectionEnabled && !ComponentState().Contains(csDesigning)) {
        if (Value) CreateModelviewMatrix();
        else FreeModelviewMatrix();
    }
    FProjectionEnabled = Value;
}

void TZynRender::SetCoordinates(TZynCoordinates* Value) {
    if (Value) FCoordinates->Assign(Value);
}

// The list lives in the share group, not in the view: it is deleted through whatever context of
// the group is current, or the group's own, also once the view that compiled it has gone.
void TZynRender::ClearCache() {
    if (FDisplayList == 0) return;
    if (FView && FView->CompilingList == FDisplayList) {
        // The list is still being recorded (a change arrived from inside its own DoRender):
        // CloseCache deletes it once it is closed. What is bound into it from now on need not
        // note this node, which may be gone by then.
        FStaleWhileCompiling = true;
        FView->CompilingNode = nullptr;
        return;
    }
    const gl::ShareGroupScope group;
    if (!group.current()) return;
    glDeleteLists(FDisplayList, 1);
    FDisplayList = 0;
}

void TZynRender::SetNode(TZynCustomNode* Value) {
    if (Value == FNode.Get()) return;
    // Moving to another node never frees the item: the new node takes it from the old one.
    if (Value) {
        Value->Add(this);
        return;
    }
    // Leaving frees an item the old node owns (a node never frees one that is being
    // destroyed): held meanwhile, it goes once it has let go of the node.
    const TComponentHold hold(IsDying() ? nullptr : this);
    if (FNode) FNode->Remove(this);
    FNode = nullptr;
}

void TZynRender::SetNodeDirect(TZynCustomNode* Value) {
    // The previous parent lets go without freeing: the item is about to live on elsewhere.
    if (FNode) FNode->Extract(this);
    FNode = Value;
}

void TZynRender::LeaveNode() { FNode = nullptr; }

// Render protocol:
//  1. a disabled node only switches its own state off (DoDisable);
//  2. BeforeRender: push the matrix, apply the transformation (or OnTransform), capture the
//     modelview matrix, OnBeforeRender;
//  3. the coordinate axes;
//  4. the body, from the display list where the cache allows it;
//  5. AfterRender: OnAfterRender, pop the matrix.
// A handler run on the way (OnTransform, OnBeforeRender, a node's OnRender, a mesh's build
// handlers, OnAfterRender, the view's OnNextID) may free anything. The node and the view are
// held until the render ends, so both stay whole. A node that goes is drawn no further: its
// body is skipped once it goes before it, and its OnAfterRender does not run; what BeforeRender
// pushed (the matrix, an object's selection name and attributes) comes off all the same, so the
// nodes rendered after it draw as before.
void TZynRender::Render(TZynCustomView* AView) {
    if (!FEnabled) {
        DoDisable(AView);
        return;
    }
    const TComponentHold hold(this), view(AView);
    BeforeRender(AView);
    if (!Going()) {
        FCoordinates->Render();
        RenderBody(AView);
    }
    AfterRender(AView);
}

void TZynRender::Disable(TZynCustomView* AView) { DoDisable(AView); }

void TZynRender::BeforeRender(TZynCustomView* AView) {
    glPushMatrix();
    if (OnTransform) {
        OnTransform(this);
        if (Going()) return;
    } else {
        Transformation()->Execute();
    }
    if (ModelviewMatrix()) ModelviewMatrix()->PickGLModelviewMatrix();
    if (OnBeforeRender) OnBeforeRender(AView);
}

void TZynRender::AfterRender(TZynCustomView* AView) {
    if (OnAfterRender && !Going()) OnAfterRender(AView);
    glPopMatrix();
}

// The cache is bound to the first view that renders the node while it is cached, and used only
// there. It is bypassed in passes that push selection names (a list would freeze one pass's
// names) and while the view is already compiling a list (an enclosing cached node records this
// node's commands inline, since GL lists cannot nest).
void TZynRender::RenderBody(TZynCustomView* AView) {
    if (!FView && FCached && AView) {
        SetView(AView);
        FDisplayList = 0;
    }
    if (!IsMyView(AView) || AView->NamesPass() || AView->CompilingList != 0) {
        DoRender(AView);
    } else if (FDisplayList != 0) {
        ReplayList(AView);
    } else if (FCached) {
        RenderCompiled(AView);
    } else {
        DoRender(AView);
    }
}

void TZynRender::ReplayList(TZynCustomView*) { glCallList(FDisplayList); }

namespace {
// Ends the list being compiled in a view, also when DoRender raises.
class TCompileScope {
public:
    TCompileScope(TZynCustomView* View, TZynRender* Node, uint32_t List) : view_(View) {
        view_->CompilingList = List;
        view_->CompilingNode = Node;
    }
    ~TCompileScope() {
        if (view_->CompilingList != 0) glEndList();
        view_->CompilingList = 0;
        view_->CompilingNode = nullptr;
    }
    TCompileScope(const TCompileScope&) = delete;
    TCompileScope& operator=(const TCompileScope&) = delete;

private:
    TZynCustomView* view_;
};
} // namespace

void TZynRender::RenderCompiled(TZynCustomView* AView) {
    OpenCache();
    if (FDisplayList == 0) {
        DoRender(AView);  // no list could be made: draw directly this frame
        return;
    }
    // A build handler in DoRender may free the node: held by Render, it stays whole, and its
    // list goes with it.
    const uint32_t list = FDisplayList;
    try {
        TCompileScope scope(AView, this, list);
        DoRender(AView);
    } catch (...) {
        ClearCache();  // a list cut short is not kept
        throw;
    }
    CloseCache();
}

void TZynRender::OpenCache() {
    ClearCache();
    FStaleWhileCompiling = false;
    FDisplayList = glGenLists(1);
    if (FDisplayList == 0) return;
    glNewList(FDisplayList, GL_COMPILE_AND_EXECUTE);
    if (!glIsList(FDisplayList)) {
        glEndList();
        FDisplayList = 0;
    }
}

void TZynRender::CloseCache() {
    // A list cleared while it was being recorded is deleted now that it is closed.
    if (FStaleWhileCompiling) {
        FStaleWhileCompiling = false;
        ClearCache();
    }
}

TZynMathVector TZynRender::ProjectVector(TZynTransformed* Other, const TZynMathVector& v) {
    if (!ModelviewMatrix() || !Other || !Other->ModelviewMatrix()) return ZEROVEC;
    return ModelviewMatrix()->ProjectMatrix(*Other->ModelviewMatrix(), v);
}

TZynMathVector TZynRender::ProjectVector(TZynCustomView* AView, const TZynMathVector& v) {
    if (!AView) return ZEROVEC;
    return ProjectVector(AView->Camera(), v);
}

void TZynRender::Notification(TComponent* AComponent, TOperation Operation) {
    TZynTransformed::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == FView) SetView(nullptr);
    if (AComponent == FNode) SetNode(nullptr);
}

void TZynRender::Assign(TPersistent* Source) {
    const TComponentHold hold(this), sourceHold(dynamic_cast<TComponent*>(Source));
    if (auto* source = dynamic_cast<TZynRender*>(Source)) {
        FEnabled = source->FEnabled;
        OnTransform = source->OnTransform;
        ObjectName = source->ObjectName;
    }
    TZynTransformed::Assign(Source);
}

void TZynRender::WriteValues(IZynExchange* Exchange) {
    TZynTransformed::WriteValues(Exchange);
    persist::WriteBool(Exchange, "Enabled", FEnabled, true);
    persist::WriteBool(Exchange, "Cached", FCached, false);
    persist::WriteBool(Exchange, "ProjectionEnabled", FProjectionEnabled, false);
    persist::WriteString(Exchange, "ObjectName", ObjectName, "");
}

void TZynRender::ReadValues(IZynExchange* Exchange) {
    SetEnabled(persist::ReadBool(Exchange, "Enabled", FEnabled));
    SetCached(persist::ReadBool(Exchange, "Cached", FCached));
    ObjectName = persist::ReadString(Exchange, "ObjectName", ObjectName);
    SetProjectionEnabled(persist::ReadBool(Exchange, "ProjectionEnabled", false));
    TZynComponent::ReadValues(Exchange);
}

} // namespace zyn
