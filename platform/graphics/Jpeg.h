// TJPEGImage: a JPEG picture. Loading decodes it at once through libjpeg (errors and corrupt-
// data warnings raise EInvalidGraphic; the declared size is checked before anything is
// allocated); the image keeps the file's bytes for saving and the decoded pixels as a 24-bit
// TBitmap for drawing and for assigning into bitmaps.
#pragma once

#include <memory>

#include "graphics/Bitmap.h"
#include "graphics/Graphic.h"

namespace vcl {

class TJPEGImage : public TGraphic {
    VCL_CLASS(TJPEGImage, TGraphic)
public:
    TJPEGImage();
    ~TJPEGImage() override;

    bool Empty() const override { return FData.empty(); }
    int32_t Width() const override { return FBitmap->Width(); }
    int32_t Height() const override { return FBitmap->Height(); }
    // A JPEG's size comes from its data; these raise EInvalidGraphic.
    void SetWidth(int32_t Value) override;
    void SetHeight(int32_t Value) override;

    size_t LoadFromMemory(const uint8_t* Data, size_t Size) override;
    std::vector<uint8_t> SaveToMemory() const override { return FData; }

    // From another TJPEGImage: its data and pixels. Anything else: as TPersistent.
    void Assign(TPersistent* Source) override;

    // The decoded pixels (24 bits per pixel); empty before loading.
    const TBitmap* Bitmap() const { return FBitmap.get(); }

protected:
    void AssignTo(TPersistent* Dest) override;  // into a TBitmap: the decoded pixels
    void Draw(TCanvas* ACanvas, const TRect& Rect) override;

private:
    std::vector<uint8_t> FData;
    std::unique_ptr<TBitmap> FBitmap;
};

namespace jpeg {
// Decodes a JPEG held in Data into a 24-bit image; raises EInvalidGraphic for anything that
// is not a sound JPEG of at most 16384 x 16384 pixels.
bmp::Image Decode(const uint8_t* Data, size_t Size);
} // namespace jpeg

} // namespace vcl
