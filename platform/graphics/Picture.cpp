/*
 * Keeps one graphic owned by a unique_ptr and routes every replacement through Take, which unhooks
 * the old graphic's OnChange, hooks the new one to GraphicChanged and fires the picture's
 * OnChange. Files are read whole, matched to a class by signature and then by extension, and
 * decoded into a fresh graphic that is taken only afterwards, so a failed load leaves the held
 * graphic in place. SetGraphic and Assign hold a copy made with NewOfClass plus Assign, never the
 * caller's object.
 */
#include "graphics/Picture.h"

#include <algorithm>
#include <cctype>

#include "graphics/Bitmap.h"
#include "graphics/Jpeg.h"
#include "sysutils/Exceptions.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TPicture, TPersistent)

namespace {

std::string LowerExtension(const std::string& fileName) {
    const size_t dot = fileName.find_last_of('.');
    const size_t slash = fileName.find_last_of('/');
    // Only '/' separates folders: "dir.d/file" gives an empty extension, and "a.JPG" gives "jpg".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = fileName.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

// The graphic class for a file: by content when it carries a known signature, else by
// extension; nullptr when neither is known.
std::unique_ptr<TGraphic> GraphicFor(const std::vector<uint8_t>& bytes, const std::string& ext) {
    // Content outranks the name, so a file named x.jpg that starts with "BM" loads as a bitmap.
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return std::make_unique<TBitmap>();
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) return std::make_unique<TJPEGImage>();
    if (ext == "bmp") return std::make_unique<TBitmap>();
    if (ext == "jpg" || ext == "jpeg") return std::make_unique<TJPEGImage>();
    return nullptr;
}

std::unique_ptr<TGraphic> NewOfClass(TGraphic* like) {
    if (dynamic_cast<TJPEGImage*>(like)) return std::make_unique<TJPEGImage>();
    if (dynamic_cast<TBitmap*>(like)) return std::make_unique<TBitmap>();
    // Other classes come from the class registry, and an object that is not a graphic is deleted
    // before raising.
    TObject* made = like->ClassType()->Create(nullptr);
    auto* graphic = dynamic_cast<TGraphic*>(made);
    if (!graphic) {
        delete made;
        throw EInvalidGraphic("Cannot copy a " + like->ClassName());
    }
    return std::unique_ptr<TGraphic>(graphic);
}

} // namespace

TPicture::TPicture() = default;

TPicture::~TPicture() {
    if (FGraphic) FGraphic->OnChange.Clear();
}

void TPicture::GraphicChanged(TObject*) { OnChange(this); }

void TPicture::Take(std::unique_ptr<TGraphic> Graphic) {
    if (FGraphic) FGraphic->OnChange.Clear();
    FGraphic = std::move(Graphic);
    if (FGraphic) FGraphic->OnChange = TNotifyEvent(this, &TPicture::GraphicChanged);
    OnChange(this);
}

void TPicture::SetGraphic(TGraphic* Value) {
    if (Value == FGraphic.get() && Value) return;
    if (!Value) return Take(nullptr);
    // The copy is built before Take, so a failing NewOfClass or Assign leaves the held graphic
    // untouched.
    std::unique_ptr<TGraphic> copy = NewOfClass(Value);
    copy->Assign(Value);
    Take(std::move(copy));
}

TBitmap* TPicture::Bitmap() {
    if (auto* bitmap = dynamic_cast<TBitmap*>(FGraphic.get())) return bitmap;
    auto bitmap = std::make_unique<TBitmap>();
    // An empty or absent graphic yields an empty bitmap, and the returned pointer is owned by the
    // picture and lives until the graphic is next replaced.
    if (FGraphic && !FGraphic->Empty()) bitmap->Assign(FGraphic.get());
    TBitmap* result = bitmap.get();
    Take(std::move(bitmap));
    return result;
}

void TPicture::SetBitmap(TBitmap* Value) { SetGraphic(Value); }

void TPicture::LoadFromFile(const std::string& FileName) {
    const std::vector<uint8_t> bytes = detail::ReadFileBytes(FileName);
    const std::string ext = LowerExtension(FileName);
    std::unique_ptr<TGraphic> graphic = GraphicFor(bytes, ext);
    if (!graphic) throw EInvalidGraphic("Unknown picture file extension (." + ext + ")");
    // The byte count returned is ignored, so bytes after the image are accepted.
    graphic->LoadFromMemory(bytes.data(), bytes.size());
    Take(std::move(graphic));
}

void TPicture::SaveToFile(const std::string& FileName) {
    if (FGraphic) FGraphic->SaveToFile(FileName);
}

void TPicture::Assign(TPersistent* Source) {
    if (!Source) return SetGraphic(nullptr);
    if (auto* picture = dynamic_cast<TPicture*>(Source)) {
        if (picture != this) SetGraphic(picture->Graphic());
        return;
    }
    if (auto* graphic = dynamic_cast<TGraphic*>(Source)) return SetGraphic(graphic);
    TPersistent::Assign(Source);
}

void TPicture::AssignTo(TPersistent* Dest) {
    if (auto* graphic = dynamic_cast<TGraphic*>(Dest)) {
        if (auto* bitmap = dynamic_cast<TBitmap*>(graphic)) return bitmap->Assign(FGraphic.get());
        if (FGraphic) return graphic->Assign(FGraphic.get());
    }
    TPersistent::AssignTo(Dest);
}

} // namespace vcl
