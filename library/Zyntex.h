// Textures and texture residency. A texture keeps a bitmap, converts it into an RGBA pixel
// buffer (rows bottom-up, one alpha for all pixels or per-pixel alpha from a mask colour or a
// grey-level bitmap), uploads it into an OpenGL texture object (one level or mipmaps) and, when
// rendered, binds it with its environment, filters, wrap modes and texture matrix.
//
// The unit keeps the residency list of the textures that own a GL texture object, ordered from
// the one bound longest ago to the one bound last, with a length limit (SetMaxTexture, 4 at
// start-up). The list is also the memory of the texture bound last: RedrawTextures (the view,
// at each frame start) starts that memory over.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Zyncomp.h"
#include "classes/Set.h"
#include "graphics/Bitmap.h"

namespace zyn {
using namespace vcl;

enum TZynTexMode : uint8_t { tmModulate, tmDecal, tmBlend, tmReplace };
enum TZynTexFilterItem : uint8_t { tfMagFilter, tfMinFilter, tfMipMapFilter, tfMipMapping };
using TZynTexFilter = TSet<TZynTexFilterItem, 4>;
extern const std::string TZynTexModeStr[4];
extern const std::string TZynTexFilterStr[4];

class TZynTexture : public TZynRender {
    VCL_CLASS(TZynTexture, TZynRender)
public:
    explicit TZynTexture(TComponent* AOwner);
    ~TZynTexture() override;

    TBitmap* Bitmap() const { return FBitmap.get(); }
    // Copies the picture in (which rebuilds the pixel buffer).
    void SetBitmap(TBitmap* Value);

    float Alpha() const { return FAlpha; }
    // Ignored outside 0..1. Sets the alpha of every pixel (replacing per-pixel alpha).
    void SetAlpha(float Value);
    TZynTexMode Mode() const { return FMode; }
    void SetMode(TZynTexMode Value);
    TZynColor* BlendColor() const { return FBlendColor.get(); }
    void SetBlendColor(TZynColor* Value);
    TZynTexFilter Filter() const { return FFilter; }
    // Switching mipmapping on or off uploads again; other filter changes only re-send.
    void SetFilter(TZynTexFilter Value);
    // Clamp instead of repeat in s and t; taken up the next time the texture is bound.
    bool ClampX = false;
    bool ClampY = false;
    const std::string& FileName() const { return FFileName; }
    // Loads the file into Bitmap when it exists (not at design time) and stores the name, also
    // when there is no such file. A file that cannot be read raises and changes nothing.
    void SetFileName(const std::string& Value);
    // The same for a name whose picture is read from Path (a scene's file beside the scene).
    void SetFileNameFrom(const std::string& Name, const std::string& Path);

    // Alpha MaskAlpha for the pixels of colour Color ($00BBGGRR), OtherAlpha for the others.
    // False when there is no pixel buffer.
    bool SetMaskAlpha(double OtherAlpha, int32_t Color, double MaskAlpha);
    // Per-pixel alpha from the grey level of B, scaled to this texture's size.
    void SetAlphaBitmap(TBitmap* B);

    // The pixels must be uploaded and the environment sent at the next use.
    void Invalidate();
    // Overrides the change event: a texture never notifies the node that owns it.
    void Changed() override;

    // Both sides powers of two (1 counts) and the bitmap not empty.
    bool GetValid() const;
    static bool IsValidSize(int64_t n);

    // The RGBA pixel buffer, rows bottom-up (empty when the bitmap is not valid).
    const std::vector<uint8_t>& PixelBuffer() const { return FPixels; }
    bool HasPixelBuffer() const { return FHasPixels; }
    uint32_t TextureName() const { return FTextureName; }
    bool UploadNeeded() const { return FUploadNeeded; }
    bool EnvironmentDirty() const { return FEnvironmentDirty; }
    // True once the texture was bound while a display list was recorded; it then stays
    // resident until it is destroyed, so that no list binds a deleted texture object.
    bool InDisplayList() const { return FInDisplayList; }

    // Rebuilds the pixel buffer from the bitmap (the bitmap's change event).
    void BitmapChange(TObject* Sender);
    // Resizes the bitmap to the next powers of two with gluScaleImage (a current context is
    // needed). Raises Exception "gluScaleImage error " + the GLU error text on failure.
    void ScaleBitmap(TZynCustomView* AView);
    // Uploads the pixels into the bound texture object when needed.
    void InitTexture();

    // Leaves the matrix mode and the modelview stack as they were found, also when the upload
    // raises.
    void Render(TZynCustomView* AView) override;

    void Assign(TPersistent* Source) override;
    void DefineProperties(TFiler* Filer) override;
    void WriteValues(IZynExchange* Exchange) override;
    void ReadValues(IZynExchange* Exchange) override;
    TObject* ReadComp(IZynExchange* Exchange, TXMLTag* Tag) override;

protected:
    void DoRender(TZynCustomView* AView) override;
    void DoDisable(TZynCustomView* AView) override;
    void ReplayList(TZynCustomView* AView) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Destroying() override;

private:
    friend uint32_t AddTexture(TZynTexture* T);
    friend void DeleteTexture(TZynTexture* T);

    bool Designing() const { return ComponentState().Contains(csDesigning); }
    void FillAlpha(uint8_t A);
    void SendEnvironment();
    void NoteListHolder(TZynRender* Node);
    void ClearHolderLists();

    std::unique_ptr<TBitmap> FBitmap;
    std::vector<uint8_t> FPixels;
    bool FHasPixels = false;
    float FAlpha = 1.0f;
    TZynTexMode FMode = tmModulate;
    std::unique_ptr<TZynColor> FBlendColor;
    uint32_t FTextureName = 0;
    bool FUploadNeeded = true;
    bool FEnvironmentDirty = true;
    TZynTexFilter FFilter;
    std::string FFileName;
    // Bound while a display list was recorded: the list names this texture object, so it is
    // kept resident (never evicted) until the texture is destroyed.
    bool FInDisplayList = false;
    // The other nodes whose lists were recorded with this texture bound (watched). Their lists
    // name its texture object, so they are cleared before the texture deletes it.
    std::vector<TZynRender*> FListHolders;
};

// Residency. AddTexture admits T (evicting the texture bound longest ago when the list is
// full) and returns a new GL name; DeleteTexture drops T's GL object.
uint32_t AddTexture(TZynTexture* T);
void DeleteTexture(TZynTexture* T);
void SetLastRenderedTex(TZynTexture* T);
// True when T was bound last in this frame; the first query of a frame is always false.
bool IsLastRenderedTex(TZynTexture* T);
// A new frame: the next texture rendered is bound even if it was bound last.
void RedrawTextures();
// Every resident texture uploads again at its next use (rendering through another context).
void InvalidateTextures();
// Sets the limit (n below the limit evicts down to n; n <= 0 below it is ignored); returns it.
int32_t SetMaxTexture(int32_t n);
// The resident textures, bound longest ago first.
const std::vector<TZynTexture*>& ResidentTextureList();

void ZyntexInitialization();
void ZyntexFinalization();

} // namespace zyn
