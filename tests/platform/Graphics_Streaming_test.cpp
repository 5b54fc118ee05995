// Graphics in streams and form text: a bitmap followed by other data, and a component whose
// published bitmap and font travel through the form writer and reader.
#include <gtest/gtest.h>

#include "classes/Component.h"
#include "classes/Filer.h"
#include "classes/Streams.h"
#include "classes/TypInfo.h"
#include "graphics/Graphics.h"
#include "sysutils/Exceptions.h"

using namespace vcl;

namespace {

// This component has two object properties, registered below, through which the form writer and
// reader reach its bitmap and font.
class TPictureHolder : public TComponent {
    VCL_CLASS(TPictureHolder, TComponent)
public:
    explicit TPictureHolder(TComponent* AOwner) : TComponent(AOwner) {}
    TBitmap* Bitmap() const { return FBitmap.get(); }
    TFont* Font() const { return FFont.get(); }

private:
    // Both objects are created with the component and owned by it; the getters hand out raw
    // pointers that stay valid for the holder's lifetime.
    std::unique_ptr<TBitmap> FBitmap = std::make_unique<TBitmap>();
    std::unique_ptr<TFont> FFont = std::make_unique<TFont>();
};

} // namespace

VCL_IMPLEMENT_CLASS_PROPS(TPictureHolder, TComponent, [](TPropertyBuilder<TPictureHolder>& p) {
    // Each property is given only a getter, so reading form text loads into the objects the holder
    // already has.
    p.Object("Bitmap", &TPictureHolder::Bitmap, TBitmap::StaticClass());
    p.Object("Font", &TPictureHolder::Font, TFont::StaticClass());
})

TEST(GraphicsStreaming, LoadFromStreamStopsAfterTheBitmap) {
    TBitmap source;
    // An 8-bit format checks that the red pixel still reads back as red after saving and loading.
    source.SetPixelFormat(pf8bit);
    source.SetSize(3, 3);
    source.PutPixel(2, 2, clRed);
    TMemoryStream stream;
    source.SaveToStream(&stream);
    // end marks where the bitmap's bytes stop; the string after it must be left unread.
    const int64_t end = stream.Position();
    stream.WriteString("tail");

    stream.SetPosition(0);
    TBitmap loaded;
    loaded.LoadFromStream(&stream);
    EXPECT_EQ(stream.Position(), end);
    EXPECT_EQ(loaded.GetPixel(2, 2), clRed);
}

TEST(GraphicsStreaming, PublishedBitmapAndFontSurviveFormText) {
    TPictureHolder source(nullptr);
    source.SetName("Holder");
    source.Bitmap()->SetPixelFormat(pf24bit);
    source.Bitmap()->SetSize(2, 2);
    source.Bitmap()->PutPixel(1, 0, clBlue);
    source.Font()->SetName("DejaVu Serif");
    source.Font()->SetHeight(-20);
    source.Font()->SetColor(clRed);
    source.Font()->SetStyle(TFontStyles{fsBold, fsStrikeOut});
    const std::string text = WriteComponentToText(&source);
    EXPECT_NE(text.find("Bitmap.Data"), std::string::npos) << text;
    EXPECT_EQ(text.find("Font.Size"), std::string::npos) << "the size is not stored, the height is";

    TPictureHolder target(nullptr);
    ReadComponentFromText(&target, text);
    EXPECT_EQ(target.Bitmap()->Width(), 2);
    EXPECT_EQ(target.Bitmap()->GetPixel(1, 0), clBlue);
    EXPECT_EQ(target.Font()->Name(), "DejaVu Serif");
    EXPECT_EQ(target.Font()->Height(), -20);
    EXPECT_EQ(target.Font()->Color(), clRed);
    EXPECT_EQ(target.Font()->Style(), (TFontStyles{fsBold, fsStrikeOut}));

    TPictureHolder empty(nullptr);
    // A holder whose bitmap was never sized writes no Bitmap.Data entry at all.
    EXPECT_EQ(WriteComponentToText(&empty).find("Bitmap.Data"), std::string::npos);
}

TEST(GraphicsStreaming, BitmapDataWithABadLengthIsRefused) {
    TPictureHolder source(nullptr);
    source.Bitmap()->SetSize(1, 1);
    std::string text = WriteComponentToText(&source);
    // The data starts with the length as four little-endian bytes: make it claim far more.
    const size_t at = text.find("Bitmap.Data = {");
    ASSERT_NE(at, std::string::npos);
    // at + 15 is the first character after the 15-character "Bitmap.Data = {". The eight hex
    // digits there are the four length bytes.
    text.replace(at + 15, 8, "FFFFFF7F");
    TPictureHolder target(nullptr);
    // The reader must raise an error instead of trusting the inflated length.
    EXPECT_THROW(ReadComponentFromText(&target, text), Exception);
}
