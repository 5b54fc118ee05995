/*
 * Implements TGraphic's file and stream I/O on top of the two abstract memory methods,
 * LoadFromMemory and SaveToMemory. Files are read whole into a vector with a size bound and handed
 * to LoadFromMemory, and saving writes SaveToMemory's bytes in one call. Streams are read from the
 * current position to the end, and the position is then set just past the bytes the image reported
 * using.
 */
#include "graphics/Graphic.h"

#include "classes/Streams.h"
#include "sysutils/Exceptions.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TGraphic, TPersistent)

namespace detail {

namespace {
// Largest image file read: a 16384 x 16384 bitmap at 32 bits with its headers fits.
constexpr int64_t kMaxFileSize = (int64_t(1) << 30) + (1 << 16);
} // namespace

std::vector<uint8_t> ReadFileBytes(const std::string& FileName) {
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    const int64_t size = file.Size();
    // Checked before allocating, so an oversized file raises instead of reserving its size.
    if (size < 0 || size > kMaxFileSize)
        throw EInvalidGraphic("Image file \"" + FileName + "\" is too large");
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    file.ReadBuffer(bytes.data(), size);
    return bytes;
}

void WriteFileBytes(const std::string& FileName, const std::vector<uint8_t>& Bytes) {
    TFileStream file(FileName, fmCreate);
    file.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
}

} // namespace detail

void TGraphic::LoadFromFile(const std::string& FileName) {
    const std::vector<uint8_t> bytes = detail::ReadFileBytes(FileName);
    LoadFromMemory(bytes.data(), bytes.size());
}

void TGraphic::SaveToFile(const std::string& FileName) {
    detail::WriteFileBytes(FileName, SaveToMemory());
}

void TGraphic::LoadFromStream(TStream* Stream) {
    const int64_t start = Stream->Position();
    const std::string bytes = Stream->ReadRemaining();
    const size_t used = LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // For example, with a start of 100, 200 bytes remaining and 54 used, the position becomes 154,
    // leaving the rest for the next reader.
    Stream->SetPosition(start + static_cast<int64_t>(used));
}

void TGraphic::SaveToStream(TStream* Stream) {
    const std::vector<uint8_t> bytes = SaveToMemory();
    Stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TGraphic::Changed(TObject*) { OnChange(this); }

} // namespace vcl
