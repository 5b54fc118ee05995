#include "graphics/Graphic.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "sysutils/Exceptions.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TGraphic, TPersistent)

namespace detail {

namespace {
// Largest image file read: a 16384 x 16384 bitmap at 32 bits with its headers fits.
constexpr std::streamoff kMaxFileSize = (std::streamoff(1) << 30) + (1 << 16);
} // namespace

std::vector<uint8_t> ReadFileBytes(const std::string& FileName) {
    std::ifstream in(FileName, std::ios::binary | std::ios::ate);
    if (!in)
        throw EFOpenError("Cannot open file \"" + FileName + "\". " + std::strerror(errno));
    const std::streamoff size = in.tellg();
    if (size < 0 || size > kMaxFileSize)
        throw EInvalidGraphic("Image file \"" + FileName + "\" is too large");
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size))
        throw EReadError("Stream read error");
    return bytes;
}

void WriteFileBytes(const std::string& FileName, const std::vector<uint8_t>& Bytes) {
    std::ofstream out(FileName, std::ios::binary | std::ios::trunc);
    if (!out)
        throw EFCreateError("Cannot create file \"" + FileName + "\". " + std::strerror(errno));
    out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    out.flush();
    if (!out) throw EWriteError("Stream write error");
}

} // namespace detail

void TGraphic::LoadFromFile(const std::string& FileName) {
    const std::vector<uint8_t> bytes = detail::ReadFileBytes(FileName);
    LoadFromMemory(bytes.data(), bytes.size());
}

void TGraphic::SaveToFile(const std::string& FileName) {
    detail::WriteFileBytes(FileName, SaveToMemory());
}

void TGraphic::Changed(TObject*) { OnChange(this); }

} // namespace vcl
