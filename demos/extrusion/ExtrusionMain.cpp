/*
 * A demo form that steps through extrusions of a polygon outline and a sphere, one step per button
 * click, with the first step run as the form is created. Meanwhile a timer spins both objects and
 * redraws the view. RegisterForm1 registers the form text and the published fields and handlers
 * once, on the first construction. DoNextStep walks a six-step cycle kept in FStep, and the two
 * edits show the step just run and the one that comes next. The check box switches both attribute
 * sets between line and fill drawing, and the sphere's render hooks turn depth writing off and on
 * around it.
 */
#include "ExtrusionMain.h"

#include "Zynabout.h"
#include "classes/Filer.h"
#include "classes/TypInfo.h"

// The form text, compiled in from ExtrusionMain.form.
const char* vcl_form_ExtrusionMain();

namespace extrusion {

using namespace vcl;
using namespace zyn;

namespace {

void RegisterForm1() {
    // The static initializer runs this registration once per process, however many forms are
    // built. The resource is registered only when none named ExtrusionMain exists yet.
    static const bool done = [] {
        if (!FindFormResource("ExtrusionMain"))
            RegisterFormResource("ExtrusionMain", vcl_form_ExtrusionMain());
        using F = TForm1;
        RegisterFields(F::StaticClass(),
                       {PublishedField("Panel1", &F::Panel1), PublishedField("ZynView1", &F::ZynView1),
                        PublishedField("Panel2", &F::Panel2), PublishedField("Label1", &F::Label1),
                        PublishedField("Button1", &F::Button1), PublishedField("Edit1", &F::Edit1),
                        PublishedField("CheckBox1", &F::CheckBox1), PublishedField("Edit2", &F::Edit2),
                        PublishedField("ZynNode1", &F::ZynNode1), PublishedField("ZynLight1", &F::ZynLight1),
                        PublishedField("ZynMaterial1", &F::ZynMaterial1),
                        PublishedField("ZynMaterial2", &F::ZynMaterial2),
                        PublishedField("ZynAttributes1", &F::ZynAttributes1),
                        PublishedField("ZynAttributes2", &F::ZynAttributes2),
                        PublishedField("Polygon", &F::Polygon), PublishedField("Sphere", &F::Sphere),
                        PublishedField("ZynPerspectiveCamera1", &F::ZynPerspectiveCamera1),
                        PublishedField("ZynTimer1", &F::ZynTimer1),
                        PublishedField("MainMenu1", &F::MainMenu1), PublishedField("Exit1", &F::Exit1),
                        PublishedField("About1", &F::About1)});
        RegisterMethods(F::StaticClass(),
                        {PublishedMethod("FormCreate", &F::FormCreate),
                         PublishedMethod("Button1Click", &F::Button1Click),
                         PublishedMethod("CheckBox1Click", &F::CheckBox1Click),
                         PublishedMethod("Exit1Click", &F::Exit1Click),
                         PublishedMethod("About1Click", &F::About1Click),
                         PublishedMethod("ZynTimer1Timer", &F::ZynTimer1Timer),
                         PublishedMethod("ZynView1Render", &F::ZynView1Render),
                         PublishedMethod("PolygonConstruct", &F::PolygonConstruct),
                         PublishedMethod("SphereBeforeRender", &F::SphereBeforeRender),
                         PublishedMethod("SphereAfterRender", &F::SphereAfterRender)});
        return true;
    }();
    (void)done;
}

// What Edit1 shows after step i ran: the step that runs next. The first extrusion of the
// outline uses the depth its announcement names.
constexpr const char* kNextStepText[6] = {
    "Polygon->Extrude(0.2, 3, false);",
    "Polygon->Extrude(0.15, 3, false);",
    "Sphere->Enabled=true;  Sphere->Init();",
    "Sphere->FreePoints(10,150);",
    "Sphere->Extrude(-0.1, 3, false);",
    "<reset scene>",
};

} // namespace

TForm1* Form1 = nullptr;

VCL_IMPLEMENT_CLASS(TForm1, TForm)

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) { RegisterForm1(); }

