#include "Zyntex.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstring>

#include "Zynmath.h"
#include "Zynobj.h"
#include "Zynpersist.h"
#include "Zynstate.h"
#include "classes/Filer.h"
#include "classes/TypInfo.h"
#include "gl/GLPlatform.h"
#include "sysutils/Exceptions.h"
#include "sysutils/SysUtils.h"

namespace zyn {

const std::string TZynTexModeStr[4] = {"tmModulate", "tmDecal", "tmBlend", "tmReplace"};
const std::string TZynTexFilterStr[4] = {"tfMagFilter", "tfMinFilter", "tfMipMapFilter",
                                         "tfMipMapping"};

namespace {

std::vector<TZynTexture*>* ResidentTextures = nullptr;
int32_t MaxResidentTextures = 4;
bool LastTexValid = false;

std::vector<TZynTexture*>& Residents() {
    if (!ResidentTextures) ResidentTextures = new std::vector<TZynTexture*>();
    return *ResidentTextures;
}

// An alpha in 0..1 as a byte, rounded to the nearest integer (halves to even); values outside
// are clamped.
uint8_t AlphaByte(double Alpha) {
    return static_cast<uint8_t>(std::clamp<int32_t>(Round32(Alpha * 255.0), 0, 255));
}

// The smallest power of two not below n, where 1 becomes 2.
int32_t NextPowerOfTwo(int32_t n) { return int32_t(1) << (ZynMathIntLog2(n - 1) + 1); }

GLint MinFilter(const TZynTexFilter& f) {
    const bool lin = f.Contains(tfMinFilter);
    if (!f.Contains(tfMipMapping)) return lin ? GL_LINEAR : GL_NEAREST;
    if (f.Contains(tfMipMapFilter)) return lin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    return lin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
}

GLint EnvMode(TZynTexMode m) {
    switch (m) {
    case tmDecal: return GL_DECAL;
    case tmBlend: return GL_BLEND;
    case tmReplace: return GL_REPLACE;
    case tmModulate: break;
    }
    return GL_MODULATE;
}

// One 32-bit pixel B, G, R, x (read little-endian) as R, G, B, A.
inline uint32_t SwapRedBlue(uint32_t bgrx, uint32_t alpha) {
    return ((bgrx >> 16) & 0xFFu) | (bgrx & 0xFF00u) | ((bgrx & 0xFFu) << 16) | alpha;
}

// Count pixels B, G, R, x from Src as R, G, B, A to Dst. Compiled for the wider vector units
// too, chosen when the program starts.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void SwapRedBlue32(const uint8_t* Src, uint8_t* Dst, size_t Count, uint32_t Alpha) {
    for (size_t i = 0; i < Count; ++i) {
        uint32_t p;
        std::memcpy(&p, Src + i * 4, 4);
        p = SwapRedBlue(p, Alpha);
        std::memcpy(Dst + i * 4, &p, 4);
    }
}

// Pixels of a bitmap as R, G, B, A rows bottom-up. 32- and 24-bit bitmaps are converted
// straight from their rows; other formats through their 32-bit device-independent form.
void ConvertPixels(const TBitmap& B, uint8_t A, std::vector<uint8_t>& Out) {
    const size_t w = static_cast<size_t>(B.Width());
    const size_t h = static_cast<size_t>(B.Height());
    Out.resize(w * h * 4);
    const uint32_t alpha = uint32_t(A) << 24;
    const int bpp = B.BitsPerPixel();
    if (bpp == 32) {
        // Rows of 32-bit pixels carry no padding: one pass over the whole picture.
        SwapRedBlue32(B.Bits(), Out.data(), w * h, alpha);
        return;
    }
    if (bpp == 24) {
        const size_t stride = B.BytesPerScanLine();
        const uint8_t* bits = B.Bits();
        for (size_t row = 0; row < h; ++row) {
            const uint8_t* src = bits + row * stride;
            uint8_t* dst = Out.data() + row * w * 4;
            for (size_t x = 0; x < w; ++x, src += 3, dst += 4) {
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
                dst[3] = A;
            }
        }
        return;
    }
    const std::vector<uint8_t> dib = B.DIBits32();
    for (size_t i = 0; i + 3 < dib.size() && i + 3 < Out.size(); i += 4) {
        Out[i] = dib[i + 2];
        Out[i + 1] = dib[i + 1];
        Out[i + 2] = dib[i];
        Out[i + 3] = A;
    }
}

// Puts the matrix mode and the modelview stack back as they were when a render raised.
class TMatrixGuard {
public:
    TMatrixGuard() { glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth_); }
    void Restore() const {
        glMatrixMode(GL_MODELVIEW);
        GLint depth = depth_;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
        for (; depth > depth_; --depth) glPopMatrix();
    }

private:
    GLint depth_ = 1;
};

} // namespace

