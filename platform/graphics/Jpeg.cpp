#include "graphics/Jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include <jpeglib.h>

#include "graphics/Canvas.h"
#include "sysutils/Exceptions.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TJPEGImage, TGraphic)

namespace jpeg {

namespace {

// Most scans a file may have; progressive files need about a dozen, more only burns time.
constexpr int kMaxScans = 256;
// Most memory libjpeg may take for itself (a progressive image keeps all its coefficients:
// 6 bytes per pixel for colour); a larger need ends in an error instead of an allocation.
constexpr long kMaxDecoderMemory = 512L << 20;

// libjpeg reports errors through error_exit, which must not return: it jumps back to the
// decoding function, which cleans up and raises. Warnings (corrupt data) are kept and raised
// after decoding; trace messages are ignored.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool warned;
    jpeg_progress_mgr progress;
};

void ErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void EmitMessage(j_common_ptr cinfo, int level) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (level < 0 && !err->warned) {
        (*cinfo->err->format_message)(cinfo, err->message);
        err->warned = true;
    }
}

void OutputMessage(j_common_ptr) {}

// Stops files with an unreasonable number of scans.
void Progress(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxScans) {
        auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
        std::snprintf(err->message, sizeof err->message, "too many scans");
        std::longjmp(err->jump, 1);
    }
}

[[noreturn]] void Fail(const std::string& why) { throw EInvalidGraphic("JPEG error: " + why); }

// The decoding steps between setjmp and the jump back: no C++ object with a destructor is
// created here, so the jump skips nothing. Returns false on failure, with err.message set.
bool DecodeInto(jpeg_decompress_struct& cinfo, ErrorManager& err, const uint8_t* data, size_t size,
                bmp::Image& image) {
    if (setjmp(err.jump)) return false;
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
    err.progress.progress_monitor = Progress;
    cinfo.progress = &err.progress;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.image_width == 0 || cinfo.image_height == 0 || cinfo.image_width > unsigned(bmp::kMaxDimension) ||
        cinfo.image_height > unsigned(bmp::kMaxDimension)) {
        std::snprintf(err.message, sizeof err.message, "image size %ux%u out of range",
                      cinfo.image_width, cinfo.image_height);
        return false;
    }
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        std::snprintf(err.message, sizeof err.message, "CMYK images are not supported");
        return false;
    }
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 3) {
        std::snprintf(err.message, sizeof err.message, "unexpected colour components");
        return false;
    }
    // Rows are appended as they decode (top row first), so a file that declares a large
    // image but holds little data stops at its first corrupt-data warning having allocated
    // only what it delivered; the rows are put bottom-up at the end.
    image.width = static_cast<int32_t>(cinfo.output_width);
    image.height = static_cast<int32_t>(cinfo.output_height);
    image.bitCount = 24;
    const size_t stride = bmp::Stride(image.width, 24);
    while (cinfo.output_scanline < cinfo.output_height) {
        const size_t at = image.bits.size();
        image.bits.resize(at + stride, 0);
        JSAMPROW rows[1] = {image.bits.data() + at};
        jpeg_read_scanlines(&cinfo, rows, 1);
        if (err.warned) return false;  // corrupt data: stop before decoding the rest
    }
    jpeg_finish_decompress(&cinfo);
    return !err.warned;
}

// Turns top-down R, G, B rows into bottom-up B, G, R rows.
void ToBottomUpBgr(bmp::Image& image) {
    const size_t stride = bmp::Stride(image.width, 24);
    std::vector<uint8_t> swap(stride);
    for (int32_t top = 0, bottom = image.height - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = image.bits.data() + size_t(top) * stride;
        uint8_t* b = image.bits.data() + size_t(bottom) * stride;
        std::memcpy(swap.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, swap.data(), stride);
    }
    for (int32_t y = 0; y < image.height; ++y) {
        uint8_t* row = image.bits.data() + size_t(y) * stride;
        for (int32_t x = 0; x < image.width; ++x) std::swap(row[x * 3], row[x * 3 + 2]);
    }
}

} // namespace

bmp::Image Decode(const uint8_t* Data, size_t Size) {
    if (Size < 4 || Data[0] != 0xFF || Data[1] != 0xD8) Fail("not a JPEG file");
    bmp::Image image;
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    std::memset(&cinfo, 0, sizeof cinfo);
    std::memset(&err, 0, sizeof err);
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.pub.emit_message = EmitMessage;
    err.pub.output_message = OutputMessage;
    bool ok = false;
    try {
        ok = DecodeInto(cinfo, err, Data, Size, image);
    } catch (...) {  // out of memory while growing the rows
        jpeg_destroy_decompress(&cinfo);
        throw;
    }
    jpeg_destroy_decompress(&cinfo);
    if (!ok) Fail(err.message[0] ? err.message : "corrupt data");
    ToBottomUpBgr(image);
    return image;
}

} // namespace jpeg

TJPEGImage::TJPEGImage() : FBitmap(std::make_unique<TBitmap>()) { FBitmap->SetPixelFormat(pf24bit); }

TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::SetWidth(int32_t) { throw EInvalidGraphic("Cannot change the size of a JPEG image"); }
void TJPEGImage::SetHeight(int32_t) { throw EInvalidGraphic("Cannot change the size of a JPEG image"); }

size_t TJPEGImage::LoadFromMemory(const uint8_t* Data, size_t Size) {
    bmp::Image image = jpeg::Decode(Data, Size);
    FData.assign(Data, Data + Size);
    FBitmap->SetImage(std::move(image), pf24bit);
    Changed(this);
    return Size;
}

void TJPEGImage::Assign(TPersistent* Source) {
    auto* other = dynamic_cast<TJPEGImage*>(Source);
    if (!other) return TGraphic::Assign(Source);
    if (other == this) return;
    FData = other->FData;
    FBitmap->Assign(other->FBitmap.get());
    Changed(this);
}

void TJPEGImage::AssignTo(TPersistent* Dest) {
    if (auto* bitmap = dynamic_cast<TBitmap*>(Dest)) return bitmap->Assign(FBitmap.get());
    TGraphic::AssignTo(Dest);
}

void TJPEGImage::Draw(TCanvas* ACanvas, const TRect& Rect) {
    ACanvas->StretchCopy(Rect, *FBitmap, vcl::Rect(0, 0, FBitmap->Width(), FBitmap->Height()));
}

} // namespace vcl
