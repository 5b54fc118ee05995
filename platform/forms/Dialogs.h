// Common dialogs: TOpenDialog, TSaveDialog and TColorDialog; message box helpers.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "classes/Component.h"
#include "classes/Set.h"

namespace vcl {

enum TOpenOption { ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp,
                   ofNoValidate, ofAllowMultiSelect, ofExtensionDifferent, ofPathMustExist,
                   ofFileMustExist, ofCreatePrompt, ofShareAware, ofNoReadOnlyReturn,
                   ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames, ofOldStyleDialog,
                   ofNoDereferenceLinks, ofEnableIncludeNotify, ofEnableSizing };
using TOpenOptions = TSet<TOpenOption, 32>;

// One entry of a filter "Text files (*.txt)|*.txt|All files|*.*": its description and its
// patterns (split at ';').
struct TFilterEntry {
    std::string Description;
    std::vector<std::string> Patterns;
};
// Parses a filter; a description without a pattern is dropped.
std::vector<TFilterEntry> ParseFilter(const std::string& Filter);
// The entry's description for a file chooser that shows the patterns after it by itself: without
// a closing "(...)" that already names the first pattern ("3DS file (*.3ds)" gives "3DS file").
std::string DescriptionWithoutPatterns(const TFilterEntry& Entry);
// Whether a file name (without folder) matches a pattern with * and ? (without regard to case).
bool MatchesPattern(const std::string& FileName, const std::string& Pattern);

class TOpenDialog : public TComponent {
    VCL_CLASS(TOpenDialog, TComponent)
public:
    explicit TOpenDialog(TComponent* AOwner);

    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& Value) { FFileName = Value; }
    const std::string& Filter() const { return FFilter; }
    void SetFilter(const std::string& Value) { FFilter = Value; }
    // 1-based index of the filter entry shown first (and chosen last).
    int FilterIndex() const { return FFilterIndex; }
    void SetFilterIndex(int Value) { FFilterIndex = Value; }
    // Appended (with a '.') to a chosen name that has no extension; an extension holding
    // wildcards is never appended.
    const std::string& DefaultExt() const { return FDefaultExt; }
    void SetDefaultExt(const std::string& Value) { FDefaultExt = Value; }
    const std::string& InitialDir() const { return FInitialDir; }
    void SetInitialDir(const std::string& Value) { FInitialDir = Value; }
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value) { FTitle = Value; }
    TOpenOptions Options() const { return FOptions; }
    void SetOptions(TOpenOptions Value) { FOptions = Value; }

    // Shows the dialog; true when the user chose a file (FileName holds it).
    virtual bool Execute();
    // The chosen name with DefaultExt applied (used by the back ends).
    std::string WithDefaultExt(const std::string& Name) const;

protected:
    bool FSave = false;

private:
    std::string FFileName;
    std::string FFilter;
    int FFilterIndex = 1;
    std::string FDefaultExt;
    std::string FInitialDir;
    std::string FTitle;
    TOpenOptions FOptions{ofHideReadOnly, ofEnableSizing};
};

class TSaveDialog : public TOpenDialog {
    VCL_CLASS(TSaveDialog, TOpenDialog)
public:
    explicit TSaveDialog(TComponent* AOwner);
};

class TColorDialog : public TComponent {
    VCL_CLASS(TColorDialog, TComponent)
public:
    explicit TColorDialog(TComponent* AOwner);
    int32_t Color() const { return FColor; }
    void SetColor(int32_t Value) { FColor = Value; }
    // Shows the dialog starting at Color; true when the user confirmed (Color holds it).
    virtual bool Execute();

private:
    int32_t FColor = 0;
};

// The class library's ShowMessage: a message box with an OK button, captioned with the
// application's title.
void ShowMessage(const std::string& Text);

} // namespace vcl
