// Base classes of every scene component and the render protocol.
//
//   TZynComponent    a component with a change event and scene-file persistence
//   TZynTransformed  a component that owns a transformation (cameras, render nodes)
//   TZynRender       a render node: matrix push/pop, events, optional display-list cache
//                    bound to one view, enable switch, parent node, coordinate axes
//   TZynCustomNode   the parent-node interface a render node needs (Add, Remove)
//   TZynCoordinates  the axis cross every render node can draw
//
// Nothing here walks a scene: a node is drawn by whoever calls its Render(view).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Xmlparser.h"
#include "Zynclass.h"
#include "Zyncustomview.h"

namespace zyn {
using namespace vcl;

class TZynCustomNode;

class TZynComponent : public TComponent {
    VCL_CLASS(TZynComponent, TComponent)
public:
    explicit TZynComponent(TComponent* AOwner);

    // Fired by Changed. A parent node points it at its own SubChange.
    TNotifyEvent OnChange;

    virtual void Changed();
    // From another TZynComponent: calls Changed (descendants copy their values first); the
    // change handler stays this component's own. Anything else (or nullptr) is ignored.
    void Assign(TPersistent* Source) override;

    virtual void WriteValues(IZynExchange* Exchange);
    virtual void ReadValues(IZynExchange* Exchange);
    // StartTag(Tag), WriteValues, EndTag.
    virtual void WriteComp(IZynExchange* Exchange, const std::string& Tag);
    // The object that reads the child element Tag, or nullptr.
    virtual TObject* ReadComp(IZynExchange* Exchange, TXMLTag* Tag);
    // Resolves references after a whole file was read.
    virtual void ReadRef(IZynExchange* Exchange);
};

class TZynTransformed : public TZynComponent {
    VCL_CLASS(TZynTransformed, TZynComponent)
public:
    explicit TZynTransformed(TComponent* AOwner);
    ~TZynTransformed() override;

    TZynTransformation* Transformation() const { return FTransformation.get(); }
    // Copies the value in (nullptr is ignored), then Changed.
    void SetTransformation(TZynTransformation* Value);

    // The modelview matrix captured at the last BeforeRender, or nullptr.
    TZynMatrix* ModelviewMatrix() const { return FModelviewMatrix.get(); }

    // Handler of the owned property objects: Changed.
    virtual void SubChange(TObject* Sender);

    void Assign(TPersistent* Source) override;
    void WriteValues(IZynExchange* Exchange) override;
    TObject* ReadComp(IZynExchange* Exchange, TXMLTag* Tag) override;

protected:
    void CreateModelviewMatrix();
    void FreeModelviewMatrix() { FModelviewMatrix.reset(); }

private:
    std::unique_ptr<TZynTransformation> FTransformation;
    std::unique_ptr<TZynMatrix> FModelviewMatrix;
};

// The axis cross: three coloured lines of Length along x, y and z, dotted on the negative side.
class TZynCoordinates : public TZynRenderProperty {
    VCL_CLASS(TZynCoordinates, TZynRenderProperty)
public:
    TZynCoordinates();

    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    float Length() const { return FLength; }
    void SetLength(float Value);
    // Index 0, 1, 2 for the x, y and z axis; other indices read 0 and write nothing.
    int32_t GetColor(int Index) const;
    void SetColor(int Index, int32_t Value);
    int32_t ColorX() const { return GetColor(0); }
    int32_t ColorY() const { return GetColor(1); }
    int32_t ColorZ() const { return GetColor(2); }
    void SetColorX(int32_t Value) { SetColor(0, Value); }
    void SetColorY(int32_t Value) { SetColor(1, Value); }
    void SetColorZ(int32_t Value) { SetColor(2, Value); }

    void Render() override;
    void Assign(TPersistent* Source) override;
    void DefineProperties(TFiler* Filer) override;
    void WriteValues(IZynExchange* Exchange) override;
    void ReadValues(IZynExchange* Exchange) override;

private:
    void DrawAxisLines(float AxisLength) const;

    bool FVisible = false;
    float FLength = 1.0f;
    int32_t FColors[3] = {0x0000FF, 0x00FF00, 0xFF0000};
};

class TZynRender : public TZynTransformed {
    VCL_CLASS(TZynRender, TZynTransformed)
public:
    explicit TZynRender(TComponent* AOwner);
    ~TZynRender() override;

