// The FLTK back end: every form is a top-level FLTK window, a view (a TCustomControl that is
// not a panel) is a child window of its own with the X visual it asks for, and the other
// controls are FLTK widgets inside them. The controls keep their state; the widgets only show
// it (Sync) and report the user's input back through the Send* functions.
#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "forms/Backend.h"
#include "gl/GLPlatform.h"
#include "forms/ComCtrls.h"
#include "forms/Dialogs.h"
#include "forms/ExtCtrls.h"
#include "forms/Forms.h"
#include "forms/Menus.h"
#include "forms/StdCtrls.h"
#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"
#include "graphics/Font.h"
#include "graphics/FontRaster.h"
#include "graphics/Picture.h"

// FLTK and Xlib last: Xlib defines macros (KeyPress, None ...) that clash with names above.
#define FL_INTERNALS 1

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Color_Chooser.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Input_Choice.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Editor.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <FL/x.H>


namespace vcl {

namespace {

// ---------------------------------------------------------------------------------------------
// Conversions

TShiftState ShiftFromFltk(int state) {
    TShiftState s;
    if (state & FL_SHIFT) s.Include(ssShift);
    if (state & FL_CTRL) s.Include(ssCtrl);
    if (state & FL_ALT) s.Include(ssAlt);
    if (state & FL_BUTTON1) s.Include(ssLeft);
    if (state & FL_BUTTON2) s.Include(ssMiddle);
    if (state & FL_BUTTON3) s.Include(ssRight);
    return s;
}

uint16_t VkFromFltk(int key) {
    if (key >= 'a' && key <= 'z') return static_cast<uint16_t>(key - 'a' + 'A');
    if (key >= '0' && key <= '9') return static_cast<uint16_t>(key);
    if (key >= FL_F + 1 && key <= FL_F + 24) return static_cast<uint16_t>(VK_F1 + key - FL_F - 1);
    if (key >= FL_KP + '0' && key <= FL_KP + '9') return static_cast<uint16_t>(VK_NUMPAD0 + key - FL_KP - '0');
    switch (key) {
    case ' ': return VK_SPACE;
    case FL_Enter: case FL_KP_Enter: return VK_RETURN;
    case FL_Escape: return VK_ESCAPE;
    case FL_Tab: return VK_TAB;
    case FL_BackSpace: return VK_BACK;
    case FL_Left: return VK_LEFT;
    case FL_Up: return VK_UP;
    case FL_Right: return VK_RIGHT;
    case FL_Down: return VK_DOWN;
    case FL_Home: return VK_HOME;
    case FL_End: return VK_END;
    case FL_Page_Up: return VK_PRIOR;
    case FL_Page_Down: return VK_NEXT;
    case FL_Insert: return VK_INSERT;
    case FL_Delete: return VK_DELETE;
    case FL_Shift_L: case FL_Shift_R: return VK_SHIFT;
    case FL_Control_L: case FL_Control_R: return VK_CONTROL;
    case FL_Alt_L: case FL_Alt_R: return VK_MENU;
    case FL_Pause: return VK_PAUSE;
    case FL_KP + '*': return VK_MULTIPLY;
    case FL_KP + '+': return VK_ADD;
    case FL_KP + '-': return VK_SUBTRACT;
    case FL_KP + '.': return VK_DECIMAL;
    case FL_KP + '/': return VK_DIVIDE;
    default: return 0;
    }
}

// The FLTK form of a menu shortcut, for display in the menu (letters, digits, F-keys).
int FltkShortcut(TShortCut shortCut) {
    uint16_t key = 0;
    TShiftState shift;
    ShortCutToKey(shortCut, key, shift);
    int k = 0;
    if (key >= 'A' && key <= 'Z') k = key - 'A' + 'a';
    else if (key >= '0' && key <= '9') k = key;
    else if (key >= VK_F1 && key <= VK_F12) k = FL_F + 1 + (key - VK_F1);
    else return 0;
    if (shift.Contains(ssShift)) k |= FL_SHIFT;
    if (shift.Contains(ssCtrl)) k |= FL_CTRL;
    if (shift.Contains(ssAlt)) k |= FL_ALT;
    return k;
}

Fl_Color ToFl(TColor color) {
    const TColor rgb = ColorToRGB(color);
    return fl_rgb_color(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

// FLTK font numbers for the families the forms use, in the same faces as canvas text (the
// graphics layer's FamilyFor: the classic faces of form files become metric-compatible or
// narrower installed ones). FLTK names its Xft fonts by family with a style prefix (' ' regular,
// 'B' bold, 'I' italic, 'P' bold italic); each family gets four numbers from FL_FREE_FONT on,
// registered on first use. Owned by the back end.
class TFltkFonts {
public:
    Fl_Font Of(const TFont* font) {
        const std::string family = fontraster::FamilyFor(font ? font->Name() : std::string("MS Sans Serif"));
        auto it = FBases.find(family);
        if (it == FBases.end()) it = FBases.emplace(family, Register(family)).first;
        Fl_Font f = it->second;
        if (font && font->Style().Contains(fsBold)) f += 1;
        if (font && font->Style().Contains(fsItalic)) f += 2;
        return f;
    }

private:
    Fl_Font Register(const std::string& family) {
        const Fl_Font base = static_cast<Fl_Font>(FL_FREE_FONT + 4 * FBases.size());
        const char styles[] = {' ', 'B', 'I', 'P'};
        for (int i = 0; i < 4; ++i) {
            FNames.push_back(styles[i] + family);
            Fl::set_font(base + i, FNames.back().c_str());
        }
        return base;
    }

    std::map<std::string, Fl_Font> FBases;
    std::deque<std::string> FNames;  // FLTK keeps the pointers: a deque never moves its strings
};

TFltkFonts& Fonts();  // the FLTK back end's

Fl_Font FontOf(const TFont* font) { return Fonts().Of(font); }

// The em height in pixels, which is what an FLTK (Xft) font size is.
int SizeOf(const TFont* font) {
    if (!font) return 11;
    return std::clamp<int>(font->Description().PixelHeight, 6, 200);
}

Fl_Cursor CursorOf(TCursor cursor) {
    switch (cursor) {
    case crNone: return FL_CURSOR_NONE;
    case crArrow: return FL_CURSOR_ARROW;
    case crCross: return FL_CURSOR_CROSS;
    case crIBeam: return FL_CURSOR_INSERT;
    case crSizeNESW: return FL_CURSOR_NESW;
    case crSizeNS: case crVSplit: return FL_CURSOR_NS;
    case crSizeNWSE: return FL_CURSOR_NWSE;
    case crSizeWE: case crHSplit: return FL_CURSOR_WE;
    case crHourGlass: case crSQLWait: case crAppStart: return FL_CURSOR_WAIT;
    case crHelp: return FL_CURSOR_HELP;
    case crHandPoint: return FL_CURSOR_HAND;
    case crSizeAll: return FL_CURSOR_MOVE;
    default: return FL_CURSOR_DEFAULT;
    }
}

// Menu labels and choice items use '/' for sub-menus: escape it.
std::string MenuLabel(const std::string& caption) {
    std::string r;
    for (char c : caption) {
        if (c == '/' || c == '\\') r += '\\';
        r += c;
    }
    return r;
}

std::string LfText(const std::string& crlf) {
    std::string r;
    for (size_t i = 0; i < crlf.size(); ++i)
        if (!(crlf[i] == '\r' && i + 1 < crlf.size() && crlf[i + 1] == '\n')) r += crlf[i];
    if (!r.empty() && r.back() == '\n') r.pop_back();
    return r;
}

void ReportException() {
    if (Application) Application->HandleException(nullptr);
}

// Runs a handler from an FLTK callback: exceptions never cross FLTK's C++ frames.
template <class F>
void Guarded(F&& f) {
    try {
        f();
    } catch (...) {
        ReportException();
    }
}

// Whether the control is shown in a window of its own (forms and views).
bool OwnsWindow(const TControl* c) {
    if (dynamic_cast<const TCustomForm*>(c)) return true;
    return dynamic_cast<const TCustomControl*>(c) && !dynamic_cast<const TPanel*>(c);
}

// Position of a control inside the FLTK window that holds its widget.
void WindowPos(const TControl* c, int& x, int& y) {
    x = c->Left();
    y = c->Top();
    const TWinControl* p = c->Parent();
    for (; p && !OwnsWindow(p); p = p->Parent()) {
        x += p->Left();
        y += p->Top();
    }
    if (auto* form = dynamic_cast<const TCustomForm*>(p)) y += form->MenuHeight();
}

void Dispose(Fl_Widget*& w) {
    if (!w) return;
    if (w->parent()) w->parent()->remove(w);
    if (Fl_Window* win = w->as_window()) win->hide();
    w->user_data(nullptr);  // deletion waits for the loop; its peer is gone now
    Fl::delete_widget(w);
    w = nullptr;
}

// Draws a bitmap at (x, y), scaled (nearest pixel) to w x h when given.
void DrawBitmap(const TBitmap& bitmap, int x, int y, int w = -1, int h = -1) {
    const int pw = bitmap.Width(), ph = bitmap.Height();
    if (w < 0) w = pw;
    if (h < 0) h = ph;
    if (pw <= 0 || ph <= 0 || w <= 0 || h <= 0) return;
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    for (int row = 0; row < h; ++row) {
        const int sy = static_cast<int>(int64_t(row) * ph / h);
        for (int col = 0; col < w; ++col) {
            const TColor c = bitmap.GetPixel(static_cast<int>(int64_t(col) * pw / w), sy);
            unsigned char* p = &rgb[(static_cast<size_t>(row) * w + col) * 3];
            p[0] = GetRValue(c);
            p[1] = GetGValue(c);
            p[2] = GetBValue(c);
        }
    }
    fl_draw_image(rgb.data(), x, y, w, h, 3);
}

// ---------------------------------------------------------------------------------------------
// Peers

class TFltkPeer : public TControlPeer {
public:
    explicit TFltkPeer(TControl* Control) : FControl(Control) {}
    ~TFltkPeer() override {
        // Widgets of child controls belong to their own peers: they leave this group first,
        // so deleting it never deletes them (its own inner widgets go with it).
        Fl_Group* group = FWidget ? FWidget->as_group() : nullptr;
        if (auto* win = dynamic_cast<TWinControl*>(FControl); win && group)
            for (int i = 0; i < win->ControlCount(); ++i)
                if (auto* child = dynamic_cast<TFltkPeer*>(win->Controls(i)->Peer());
                    child && child->FWidget && child->FWidget->parent() == group)
                    group->remove(child->FWidget);
        Dispose(FWidget);
    }

    Fl_Widget* Widget() const { return FWidget; }
    TControl* Control() const { return FControl; }
    virtual Fl_Group* Container() { return FWidget ? FWidget->as_group() : nullptr; }
    // Text-editing widgets get the keys the forms layer leaves to them.
    virtual bool Editing() const { return false; }

    void Sync() override {
        if (!FWidget || FSyncing) return;
        // A label sizes itself to its text here, which runs handlers (OnResize) that may free
        // the control, and with it this mirror: both stay until the update is done.
        const TComponentHold hold(FControl);
        FSyncing = true;
        SyncGeometry();
        SyncOwn();
        SyncVisible();
        FSyncing = false;
        if (auto* win = dynamic_cast<TWinControl*>(FControl))
            for (int i = 0; i < win->ControlCount(); ++i)
                if (TControlPeer* p = win->Controls(i)->Peer()) p->Sync();
    }
    void Invalidate() override {
        if (!FWidget) return;
        // Controls without a window of their own may be transparent: their parent repaints.
        if (!FWidget->as_group() && FWidget->parent()) FWidget->parent()->redraw();
        else FWidget->redraw();
    }
    void Update() override { Fl::flush(); }
    void BringToFront() override {
        if (Fl_Group* g = FWidget ? FWidget->parent() : nullptr) {
            g->remove(FWidget);
            g->add(FWidget);
            g->redraw();
        }
    }
    void CreateWindow() override {
        if (auto* w = dynamic_cast<TWinControl*>(FControl)) w->WindowCreated();
    }
    void DestroyWindow() override {
        if (auto* w = dynamic_cast<TWinControl*>(FControl)) w->WindowDestroyed();
    }
    void SetFocus() override {
        // A widget made of parts (the combo box) may have the focus in one of them already.
        if (FWidget && FWidget->visible_r() && !FWidget->contains(Fl::focus())) FWidget->take_focus();
    }

    void Attach(Fl_Widget* w) {
        FWidget = w;
        w->user_data(this);
        if (Fl_Group* g = w->as_group()) {
            g->end();
            g->resizable(nullptr);
        }
        if (TWinControl* parent = FControl->Parent())
            if (auto* pp = dynamic_cast<TFltkPeer*>(parent->Peer()))
                if (Fl_Group* container = pp->Container()) container->add(w);
        Sync();
    }

protected:
    virtual void SyncGeometry() {
        int x = 0, y = 0;
        WindowPos(FControl, x, y);
        if (FWidget->x() != x || FWidget->y() != y || FWidget->w() != FControl->Width() ||
            FWidget->h() != FControl->Height())
            FWidget->resize(x, y, FControl->Width(), FControl->Height());
    }
    virtual void SyncOwn() {}
    virtual void SyncVisible() {
        if (FControl->Visible() && !FWidget->visible()) FWidget->show();
        else if (!FControl->Visible() && FWidget->visible()) FWidget->hide();
        if (FControl->Enabled()) FWidget->activate();
        else FWidget->deactivate();
        FWidget->tooltip(FControl->ShowHint() && !FControl->Hint().empty()
                             ? FControl->Hint().c_str() : nullptr);
    }
    void SyncLabel(Fl_Widget* w) {
        w->copy_label(FControl->Caption().c_str());
        w->labelfont(FontOf(FControl->Font()));
        w->labelsize(SizeOf(FControl->Font()));
        w->labelcolor(ToFl(FControl->Font() ? FControl->Font()->Color() : clWindowText));
    }

    TControl* FControl;
    Fl_Widget* FWidget = nullptr;
    bool FSyncing = false;
};

// The peer of one of our own widgets (never call it on FLTK's own windows and widgets).
TFltkPeer* PeerOf(Fl_Widget* w) { return w ? static_cast<TFltkPeer*>(w->user_data()) : nullptr; }

// Mouse input of every peer widget: the forms layer sees presses, releases, moves and wheel
// turns in the control's own coordinates; groups first offer them to their children.
template <class Base>
class TPeered : public Base {
public:
    using Base::Base;

    int handle(int e) override {
        TFltkPeer* peer = PeerOf(this);
        TControl* control = peer ? peer->Control() : nullptr;
        if (!control) return Base::handle(e);
        const bool group = this->as_group() != nullptr;
        switch (e) {
        case FL_ENTER: {
            if (Base::handle(e) && group) return 1;  // a child under the mouse sets its own
            if (Fl_Window* w = this->window() ? this->window() : this->as_window())
                w->cursor(CursorOf(Screen->StockCursor(control->Cursor())));
            return 1;
        }
        case FL_LEAVE:
            Base::handle(e);
            if (Fl_Window* w = this->window() ? this->window() : this->as_window())
                w->cursor(FL_CURSOR_DEFAULT);
            return 1;
        case FL_PUSH: case FL_RELEASE: case FL_DRAG: case FL_MOVE: case FL_MOUSEWHEEL: {
            // The event as it came: a handler that runs a message loop meanwhile replaces it.
            int x = Fl::event_x(), y = Fl::event_y();
            if (!this->as_window()) {
                x -= this->x();
                y -= this->y();
            }
            if (auto* form = dynamic_cast<TCustomForm*>(control)) y -= form->MenuHeight();
            const TShiftState shift = ShiftFromFltk(Fl::event_state());
            const TMouseButton button = Fl::event_button() == FL_RIGHT_MOUSE ? mbRight
                                        : Fl::event_button() == FL_MIDDLE_MOUSE ? mbMiddle
                                                                                : mbLeft;
            const int clicks = Fl::event_clicks(), wheel = Fl::event_dy();
            // FLTK's own handling (a slider's callback, a child's) may run handlers that free
            // the control, and with it its mirror: held meanwhile, it then takes no more input.
            // Its own handlers run after, with nothing held (see the input dispatch). (A window
            // or panel stays held while it passes the event on to a child: FLTK still works on
            // its list of children.)
            {
                const TComponentHold hold(control);
                if (group && Base::handle(e)) {
                    // A child took it: a control of its own, or a part of this one (the combo
                    // box's field), which is a press into this control.
                    if (e == FL_PUSH && !peer->Container()) Guarded([&] { FocusClickedControl(control); });
                    return 1;
                }
                if (!group) Guarded([&] { Base::handle(e); });
                if (control->Going()) return 1;
            }
            Guarded([&] {
                switch (e) {
                case FL_PUSH:
                    if (clicks > 0) SendDblClick(control, button, shift, x, y);
                    else SendMouseDown(control, button, shift, x, y);
                    break;
                case FL_RELEASE:
                    // Last: the click handler may free the control and this widget.
                    SendMouseUp(control, button, shift, x, y);
                    break;
                case FL_MOUSEWHEEL:
                    SendMouseWheel(control, shift, -120 * wheel, x, y);
                    break;
                default:
                    SendMouseMove(control, shift, x, y);
                    break;
                }
            });
            return 1;
        }
        default:
            return Base::handle(e);
        }
    }
};

// ---- Forms

class TFormWindow;

class TFormPeer final : public TFltkPeer {
public:
    explicit TFormPeer(TCustomForm* Form);
    ~TFormPeer() override;
    TCustomForm* Form() const { return static_cast<TCustomForm*>(FControl); }
    void CreateWindow() override { TFltkPeer::CreateWindow(); }
    void DestroyWindow() override {
        TFltkPeer::DestroyWindow();
        if (FWidget) FWidget->as_window()->hide();
    }
    void BringToFront() override {
        if (FWidget && FWidget->as_window()->shown()) FWidget->as_window()->show();
    }
    void ScheduleMenu();
    void BuildMenu();
    bool Resizing() const { return FResizing; }
    void SetResizing(bool Value) { FResizing = Value; }

protected:
    void SyncGeometry() override;
    void SyncOwn() override;
    void SyncVisible() override;

private:
    static void MenuTimeout(void* data);
    static void MenuCallback(Fl_Widget* w, void* data);
    void AddItems(TMenuItem* item, const std::string& path);

    Fl_Menu_Bar* FMenuBar = nullptr;
    std::vector<TMenuItem*> FMenuItems;  // the items of the last build, to check callbacks
    bool FMenuScheduled = false;
    bool FResizing = false;
};

class TFormWindow final : public TPeered<Fl_Double_Window> {
public:
    TFormWindow(int x, int y, int w, int h) : TPeered<Fl_Double_Window>(x, y, w, h) {
        callback(CloseCallback);
    }
    void resize(int x, int y, int w, int h) override {
        TPeered<Fl_Double_Window>::resize(x, y, w, h);
        auto* peer = static_cast<TFormPeer*>(PeerOf(this));
        if (!peer || peer->Resizing() || !shown()) return;
        // The user moved or sized the window: the form follows. Its OnResize, or its controls',
        // may free it, and with it this mirror: it is held until the mirror is done.
        const TComponentHold hold(peer->Form());
        peer->SetResizing(true);
        Guarded([&] { peer->Form()->SetBounds(x, y, w, h); });
        peer->SetResizing(false);
    }

private:
    static void CloseCallback(Fl_Widget* w, void*) {
        // FLTK closes a window on an Escape that nothing took; a form closes on Escape only
        // through its Cancel button (the forms layer's dialog keys).
        if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
        if (auto* peer = static_cast<TFormPeer*>(PeerOf(w))) Guarded([&] { peer->Form()->Close(); });
    }
};

// The form peer of a top-level window, nullptr for windows that are not forms (message boxes,
// file choosers, tooltips).
TFormPeer* FormPeerOf(Fl_Window* w) {
    auto* window = dynamic_cast<TFormWindow*>(w);
    return window ? static_cast<TFormPeer*>(PeerOf(window)) : nullptr;
}

TFormPeer::TFormPeer(TCustomForm* Form) : TFltkPeer(Form) {
    Fl_Group::current(nullptr);
    auto* window = new TFormWindow(Form->Left(), Form->Top(), std::max(Form->Width(), 1),
                                   std::max(Form->Height(), 1));
    window->end();
    window->clear_visible();
    Fl_Group::current(nullptr);
    FMenuBar = new Fl_Menu_Bar(0, 0, window->w(), 0);
    FMenuBar->hide();
    window->add(FMenuBar);
    Attach(window);
    BuildMenu();
}

TFormPeer::~TFormPeer() {
    Fl::remove_timeout(MenuTimeout, this);
    if (FWidget && FMenuBar) FWidget->as_group()->remove(FMenuBar);
    delete FMenuBar;
}

void TFormPeer::SyncGeometry() {
    Fl_Window* w = FWidget->as_window();
    const TCustomForm* f = Form();
    if (!FResizing && (w->x() != f->Left() || w->y() != f->Top() || w->w() != f->Width() ||
                       w->h() != f->Height())) {
        FResizing = true;
        w->resize(f->Left(), f->Top(), std::max(f->Width(), 1), std::max(f->Height(), 1));
        FResizing = false;
    }
    if (FMenuBar) FMenuBar->resize(0, 0, w->w(), f->MenuHeight());
}

void TFormPeer::SyncOwn() {
    Fl_Window* w = FWidget->as_window();
    TCustomForm* f = Form();
    w->copy_label(f->Caption().c_str());
    w->color(ToFl(f->Color()));
    const bool fixed = f->BorderStyle() == bsDialog || f->BorderStyle() == bsSingle ||
                       f->BorderStyle() == bsToolWindow;
    if (fixed) w->size_range(f->Width(), f->Height(), f->Width(), f->Height());
    else w->size_range(100, 50);
    if (!w->shown()) w->border(f->BorderStyle() != bsNone);
}

void TFormPeer::SyncVisible() {
    Fl_Window* w = FWidget->as_window();
    TCustomForm* f = Form();
    if (f->Visible() && !w->shown()) {
        if (f->Modal()) w->set_modal();
        else w->set_non_modal();
        w->show();
    } else if (!f->Visible() && w->shown()) {
        w->hide();
    }
}

void TFormPeer::ScheduleMenu() {
    // Rebuilt from the message loop: a menu callback may be running now.
    if (FMenuScheduled) return;
    FMenuScheduled = true;
    Fl::add_timeout(0.0, MenuTimeout, this);
}

void TFormPeer::MenuTimeout(void* data) {
    auto* peer = static_cast<TFormPeer*>(data);
    peer->FMenuScheduled = false;
    peer->BuildMenu();
}

void TFormPeer::AddItems(TMenuItem* item, const std::string& path) {
    std::vector<TMenuItem*> children;
    for (int i = 0; i < item->Count(); ++i) children.push_back(item->Items(i));
    for (size_t i = 0; i < children.size(); ++i) {
        TMenuItem* child = children[i];
        if (child->IsLine()) continue;
        const std::string label = path + MenuLabel(child->Caption());
        int flags = 0;
        if (!child->Enabled()) flags |= FL_MENU_INACTIVE;
        if (!child->Visible()) flags |= FL_MENU_INVISIBLE;
        if (child->RadioItem()) flags |= FL_MENU_RADIO;
        else if (child->Checked()) flags |= FL_MENU_TOGGLE;
        if (child->Checked()) flags |= FL_MENU_VALUE;
        if (i + 1 < children.size() && children[i + 1]->IsLine()) flags |= FL_MENU_DIVIDER;
        if (child->Count() > 0) {
            FMenuBar->add(label.c_str(), 0, nullptr, nullptr, flags | FL_SUBMENU);
            AddItems(child, label + "/");
        } else {
            FMenuItems.push_back(child);
            FMenuBar->add(label.c_str(), FltkShortcut(child->ShortCut()), MenuCallback, child, flags);
        }
    }
}

void TFormPeer::BuildMenu() {
    if (!FMenuBar) return;
    FMenuBar->clear();
    FMenuItems.clear();
    TMainMenu* menu = Form()->Menu();
    if (menu) AddItems(menu->Items(), "");
    if (Form()->MenuHeight() > 0) FMenuBar->show();
    else FMenuBar->hide();
    SyncGeometry();
    FMenuBar->redraw();
}

void TFormPeer::MenuCallback(Fl_Widget* w, void* data) {
    auto* peer = static_cast<TFormPeer*>(PeerOf(w->parent()));
    auto* item = static_cast<TMenuItem*>(data);
    if (!peer) return;
    const auto& items = peer->FMenuItems;
    if (std::find(items.begin(), items.end(), item) == items.end()) return;
    peer->ScheduleMenu();  // FLTK toggled its own copy; the model decides
    Guarded([&] { item->Click(); });
}

// ---- Views: child windows with their own X visual

class TViewWindow final : public TPeered<Fl_Window> {
public:
    TViewWindow(int x, int y, int w, int h) : TPeered<Fl_Window>(x, y, w, h) {}

    void show() override {
        if (!shown()) MakeWindow();
        TPeered<Fl_Window>::show();
        if (TFltkPeer* peer = PeerOf(this); peer && shown())
            if (auto* c = dynamic_cast<TWinControl*>(peer->Control()))
                Guarded([&] { c->WindowCreated(); });
    }
    void hide() override {
        if (TFltkPeer* peer = PeerOf(this); peer && shown())
            if (auto* c = dynamic_cast<TWinControl*>(peer->Control()))
                Guarded([&] { c->WindowDestroyed(); });
        TPeered<Fl_Window>::hide();
    }
    void draw() override {
        TFltkPeer* peer = PeerOf(this);
        TControl* c = peer ? peer->Control() : nullptr;
        if (!c || c->EraseBackground()) TPeered<Fl_Window>::draw();
        if (!c) return;
        const TComponentHold hold(c);  // its paint handler may free it
        Guarded([&] { c->PaintControl(); });
        if (auto* custom = dynamic_cast<TCustomControl*>(c); custom && custom->CanvasBitmap())
            DrawBitmap(*custom->CanvasBitmap(), 0, 0);
    }

private:
    void MakeWindow() {
        TFltkPeer* peer = PeerOf(this);
        auto* c = peer ? dynamic_cast<TWinControl*>(peer->Control()) : nullptr;
        const unsigned long visualId = c ? c->WindowVisualID() : 0;
        if (visualId == 0) {
            Fl_X::make_xid(this);
            return;
        }
        XVisualInfo templ{};
        templ.visualid = visualId;
        int count = 0;
        XVisualInfo* info = XGetVisualInfo(fl_display, VisualIDMask, &templ, &count);
        if (!info || count < 1) {
            if (info) XFree(info);
            Fl_X::make_xid(this);
            return;
        }
        // The colormap lives as long as the connection; one per visual is enough.
        Colormap cmap = XCreateColormap(fl_display, RootWindow(fl_display, fl_screen),
                                        info->visual, AllocNone);
        Fl_X::make_xid(this, info, cmap);
        XFree(info);
    }
};

class TViewPeer final : public TFltkPeer {
public:
    explicit TViewPeer(TCustomControl* Control) : TFltkPeer(Control) {
        Fl_Group::current(nullptr);
        auto* w = new TViewWindow(0, 0, std::max(Control->Width(), 1), std::max(Control->Height(), 1));
        w->end();
        Attach(w);
    }
    ~TViewPeer() override {
        if (FWidget) static_cast<Fl_Window*>(FWidget)->hide();
    }
    unsigned long NativeWindow() const override {
        auto* w = static_cast<Fl_Window*>(FWidget);
        return w && w->shown() ? fl_xid(w) : 0;
    }
    void CreateWindow() override {
        // The X window exists once the form's window is shown; then this runs again.
        auto* w = static_cast<Fl_Window*>(FWidget);
        Fl_Window* top = w->top_window();
        if (top && top != w && top->shown() && w->visible()) w->show();
    }
    void DestroyWindow() override { static_cast<Fl_Window*>(FWidget)->hide(); }
    void Update() override {
        auto* w = static_cast<Fl_Window*>(FWidget);
        if (w->shown() && w->damage()) Fl::flush();
    }

protected:
    void SyncOwn() override { FWidget->color(ToFl(FControl->Color())); }
};

// ---- Containers and standard controls

class TGroupPeer final : public TFltkPeer {
public:
    explicit TGroupPeer(TWinControl* Control) : TFltkPeer(Control) {
        Fl_Group::current(nullptr);
        Attach(new TPeered<Fl_Group>(0, 0, Control->Width(), Control->Height()));
    }

protected:
    void SyncOwn() override {
        FWidget->color(ToFl(FControl->Color()));
        auto* panel = dynamic_cast<TPanel*>(FControl);
        if (!panel) {
            FWidget->box(FL_FLAT_BOX);
            return;
        }
        const TBevelCut outer = panel->BevelOuter();
        FWidget->box(outer == bvRaised ? FL_THIN_UP_BOX
                     : outer == bvLowered ? FL_THIN_DOWN_BOX : FL_FLAT_BOX);
        SyncLabel(FWidget);
        FWidget->align(FL_ALIGN_INSIDE | (panel->Alignment() == taLeftJustify ? FL_ALIGN_LEFT
                                          : panel->Alignment() == taRightJustify ? FL_ALIGN_RIGHT
                                                                                  : FL_ALIGN_CENTER));
    }
};

class TButtonPeer final : public TFltkPeer {
public:
    explicit TButtonPeer(TControl* Control) : TFltkPeer(Control) {
        Fl_Group::current(nullptr);
        Fl_Widget* w = dynamic_cast<TCheckBox*>(Control)
                           ? static_cast<Fl_Widget*>(new TPeered<Fl_Check_Button>(0, 0, 10, 10))
                           : new TPeered<Fl_Button>(0, 0, 10, 10);
        w->when(FL_WHEN_NEVER);  // clicks come from the forms layer's mouse dispatch
        Attach(w);
    }

protected:
    void SyncOwn() override {
        SyncLabel(FWidget);
        if (auto* check = dynamic_cast<TCheckBox*>(FControl)) {
            static_cast<Fl_Button*>(FWidget)->value(check->Checked() ? 1 : 0);
            FWidget->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
        } else {
            FWidget->color(ToFl(FControl->Color()));
            auto* b = static_cast<TButton*>(FControl);
            FWidget->box(b->Default() ? FL_UP_BOX : FL_THIN_UP_BOX);
        }
    }
};

class TEditPeer final : public TFltkPeer {
public:
    explicit TEditPeer(TControl* Control) : TFltkPeer(Control) {
        Fl_Group::current(nullptr);
        Fl_Input* w = new TPeered<Fl_Input>(0, 0, 10, 10);
        w->when(FL_WHEN_CHANGED);
        w->callback(Changed);
        Attach(w);
    }
    bool Editing() const override { return true; }

protected:
    void SyncOwn() override {
        auto* input = static_cast<Fl_Input*>(FWidget);
        input->color(ToFl(FControl->Color()));
        input->textfont(FontOf(FControl->Font()));
        input->textsize(SizeOf(FControl->Font()));
        auto* edit = static_cast<TEdit*>(FControl);
        const std::string text = edit->Text();
        input->readonly(edit->ReadOnly() ? 1 : 0);
        // A read-only field shows no text cursor: FLTK's would sit under the text like a tail.
        input->cursor_color(edit->ReadOnly() ? input->color() : FL_FOREGROUND_COLOR);
        input->maximum_size(edit->MaxLength() > 0 ? edit->MaxLength() : 32767);
        // The user's own typing is not written back: the lines drop a trailing line break
        // that the user may be about to continue.
        if (!FApplying && text != input->value()) input->value(text.c_str());
    }

private:
    static void Changed(Fl_Widget* w, void*) {
        auto* peer = static_cast<TEditPeer*>(PeerOf(w));
        if (!peer) return;
        const std::string value = static_cast<Fl_Input*>(w)->value();
        peer->FApplying = true;
        Guarded([&] { peer->Control()->SetText(value); });
        // The handler may have freed the control and this peer; the widget outlives it until
        // the loop deletes it.
        if (PeerOf(w) == peer) peer->FApplying = false;
    }
    bool FApplying = false;
};

// A memo is a text editor with its own buffer, so it scrolls and wraps as ScrollBars and
// WordWrap say. A read-only memo still scrolls, selects and copies, but takes no edits.
class TMemoEditor final : public TPeered<Fl_Text_Editor> {
public:
    TMemoEditor() : TPeered<Fl_Text_Editor>(0, 0, 10, 10) { buffer(new Fl_Text_Buffer); }
    ~TMemoEditor() override {
        // The buffer goes first; the base then finds none to detach from.
        Fl_Text_Buffer* text = mBuffer;
        text->remove_modify_callback(buffer_modified_cb, this);
        text->remove_predelete_callback(buffer_predelete_cb, this);
        mBuffer = nullptr;
        delete text;
    }
    bool readOnly = false;

    int handle(int e) override {
        if (readOnly && (e == FL_PASTE || e == FL_DND_RELEASE)) return 0;
        if (readOnly && e == FL_KEYBOARD && !Browsing(Fl::event_key(), Fl::event_state())) return 0;
        return TPeered<Fl_Text_Editor>::handle(e);
    }

private:
    static bool Browsing(int key, int state) {
        switch (key) {
        case FL_Left: case FL_Right: case FL_Up: case FL_Down:
        case FL_Page_Up: case FL_Page_Down: case FL_Home: case FL_End:
            return true;
        default:
            return (state & FL_CTRL) && (key == 'c' || key == 'a');
        }
    }
};

class TMemoPeer final : public TFltkPeer {
public:
    explicit TMemoPeer(TMemo* Control) : TFltkPeer(Control) {
        Fl_Group::current(nullptr);
        auto* w = new TMemoEditor;
        w->when(FL_WHEN_CHANGED);
        w->callback(Changed);
        FDefaultScrollBarWidth = w->scrollbar_width();
        Attach(w);
    }
    bool Editing() const override { return true; }

protected:
    void SyncOwn() override {
        auto* editor = static_cast<TMemoEditor*>(FWidget);
        auto* memo = static_cast<TMemo*>(FControl);
        editor->color(ToFl(memo->Color()));
        editor->textfont(FontOf(memo->Font()));
        editor->textsize(SizeOf(memo->Font()));
        editor->readOnly = memo->ReadOnly();
        editor->wrap_mode(memo->WrapsLines() ? Fl_Text_Display::WRAP_AT_BOUNDS
                                             : Fl_Text_Display::WRAP_NONE, 0);
        // FLTK shows a bar only while the text overflows; ssNone shows none at all.
        editor->scrollbar_width(memo->ScrollBars() == ssNone ? 0 : FDefaultScrollBarWidth);
        // The user's own typing is not written back (see TEditPeer).
        if (FApplying) return;
        const std::string text = LfText(memo->Lines()->Text());
        char* shown = editor->buffer()->text();
        if (text != shown) editor->buffer()->text(text.c_str());
        free(shown);
    }

private:
    static void Changed(Fl_Widget* w, void*) {
        auto* peer = static_cast<TMemoPeer*>(PeerOf(w));
        if (!peer) return;
        char* shown = static_cast<TMemoEditor*>(w)->buffer()->text();
        const std::string value = shown;
        free(shown);
        peer->FApplying = true;
        Guarded([&] { static_cast<TMemo*>(peer->Control())->Lines()->SetText(value); });
        if (PeerOf(w) == peer) peer->FApplying = false;
    }
    bool FApplying = false;
    int FDefaultScrollBarWidth = 0;
};

// A combo box: FLTK's field with an arrow button. The arrow drops the list under the whole
// field, as wide as it at least; FLTK's own button would drop it from the arrow's left edge,
// running off the window's right side.
class TComboWidget final : public TPeered<Fl_Input_Choice> {
public:
    TComboWidget() : TPeered<Fl_Input_Choice>(0, 0, 10, 10) {}

    int handle(int e) override {
        Fl_Menu_Button* arrow = menubutton();
        TFltkPeer* peer = PeerOf(this);
        if (e != FL_PUSH || !peer || !Fl::event_inside(arrow) || !arrow->active_r())
            return TPeered<Fl_Input_Choice>::handle(e);
        Guarded([&] { FocusClickedControl(peer->Control()); });
        ShowList();
        return 1;
    }

    // Drops the list under the field with the selected item current, and runs until the user
    // picks an item (which becomes the selection) or leaves the list.
    void ShowList() {
        Fl_Menu_Button* arrow = menubutton();
        if (arrow->size() <= 1 || !arrow->active_r()) return;  // the terminator alone: no items
        TFltkPeer* peer = PeerOf(this);
        auto* combo = peer ? dynamic_cast<TComboBox*>(peer->Control()) : nullptr;
        const int index = combo ? combo->ItemIndex() : -1;
        const bool listed = index >= 0 && index < arrow->size() - 1;
        const Fl_Menu_Item* current = listed ? arrow->menu() + index : nullptr;
        Fl_Widget_Tracker alive(arrow);
        const Fl_Menu_Item* item = arrow->menu()->pulldown(x(), y(), w(), h(), current, arrow);
        // Picking runs the change handler, which may free the control and this widget.
        if (alive.exists()) arrow->picked(item);
    }
};

class TComboPeer final : public TFltkPeer {
public:
    explicit TComboPeer(TComboBox* Control) : TFltkPeer(Control) {
        Fl_Group::current(nullptr);
        auto* w = new TComboWidget;
        w->when(FL_WHEN_CHANGED);
        w->callback(Changed);
        Attach(w);
    }
    bool Editing() const override { return true; }
    // The field and the arrow are the combo box's own parts; no control goes inside it.
    Fl_Group* Container() override { return nullptr; }
    void DropDown() override {
        if (FWidget && FWidget->visible_r()) static_cast<TComboWidget*>(FWidget)->ShowList();
    }

protected:
    void SyncOwn() override {
        auto* combo = static_cast<TComboBox*>(FControl);
        auto* w = static_cast<Fl_Input_Choice*>(FWidget);
        std::vector<std::string> items;
        for (int i = 0; i < combo->Items()->Count(); ++i) items.push_back(combo->Items()->Strings(i));
        if (items != FItems) {
            FItems = items;
            w->clear();
            for (const std::string& s : items) w->add(MenuLabel(s).c_str());
        }
        w->input()->readonly(combo->Style() == csDropDownList ? 1 : 0);
        w->input()->color(ToFl(combo->Color()));
        if (combo->Text() != w->value()) w->value(combo->Text().c_str());
    }

private:
    static void Changed(Fl_Widget* w, void*) {
        TFltkPeer* peer = PeerOf(w);
        if (!peer) return;
        const std::string value = static_cast<Fl_Input_Choice*>(w)->value();
        Guarded([&] { static_cast<TComboBox*>(peer->Control())->EditText(value); });
    }
    std::vector<std::string> FItems;
};

// A slider with the track bar's tick marks along its bottom (right) edge: every Frequency
// steps from Min with tsAuto, the two ends with tsManual, none with tsNone.
class TTickedSlider final : public TPeered<Fl_Slider> {
public:
    TTickedSlider() : TPeered<Fl_Slider>(0, 0, 10, 10) {}
    TTickStyle tickStyle = tsAuto;
    int frequency = 1;

protected:
    void draw() override {
        TPeered<Fl_Slider>::draw();
        if (tickStyle == tsNone || maximum() <= minimum()) return;
        const bool vertical = type() == FL_VERT_NICE_SLIDER;
        const int X = x() + Fl::box_dx(box()), Y = y() + Fl::box_dy(box());
        const int W = w() - Fl::box_dw(box()), H = h() - Fl::box_dh(box());
        const int length = vertical ? H : W, across = vertical ? W : H;
        const int knob = std::max(static_cast<int>(slider_size() * length + 0.5), across);
        const int track = length - knob;
        if (track <= 0) return;
        const double range = maximum() - minimum();
        // At most one tick per pixel, so a wide range with a small frequency stays cheap.
        const double step = tickStyle == tsAuto && frequency > 0 ? std::max<double>(frequency, range / track)
                                                                  : range;
        fl_color(FL_DARK3);
        for (double v = 0; v <= range + 1e-9; v += step) {
            const int at = (vertical ? Y : X) + knob / 2 + static_cast<int>(v / range * track + 0.5);
            if (vertical) fl_line(X + W - 4, at, X + W - 1, at);
            else fl_line(at, Y + H - 4, at, Y + H - 1);
        }
    }
};

class TTrackBarPeer final : public TFltkPeer {
public:
    explicit TTrackBarPeer(TTrackBar* Control) : TFltkPeer(Control) {
        Fl_Group::current(nullptr);
        auto* w = new TTickedSlider;
        w->step(1);
        w->when(FL_WHEN_CHANGED);
        w->callback(Changed);
        Attach(w);
    }

protected:
    void SyncOwn() override {
        auto* bar = static_cast<TTrackBar*>(FControl);
        auto* w = static_cast<Fl_Slider*>(FWidget);
        w->type(bar->Orientation() == trVertical ? FL_VERT_NICE_SLIDER : FL_HOR_NICE_SLIDER);
        w->bounds(bar->Min(), bar->Max());
        static_cast<TTickedSlider*>(w)->tickStyle = bar->TickStyle();
        static_cast<TTickedSlider*>(w)->frequency = bar->Frequency();
        w->value(bar->Position());
        w->color(ToFl(bar->Color()));
    }

private:
    static void Changed(Fl_Widget* w, void*) {
        TFltkPeer* peer = PeerOf(w);
        if (!peer) return;
        const double v = static_cast<Fl_Slider*>(w)->value();
        Guarded([&] {
            static_cast<TTrackBar*>(peer->Control())
                ->SetPosition(static_cast<int>(std::lround(std::clamp(v, -2e9, 2e9))));
        });
    }
};

class TProgressPeer final : public TFltkPeer {
public:
    explicit TProgressPeer(TProgressBar* Control) : TFltkPeer(Control) {
        Fl_Group::current(nullptr);
        auto* w = new TPeered<Fl_Progress>(0, 0, 10, 10);
        w->selection_color(fl_rgb_color(0, 120, 215));
        Attach(w);
    }

protected:
    void SyncOwn() override {
        auto* bar = static_cast<TProgressBar*>(FControl);
        auto* w = static_cast<Fl_Progress*>(FWidget);
        w->minimum(static_cast<float>(bar->Min()));
        w->maximum(static_cast<float>(bar->Max()));
        w->value(static_cast<float>(bar->Position()));
    }
};

// While one lives, FLTK's text drawing and measuring take '&' as the mark of the next letter,
// which it underlines, and "&&" as one '&': how labels show their captions.
class TAccelText {
public:
    TAccelText() : FSaved(fl_draw_shortcut) { fl_draw_shortcut = 1; }
    ~TAccelText() { fl_draw_shortcut = FSaved; }
    TAccelText(const TAccelText&) = delete;
    TAccelText& operator=(const TAccelText&) = delete;

private:
    char FSaved;
};

// Up-down buttons and every graphic control draw themselves.
class TDrawnWidget final : public TPeered<Fl_Widget> {
public:
    TDrawnWidget() : TPeered<Fl_Widget>(0, 0, 10, 10) {}

    int handle(int e) override {
        TFltkPeer* peer = PeerOf(this);
        auto* updown = peer ? dynamic_cast<TUpDown*>(peer->Control()) : nullptr;
        if (updown && e == FL_PUSH) {
            const bool first = updown->Orientation() == udVertical ? Fl::event_y() < y() + h() / 2
                                                                    : Fl::event_x() >= x() + w() / 2;
            Guarded([&] { updown->ClickButton(first ? btNext : btPrev); });
            return 1;
        }
        return TPeered<Fl_Widget>::handle(e);
    }

    void draw() override {
        TFltkPeer* peer = PeerOf(this);
        TControl* c = peer ? peer->Control() : nullptr;
        if (!c) return;
        fl_push_clip(x(), y(), w(), h());
        Guarded([&] { Draw(c); });
        fl_pop_clip();
    }

private:
    void Draw(TControl* c) {
        if (auto* label = dynamic_cast<TLabel*>(c)) DrawLabel(label);
        else if (auto* bevel = dynamic_cast<TBevel*>(c)) DrawBevel(bevel);
        else if (auto* shape = dynamic_cast<TShape*>(c)) DrawShape(shape);
        else if (auto* image = dynamic_cast<TImage*>(c)) DrawImage(image);
        else if (auto* updown = dynamic_cast<TUpDown*>(c)) DrawUpDown(updown);
        else c->PaintControl();
    }
    void DrawLabel(TLabel* label) {
        if (!label->Transparent()) fl_rectf(x(), y(), w(), h(), ToFl(label->Color()));
        TFont* font = label->Font();
        fl_font(FontOf(font), SizeOf(font));
        fl_color(ToFl(font->Color()));
        Fl_Align align = FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_CLIP;
        align |= label->Alignment() == taCenter ? 0
                 : label->Alignment() == taRightJustify ? FL_ALIGN_RIGHT : FL_ALIGN_LEFT;
        if (label->WordWrap()) align |= FL_ALIGN_WRAP;
        TAccelText accel;
        fl_draw(label->Caption().c_str(), x(), y(), w(), h(), align);
        if (font->Style().Contains(fsUnderline)) {
            int tw = 0, th = 0;
            fl_measure(label->Caption().c_str(), tw, th);
            const int base = y() + fl_height() - fl_descent() + 1;
            fl_line(x(), base, x() + std::min(tw, w()), base);
        }
    }
    void DrawBevel(TBevel* bevel) {
        const Fl_Color dark = fl_rgb_color(160, 160, 160), light = FL_WHITE;
        const Fl_Color first = bevel->Style() == bsLowered ? dark : light;
        const Fl_Color second = bevel->Style() == bsLowered ? light : dark;
        const int r = x() + w() - 1, b = y() + h() - 1;
        auto pair = [&](int x1, int y1, int x2, int y2, int dx, int dy) {
            fl_color(first);
            fl_line(x1, y1, x2, y2);
            fl_color(second);
            fl_line(x1 + dx, y1 + dy, x2 + dx, y2 + dy);
        };
        switch (bevel->Shape()) {
        case bsTopLine: pair(x(), y(), r, y(), 0, 1); break;
        case bsBottomLine: pair(x(), b - 1, r, b - 1, 0, 1); break;
        case bsLeftLine: pair(x(), y(), x(), b, 1, 0); break;
        case bsRightLine: pair(r - 1, y(), r - 1, b, 1, 0); break;
        case bsSpacer: break;
        default:
            fl_color(first);
            fl_rect(x(), y(), w() - 1, h() - 1);
            fl_color(second);
            fl_rect(x() + 1, y() + 1, w() - 1, h() - 1);
            break;
        }
    }
    void DrawShape(TShape* shape) {
        int sx = x(), sy = y(), sw = w(), sh = h();
        const TShapeType type = shape->Shape();
        if (type == stSquare || type == stRoundSquare || type == stCircle) {
            const int side = std::min(sw, sh);
            sx += (sw - side) / 2;
            sy += (sh - side) / 2;
            sw = sh = side;
        }
        const bool round = type == stEllipse || type == stCircle;
        if (shape->Brush()->Style() != bsClear) {
            fl_color(ToFl(shape->Brush()->Color()));
            if (round) fl_pie(sx, sy, sw, sh, 0, 360);
            else fl_rectf(sx, sy, sw, sh);
        }
        if (shape->Pen()->Style() != psClear) {
            fl_color(ToFl(shape->Pen()->Color()));
            fl_line_style(FL_SOLID, shape->Pen()->Width());
            if (round) fl_arc(sx, sy, sw, sh, 0, 360);
            else fl_rect(sx, sy, sw, sh);
            fl_line_style(0);
        }
    }
    void DrawImage(TImage* image) {
        TPicture* picture = image->Picture();
        if (picture->Width() <= 0 || picture->Height() <= 0) return;
        const TRect dest = image->DestRect();
        DrawBitmap(*picture->Bitmap(), x() + dest.Left, y() + dest.Top, dest.Width(), dest.Height());
    }
    void DrawUpDown(TUpDown* updown) {
        const bool vertical = updown->Orientation() == udVertical;
        const int hw = vertical ? w() : w() / 2, hh = vertical ? h() / 2 : h();
        fl_draw_box(FL_THIN_UP_BOX, x(), y(), hw, hh, FL_BACKGROUND_COLOR);
        fl_draw_box(FL_THIN_UP_BOX, vertical ? x() : x() + hw, vertical ? y() + hh : y(),
                    vertical ? w() : w() - hw, vertical ? h() - hh : h(), FL_BACKGROUND_COLOR);
        fl_color(FL_FOREGROUND_COLOR);
        fl_draw(vertical ? "@-18>" : "@-1<", x(), y(), hw, hh, FL_ALIGN_CENTER);
        fl_draw(vertical ? "@-12>" : "@-1>", vertical ? x() : x() + hw, vertical ? y() + hh : y(),
                vertical ? w() : w() - hw, vertical ? h() - hh : h(), FL_ALIGN_CENTER);
    }
};

class TDrawnPeer final : public TFltkPeer {
public:
    explicit TDrawnPeer(TControl* Control) : TFltkPeer(Control) {
        Fl_Group::current(nullptr);
        Attach(new TDrawnWidget());
    }

protected:
    void SyncOwn() override {
        auto* label = dynamic_cast<TLabel*>(FControl);
        if (label && label->AutoSize() && !label->WordWrap()) {
            fl_font(FontOf(label->Font()), SizeOf(label->Font()));
            TAccelText accel;
            int tw = 0, th = 0;
            fl_measure(label->Caption().c_str(), tw, th, 0);
            if (tw != label->Width() || th != label->Height())
                label->SetBounds(label->Left(), label->Top(), tw, th);
        }
        Invalidate();
    }
};

// ---------------------------------------------------------------------------------------------
// The back end

class TFltkBackend final : public TBackend {
public:
    TFltkBackend() {
        // The process's one X connection, which the OpenGL platform uses too. FLTK would
        // otherwise open a second one of its own.
        if (!fl_display && gl::X11Display()) fl_open_display(gl::X11Display());
        Fl::visual(FL_RGB);
        // File dialogs are FLTK's own: the same on every machine, and quiet. The desktop
        // toolkit's dialog, where installed, fills standard error with its warnings.
        Fl::option(Fl::OPTION_FNFC_USES_GTK, false);
        Fl::event_dispatch(Dispatch);
    }
    ~TFltkBackend() override {
        Fl::event_dispatch(nullptr);
        Fl::remove_timeout(RunPosted, this);
    }

    bool IsHeadless() const override { return false; }

    std::unique_ptr<TControlPeer> CreatePeer(TControl* c) override {
        if (auto* form = dynamic_cast<TCustomForm*>(c)) return std::make_unique<TFormPeer>(form);
        if (auto* combo = dynamic_cast<TComboBox*>(c)) return std::make_unique<TComboPeer>(combo);
        if (auto* bar = dynamic_cast<TTrackBar*>(c)) return std::make_unique<TTrackBarPeer>(bar);
        if (auto* bar = dynamic_cast<TProgressBar*>(c)) return std::make_unique<TProgressPeer>(bar);
        if (dynamic_cast<TButton*>(c) || dynamic_cast<TCheckBox*>(c))
            return std::make_unique<TButtonPeer>(c);
        if (auto* memo = dynamic_cast<TMemo*>(c)) return std::make_unique<TMemoPeer>(memo);
        if (dynamic_cast<TEdit*>(c)) return std::make_unique<TEditPeer>(c);
        if (dynamic_cast<TUpDown*>(c)) return std::make_unique<TDrawnPeer>(c);
        if (OwnsWindow(c)) return std::make_unique<TViewPeer>(static_cast<TCustomControl*>(c));
        if (auto* win = dynamic_cast<TWinControl*>(c)) return std::make_unique<TGroupPeer>(win);
        return std::make_unique<TDrawnPeer>(c);
    }

    bool ProcessMessage() override {
        const bool pending = Fl::ready() != 0;
        Fl::check();
        return pending;
    }
    void WaitMessage() override { Fl::wait(1e20); }
    bool HasMessages() const override { return Fl::ready() != 0; }

    void PostAction(std::function<void()> Action) override {
        FActions.push_back(std::move(Action));
        Fl::add_timeout(0.0, RunPosted, this);
    }

    int MessageBox(const std::string& Text, const std::string& Caption, int Flags) override {
        fl_message_title(Caption.c_str());
        const int buttons = Flags & 0xF;
        const char* text = Text.c_str();
        switch (buttons) {
        case MB_OKCANCEL: return fl_choice("%s", fl_cancel, fl_ok, nullptr, text) == 1 ? IDOK : IDCANCEL;
        case MB_YESNO: return fl_choice("%s", fl_no, fl_yes, nullptr, text) == 1 ? IDYES : IDNO;
        case MB_YESNOCANCEL: {
            const int r = fl_choice("%s", fl_cancel, fl_yes, fl_no, text);
            return r == 1 ? IDYES : r == 2 ? IDNO : IDCANCEL;
        }
        case MB_RETRYCANCEL:
            return fl_choice("%s", fl_cancel, "Retry", nullptr, text) == 1 ? IDRETRY : IDCANCEL;
        case MB_ABORTRETRYIGNORE: {
            const int r = fl_choice("%s", "Abort", "Retry", "Ignore", text);
            return r == 1 ? IDRETRY : r == 2 ? IDIGNORE : IDABORT;
        }
        default:
            if ((Flags & 0xF0) == MB_ICONERROR || (Flags & 0xF0) == MB_ICONWARNING) fl_alert("%s", text);
            else fl_message("%s", text);
            return IDOK;
        }
    }

    bool ExecuteFileDialog(TOpenDialog* Dialog, bool Save) override {
        Fl_Native_File_Chooser chooser;
        chooser.type(Save ? Fl_Native_File_Chooser::BROWSE_SAVE_FILE
                          : Fl_Native_File_Chooser::BROWSE_FILE);
        if (!Dialog->Title().empty()) chooser.title(Dialog->Title().c_str());
        std::string filter;
        for (const TFilterEntry& e : ParseFilter(Dialog->Filter())) {
            std::string patterns;
            for (const std::string& p : e.Patterns) patterns += (patterns.empty() ? "" : ",") + p;
            if (!filter.empty()) filter += "\n";
            // The chooser shows the patterns in brackets right after the description.
            filter += DescriptionWithoutPatterns(e) + " \t" +
                      (e.Patterns.size() > 1 ? "{" + patterns + "}" : patterns);
        }
        if (!filter.empty()) {
            chooser.filter(filter.c_str());
            chooser.filter_value(std::max(Dialog->FilterIndex() - 1, 0));
        }
        if (!Dialog->InitialDir().empty()) chooser.directory(Dialog->InitialDir().c_str());
        if (!Dialog->FileName().empty()) chooser.preset_file(Dialog->FileName().c_str());
        if (Save && Dialog->Options().Contains(ofOverwritePrompt))
            chooser.options(Fl_Native_File_Chooser::SAVEAS_CONFIRM);
        if (chooser.show() != 0 || !chooser.filename() || !*chooser.filename()) return false;
        Dialog->SetFileName(Dialog->WithDefaultExt(chooser.filename()));
        Dialog->SetFilterIndex(chooser.filter_value() + 1);
        return true;
    }

    bool ExecuteColorDialog(TColorDialog* Dialog) override {
        const TColor rgb = ColorToRGB(Dialog->Color());
        uchar r = GetRValue(rgb), g = GetGValue(rgb), b = GetBValue(rgb);
        if (!fl_color_chooser("Color", r, g, b)) return false;
        Dialog->SetColor(RGB(r, g, b));
        return true;
    }

    int ScreenWidth() const override { return Fl::w(); }
    int ScreenHeight() const override { return Fl::h(); }

    void SetScreenCursor(TCursor Cursor) override {
        for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
            w->cursor(CursorOf(Cursor));
        Fl::flush();
    }

    void MenuChanged(TCustomForm* Form) override {
        if (auto* peer = dynamic_cast<TFormPeer*>(Form->Peer())) peer->ScheduleMenu();
    }

private:
    static void RunPosted(void* data) {
        auto* self = static_cast<TFltkBackend*>(data);
        if (self->FActions.empty()) return;
        std::function<void()> action = std::move(self->FActions.front());
        self->FActions.pop_front();
        Guarded(action);
    }

    // Keys go through the forms layer first (menu shortcuts, dialog keys, KeyPreview, the
    // focused control); text-editing widgets then get what is left. An open list or menu
    // (which grabs the input) takes them all. Afterwards FLTK's focus, which draws the focus
    // ring, is back on the control that receives the keys.
    static int Dispatch(int event, Fl_Window* window) {
        if ((event == FL_FOCUS || event == FL_UNFOCUS) && window) return Activation(event, window);
        if (event == FL_PUSH && window && !Fl::grab()) {
            const int result = Fl::handle_(event, window);
            KeepFocusOnActiveControl(window);
            return result;
        }
        if ((event != FL_KEYDOWN && event != FL_KEYUP) || !window || Fl::grab())
            return Fl::handle_(event, window);
        const int result = DispatchKey(event, window);
        KeepFocusOnActiveControl(window);
        return result;
    }

    // FLTK's own widgets move its focus on keys and clicks they do not take themselves (Return
    // or an arrow in a field goes on to the next widget); the forms layer's active control
    // decides where it is.
    static void KeepFocusOnActiveControl(Fl_Window* window) {
        // The handlers may have freed the form: its window then has no peer any more.
        TFormPeer* formPeer = FormPeerOf(window->top_window());
        TWinControl* active = formPeer ? formPeer->Form()->ActiveControl() : nullptr;
        if (active && active->Peer()) Guarded([&] { active->Peer()->SetFocus(); });
    }

    static int DispatchKey(int event, Fl_Window* window) {
        TFormPeer* formPeer = FormPeerOf(window->top_window());
        if (!formPeer) return Fl::handle_(event, window);
        TCustomForm* form = formPeer->Form();
        TWinControl* target = form->ActiveControl() ? form->ActiveControl() : form;
        // The key's handlers, and FLTK's own editing, may free the control: each step but the
        // last holds it, and the key goes no further once it goes.
        auto* targetPeer = dynamic_cast<TFltkPeer*>(target->Peer());
        const bool editing = targetPeer && targetPeer->Editing();
        const uint16_t vk = VkFromFltk(Fl::event_key());
        const TShiftState shift = ShiftFromFltk(Fl::event_state());
        const std::string text = Fl::event_text() ? Fl::event_text() : "";
        int result = 1;
        Guarded([&] {
            if (event == FL_KEYUP) {
                if (vk && !StaysAfter(target, [&] { SendKeyUp(target, vk, shift); })) return;
                if (editing) result = Fl::handle_(event, window);
                return;
            }
            bool handled = false;
            if (vk && (!StaysAfter(target, [&] { handled = SendKeyDown(target, vk, shift); }) || handled)) return;
            if ((editing || shift.Contains(ssAlt)) && !StaysAfter(target, [&] { result = Fl::handle_(event, window); }))
                return;
            if (text.size() == 1 && !shift.Contains(ssCtrl) && !shift.Contains(ssAlt))
                SendKeyPress(target, text[0]);
        });
        return result;
    }

    // The window manager's focus: a form that gets it becomes active, and the application
    // stays active while focus moves between its own windows.
    static int Activation(int event, Fl_Window* window) {
        const int result = Fl::handle_(event, window);
        auto* self = static_cast<TFltkBackend*>(&Backend());
        const unsigned serial = ++self->FFocusSerial;
        Guarded([&] {
            if (event == FL_FOCUS) {
                Application->SetActive(true);
                // Looked up after the application's OnActivate, which may free the form.
                if (TFormPeer* formPeer = window == window->top_window() ? FormPeerOf(window) : nullptr)
                    formPeer->Form()->Activate();
            } else {
                self->PostAction([self, serial] {
                    if (self->FFocusSerial == serial) Application->SetActive(false);
                });
            }
        });
        return result;
    }

    std::deque<std::function<void()>> FActions;
    unsigned FFocusSerial = 0;
    TFltkFonts FFonts;

    friend TFltkFonts& Fonts();
};

TFltkFonts& Fonts() { return static_cast<TFltkBackend&>(Backend()).FFonts; }

} // namespace

std::unique_ptr<TBackend> CreateFltkBackend() { return std::make_unique<TFltkBackend>(); }

} // namespace vcl