VCL_IMPLEMENT_CLASS_PROPS(TZynTexture, TZynRender, [](TPropertyBuilder<TZynTexture>& p) {
    using T = TZynTexture;
    p.Object("Bitmap", &T::Bitmap, TBitmap::StaticClass());
    p.Float("Alpha", &T::Alpha, &T::SetAlpha);
    p.Enum("Mode", &T::Mode, &T::SetMode,
           std::vector<std::string>(std::begin(TZynTexModeStr), std::end(TZynTexModeStr)));
    p.Object("BlendColor", &T::BlendColor, TZynColor::StaticClass());
    p.Set("Filter", &T::Filter, &T::SetFilter,
          std::vector<std::string>(std::begin(TZynTexFilterStr), std::end(TZynTexFilterStr)));
    p.Bool("ClampX", &T::ClampX, &T::ClampX);
    p.Bool("ClampY", &T::ClampY, &T::ClampY);
    p.String("FileName", &T::FileName, &T::SetFileName);
    p.Reference("View", &T::View, &T::SetView, TZynCustomView::StaticClass());
    p.Object("Transformation", &T::Transformation, TZynTransformation::StaticClass());
    p.Event("OnBeforeRender", Member<T>(&TZynRender::OnBeforeRender));
    p.Event("OnAfterRender", Member<T>(&TZynRender::OnAfterRender));
})

// ---------------------------------------------------------------------------------------------
// Residency

uint32_t AddTexture(TZynTexture* T) {
    if (!T) return 0;
    auto& list = Residents();
    if (static_cast<int32_t>(list.size()) >= MaxResidentTextures) {
        // The texture bound longest ago goes, unless a display list still names it.
        auto victim = std::find_if(list.begin(), list.end(),
                                   [](const TZynTexture* t) { return !t->InDisplayList(); });
        if (victim != list.end()) DeleteTexture(*victim);
    }
    list.push_back(T);
    GLuint name = 0;
    glGenTextures(1, &name);
    return name;
}

void DeleteTexture(TZynTexture* T) {
    if (!T) return;
    auto& list = Residents();
    list.erase(std::remove(list.begin(), list.end(), T), list.end());
    if (T->FTextureName != 0) {
        // Also between frames: the texture object belongs to the share group, not to a pass.
        const gl::ShareGroupScope group;
        const GLuint name = T->FTextureName;
        if (group.current()) glDeleteTextures(1, &name);
    }
    T->FTextureName = 0;
    T->FUploadNeeded = true;
}

void SetLastRenderedTex(TZynTexture* T) {
    auto& list = Residents();
    auto it = std::find(list.begin(), list.end(), T);
    if (it != list.end()) std::rotate(it, it + 1, list.end());
}

bool IsLastRenderedTex(TZynTexture* T) {
    const auto& list = Residents();
    const bool result = LastTexValid && !list.empty() && list.back() == T;
    LastTexValid = true;
    return result;
}

void RedrawTextures() { LastTexValid = false; }

void InvalidateTextures() {
    for (TZynTexture* t : Residents()) t->Invalidate();
}

int32_t SetMaxTexture(int32_t n) {
    if (n >= MaxResidentTextures) {
        MaxResidentTextures = n;
    } else if (n > 0) {
        auto& list = Residents();
        for (size_t i = 0; i < list.size() && static_cast<int32_t>(list.size()) > n;) {
            TZynTexture* t = list[i];
            if (t->InDisplayList()) ++i;
            else DeleteTexture(t);
        }
        MaxResidentTextures = n;
    }
    return MaxResidentTextures;
}

const std::vector<TZynTexture*>& ResidentTextureList() { return Residents(); }

void ZyntexInitialization() {
    RegisterRenderClass(TZynTexture::StaticClass());
    Residents().clear();
    MaxResidentTextures = 4;
    RedrawTextures();
}

void ZyntexFinalization() {
    delete ResidentTextures;
    ResidentTextures = nullptr;
}

// ---------------------------------------------------------------------------------------------
// TZynTexture

TZynTexture::TZynTexture(TComponent* AOwner)
    : TZynRender(AOwner),
      FBitmap(std::make_unique<TBitmap>()),
      FBlendColor(std::make_unique<TZynColor>()) {
    FBitmap->OnChange = TNotifyEvent(this, &TZynTexture::BitmapChange);
}

