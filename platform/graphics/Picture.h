// TPicture: holds one graphic (a TBitmap or a TJPEGImage) and loads it from a file by its
// extension (.bmp, .jpg, .jpeg, without regard to case), or by its content when the content
// is a bitmap or JPEG whatever the name says. OnChange fires when the graphic changes.
#pragma once

#include <memory>
#include <string>

#include "classes/Events.h"
#include "classes/Persistent.h"
#include "graphics/Graphic.h"

namespace vcl {

class TBitmap;

class TPicture : public TPersistent {
    VCL_CLASS(TPicture, TPersistent)
public:
    TPicture();
    ~TPicture() override;
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    // The graphic held, nullptr when none.
    TGraphic* Graphic() const { return FGraphic.get(); }
    // Holds a copy of Value (a new graphic of its class, assigned from it); nullptr empties.
    void SetGraphic(TGraphic* Value);
    // The graphic as a bitmap: a held JPEG is converted into a bitmap of the same pixels,
    // an empty picture gets an empty bitmap.
    TBitmap* Bitmap();
    void SetBitmap(TBitmap* Value);

    int32_t Width() const { return FGraphic ? FGraphic->Width() : 0; }
    int32_t Height() const { return FGraphic ? FGraphic->Height() : 0; }

    // EInvalidGraphic "Unknown picture file extension (.xyz)" for a file that is neither a
    // bitmap nor a JPEG by content and has no known extension; the decoders' errors for
    // malformed files; EFOpenError for a file that cannot be opened. The picture is unchanged
    // when loading fails.
    void LoadFromFile(const std::string& FileName);
    // Saves the graphic in its own format; nothing for an empty picture.
    void SaveToFile(const std::string& FileName);

    // From a TPicture or a TGraphic: a copy; nullptr: empty.
    void Assign(TPersistent* Source) override;

    TNotifyEvent OnChange;

protected:
    void AssignTo(TPersistent* Dest) override;  // into a graphic: Dest assigned from ours

private:
    void Take(std::unique_ptr<TGraphic> Graphic);
    void GraphicChanged(TObject* Sender);

    std::unique_ptr<TGraphic> FGraphic;
};

} // namespace vcl