void TForm1::FormCreate(TObject*) { DoNextStep(); }

void TForm1::Button1Click(TObject*) { DoNextStep(); }

// Edit2 takes the text Edit1 held, which named the step about to run. So after the call, Edit2
// shows the step just done and Edit1 the next one. For example, at FStep 1 Edit2 receives
// "Polygon->Extrude(0.2, 3, false);", set during step 0, and Edit1 gets the text for step 2.
void TForm1::DoNextStep() {
    Edit2->SetText(Edit1->Text());
    switch (FStep) {
    // Step 0 rebuilds the outline and hides the sphere, and lighting stays off until the first
    // extrusion in step 1.
    case 0:
        Polygon->Init();
        Sphere->SetEnabled(false);
        ZynAttributes1->SetLighting(false);
        break;
    case 1:
        Polygon->Extrude(0.2, 3, false);
        ZynAttributes1->SetLighting(true);
        break;
    case 2: Polygon->Extrude(0.15, 3, false); break;
    // Face culling is off from the sphere's return until its extrusion in the last step turns
    // back-face culling on again.
    case 3:
        Sphere->SetEnabled(true);
        Sphere->Init();
        ZynAttributes2->SetCullFace(cfNone);
        break;
    case 4: Sphere->FreePoints(10, 150); break;
    // FStep only takes values 0 to 5, so this branch is step 5 alone.
    default:
        Sphere->Extrude(-0.1, 3, false);
        ZynAttributes2->SetCullFace(cfBack);
        break;
    }
    Edit1->SetText(kNextStepText[FStep]);
    // After step 5 the counter wraps to 0, so the next click runs step 0, which rebuilds the
    // outline and hides the sphere, as "<reset scene>" announces.
    FStep = (FStep + 1) % 6;
}

void TForm1::CheckBox1Click(TObject*) {
    const TZynPolygonMode mode = CheckBox1->Checked() ? pmLine : pmFill;
    ZynAttributes1->SetPolygonMode(mode);
    ZynAttributes2->SetPolygonMode(mode);
}

void TForm1::Exit1Click(TObject*) { Close(); }

void TForm1::About1Click(TObject*) { ShowAboutDlg(); }

// Each tick adds fixed degree steps to the rotations, whatever the second argument is, and then
// asks the view to redraw.
void TForm1::ZynTimer1Timer(TObject*, int32_t) {
    Polygon->Transformation()->Rotation()->incX(3);
    Polygon->Transformation()->Rotation()->incY(4);
    Sphere->Transformation()->Rotation()->incX(3);
    Sphere->Transformation()->Rotation()->incZ(1);
    ZynView1->InvalidateGL();
}

void TForm1::ZynView1Render(TZynView* aView) { ZynNode1->Render(aView); }

void TForm1::PolygonConstruct(TObject*) {
    // Four outline points in the z = 0 plane, and the normals are computed only after all of them
    // are added.
    Polygon->AddValues(0, 0, 0, 0, 0);
    Polygon->AddValues(0.5f, 0, 0, 0, 0);
    Polygon->AddValues(0.3f, 0.3f, 0, 0, 0);
    Polygon->AddValues(0, 0.5f, 0, 0, 0);
    Polygon->CalcNormals();
}

// The additive, transparent sphere is drawn without writing depth.
void TForm1::SphereBeforeRender(TZynCustomView*) {
    TZynDrawValues values = ZynView1->DrawValues();
    values.Exclude(dvDepth);
    ZynView1->SetDrawValues(values);
}

void TForm1::SphereAfterRender(TZynCustomView*) {
    // Depth writing comes back after the sphere, so anything drawn later writes depth again.
    TZynDrawValues values = ZynView1->DrawValues();
    values.Include(dvDepth);
    ZynView1->SetDrawValues(values);
}

} // namespace extrusion