TZynTexture::~TZynTexture() {
    ClearHolderLists();
    DeleteTexture(this);
    FBitmap->OnChange = TNotifyEvent();
}

bool TZynTexture::IsValidSize(int64_t n) { return n >= 1 && n <= (int64_t(1) << 31) && (n & (n - 1)) == 0; }

bool TZynTexture::GetValid() const {
    return !FBitmap->Empty() && IsValidSize(FBitmap->Width()) && IsValidSize(FBitmap->Height());
}

void TZynTexture::Invalidate() {
    FUploadNeeded = true;
    FEnvironmentDirty = true;
}

void TZynTexture::Changed() { Invalidate(); }

void TZynTexture::SetBitmap(TBitmap* Value) {
    FBitmap->Assign(Value);
    Invalidate();
}

void TZynTexture::FillAlpha(uint8_t A) {
    for (size_t i = 3; i < FPixels.size(); i += 4) FPixels[i] = A;
}

void TZynTexture::SetAlpha(float Value) {
    if (Value == FAlpha || !(Value >= 0.0f && Value <= 1.0f)) return;
    FAlpha = Value;
    if (GetValid() && FHasPixels && !Designing()) FillAlpha(AlphaByte(FAlpha));
    FEnvironmentDirty = true;
    Changed();
}

void TZynTexture::SetMode(TZynTexMode Value) {
    if (Value == FMode) return;
    FMode = Value;
    FEnvironmentDirty = true;
    Changed();
}

void TZynTexture::SetBlendColor(TZynColor* Value) {
    AssignValues(FBlendColor.get(), Value);
    FEnvironmentDirty = true;
}

void TZynTexture::SetFilter(TZynTexFilter Value) {
    if (Value == FFilter) return;
    if (Value.Contains(tfMipMapping) != FFilter.Contains(tfMipMapping)) Invalidate();
    else FEnvironmentDirty = true;
    FFilter = Value;
}

// A picture that cannot be read raises and leaves the texture as it was, its name included, so
// a later save does not name a file whose picture the texture does not show. A name without a
// file is stored: the picture may come later, and the scene keeps pointing at it.
void TZynTexture::SetFileName(const std::string& Value) { SetFileNameFrom(Value, Value); }

void TZynTexture::SetFileNameFrom(const std::string& Name, const std::string& Path) {
    if (Name == FFileName) return;
    if (!Designing() && FileExists(Path)) FBitmap->LoadFromFile(Path);
    FFileName = Name;
}

bool TZynTexture::SetMaskAlpha(double OtherAlpha, int32_t Color, double MaskAlpha) {
    if (!FHasPixels) return false;
    const uint8_t mask = AlphaByte(MaskAlpha);
    const uint8_t other = AlphaByte(OtherAlpha);
    const uint32_t key = static_cast<uint32_t>(Color) & 0xFFFFFF;
    for (size_t i = 0; i + 3 < FPixels.size(); i += 4) {
        const uint32_t rgb = FPixels[i] | (uint32_t(FPixels[i + 1]) << 8) |
                             (uint32_t(FPixels[i + 2]) << 16);
        FPixels[i + 3] = rgb == key ? mask : other;
    }
    Invalidate();
    return true;
}

void TZynTexture::SetAlphaBitmap(TBitmap* B) {
    if (FHasPixels && B && !B->Empty()) {
        const int64_t w = FBitmap->Width();
        const int64_t h = FBitmap->Height();
        const double sy = static_cast<double>(B->Height()) / static_cast<double>(h);
        const double sx = static_cast<double>(B->Width()) / static_cast<double>(w);
        for (int64_t i = 0; i < w * h; ++i) {
            const int64_t r = i / w;
            const auto y = static_cast<int32_t>(static_cast<double>(h - 1 - r) * sy);
            const auto x = static_cast<int32_t>(static_cast<double>(i % w) * sx);
            const TColor c = B->GetPixel(x, y);
            const int32_t sum = (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF);
            FPixels[static_cast<size_t>(i) * 4 + 3] = static_cast<uint8_t>(sum / 3);
        }
    }
    Invalidate();
}

void TZynTexture::BitmapChange(TObject*) {
    if (Designing()) return;
    FHasPixels = false;
    if (!GetValid()) {
        FPixels.clear();
        FPixels.shrink_to_fit();
    } else {
        ConvertPixels(*FBitmap, AlphaByte(FAlpha), FPixels);
        FHasPixels = true;
        Invalidate();
    }
    Changed();
}

