/*
 * Tests writing component trees as form text and reading them back, by text and by stream. The
 * test classes publish each kind of property together with defined list and binary properties.
 * TTestPart records when Loaded runs so the tests can check the order of loading. A static
 * registration makes TTestPart creatable by class name and makes TTestForm's methods resolvable
 * for event properties. Other tests cover round trips, hand-written input, error messages, nesting
 * bounds, cleanup after a failed read, and lookup of embedded resources.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "classes/Filer.h"
#include "classes/Streams.h"
#include "classes/TypInfo.h"
#include "sysutils/Exceptions.h"

using namespace vcl;

namespace {

// A vector whose zero components are stored through defined properties of the same name.
class TTestVec : public TPersistent {
    VCL_CLASS(TTestVec, TPersistent)
public:
    float X = 0, Y = 0, Z = 0;
    void SetX(float v) { X = v; }
    void SetY(float v) { Y = v; }
    void SetZ(float v) { Z = v; }

    // The defined properties have no reader. When the text is read back, "Position.X" therefore
    // reaches the published X, as the first FormText test shows.
    void DefineProperties(TFiler* Filer) override {
        TPersistent::DefineProperties(Filer);
        // The stored flag is X == 0, so this writes exactly the zero value that the published
        // property leaves out.
        Filer->DefineProperty("X", nullptr, [this](TWriter* w) { w->WriteSingle(X); }, X == 0);
        Filer->DefineProperty("Y", nullptr, [this](TWriter* w) { w->WriteSingle(Y); }, Y == 0);
        Filer->DefineProperty("Z", nullptr, [this](TWriter* w) { w->WriteSingle(Z); }, Z == 0);
    }
};

VCL_IMPLEMENT_CLASS_PROPS(TTestVec, TPersistent, [](TPropertyBuilder<TTestVec>& p) {
    p.Float("X", &TTestVec::X, &TTestVec::SetX);
    p.Float("Y", &TTestVec::Y, &TTestVec::SetY);
    p.Float("Z", &TTestVec::Z, &TTestVec::SetZ);
})

enum TTestKind { tkFirst, tkSecond, tkThird };
enum TTestOption { toBold, toItalic, toUnderline };
using TTestOptions = TSet<TTestOption, 8>;

class TTestPart : public TComponent {
    VCL_CLASS(TTestPart, TComponent)
public:
    explicit TTestPart(TComponent* owner) : TComponent(owner) {}

    int32_t Count = 0;
    double Ratio = 0;
    std::string Caption;
    TTestKind Kind = tkFirst;
    bool Visible = true;
    TTestOptions Options;
    TTestVec Position;
    // Partner is read from a component name, and that name may belong to a component declared
    // later in the text.
    TComponentRef<TTestPart> Partner{this};
    TNotifyEvent OnPing;
    std::vector<std::string> Lines;  // a defined list property
    std::string Data;                // a defined binary property
    bool Hidden = false;             // published, but not stored
    int LoadedCalls = 0;
    bool WasLoadingInLoaded = false;
    bool PartnerSetInLoaded = false;

    int32_t GetCount() const { return Count; }
    void SetCount(int32_t v) { Count = v; }
    TTestKind GetKind() const { return Kind; }
    void SetKind(TTestKind v) { Kind = v; }
    TTestOptions GetOptions() const { return Options; }
    void SetOptions(TTestOptions v) { Options = v; }
    TTestPart* GetPartner() const { return Partner; }
    void SetPartner(TTestPart* v) { Partner = v; }
    // The const_cast keeps the getter const while handing the reader a sub-object it can fill in
    // place.
    TTestVec* GetPosition() const { return const_cast<TTestVec*>(&Position); }

    void DefineProperties(TFiler* Filer) override {
        TComponent::DefineProperties(Filer);
        Filer->DefineProperty(
            "Lines",
            [this](TReader* r) {
                // Clearing first means a read replaces the existing lines rather than appending to
                // them.
                Lines.clear();
                r->ReadListBegin();
                while (!r->EndOfList()) Lines.push_back(r->ReadString());
                r->ReadListEnd();
            },
            [this](TWriter* w) {
                w->WriteListBegin();
                for (const auto& l : Lines) w->WriteString(l);
                w->WriteListEnd();
            },
            !Lines.empty());
        Filer->DefineBinaryProperty(
            "Data",
            [this](TStream* s) { Data = s->ReadRemaining(); },
            [this](TStream* s) { s->WriteString(Data); },
            !Data.empty());
    }

    void Loaded() override {
        // These counters let the tests check that Loaded runs once, while csLoading is set and
        // after Partner has been resolved.
        ++LoadedCalls;
        WasLoadingInLoaded = ComponentState().Contains(csLoading);
        PartnerSetInLoaded = Partner != nullptr;
        // The base Loaded is called only after the state has been recorded, so the recorded state
        // is the one seen on entry.
        TComponent::Loaded();
    }
};

VCL_IMPLEMENT_CLASS_PROPS(TTestPart, TComponent, [](TPropertyBuilder<TTestPart>& p) {
    // With a default of 0, a Count of 0 is not written.
    p.Integer("Count", &TTestPart::GetCount, &TTestPart::SetCount, 0);
    p.Float("Ratio", &TTestPart::Ratio, &TTestPart::Ratio);
    p.String("Caption", &TTestPart::Caption, &TTestPart::Caption);
    // The names follow the enumerator order. That is why a hand-written "Kind = 1" reads as
    // tkSecond.
    p.Enum("Kind", &TTestPart::GetKind, &TTestPart::SetKind, {"tkFirst", "tkSecond", "tkThird"}, tkFirst);
    p.Bool("Visible", &TTestPart::Visible, &TTestPart::Visible, true);
    // Sets are written as the names of their members in brackets, such as "[toBold, toUnderline]".
    // The default of 0 keeps an empty set out of the text.
    p.Set("Options", &TTestPart::GetOptions, &TTestPart::SetOptions, {"toBold", "toItalic", "toUnderline"}, 0);
    // The object property is written as dotted names inside its owner, such as "Position.Y = 2.0".
    p.Object("Position", &TTestPart::GetPosition, TTestVec::StaticClass());
    // A reference is written as a component name and resolved after the whole root has been read.
    p.Reference("Partner", &TTestPart::GetPartner, &TTestPart::SetPartner, TTestPart::StaticClass());
    // An event is written as the name of a published method of the root. Other handlers are not
    // written.
    p.Event("OnPing", &TTestPart::OnPing);
    // A stored callback that always returns false keeps Hidden out of the text even when it is
    // true.
    p.Bool("Hidden", &TTestPart::Hidden, &TTestPart::Hidden).stored = [](const TObject*) { return false; };
})

class TTestForm : public TComponent {
    VCL_CLASS(TTestForm, TComponent)
public:
    explicit TTestForm(TComponent* owner) : TComponent(owner) {}
    int Pings = 0;
    void PartPing(TObject*) { ++Pings; }
    void OtherPing(TObject*) { Pings += 100; }

    // Returns null when no component has that name or the one found is not a TTestPart.
    TTestPart* Part(const char* name) const { return dynamic_cast<TTestPart*>(FindComponent(name)); }
};

VCL_IMPLEMENT_CLASS(TTestForm, TComponent)

struct RegisterTestClasses {
    RegisterTestClasses() {
        // Registering the class lets the reader create "object X: TTestPart" from the class name.
        RegisterClass(TTestPart::StaticClass());
        // The published method names are what "OnPing = PartPing" resolves to, and an unknown name
        // gives a "Method not found" error.
        RegisterMethods(TTestForm::StaticClass(), {PublishedMethod("PartPing", &TTestForm::PartPing),
                                                   PublishedMethod("OtherPing", &TTestForm::OtherPing)});
    }
};
// Constructing this object during static initialization runs the registration before any test.
const RegisterTestClasses registerTestClasses;

// Frees a heap root at the end of a test.
struct FormHolder {
    TTestForm* form = new TTestForm(nullptr);
    ~FormHolder() { form->Free(); }
    TTestForm* operator->() const { return form; }
};

// Returns the message of the EReadError thrown while reading into a fresh form, or "no error" if
// reading succeeds.
std::string ReadError(const std::string& text) {
    FormHolder f;
    try {
        ReadComponentFromText(f.form, text);
    } catch (const EReadError& e) {
        return e.Message();
    }
    return "no error";
}

} // namespace

TEST(FormText, ZeroFloatsGoThroughDefinedPropertiesAfterThePublishedOnes) {
    FormHolder f;
    f->SetName("Form1");
    auto* part = new TTestPart(f.form);
    part->SetName("Part1");
    // Only Y is nonzero, so it goes through the published property first, and the zero X and Z
    // follow through the defined ones.
    part->Position.Y = 2;

    const std::string text = WriteComponentToText(f.form);
    EXPECT_EQ(text,
              "object Form1: TTestForm\n"
              "  object Part1: TTestPart\n"
              "    Position.Y = 2.0\n"
              "    Position.X = 0.0\n"
              "    Position.Z = 0.0\n"
              "  end\n"
              "end\n");

    // Reading into fresh components whose vector starts elsewhere: the zeros arrive through
    // the published X and Z.
    FormHolder g;
    // The existing Part1 is found by name and filled in rather than duplicated, so the count stays
    // at 1.
    auto* pre = new TTestPart(g.form);
    pre->SetName("Part1");
    pre->Position.X = 5;
    pre->Position.Z = -1;
    ReadComponentFromText(g.form, text);
    EXPECT_EQ(g->ComponentCount(), 1);
    EXPECT_EQ(pre->Position.X, 0.0f);
    EXPECT_EQ(pre->Position.Y, 2.0f);
    EXPECT_EQ(pre->Position.Z, 0.0f);
}

TEST(FormText, RoundTripKeepsEveryKindOfValue) {
    FormHolder f;
    f->SetName("Form1");
    auto* a = new TTestPart(f.form);
    auto* b = new TTestPart(f.form);
    a->SetName("PartA");
    b->SetName("PartB");
    a->Count = -7;
    a->Ratio = 0.1;  // needs every digit of a double
    // The caption has quotes, CR LF and a tab, which exercise doubled quotes and #code runs
    // outside the quotes.
    a->Caption = "it's \"quoted\"\r\nand\tmore";
    a->Kind = tkThird;
    a->Visible = false;
    a->Options = {toBold, toUnderline};
    a->Position.X = 1.5f;
    a->Position.Z = 0.1f;
    // b's reference to a is backward in the text, while a's reference to b is forward.
    a->Partner = b;
    a->OnPing = TNotifyEvent(f.form, &TTestForm::PartPing);
    a->Lines = {"one", "", "it's"};
    // Forty bytes are computed from i, so Data is non-empty and stored, and it includes bytes that
    // are not printable.
    for (int i = 0; i < 40; ++i) a->Data += static_cast<char>(i * 7 - 3);
    a->Hidden = true;
    a->SetTag(42);
    b->Partner = a;
    // An empty set equals the default, so b writes no Options line.
    b->Options = {};
    b->OnPing = [](TObject*) {};  // not a method of the root: not written

    const std::string text = WriteComponentToText(f.form);
    // Inside quotes a quote is doubled. Control characters are written outside the quotes as
    // #code, so CR LF becomes #13#10 and the tab becomes #9.
    EXPECT_NE(text.find("Caption = 'it''s \"quoted\"'#13#10'and'#9'more'"), std::string::npos) << text;
    EXPECT_NE(text.find("Options = [toBold, toUnderline]"), std::string::npos) << text;
    // The float 0.1f is written as "0.1", which reads back as the same float.
    EXPECT_NE(text.find("Position.Z = 0.1\n"), std::string::npos) << text;
    // Hidden is left out because its stored callback returns false, even though a set it to true.
    EXPECT_EQ(text.find("Hidden"), std::string::npos) << text;
    EXPECT_EQ(text.find("Visible = True"), std::string::npos) << text;  // B's default

    FormHolder g;
    ReadComponentFromText(g.form, text);
    EXPECT_EQ(g->Name(), "Form1");
    ASSERT_EQ(g->ComponentCount(), 2);
    TTestPart* ra = g->Part("PartA");
    TTestPart* rb = g->Part("PartB");
    ASSERT_TRUE(ra && rb);
    // Components keep the order in which they appear in the text.
    EXPECT_EQ(g->Components(0), ra);  // creation order kept
    EXPECT_EQ(ra->Count, -7);
    EXPECT_EQ(ra->Ratio, 0.1);
    EXPECT_EQ(ra->Caption, a->Caption);
    EXPECT_EQ(ra->Kind, tkThird);
    EXPECT_FALSE(ra->Visible);
    EXPECT_EQ(ra->Options, (TTestOptions{toBold, toUnderline}));
    EXPECT_EQ(ra->Position.X, 1.5f);
    EXPECT_EQ(ra->Position.Y, 0.0f);
    EXPECT_EQ(ra->Position.Z, 0.1f);
    EXPECT_EQ(ra->Lines, a->Lines);
    EXPECT_EQ(ra->Data, a->Data);
    EXPECT_FALSE(ra->Hidden);
    EXPECT_EQ(ra->Tag(), 42);
    EXPECT_EQ(ra->Partner.Get(), rb);  // forward reference, resolved after the whole root
    EXPECT_EQ(rb->Partner.Get(), ra);
    // The event is rebound to the method of the new root, g, and not to f.
    EXPECT_EQ(ra->OnPing, TNotifyEvent(g.form, &TTestForm::PartPing));
    EXPECT_FALSE(rb->OnPing.Assigned());
    ra->OnPing(ra);
    EXPECT_EQ(g->Pings, 1);

    // Loaded runs once per component, after the references, while csLoading is still set.
    for (TTestPart* p : {ra, rb}) {
        EXPECT_EQ(p->LoadedCalls, 1);
        EXPECT_TRUE(p->WasLoadingInLoaded);
        EXPECT_TRUE(p->PartnerSetInLoaded);
        EXPECT_FALSE(p->ComponentState().Contains(csLoading));
        EXPECT_FALSE(p->ComponentState().Contains(csReading));
    }
    // Writing the tree that was read gives exactly the same text, which makes the round trip
    // stable.
    EXPECT_EQ(WriteComponentToText(g.form), text);

    // The same through streams.
    TMemoryStream stream;
    // The stream is rewound before reading, because TReader reads from the current position.
    TWriter(&stream).WriteRootComponent(g.form);
    stream.SetPosition(0);
    FormHolder h;
    TReader(&stream).ReadRootComponent(h.form);
    EXPECT_EQ(WriteComponentToText(h.form), text);
}

// Hand-written text may use any letter case for keywords and property names, CR LF line ends, $hex
// integers, integers for floats, enum ordinals and INF. It may also use an empty list, nil for no
// event, a forward reference, and an unnamed or one-line object.
TEST(FormText, ReaderAcceptsHandWrittenForms) {
    FormHolder f;
    ReadComponentFromText(f.form,
                          "OBJECT Main: TTestForm\r\n"
                          "  object TTestPart\r\n"  // an unnamed component
                          "    count = $10\r\n"
                          "    Ratio = -3\r\n"
                          "    Kind = 1\r\n"
                          "    Position.x = INF\r\n"
                          "    Lines = ()\r\n"
                          "    OnPing = nil\r\n"
                          "    Partner = Named\r\n"
                          "  end\r\n"
                          "  object Named: TTestPart Caption = 'a'#65'b' end\r\n"
                          "end\r\n");
    ASSERT_EQ(f->ComponentCount(), 2);
    auto* p = dynamic_cast<TTestPart*>(f->Components(0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Name(), "");
    // "$10" is read as hexadecimal, giving 16.
    EXPECT_EQ(p->Count, 16);
    EXPECT_EQ(p->Ratio, -3.0);
    EXPECT_EQ(p->Kind, tkSecond);
    EXPECT_TRUE(std::isinf(p->Position.X));
    EXPECT_EQ(p->Partner.Get(), f->Part("Named"));
    EXPECT_EQ(f->Part("Named")->Caption, "aAb");
}

// Each message must appear within the error text. The form-text line reported is the one that
// holds the offending token or where input ran out.
TEST(FormText, MalformedTextRaisesReadErrorWithTheLine) {
    struct Case { const char* text; const char* message; };
    const Case cases[] = {
        {"", "'object' expected (line 1)"},
        {"object F: TTestForm\n", "'end' expected (line 2)"},
        {"object F: TOther\nend\n", "cannot be read into a TTestForm (line 1)"},
        {"object F: TTestForm\n  object P: TNoSuchClass\n  end\nend\n", "Class TNoSuchClass not found (line 2)"},
        {"object F: TTestForm\n  object P: TTestPart\n    Nothing = 1\n  end\nend\n",
         "Error reading P.Nothing: Property Nothing does not exist (line 3)"},
        {"object F: TTestForm\n  object P: TTestPart\n    Position.W = 1\n  end\nend\n",
         "Error reading P.Position.W: Property W does not exist (line 3)"},
        {"object F: TTestForm\n  object P: TTestPart\n    Count = 'x'\n  end\nend\n",
         "Error reading P.Count: Invalid property value (integer expected) (line 3)"},
        {"object F: TTestForm\n  object P: TTestPart\n    Count = 4294967296\n  end\nend\n",
         "Error reading P.Count: Invalid property value (out of range) (line 3)"},
        {"object F: TTestForm\n  object P: TTestPart\n    Count = 99999999999999999999\n  end\nend\n",
         "Integer out of range: 99999999999999999999 (line 3)"},
        {"object F: TTestForm\n  object P: TTestPart\n    Position.X = 1e300\n  end\nend\n",
         "Error reading P.Position.X: Invalid property value (out of range) (line 3)"},
        {"object F: TTestForm\n  object P: TTestPart\n    Kind = tkFourth\n  end\nend\n",
         "Invalid property value (tkFourth is not a value of Kind) (line 3)"},
        {"object F: TTestForm\n  object P: TTestPart\n    Options = [toBold toItalic]\n  end\nend\n",
         "',' or ']' expected (line 3)"},
        {"object F: TTestForm\n  object P: TTestPart\n    Caption = 'open\n  end\nend\n", "Unterminated string (line 3)"},
        {"object F: TTestForm\n  object P: TTestPart\n    Caption = #300\n  end\nend\n",
         "Invalid character code in string (line 3)"},
        {"object F: TTestForm\n  object P: TTestPart\n    OnPing = Missing\n  end\nend\n",
         "Method Missing not found in TTestForm (line 3)"},
        {"object F: TTestForm\n  object P: TTestPart\n    Partner = Nobody\n  end\nend\n",
         "Error reading P.Partner: Component Nobody not found (line 3)"},
        {"object F: TTestForm\n  object P: TTestPart\n    Partner = F\n  end\nend\n",
         "Error reading P.Partner: F is not a TTestPart (line 3)"},
        {"object F: TTestForm\n  object P: TTestPart\n    Lines = 'x'\n  end\nend\n", "list expected, found string (line 3)"},
        {"object F: TTestForm\n  object P: TTestPart\n    Lines = ('a' 1)\n  end\nend\n", "string expected, found integer (line 3)"},
        {"object F: TTestForm\n  object P: TTestPart\n    Data = {0A1}\n  end\nend\n", "Odd number of digits in binary value (line 3)"},
        {"object F: TTestForm\n  object P: TTestPart\n    Data = {0A\n 1G}\n  end\nend\n", "Invalid binary value (line 4)"},
        {"object F: TTestForm\n  object P: TTestPart\n    Data = 12\n  end\nend\n", "Binary value expected for Data (line 3)"},
        {"object F: TTestForm\n  object P: TTestPart\n  end\n  object p: TTestPart\n  end\nend\n",
         "A component named p already exists (line 4)"},
        {"object F: TTestForm\n  object 1P: TTestPart\n  end\nend\n", "Invalid number (line 2)"},
        {"object F: TTestForm\n  Tag = 1 ?\nend\n", "Invalid character in form text (line 2)"},
        {"object F: TTestForm\nend\nobject G: TTestForm\nend\n", "End of text expected after the root's 'end' (line 3)"},
        {"object F: TTestForm\n  object P: TTestPart\n    Position = 1\n  end\nend\n",
         "Error reading P.Position: Invalid property value (Position cannot be assigned) (line 3)"},
    };
    for (const Case& c : cases) {
        const std::string message = ReadError(c.text);
        EXPECT_NE(message.find(c.message), std::string::npos) << c.text << "\n  gave: " << message;
    }
}

// The read fails at Ghost. New1 and New2 are freed, and Kept keeps the Count it was given before
// the failure.
TEST(FormText, FailedReadFreesWhatItCreatedAndLeavesTheRootUsable) {
    FormHolder f;
    auto* kept = new TTestPart(f.form);
    kept->SetName("Kept");
    EXPECT_THROW(ReadComponentFromText(f.form,
                                       "object F: TTestForm\n"
                                       "  object Kept: TTestPart\n    Count = 3\n  end\n"
                                       "  object New1: TTestPart\n  end\n"
                                       "  object New2: TTestPart\n    Partner = Ghost\n  end\n"
                                       "end\n"),
                 EReadError);
    ASSERT_EQ(f->ComponentCount(), 1);
    EXPECT_EQ(f->Components(0), kept);
    EXPECT_EQ(kept->Count, 3);
    // Neither the root nor the kept child is left in the loading state.
    EXPECT_FALSE(kept->ComponentState().Contains(csLoading));
    EXPECT_FALSE(f->ComponentState().Contains(csLoading));
}

TEST(FormText, NestedValuesAndObjectsAreBounded) {
    // Both 5000 open parentheses and 5000 nested objects end in a "nested too deeply" read error.
    const std::string deepList = "object F: TTestForm\n  object P: TTestPart\n    Lines = " +
                                 std::string(5000, '(') + "\n  end\nend\n";
    EXPECT_NE(ReadError(deepList).find("nested too deeply"), std::string::npos);
    std::string deepObjects = "object F: TTestForm\n";
    for (int i = 0; i < 5000; ++i) deepObjects += "object TTestPart\n";
    EXPECT_NE(ReadError(deepObjects).find("nested too deeply"), std::string::npos);
}

// A defined property's writer must write exactly one value. Writing none or two raises
// EWriteError.
TEST(FormText, DefinedPropertyWritersMustWriteOneValue) {
    class TBadWriter : public TComponent {
    public:
        using TComponent::TComponent;
        int values = 0;
        void DefineProperties(TFiler* Filer) override {
            Filer->DefineProperty("Bad", nullptr, [this](TWriter* w) {
                for (int i = 0; i < values; ++i) w->WriteInteger(i);
            }, true);
        }
    };
    for (int values : {0, 2}) {
        TBadWriter c(nullptr);
        c.values = values;
        EXPECT_THROW(WriteComponentToText(&c), EWriteError) << values;
    }
}

TEST(FormText, EmbeddedFormResourcesAreFoundByName) {
    // Resource names are matched without regard to letter case, so "testunit" finds "TestUnit".
    RegisterFormResource("TestUnit", "object Embedded: TTestForm\n  Tag = 9\nend\n");
    FormHolder f;
    ReadComponentRes("testunit", f.form);
    EXPECT_EQ(f->Name(), "Embedded");
    EXPECT_EQ(f->Tag(), 9);
    // An unknown name gives null from FindFormResource and EReadError from ReadComponentRes.
    EXPECT_EQ(FindFormResource("Unknown"), nullptr);
    EXPECT_THROW(ReadComponentRes("Unknown", f.form), EReadError);

    // tests/fixtures/EmbeddedTest.form, compiled into this program by zyn_embed_forms.
    FormHolder g;
    ReadComponentRes("EmbeddedTest", g.form);
    EXPECT_EQ(g->Tag(), 7);
    ASSERT_NE(g->Part("Part1"), nullptr);
    // The caption is compared byte for byte with the expected string.
    EXPECT_EQ(g->Part("Part1")->Caption, "caf\xC3\xA9 '%s' \\n");
}