    std::string ObjectName;
    TNotifyEvent OnTransform;        // replaces the application of Transformation
    TZynRenderEvent OnBeforeRender;
    TZynRenderEvent OnAfterRender;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);

    TZynCustomView* View() const { return FView; }
    virtual void SetView(TZynCustomView* Value);
    uint32_t DisplayList() const { return FDisplayList; }
    bool Cached() const { return FCached; }
    virtual void SetCached(bool Value);
    // Deletes the display list through a context of the share group (the bound view's context
    // is not needed: the list outlives the view).
    void ClearCache();

    TZynCustomNode* Node() const { return FNode; }
    // Leaves the current parent and joins Value (through its Add).
    void SetNode(TZynCustomNode* Value);
    // Leaves the current parent and records Value without joining it (used by Insert).
    void SetNodeDirect(TZynCustomNode* Value);

    bool ProjectionEnabled() const { return FProjectionEnabled; }
    void SetProjectionEnabled(bool Value);

    TZynCoordinates* Coordinates() const { return FCoordinates.get(); }
    void SetCoordinates(TZynCoordinates* Value);

    bool IsMyView(const TZynCustomView* AView) const { return FView && FView.Get() == AView; }
    // True once destruction has begun (a parent must not free an entry that is dying).
    bool IsDying() const { return FDying || ComponentState().Contains(csDestroying); }

    // The render protocol: see Zyncomp.cpp.
    virtual void Render(TZynCustomView* AView);
    virtual void Disable(TZynCustomView* AView);

    // The point v of other's local frame expressed in this node's frame, from the matrices
    // captured at the last BeforeRender of both; the zero vector when either has none.
    virtual TZynMathVector ProjectVector(TZynTransformed* Other, const TZynMathVector& v);
    // The scene point v in this node's frame, through the view's camera (zero without one).
    virtual TZynMathVector ProjectVector(TZynCustomView* AView, const TZynMathVector& v);

    void Assign(TPersistent* Source) override;
    void WriteValues(IZynExchange* Exchange) override;
    void ReadValues(IZynExchange* Exchange) override;

protected:
    virtual void BeforeRender(TZynCustomView* AView);
    virtual void DoRender(TZynCustomView* AView) { (void)AView; }
    virtual void AfterRender(TZynCustomView* AView);
    virtual void DoDisable(TZynCustomView* AView) { (void)AView; }
    // Whether BeforeRender pushes a selection name for this node in AView's pass.
    virtual bool PushesName(const TZynCustomView* AView) const { (void)AView; return false; }
    // Replays the node's own display list in place of DoRender. State nodes that remember what
    // they sent last extend it: the list sends their values just as DoRender does.
    virtual void ReplayList(TZynCustomView* AView);

    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Destroying() override;

private:
    friend class TZynNode;
    // Forgets the parent without calling its Remove (the parent is removing this entry).
    void LeaveNode();
    void RenderBody(TZynCustomView* AView);
    void RenderCompiled(TZynCustomView* AView);
    void OpenCache();
    void CloseCache();
    void Teardown();

    bool FEnabled = true;
    TComponentRef<TZynCustomView> FView{this};  // the view the cache is bound to
    uint32_t FDisplayList = 0;
    bool FCached = false;
    TComponentRef<TZynCustomNode> FNode{this};  // the parent node
    bool FProjectionEnabled = false;
    bool FStaleWhileCompiling = false;
    bool FDying = false;  // ClearCache arrived while the list was recorded
    std::unique_ptr<TZynCoordinates> FCoordinates;
};

// What a render node needs from its parent.
class TZynCustomNode : public TZynRender {
    VCL_CLASS(TZynCustomNode, TZynRender)
public:
    explicit TZynCustomNode(TComponent* AOwner) : TZynRender(AOwner) {}
    virtual int32_t Remove(TZynRender* Item) = 0;
    virtual int32_t Add(TZynRender* Item) = 0;
    // Takes the first entry equal to Item out without freeing it; its index or -1.
    virtual int32_t Extract(TZynRender* Item) = 0;
};

} // namespace zyn
