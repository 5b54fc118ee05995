// JPEG decoding (images encoded here with libjpeg), corrupt JPEGs, and TPicture's choice of
// graphic by extension and content.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "graphics/Graphics.h"
#include "sysutils/Exceptions.h"

using namespace vcl;

namespace {

using Bytes = std::vector<uint8_t>;

// A width x height JPEG: the left half red, the right half blue, at high quality.
Bytes EncodeTwoColourJpeg(int width, int height, bool progressive = false) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer and updates size as the buffer grows; the bytes are
    // copied out and the buffer is freed below.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // Quality 95 keeps both colours close enough to pure red and blue for Near's default tolerance
    // of 24.
    jpeg_set_quality(&cinfo, 95, TRUE);
    // Progressive mode writes the image in several scans under an SOF2 frame marker, which
    // exercises a second decoding path.
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // Every scanline is identical, so one row buffer is built once and written height times.
    std::vector<JSAMPLE> row(size_t(width) * 3);
    for (int x = 0; x < width; ++x) {
        // For width 32, x from 0 to 15 is red (255,0,0) and x from 16 to 31 is blue (0,0,255).
        const bool left = x < width / 2;
        row[size_t(x) * 3] = left ? 255 : 0;
        row[size_t(x) * 3 + 1] = 0;
        row[size_t(x) * 3 + 2] = left ? 0 : 255;
    }
    // next_scanline advances by one with each single-row write, so the loop writes exactly
    // image_height rows.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The bytes are copied into the vector before the free, because the buffer belongs to
    // libjpeg's memory destination.
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// Compares each RGB channel on its own, because lossy JPEG decoding rarely returns the exact
// colours.
bool Near(TColor c, TColor want, int tolerance = 24) {
    return std::abs(GetRValue(c) - GetRValue(want)) <= tolerance &&
           std::abs(GetGValue(c) - GetGValue(want)) <= tolerance &&
           std::abs(GetBValue(c) - GetBValue(want)) <= tolerance;
}

std::string WriteTemp(const std::string& name, const Bytes& bytes) {
    // Files go into the system temp directory with a fixed prefix, and the name keeps the
    // extension under test.
    const std::string path = (std::filesystem::temp_directory_path() / ("zyn_picture_" + name)).string();
    // The temporary ofstream is flushed and closed at the end of this statement, before the path
    // is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// Index of the first byte after a SOFn marker's length, precision: the height then the width.
size_t FindFrameSize(const Bytes& jpeg) {
    // The scan starts after the two-byte start marker and stops with nine bytes to spare. After
    // the marker come the two length bytes and one precision byte, so i + 5 through i + 8 hold the
    // big-endian height and width.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) return i + 5;
    // 0 means that no SOF0 or SOF2 marker was found; callers assert against it.
    return 0;
}

} // namespace

TEST(Jpeg, DecodesPixelsTopRowFirstInScanLineOrder) {
    for (bool progressive : {false, true}) {
        const Bytes file = EncodeTwoColourJpeg(32, 16, progressive);
        TJPEGImage jpeg;
        // LoadFromMemory returns the number of bytes it consumed, here the whole file.
        EXPECT_EQ(jpeg.LoadFromMemory(file.data(), file.size()), file.size());
        EXPECT_EQ(jpeg.Width(), 32);
        EXPECT_EQ(jpeg.Height(), 16);
        EXPECT_FALSE(jpeg.Empty());
        TBitmap bitmap;
        bitmap.Assign(&jpeg);
        EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
        EXPECT_TRUE(Near(bitmap.GetPixel(2, 2), clRed)) << std::hex << bitmap.GetPixel(2, 2);
        EXPECT_TRUE(Near(bitmap.GetPixel(29, 13), clBlue)) << std::hex << bitmap.GetPixel(29, 13);
        // The saved bytes are compared with the encoder's output, so the image keeps the loaded
        // bytes instead of encoding them again.
        EXPECT_EQ(jpeg.SaveToMemory(), file) << "saving gives the file's own bytes";
    }
}

TEST(Jpeg, CorruptDataRaisesAndLeavesTheImage) {
    const Bytes good = EncodeTwoColourJpeg(16, 16);
    const size_t frame = FindFrameSize(good);
    ASSERT_GT(frame, 0u);

    Bytes huge = good;  // declared 65535 x 65535
    huge[frame] = huge[frame + 1] = huge[frame + 2] = huge[frame + 3] = 0xFF;
    Bytes large = good;  // declared 16000 x 16000 within the limit, but the data is short
    large[frame] = large[frame + 2] = 0x3E;
    large[frame + 1] = large[frame + 3] = 0x80;
    Bytes largeProgressive = EncodeTwoColourJpeg(16, 16, true);  // would need 1.5 GB of coefficients
    const size_t progressiveFrame = FindFrameSize(largeProgressive);
    largeProgressive[progressiveFrame] = largeProgressive[progressiveFrame + 2] = 0x3E;
    largeProgressive[progressiveFrame + 1] = largeProgressive[progressiveFrame + 3] = 0x80;
    Bytes zeroWidth = good;
    // Only the width bytes are cleared, and the height stays 16.
    zeroWidth[frame + 2] = zeroWidth[frame + 3] = 0;
    // Half the file cuts off the scan data, and headerOnly ends just before the frame's size
    // bytes.
    Bytes truncated(good.begin(), good.begin() + long(good.size() / 2));
    Bytes headerOnly(good.begin(), good.begin() + long(frame));
    Bytes garbage = {0xFF, 0xD8, 0xFF, 0x00, 0x12, 0x34, 0x56};
    Bytes notJpeg = {'G', 'I', 'F', '8'};

    TJPEGImage jpeg;
    jpeg.LoadFromMemory(good.data(), good.size());
    // After each failed load, Width must still be 16, the size of the good image loaded first.
    for (const Bytes* bad : {&huge, &large, &largeProgressive, &zeroWidth, &truncated, &headerOnly, &garbage, &notJpeg}) {
        EXPECT_THROW(jpeg.LoadFromMemory(bad->data(), bad->size()), EInvalidGraphic);
        EXPECT_EQ(jpeg.Width(), 16);
    }
    // A JPEG's width cannot be set directly, so SetWidth raises instead of resizing.
    EXPECT_THROW(jpeg.SetWidth(3), EInvalidGraphic);
}

TEST(Picture, LoadsByExtensionAndByContent) {
    const Bytes jpegBytes = EncodeTwoColourJpeg(8, 8);
    TBitmap bmp;
    bmp.SetPixelFormat(pf24bit);
    bmp.SetSize(3, 2);
    const Bytes bmpBytes = bmp.SaveToMemory();

    struct Case { std::string name; const Bytes* bytes; bool jpeg; };
    const Case cases[] = {
        {"a.JPG", &jpegBytes, true},   {"b.jpeg", &jpegBytes, true}, {"c.Bmp", &bmpBytes, false},
        {"d.bmp", &jpegBytes, true},   // the content wins over a wrong name
        {"e.tex", &bmpBytes, false},   {"noext", &jpegBytes, true},
    };
    for (const Case& c : cases) {
        const std::string path = WriteTemp(c.name, *c.bytes);
        TPicture picture;
        int changes = 0;
        picture.OnChange = [&](TObject*) { ++changes; };
        picture.LoadFromFile(path);
        std::filesystem::remove(path);
        // The held graphic's dynamic type shows which loader ran. d.bmp and noext hold JPEG bytes
        // and still load as JPEG, while e.tex holds bitmap bytes and loads as a bitmap.
        EXPECT_EQ(dynamic_cast<TJPEGImage*>(picture.Graphic()) != nullptr, c.jpeg) << c.name;
        EXPECT_EQ(picture.Width(), c.jpeg ? 8 : 3) << c.name;
        // One load fires OnChange exactly once.
        EXPECT_EQ(changes, 1) << c.name;
    }
}

TEST(Picture, LoadErrors) {
    const std::string unknown = WriteTemp("x.gif", Bytes{'G', 'I', 'F', '8', '9', 'a'});
    const std::string badJpeg = WriteTemp("y.jpg", Bytes{0xFF, 0xD8, 0xFF, 0xD9});
    TPicture picture;
    // Bitmap() gives the picture a 4 x 4 bitmap, which each failing load below must leave in
    // place.
    picture.Bitmap()->SetSize(4, 4);
    try {
        picture.LoadFromFile(unknown);
        ADD_FAILURE() << "no exception";
    } catch (const EInvalidGraphic& e) {
        // The message names the unknown extension, including its dot.
        EXPECT_EQ(e.Message(), "Unknown picture file extension (.gif)");
    }
    EXPECT_THROW(picture.LoadFromFile(badJpeg), EInvalidGraphic);
    // A missing file raises the file-open error, not the graphic error.
    EXPECT_THROW(picture.LoadFromFile(unknown + ".missing"), EFOpenError);
    EXPECT_EQ(picture.Width(), 4) << "a failed load keeps the picture";
    std::filesystem::remove(unknown);
    std::filesystem::remove(badJpeg);
}

TEST(Picture, BitmapConvertsAJpegAndAssignCopies) {
    const Bytes jpegBytes = EncodeTwoColourJpeg(8, 4);
    TJPEGImage jpeg;
    jpeg.LoadFromMemory(jpegBytes.data(), jpegBytes.size());
    TPicture picture;
    picture.SetGraphic(&jpeg);
    EXPECT_NE(picture.Graphic(), &jpeg) << "the picture holds its own copy";
    // Bitmap() converts the held JPEG into a bitmap, which then replaces it as the picture's
    // graphic.
    TBitmap* bitmap = picture.Bitmap();
    EXPECT_EQ(picture.Graphic(), bitmap);
    EXPECT_EQ(bitmap->Width(), 8);
    EXPECT_TRUE(Near(bitmap->GetPixel(0, 0), clRed));

    // A bitmap takes a picture's image, an empty one when the picture holds none.
    TBitmap target;
    target.Assign(&picture);
    EXPECT_EQ(target.Height(), 4);
    TPicture empty;
    // The empty picture's graphic is null here, and assigning it clears the target.
    target.Assign(empty.Graphic());
    EXPECT_TRUE(target.Empty());

    TPicture copy;
    copy.Assign(&picture);
    EXPECT_EQ(copy.Width(), 8);
    int changes = 0;
    copy.OnChange = [&](TObject*) { ++changes; };
    // The copy owns its own bitmap, so drawing on it fires the copy's OnChange while the original
    // bitmap's pixel stays red.
    copy.Bitmap()->Canvas()->SetPixels(0, 0, clLime);
    EXPECT_EQ(changes, 1) << "drawing on the held bitmap reaches the picture";
    EXPECT_TRUE(Near(bitmap->GetPixel(0, 0), clRed));
    // Assigning null drops the graphic altogether.
    copy.Assign(nullptr);
    EXPECT_EQ(copy.Graphic(), nullptr);
}