void TZynTexture::ScaleBitmap(TZynCustomView*) {
    FBitmap->SetPixelFormat(pf24bit);
    const int32_t w = FBitmap->Width();
    const int32_t h = FBitmap->Height();
    const int32_t nw = NextPowerOfTwo(w);
    const int32_t nh = NextPowerOfTwo(h);
    const size_t rowBytes = (static_cast<size_t>(nw) * 3 + 3) & ~size_t(3);
    std::vector<uint8_t> scaled(rowBytes * static_cast<size_t>(nh));

    // Rows padded to four bytes on both sides: the bitmap's own row layout.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    const GLint err = gluScaleImage(GL_RGB, w, h, GL_UNSIGNED_BYTE, FBitmap->Bits(), nw, nh,
                                    GL_UNSIGNED_BYTE, scaled.data());
    glPopClientAttrib();
    if (err != 0) {
        const GLubyte* text = gluErrorString(static_cast<GLenum>(err));
        throw Exception(std::string("gluScaleImage error ") +
                        (text ? reinterpret_cast<const char*>(text) : ""));
    }

    // The new size without a rebuild per side; the buffer is built once from the new pixels.
    FBitmap->OnChange = TNotifyEvent();
    FBitmap->SetWidth(nw);
    FBitmap->SetHeight(nh);
    FBitmap->OnChange = TNotifyEvent(this, &TZynTexture::BitmapChange);
    const size_t stride = FBitmap->BytesPerScanLine();
    for (int32_t row = 0; row < nh; ++row)
        std::memcpy(FBitmap->Bits() + static_cast<size_t>(row) * stride,
                    scaled.data() + static_cast<size_t>(row) * rowBytes,
                    std::min(stride, rowBytes));
    BitmapChange(FBitmap.get());
}

void TZynTexture::InitTexture() {
    if (!FHasPixels) return;
    if (!FUploadNeeded && glIsTexture(FTextureName)) return;
    const GLsizei w = FBitmap->Width();
    const GLsizei h = FBitmap->Height();
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    if (FFilter.Contains(tfMipMapping))
        gluBuild2DMipmaps(GL_TEXTURE_2D, 4, w, h, GL_RGBA, GL_UNSIGNED_BYTE, FPixels.data());
    else
        glTexImage2D(GL_TEXTURE_2D, 0, 4, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, FPixels.data());
    glPopClientAttrib();
    FUploadNeeded = false;
}

void TZynTexture::SendEnvironment() {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, EnvMode(FMode));
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, FBlendColor->GetParams().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, MinFilter(FFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                    FFilter.Contains(tfMagFilter) ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, ClampX ? GL_CLAMP : GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, ClampY ? GL_CLAMP : GL_REPEAT);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    Transformation()->Execute();
    glMatrixMode(GL_MODELVIEW);
}

// Skips when this texture is still bound from its last rendering in this frame, except while a
// display list is being recorded: the list must bind it wherever it is replayed.
void TZynTexture::DoRender(TZynCustomView* AView) {
    const bool compiling = IsCompiling(AView);
    if (!Cached() && !FEnvironmentDirty && !compiling && IsLastRenderedTex(this)) return;
    if (FBitmap->Empty() || FBitmap->Width() == 0 || FBitmap->Height() == 0) return;
    if (!IsValidSize(FBitmap->Width()) || !IsValidSize(FBitmap->Height())) ScaleBitmap(AView);
    if (FTextureName == 0) FTextureName = AddTexture(this);
    SetLastRenderedTex(this);
    if (compiling) {
        FInDisplayList = true;
        NoteListHolder(AView->CompilingNode);
    }
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, FTextureName);
    InitTexture();
    SendEnvironment();
    FEnvironmentDirty = false;
}

void TZynTexture::DoDisable(TZynCustomView*) { glDisable(GL_TEXTURE_2D); }

void TZynTexture::Render(TZynCustomView* AView) {
    const TMatrixGuard guard;
    try {
        TZynRender::Render(AView);
    } catch (...) {
        guard.Restore();
        throw;
    }
}

// A replayed list of its own binds this texture without DoRender: it is the one bound last.
void TZynTexture::ReplayList(TZynCustomView* AView) {
    TZynRender::ReplayList(AView);
    if (FTextureName != 0) SetLastRenderedTex(this);
}

// Notes the node whose list is being recorded with this texture bound, once. The texture's own
// list needs no note: it goes with the texture.
void TZynTexture::NoteListHolder(TZynRender* Node) {
    if (!Node || Node == this) return;
    if (std::find(FListHolders.begin(), FListHolders.end(), Node) != FListHolders.end()) return;
    FListHolders.push_back(Node);
    FreeNotification(Node);
}

