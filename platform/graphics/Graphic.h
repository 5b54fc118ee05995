// TGraphic: the abstract picture that TPicture holds (TBitmap, TJPEGImage). A graphic loads
// itself from a file, a stream or a byte range holding a whole image file, saves itself, draws
// itself onto a canvas and fires OnChange when its picture changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "classes/Events.h"
#include "classes/Persistent.h"
#include "graphics/Types.h"

namespace vcl {

class TCanvas;
class TStream;

class TGraphic : public TPersistent {
    VCL_CLASS(TGraphic, TPersistent)
public:
    TGraphic() = default;
    TGraphic(const TGraphic&) = delete;
    TGraphic& operator=(const TGraphic&) = delete;

    virtual bool Empty() const = 0;
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    virtual void SetWidth(int32_t Value) = 0;
    virtual void SetHeight(int32_t Value) = 0;

    // Reads the image file held in Data[0 .. Size-1] (more bytes may follow it); returns the
    // number of bytes the image occupied. Raises EInvalidGraphic on a malformed image.
    virtual size_t LoadFromMemory(const uint8_t* Data, size_t Size) = 0;
    // The image as a file of this graphic's format.
    virtual std::vector<uint8_t> SaveToMemory() const = 0;

    // Files: EFOpenError / EFCreateError when the file cannot be opened or created.
    virtual void LoadFromFile(const std::string& FileName);
    virtual void SaveToFile(const std::string& FileName);
    // Streams: the image starts at the stream's position, which ends right after it.
    virtual void LoadFromStream(TStream* Stream);
    virtual void SaveToStream(TStream* Stream);

    TNotifyEvent OnChange;

protected:
    friend class TCanvas;
    // Draws the picture scaled into Rect of the canvas.
    virtual void Draw(TCanvas* ACanvas, const TRect& Rect) = 0;
    // Fires OnChange with this graphic as the sender.
    virtual void Changed(TObject* Sender);
};

namespace detail {
// Whole-file reads and writes behind one place (files are outside input: the read length is
// bounded). Raise EFOpenError / EFCreateError / EReadError with the class library's texts.
std::vector<uint8_t> ReadFileBytes(const std::string& FileName);
void WriteFileBytes(const std::string& FileName, const std::vector<uint8_t>& Bytes);
} // namespace detail

} // namespace vcl
