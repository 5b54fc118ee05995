// TBitmap: an image held as a Windows device-independent bitmap: rows bottom-up, each padded to
// four bytes, 1, 4 or 8 bits per pixel through a palette, or 24/32 bits as B, G, R (, A).
// ScanLine(0) is the top row, as the class library gives it. Every change of the picture (size,
// pixel format, palette, loading, assigning, drawing on its Canvas) fires OnChange.
#pragma once

#include <memory>

#include "graphics/BmpCodec.h"
#include "graphics/Colors.h"
#include "graphics/Graphic.h"

namespace vcl {

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf24bit, pf32bit };

class TBitmap : public TGraphic {
    VCL_CLASS(TBitmap, TGraphic)
public:
    TBitmap();
    ~TBitmap() override;

    bool Empty() const override;
    int32_t Width() const override { return FImage.width; }
    int32_t Height() const override { return FImage.height; }
    // New sizes keep the overlapping top-left part of the picture; new pixels are black.
    // Negative sizes or sizes above 16384 raise EInvalidGraphic.
    void SetWidth(int32_t Value) override;
    void SetHeight(int32_t Value) override;
    void SetSize(int32_t AWidth, int32_t AHeight);

    // pfDevice (the default) is stored as 32 bits per pixel. Changing the format converts the
    // pixels; indexed formats get a standard palette and the nearest colours.
    TPixelFormat PixelFormat() const { return FPixelFormat; }
    void SetPixelFormat(TPixelFormat Value);
    int BitsPerPixel() const { return FImage.bitCount; }

    // Row `Row` counted from the top; EInvalidGraphic "Scan line index out of range" outside.
    uint8_t* ScanLine(int32_t Row);
    const uint8_t* ScanLine(int32_t Row) const;
    size_t BytesPerScanLine() const;
    // The whole pixel memory, starting with the bottom row (nullptr when empty).
    uint8_t* Bits() { return FImage.bits.empty() ? nullptr : FImage.bits.data(); }
    const uint8_t* Bits() const { return FImage.bits.empty() ? nullptr : FImage.bits.data(); }

    // Palette of indexed formats (2, 16 or 256 entries); empty for 24 and 32 bits. SetPalette
    // takes at most as many entries as the format has; missing ones become black.
    const std::vector<TColor>& Palette() const { return FImage.palette; }
    void SetPalette(const std::vector<TColor>& Colors);

    // Colour of a pixel (x from the left, y from the top), -1 outside the bitmap.
    TColor GetPixel(int32_t X, int32_t Y) const;
    // Sets a pixel (indexed formats: the nearest palette entry); no change event, nothing
    // outside the bitmap. TCanvas::SetPixels is the notifying form.
    void PutPixel(int32_t X, int32_t Y, TColor Color);

    // The pixels as 32 bits per pixel, B, G, R, 0, rows bottom-up without padding: what a
    // device-independent read at 32 bits gives.
    std::vector<uint8_t> DIBits32() const;
    // The reverse: replaces every pixel from Width x Height x 4 bytes laid out as DIBits32
    // gives them (which is also what an OpenGL read of GL_BGRA rows gives), keeping the size
    // and pixel format; fires OnChange once.
    void PutDIBits32(const uint8_t* Bits);

    TCanvas* Canvas();

    // From a TBitmap: a copy of the picture; from another graphic or a picture: its image;
    // nullptr: an empty bitmap. Fires OnChange once.
    void Assign(TPersistent* Source) override;

    size_t LoadFromMemory(const uint8_t* Data, size_t Size) override;
    std::vector<uint8_t> SaveToMemory() const override;
    using TGraphic::LoadFromFile;
    using TGraphic::SaveToFile;

    // Form streaming: the picture as the binary property "Data", a 32-bit byte count followed
    // by the bitmap file (written only for a non-empty bitmap).
    void DefineProperties(TFiler* Filer) override;

    // Fires OnChange (the canvas calls it after every drawing operation).
    void Changed(TObject* Sender) override;

protected:
    void Draw(TCanvas* ACanvas, const TRect& Rect) override;

private:
    friend class TCanvas;
    friend class TJPEGImage;
    void SetImage(bmp::Image Image, TPixelFormat Format);
    void ReadData(TStream* Stream);
    void WriteData(TStream* Stream);
    void Resize(int32_t AWidth, int32_t AHeight);

    bmp::Image FImage;
    TPixelFormat FPixelFormat = pfDevice;
    std::unique_ptr<TCanvas> FCanvas;
};

// Depth in bits of a pixel format (pfDevice: 32).
int BitsOf(TPixelFormat Format);

} // namespace vcl
