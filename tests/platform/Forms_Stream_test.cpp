/*
 * Checks loading forms from form text and writing them back. A test form class publishes its
 * fields and handlers, and a one-time registration records them with the form text under the
 * form's name. Application->CreateForm then builds the form, nesting children, filling fields and
 * binding handlers by name. Further tests check that written text reads back to identical text,
 * menu radio groups and AutoCheck, hotkey stripping, dialog filters, pattern matching and default
 * extensions. They also cover component classes known only through a field, centring a form on the
 * main form, and TShape pen and brush properties.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classes/Filer.h"
#include "classes/TypInfo.h"
#include "forms/Backend.h"
#include "forms/ComCtrls.h"
#include "forms/Dialogs.h"
#include "forms/ExtCtrls.h"
#include "forms/Forms.h"
#include "forms/Menus.h"
#include "forms/StdCtrls.h"
#include "graphics/Canvas.h"
#include "sysutils/Exceptions.h"

using namespace vcl;

namespace {

// A form class as a program declares it: published fields and handlers, and a form resource
// registered under its class name.
class TStreamTestForm : public TForm {
    // Supplies the StaticClass that RegisterStreamTestForm passes to the registries.
    VCL_CLASS(TStreamTestForm, TForm)
public:
    using TForm::TForm;
    // Each of these is filled by the reader through the field table, matched on the component name
    // in the text.
    TPanel* Panel1 = nullptr;
    TButton* Button1 = nullptr;
    TMemo* Memo1 = nullptr;
    TComboBox* Combo1 = nullptr;
    TMenuItem* Fast1 = nullptr;
    TMenuItem* Slow1 = nullptr;
    std::vector<std::string> log;

    // Logs ClientWidth so the test can see that OnCreate runs after "ClientWidth = 300" has been
    // applied.
    void FormCreate(TObject*) { log.push_back("create " + std::to_string(ClientWidth())); }
    void Button1Click(TObject* Sender) {
        // Sender is the clicked component; its Name tells the log which one it was.
        log.push_back("click " + static_cast<TComponent*>(Sender)->Name());
    }
    // Shared by both radio items: checking the sender unchecks the other item in group 1.
    void SpeedClick(TObject* Sender) {
        auto* item = static_cast<TMenuItem*>(Sender);
        item->SetChecked(true);
        log.push_back("speed " + item->Name());
    }
};

VCL_IMPLEMENT_CLASS(TStreamTestForm, TForm)

const char* const kFormText = R"(object StreamTestForm: TStreamTestForm
  Caption = 'Stream test'
  ClientWidth = 300
  ClientHeight = 200
  Position = poScreenCenter
  KeyPreview = True
  Menu = MainMenu1
  OnCreate = FormCreate
  object Panel1: TPanel
    Align = alRight
    Width = 120
    BevelOuter = bvNone
    object Button1: TButton
      Left = 8
      Top = 8
      Caption = '&Go'
      Default = True
      OnClick = Button1Click
    end
    object Memo1: TMemo
      Left = 8
      Top = 40
      Lines.Strings = (
        'first line'
        'second line')
      ScrollBars = ssVertical
    end
  end
  object Combo1: TComboBox
    Left = 8
    Top = 8
    Items.Strings = (
      'tmNone'
      'tmAlpha')
    Text = 'tmAlpha'
  end
  object MainMenu1: TMainMenu
    object Options1: TMenuItem
      Caption = '&Options'
      object Fast1: TMenuItem
        Caption = '&Fast'
        Checked = True
        RadioItem = True
        GroupIndex = 1
        ShortCut = 16454
        OnClick = SpeedClick
      end
      object Slow1: TMenuItem
        Caption = '&Slow'
        RadioItem = True
        GroupIndex = 1
        OnClick = SpeedClick
      end
    end
  end
end
)";

// Registration is global and tests may run in any order, so the static flag makes every call after
// the first do nothing. The names given here must match those used in kFormText.
void RegisterStreamTestForm() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterClass(TStreamTestForm::StaticClass());
    RegisterMethods(TStreamTestForm::StaticClass(),
                    {PublishedMethod("FormCreate", &TStreamTestForm::FormCreate),
                     PublishedMethod("Button1Click", &TStreamTestForm::Button1Click),
                     PublishedMethod("SpeedClick", &TStreamTestForm::SpeedClick)});
    RegisterFields(TStreamTestForm::StaticClass(),
                   {PublishedField("Panel1", &TStreamTestForm::Panel1),
                    PublishedField("Button1", &TStreamTestForm::Button1),
                    PublishedField("Memo1", &TStreamTestForm::Memo1),
                    PublishedField("Combo1", &TStreamTestForm::Combo1),
                    PublishedField("Fast1", &TStreamTestForm::Fast1),
                    PublishedField("Slow1", &TStreamTestForm::Slow1)});
    RegisterFormResource("StreamTestForm", kFormText);  // found without the leading T
}

} // namespace

TEST(FormsStream, AFormIsBuiltFromItsFormText) {
    RegisterStreamTestForm();
    TStreamTestForm* form = nullptr;
    // CreateForm constructs the form, reads the text registered for it and stores the result in
    // form; freeing it at the end leaves Application->MainForm null.
    Application->CreateForm(form);
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->Button1, nullptr);
    ASSERT_NE(form->Memo1, nullptr);

    // Nested objects become child controls; alignment is applied once loading ends.
    EXPECT_EQ(form->Button1->Parent(), form->Panel1);
    EXPECT_EQ(form->Combo1->Parent(), form);
    // Panel1 is alRight and 120 wide in a 300x200 client, so it takes columns 180 to 300 over the
    // full height.
    EXPECT_EQ(form->Panel1->BoundsRect(), (TRect{180, 0, 300, 200}));
    EXPECT_EQ(form->ClientHeight(), 200);
    EXPECT_EQ(form->Caption(), "Stream test");
    EXPECT_EQ(form->Memo1->Lines()->Count(), 2);
    EXPECT_EQ(form->Memo1->Lines()->Strings(1), "second line");
    EXPECT_EQ(form->Combo1->Items()->Count(), 2);
    EXPECT_EQ(form->Combo1->Text(), "tmAlpha");
    // One entry only: FormCreate ran once, after the client width was read.
    EXPECT_EQ(form->log, (std::vector<std::string>{"create 300"}));

    // Handlers were bound by name.
    form->Show();
    // The memo keeps Return, so no click is logged; the combo box passes it on, and it clicks
    // Button1, the default button. That gives two log entries in all.
    SendKeyDown(form->Memo1, VK_RETURN, {});  // the memo keeps Return for itself
    SendKeyDown(form->Combo1, VK_RETURN, {});  // elsewhere it clicks the default button
    EXPECT_EQ(form->log.back(), "click Button1");
    EXPECT_EQ(form->log.size(), 2u);

    // The menu: a shortcut and a radio group.
    EXPECT_TRUE(form->Fast1->Checked());
    form->Slow1->Click();
    EXPECT_TRUE(form->Slow1->Checked());
    EXPECT_FALSE(form->Fast1->Checked());
    // Ctrl+F reaches Fast1 through its menu shortcut and runs SpeedClick, which checks Fast1 and
    // unchecks Slow1 in the same group.
    EXPECT_TRUE(SendKeyDown(form->Combo1, 'F', TShiftState{ssCtrl}));
    EXPECT_EQ(form->log.back(), "speed Fast1");
    EXPECT_FALSE(form->Slow1->Checked());

    // The user's choices in the combo box.
    std::vector<int> changes;
    form->Combo1->OnChange = [&](TObject*) { changes.push_back(form->Combo1->ItemIndex()); };
    // SelectItem(0) gives index 0. Text that matches an item in another case still selects it (1),
    // and text naming no item gives -1. Each of the three fires OnChange once.
    form->Combo1->SelectItem(0);
    form->Combo1->EditText("TMALPHA");
    form->Combo1->EditText("tmWhatever");
    EXPECT_EQ(changes, (std::vector<int>{0, 1, -1}));

    form->Free();
    EXPECT_EQ(Application->MainForm(), nullptr);
}

TEST(FormsStream, ControlsWriteBackAsTheyWereRead) {
    RegisterStreamTestForm();
    auto* form = NewForm<TStreamTestForm>(nullptr);
    // Written text must read back into a fresh form and write out again unchanged.
    const std::string text = WriteComponentToText(form);
    // Children nest inside their parents; menu items inside their menu.
    EXPECT_LT(text.find("object Panel1: TPanel"), text.find("object Button1: TButton"));
    EXPECT_NE(text.find("'second line'"), std::string::npos);
    EXPECT_NE(text.find("Align = alRight"), std::string::npos);
    EXPECT_NE(text.find("OnClick = SpeedClick"), std::string::npos);

    // Created with plain new, so only ReadComponentFromText supplies its contents.
    auto* copy = new TStreamTestForm(nullptr);
    ReadComponentFromText(copy, text);
    EXPECT_EQ(WriteComponentToText(copy), text);
    copy->Free();
    form->Free();
}

TEST(FormsStream, MenuRadioGroupsAreKeptPerParentAndGroup) {
    auto* owner = new TComponent(nullptr);
    auto* menu = new TMainMenu(owner);
    auto* view = new TMenuItem(owner);
    auto* other = new TMenuItem(owner);
    menu->Items()->Add(view);
    menu->Items()->Add(other);
    auto make = [&](TMenuItem* parent, uint8_t group, bool checked) {
        auto* item = new TMenuItem(owner);
        item->SetRadioItem(true);
        item->SetGroupIndex(group);
        item->SetChecked(checked);
        parent->Add(item);
        return item;
    };
    TMenuItem* a1 = make(view, 1, true);
    TMenuItem* a2 = make(view, 1, false);
    TMenuItem* b1 = make(view, 2, true);
    TMenuItem* c1 = make(other, 1, true);  // same group number, other menu
    // Exclusivity holds only among siblings with the same GroupIndex: checking a2 unchecks a1,
    // while b1 (group 2) and c1 (group 1 under another parent) stay checked.
    a2->SetChecked(true);
    EXPECT_FALSE(a1->Checked());
    EXPECT_TRUE(b1->Checked());
    EXPECT_TRUE(c1->Checked());

    // AutoCheck items toggle; radio ones only check.
    auto* plain = new TMenuItem(owner);
    plain->SetAutoCheck(true);
    view->Add(plain);
    // An AutoCheck plain item toggles on each click, so two clicks leave it unchecked. An
    // AutoCheck radio item only checks, so a1 stays checked and a2 is cleared.
    plain->Click();
    plain->Click();
    EXPECT_FALSE(plain->Checked());
    a1->SetAutoCheck(true);
    a1->Click();
    a1->Click();
    EXPECT_TRUE(a1->Checked());
    EXPECT_FALSE(a2->Checked());

    const struct { const char* caption; const char* plain; } captions[] = {
        {"&File", "File"}, {"Save &As...", "Save As..."}, {"R&&D", "R&D"}, {"&", ""}};
    // StripHotkey drops a single '&' and turns "&&" into "&"; a lone "&" gives an empty string.
    for (const auto& c : captions) EXPECT_EQ(StripHotkey(c.caption), c.plain);
    // Freeing an item removes it from its parent's list, so IndexOf then returns -1.
    a2->Free();  // leaves its parent
    EXPECT_EQ(view->IndexOf(a2), -1);
    owner->Free();
}

TEST(FormsStream, DialogFiltersAndPatterns) {
    // The filter is read as description|patterns pairs. The trailing description with no patterns
    // is dropped, and patterns split at ';'.
    const auto entries =
        ParseFilter("3DS file (*.3ds)|*.3ds|Images|*.bmp;*.jpg|Dangling description");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Description, "3DS file (*.3ds)");
    EXPECT_EQ(entries[1].Patterns, (std::vector<std::string>{"*.bmp", "*.jpg"}));

    // A chooser adds the patterns after the description itself: one that names them drops them.
    const struct { const char* filter; const char* shown; } descriptions[] = {
        {"3DS file (*.3ds)|*.3ds", "3DS file"}, {"Any file (*.*)|*.*", "Any file"},
        {"Images|*.bmp;*.jpg", "Images"}, {"Scenes (XML)|*.xml", "Scenes (XML)"},
        {"Both (*.bmp, *.jpg)|*.bmp;*.jpg", "Both"}, {"(*.x)|*.x", ""},
    };
    // A trailing bracket that lists patterns is removed, while "(XML)" is not a pattern list and
    // stays. A description that is only a list becomes empty.
    for (const auto& d : descriptions)
        EXPECT_EQ(DescriptionWithoutPatterns(ParseFilter(d.filter).at(0)), d.shown) << d.filter;

    // Matching ignores case and must cover the whole name. "*.*" matches a name with no dot, and
    // '?' matches exactly one character. The long case with many stars must still end with false.
    const struct { const char* name; const char* pattern; bool match; } cases[] = {
        {"scene.XML", "*.xml", true}, {"scene.xml.bak", "*.xml", false},
        {"README", "*.*", true}, {"a.b", "?.b", true}, {"ab.b", "?.b", false},
        {"", "*", true}, {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*c", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.match) << c.name << " " << c.pattern;

    TSaveDialog save(nullptr);
    // The default extension, with or without a leading dot, is added only when the file name has
    // none. A dot in a directory name does not count, and "*.*" or an empty extension adds
    // nothing.
    const struct { const char* ext; const char* name; const char* result; } exts[] = {
        {"xml", "/tmp/a", "/tmp/a.xml"}, {".xml", "/tmp/a", "/tmp/a.xml"},
        {"xml", "/tmp/a.3ds", "/tmp/a.3ds"}, {"xml", "/tmp.d/a", "/tmp.d/a.xml"},
        {"*.*", "/tmp/a", "/tmp/a"}, {"", "/tmp/a", "/tmp/a"},
    };
    for (const auto& e : exts) {
        save.SetDefaultExt(e.ext);
        EXPECT_EQ(save.WithDefaultExt(e.name), e.result);
    }
}

namespace {

// A component class that nothing enters in the class registry, known to one form class only
// through its published field (as the 3D view is known to the demo programs' forms).
class TFieldOnlyPart : public TComponent {
    VCL_CLASS(TFieldOnlyPart, TComponent)
public:
    using TComponent::TComponent;
};
VCL_IMPLEMENT_CLASS(TFieldOnlyPart, TComponent)

class TFieldClassForm : public TForm {
    VCL_CLASS(TFieldClassForm, TForm)
public:
    using TForm::TForm;
    TFieldOnlyPart* Part1 = nullptr;
};
VCL_IMPLEMENT_CLASS(TFieldClassForm, TForm)

class TDerivedFieldClassForm : public TFieldClassForm {
    VCL_CLASS(TDerivedFieldClassForm, TFieldClassForm)
public:
    using TFieldClassForm::TFieldClassForm;
};
VCL_IMPLEMENT_CLASS(TDerivedFieldClassForm, TFieldClassForm)

class TPlainForm : public TForm {
    VCL_CLASS(TPlainForm, TForm)
public:
    using TForm::TForm;
};
VCL_IMPLEMENT_CLASS(TPlainForm, TForm)

} // namespace

TEST(FormsStream, ClassesOfPublishedFieldsNeedNoRegistration) {
    // Only the field is registered, never the class itself; the reader finds TFieldOnlyPart
    // through the field's type.
    RegisterFields(TFieldClassForm::StaticClass(), {PublishedField("Part1", &TFieldClassForm::Part1)});
    const std::string text = "object F: TForm\n  object Part1: TFieldOnlyPart\n  end\n  "
                             "object Part2: TFieldOnlyPart\n  end\nend\n";
    // Found through the field table of the form's class or of an ancestor, for every nested
    // component of that class (Part2 has no field of its own).
    for (TFieldClassForm* form : std::vector<TFieldClassForm*>{new TFieldClassForm(nullptr),
                                                               new TDerivedFieldClassForm(nullptr)}) {
        ReadComponentFromText(form, text);
        EXPECT_EQ(form->FindComponent("Part2")->ClassName(), "TFieldOnlyPart");
        form->Free();
    }
    // Nowhere else: the class registry stays as it was and other forms cannot name the class.
    EXPECT_EQ(GetClass("TFieldOnlyPart"), nullptr);
    auto* plain = new TPlainForm(nullptr);
    // TPlainForm has no field of that class, so the class name in the text cannot be resolved.
    EXPECT_THROW(ReadComponentFromText(plain, text), EClassNotFound);
    plain->Free();
}

TEST(FormsStream, OwnerCentredFormsOfTheApplicationCentreOnTheMainForm) {
    // A fresh application replaces the global Application for this test, and the old one is
    // restored at the end.
    auto* app = new TApplication(nullptr);
    TApplication* saved = Application;
    Application = app;
    TForm* main = nullptr;
    app->CreateForm(main);
    main->SetBounds(100, 50, 600, 400);
    main->Show();
    TForm* dialog = nullptr;
    app->CreateForm(dialog);
    dialog->SetBounds(0, 0, 200, 100);
    dialog->SetPosition(poOwnerFormCenter);
    dialog->Show();
    // The 600x400 main form at (100,50) has its centre at (400,250), so the 200x100 dialog spans
    // columns 300 to 500 and rows 200 to 300.
    EXPECT_EQ(dialog->BoundsRect(), (TRect{300, 200, 500, 300}));
    app->Free();
    Application = saved;
}

TEST(FormsStream, ShapePenAndBrushComeFromFormText) {
    auto* form = new TPlainForm(nullptr);
    // Dotted Brush. and Pen. properties set the shape's sub-objects, with colours given as plain
    // integers.
    ReadComponentFromText(form, "object F: TPlainForm\n  object Shape1: TShape\n"
                                "    Brush.Color = 255\n    Brush.Style = bsClear\n"
                                "    Pen.Style = psDot\n    Pen.Width = 3\n    Pen.Color = 65280\n"
                                "  end\nend\n");
    auto* shape = static_cast<TShape*>(form->FindComponent("Shape1"));
    EXPECT_EQ(shape->Brush()->Color(), 255);
    EXPECT_EQ(shape->Brush()->Style(), bsClear);
    EXPECT_EQ(shape->Pen()->Style(), psDot);
    EXPECT_EQ(shape->Pen()->Width(), 3);
    EXPECT_EQ(shape->Pen()->Color(), 65280);
    // Defaults are left out when written.
    shape->Pen()->SetStyle(psSolid);
    // With the pen style back at psSolid, Pen.Style is left out of the output, while the
    // non-default bsClear is still written.
    const std::string text = WriteComponentToText(form);
    EXPECT_EQ(text.find("Pen.Style"), std::string::npos);
    EXPECT_NE(text.find("Brush.Style = bsClear"), std::string::npos);
    form->Free();
}