void TZynTexture::ClearHolderLists() {
    const std::vector<TZynRender*> holders = std::move(FListHolders);
    FListHolders.clear();
    for (TZynRender* node : holders) node->ClearCache();
}

void TZynTexture::Notification(TComponent* AComponent, TOperation Operation) {
    TZynRender::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    const auto holder = std::find(FListHolders.begin(), FListHolders.end(), AComponent);
    if (holder == FListHolders.end()) return;
    // A holder that only leaves an owner keeps its list: it is followed again.
    if (AComponent->ComponentState().Contains(csDestroying)) FListHolders.erase(holder);
    else FreeNotification(AComponent);
}

// Before anyone hears that the texture goes, while the holders are all still there.
void TZynTexture::Destroying() {
    ClearHolderLists();
    TZynRender::Destroying();
}

void TZynTexture::Assign(TPersistent* Source) {
    const TComponentHold hold(this), sourceHold(dynamic_cast<TComponent*>(Source));
    if (auto* source = dynamic_cast<TZynTexture*>(Source)) FBitmap->Assign(source->FBitmap.get());
    TZynRender::Assign(Source);
}

void TZynTexture::DefineProperties(TFiler* Filer) {
    TZynRender::DefineProperties(Filer);
    DefineZeroFloat(Filer, "Alpha", FAlpha);
}

void TZynTexture::WriteValues(IZynExchange* Exchange) {
    TZynRender::WriteValues(Exchange);
    persist::WriteFloat(Exchange, "Alpha", FAlpha, 1.0);
    Exchange->addtag("Mode", FMode, TZynTexModeStr, HighOf(TZynTexModeStr));
    persist::WriteBool(Exchange, "ClampX", ClampX, false);
    persist::WriteBool(Exchange, "ClampY", ClampY, false);
    TZynSet filter;
    for (uint8_t i = 0; i < 4; ++i)
        if (FFilter.Contains(static_cast<TZynTexFilterItem>(i))) filter.Include(i);
    Exchange->addtag("Filter", &filter, TZynTexFilterStr, HighOf(TZynTexFilterStr));
    FBlendColor->WriteComp(Exchange, "BlendColor");
    if (!FFileName.empty()) {
        persist::WriteString(Exchange, "Bitmap", FFileName, "");
        return;
    }
    const std::string name = Exchange->GetAFilename("bmp");
    if (FBitmap->Empty()) return;
    FBitmap->SaveToFile(Exchange->SideFilePath(name));  // beside the scene file
    persist::WriteString(Exchange, "Bitmap", name, "");
}

void TZynTexture::ReadValues(IZynExchange* Exchange) {
    TZynRender::ReadValues(Exchange);
    SetAlpha(static_cast<float>(persist::ReadFloat(Exchange, "Alpha", FAlpha)));
    SetMode(static_cast<TZynTexMode>(
        Exchange->getenums("Mode", TZynTexModeStr, HighOf(TZynTexModeStr))));
    ClampX = persist::ReadBool(Exchange, "ClampX", false);
    ClampY = persist::ReadBool(Exchange, "ClampY", false);
    TZynSet filter;
    Exchange->getvalue("Filter", &filter, TZynTexFilterStr, HighOf(TZynTexFilterStr));
    FFilter = TZynTexFilter();
    for (uint8_t i = 0; i < 4; ++i)
        if (filter.Contains(i)) FFilter.Include(static_cast<TZynTexFilterItem>(i));
    // A picture file is outside input: one that is missing or cannot be read is reported. A
    // missing one's name is kept (see SetFileName); an unreadable one leaves the texture's name
    // and picture as they were.
    // A relative name is found beside the scene file first, then in the current folder; the
    // name is kept as the file gives it, so the next save writes it unchanged.
    const std::string name = persist::ReadString(Exchange, "Bitmap", "");
    const std::string file = Exchange->SideFilePath(name);
    if (!file.empty() && !Designing() && !FileExists(file))
        Exchange->Error(10, Format("Texture %s: %s", file,
                                   std::string(DirectoryExists(file) ? "is a folder, not a picture"
                                                                     : "file not found")));
    try {
        SetFileNameFrom(name, file);
    } catch (const std::exception& e) {
        Exchange->Error(10, Format("Texture %s: %s", file, std::string(e.what())));
    }
}

TObject* TZynTexture::ReadComp(IZynExchange* Exchange, TXMLTag* Tag) {
    if (Tag && Tag->Name == "BlendColor") {
        FBlendColor->ReadValues(Exchange);
        return FBlendColor.get();
    }
    return TZynRender::ReadComp(Exchange, Tag);
}

} // namespace zyn
