#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Zynattr.h"
#include "Zyncam.h"
#include "Zynclip.h"
#include "Zyncntrl.h"
#include "Zynlight.h"
#include "Zynmat.h"
#include "Zyntex.h"
#include "classes/Filer.h"

using namespace zyn;

namespace {

// The form text of one new component, named so that it can be written as a root.
std::string NewComponentText(const std::function<TComponent*(TComponent*)>& Make) {
    TComponent owner(nullptr);
    TComponent* c = Make(&owner);
    c->SetName("Probe");
    return vcl::WriteComponentToText(c);
}

// Properties published without a default value are written even while they hold the value
// the constructor gave them; those with a default are left out then.
TEST(StateNodeForm, PropertiesWithoutDefaultAreWrittenAtTheirConstructionValue) {
    struct Case {
        const char* what;
        std::function<TComponent*(TComponent*)> make;
        std::vector<std::string> written;
        std::vector<std::string> omitted;
    };
    const Case cases[] = {
        {"light", [](TComponent* o) { return new TZynLight(o); }, {"Kind = lkPoint"}, {"ID ="}},
        {"material", [](TComponent* o) { return new TZynMaterial(o); },
         {"Face = mfFrontBack"}, {}},
        {"clip plane", [](TComponent* o) { return new TZynClip(o); }, {"ID = idClipPlane0"}, {}},
        {"camera", [](TComponent* o) { return new TZynPerspectiveCamera(o); },
         {"EnableViewport = False"}, {}},
        {"texture", [](TComponent* o) { return new TZynTexture(o); },
         {"Mode = tmModulate", "Filter = []", "ClampX = False", "ClampY = False"}, {}},
        {"mouse controller", [](TComponent* o) { return new TZynMouseController(o); },
         {"SwitchButtons = False"}, {}},
        {"attributes", [](TComponent* o) { return new TZynAttributes(o); },
         {"Lighting = False", "LightTwoSide = False"},
         {"Antialiasing =", "CullFace =", "PolygonMode =", "Transparency ="}},
    };
    for (const Case& c : cases) {
        const std::string text = NewComponentText(c.make);
        for (const std::string& line : c.written)
            EXPECT_NE(text.find(line), std::string::npos) << c.what << ": " << line << "\n" << text;
        for (const std::string& line : c.omitted)
            EXPECT_EQ(text.find(line), std::string::npos) << c.what << ": " << line << "\n" << text;
    }
}

// A stored construction value replaces whatever the reading component was prepared with.
TEST(StateNodeForm, AStoredKindReplacesThePreparedOne) {
    TComponent owner(nullptr);
    auto* light = new TZynLight(&owner);
    light->SetName("Lamp");
    const std::string text = vcl::WriteComponentToText(light);
    auto* back = new TZynLight(&owner);
    back->SetKind(lkSpot);
    vcl::ReadComponentFromText(back, text);
    EXPECT_EQ(back->Kind(), lkPoint);
    EXPECT_FLOAT_EQ(back->CutOff(), 180);
}

} // namespace
