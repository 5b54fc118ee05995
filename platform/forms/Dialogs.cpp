/*
 * Splits file dialog filter strings into described pattern lists, matches file names against those
 * patterns, and runs the open, save and colour dialogs through the back end. A filter string
 * alternates descriptions and ';'-separated pattern lists, all joined by '|'. ParseFilter pairs
 * them into entries, DescriptionWithoutPatterns strips a shown pattern list from a description,
 * and MatchesPattern tests one name against one pattern. Each dialog holds itself while the back
 * end runs it, and the answer is left stored in the component.
 */
#include "forms/Dialogs.h"

#include <cctype>

#include "classes/TypInfo.h"
#include "forms/Backend.h"
#include "forms/Forms.h"

namespace vcl {

namespace {
// The names under which the Options set is streamed.
std::vector<std::string> OpenOptionNames() {
    return {"ofReadOnly", "ofOverwritePrompt", "ofHideReadOnly", "ofNoChangeDir", "ofShowHelp",
            "ofNoValidate", "ofAllowMultiSelect", "ofExtensionDifferent", "ofPathMustExist",
            "ofFileMustExist", "ofCreatePrompt", "ofShareAware", "ofNoReadOnlyReturn",
            "ofNoTestFileCreate", "ofNoNetworkButton", "ofNoLongNames", "ofOldStyleDialog",
            "ofNoDereferenceLinks", "ofEnableIncludeNotify", "ofEnableSizing"};
}

// Empty parts are kept: "a||b" gives "a", "", "b", and an empty string gives one empty part.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t end = s.find(sep, start);
        parts.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

// A string of only whitespace gives an empty string.
std::string Trimmed(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// Iterative wildcard match (no recursion, linear in practice).
bool Wildcard(const char* s, const char* p) {
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*s) {
        if (*p == '?' || std::tolower(static_cast<unsigned char>(*p)) ==
                             std::tolower(static_cast<unsigned char>(*s))) {
            ++s;
            ++p;
        } else if (*p == '*') {
            star = p++;
            resume = s;
        } else if (star) {
            p = star + 1;
            s = ++resume;
        } else {
            return false;
        }
    }
    while (*p == '*') ++p;
    return *p == 0;
}
} // namespace

std::vector<TFilterEntry> ParseFilter(const std::string& Filter) {
    std::vector<TFilterEntry> entries;
    if (Filter.empty()) return entries;
    const std::vector<std::string> parts = Split(Filter, '|');
    // Parts are taken in pairs, so a last description with no pattern part is dropped. "Text
    // (*.txt)|*.txt;*.log|All|*.*" gives two entries.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        TFilterEntry e;
        e.Description = parts[i];
        for (const std::string& p : Split(parts[i + 1], ';'))
            if (!Trimmed(p).empty()) e.Patterns.push_back(Trimmed(p));
        // Entries whose patterns are all blank are dropped.
        if (!e.Patterns.empty()) entries.push_back(std::move(e));
    }
    return entries;
}

// Example: "Text files (*.txt)" with first pattern "*.txt" gives "Text files". The description is
// returned unchanged unless it ends in ')' and the first pattern appears after its last '('.
std::string DescriptionWithoutPatterns(const TFilterEntry& Entry) {
    const std::string& d = Entry.Description;
    const size_t open = d.rfind('(');
    if (Entry.Patterns.empty() || d.empty() || d.back() != ')' || open == std::string::npos ||
        d.find(Entry.Patterns.front(), open) == std::string::npos)
        return d;
    return Trimmed(d.substr(0, open));
}

bool MatchesPattern(const std::string& FileName, const std::string& Pattern) {
    // "*.*" means every file, with or without an extension, as on the original platform.
    if (Pattern == "*.*") return true;
    return Wildcard(FileName.c_str(), Pattern.c_str());
}

// ---------------------------------------------------------------------------------------------

VCL_IMPLEMENT_CLASS_PROPS(TOpenDialog, TComponent, [](TPropertyBuilder<TOpenDialog>& p) {
    p.String("DefaultExt", &TOpenDialog::DefaultExt, &TOpenDialog::SetDefaultExt);
    p.String("FileName", &TOpenDialog::FileName, &TOpenDialog::SetFileName);
    p.String("Filter", &TOpenDialog::Filter, &TOpenDialog::SetFilter);
    p.Integer("FilterIndex", &TOpenDialog::FilterIndex, &TOpenDialog::SetFilterIndex, 1);
    p.String("InitialDir", &TOpenDialog::InitialDir, &TOpenDialog::SetInitialDir);
    p.Set("Options", &TOpenDialog::Options, &TOpenDialog::SetOptions, OpenOptionNames(),
          (1 << ofHideReadOnly) | (1 << ofEnableSizing));
    p.String("Title", &TOpenDialog::Title, &TOpenDialog::SetTitle);
})

TOpenDialog::TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}

// The dialog runs a loop of its own, whose handlers may free this component: it stays whole
// until the answer is stored in it.
bool TOpenDialog::Execute() {
    const TComponentHold hold(this);
    return Backend().ExecuteFileDialog(this, FSave);
}

std::string TOpenDialog::WithDefaultExt(const std::string& Name) const {
    std::string ext = FDefaultExt;
    while (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
    if (ext.empty() || ext.find_first_of("*?") != std::string::npos) return Name;
    const size_t slash = Name.find_last_of('/');
    const size_t dot = Name.find_last_of('.');
    // A dot before the last slash belongs to a directory. "dir.v1/notes" with extension "txt"
    // becomes "dir.v1/notes.txt", but "notes.md" stays as it is.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return Name;
    return Name + "." + ext;
}

// A save dialog differs only in FSave, which Execute hands to the back end.
VCL_IMPLEMENT_CLASS(TSaveDialog, TOpenDialog)
TSaveDialog::TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner) { FSave = true; }

VCL_IMPLEMENT_CLASS_PROPS(TColorDialog, TComponent, [](TPropertyBuilder<TColorDialog>& p) {
    p.Integer("Color", &TColorDialog::Color, &TColorDialog::SetColor, 0);
})

TColorDialog::TColorDialog(TComponent* AOwner) : TComponent(AOwner) {}

bool TColorDialog::Execute() {
    const TComponentHold hold(this);  // as TOpenDialog::Execute
    return Backend().ExecuteColorDialog(this);
}

// Shows a message box with an empty caption and only an OK button.
void ShowMessage(const std::string& Text) { Application->MessageBox(Text, "", MB_OK); }

} // namespace vcl
