#include "Zyn3ds.h"

#include <GL/gl.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "Zynattr.h"
#include "Zynmat.h"
#include "Zynprimitiveobj.h"
#include "Zynstate.h"
#include "Zyntex.h"
#include "classes/Streams.h"
#include "classes/TypInfo.h"
#include "graphics/Picture.h"
#include "sysutils/ScopeExit.h"
#include "sysutils/SysUtils.h"

namespace zyn {

const std::string TZynViewportIDStr[6] = {"vpAutomatic", "vpViewport0", "vpViewport1",
                                          "vpViewport2", "vpViewport3", "vpViewport4"};
const std::string TZyn3DSActionsStr[6] = {"acSmoothSplit", "acSmoothMerge", "acTextures",
                                          "acCameras",     "acLights",      "acTriangles"};

VCL_IMPLEMENT_CLASS_PROPS(TZyn3DS, TZynCustomExchange, [](TPropertyBuilder<TZyn3DS>& p) {
    using T = TZyn3DS;
    p.Reference("Camera", &T::Camera, &T::SetCamera, TZynCamera::StaticClass());
    p.Reference("LightNode", &T::LightNode, &T::SetLightNode, TZynNode::StaticClass());
    p.Reference("Attributes", &T::Attributes, &T::SetAttributes, TZynAttributes::StaticClass());
    p.Reference("Material", &T::Material, &T::SetMaterial, TZynMaterial::StaticClass());
    p.Enum("ActiveViewport", &T::ActiveViewport, &T::ActiveViewport,
           std::vector<std::string>(std::begin(TZynViewportIDStr), std::end(TZynViewportIDStr)));
    p.Set("Actions", &T::Actions, &T::Actions,
          std::vector<std::string>(std::begin(TZyn3DSActionsStr), std::end(TZyn3DSActionsStr)));
    p.Event("OnLoadTexture", &T::OnLoadTexture);
    p.Reference("ObjectNode", &T::ObjectNode, &T::SetObjectNode, TZynNode::StaticClass());
    p.Event("OnProgress", Member<T>(&TZynCustomExchange::OnProgress));
})

namespace {

// Chunk ids.
enum : int32_t {
    kMain = 0x4D4D,
    kEditor = 0x3D3D,
    kMaterial = 0xAFFF,
    kMatName = 0xA000,
    kMatAmbient = 0xA010,
    kMatDiffuse = 0xA020,
    kMatSpecular = 0xA030,
    kMatShininess = 0xA040,
    kMatTransparency = 0xA050,
    kMatWire = 0xA085,
    kTextureMap = 0xA200,
    kMapName = 0xA300,
    kMapScaleX = 0xA354,
    kMapScaleY = 0xA356,
    kMapOffsetY = 0xA358,
    kMapOffsetX = 0xA35A,
    kMapRotation = 0xA35C,
    kObject = 0x4000,
    kTriangles = 0x4100,
    kVertices = 0x4110,
    kFaces = 0x4120,
    kFaceMaterial = 0x4130,
    kMapCoords = 0x4140,
    kSmoothing = 0x4150,
    kLight = 0x4600,
    kSpotLight = 0x4610,
    kLightOff = 0x4620,
    kCamera = 0x4700,
    kCameraRange = 0x4720,
    kViewportLayout = 0x7001,
    kViewportData = 0x7011,
    kViewportData3 = 0x7012,
    kColorFloat = 0x0010,
    kColor24 = 0x0011,
    kLinColor24 = 0x0012,
    kLinColorFloat = 0x0013,
    kPercentWord = 0x0030,
    kPercentFloat = 0x0031,
};

constexpr int64_t kHeadSize = 6;
constexpr int64_t kProgressStep = 100000;
constexpr int32_t kCameraViewType = 0xFFFF;
// A flag bit the mesh core does not use, set for a moment so that its coincident-point search
// takes every point.
constexpr int32_t kAllPointsBit = 7;

// Ends the import: the file breaks its own structure. The text is the reason.
class E3DSCorrupt : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

uint32_t Word(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t DWord(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The file's axes in the scene's: the file's z is y, its y is -z.
TZynMathVector SceneAxes(float x, float y, float z) { return {x, z, -static_cast<double>(y)}; }

// One colour channel of 0..1 as a byte. Values outside are clamped, so that a channel never
// spills into its neighbour.
int32_t ChannelByte(float v) {
    return static_cast<int32_t>(std::clamp<int64_t>(Round(static_cast<double>(v) * 255.0), 0, 255));
}

int32_t PackColor(int32_t r, int32_t g, int32_t b) { return r + 256 * g + 65536 * b; }

bool IsAbsolute(const std::string& Name) { return !Name.empty() && Name[0] == '/'; }

bool ImageExtension(const std::string& Ext) { return Ext == ".BMP" || Ext == ".JPG"; }

// Name with ASCII letters in lower case: the key of names compared without regard to case.
std::string CaseKey(std::string Name) {
    for (char& c : Name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return Name;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

TZyn3DS::TZyn3DS(TComponent* AOwner) : TZynCustomExchange(AOwner) {}

TZyn3DS::~TZyn3DS() = default;

T3DSCameraData* TZyn3DS::GetCameraData(int32_t i) const {
    if (i < 0 || i >= CameraCount()) return nullptr;
    return FCameras[static_cast<size_t>(i)].get();
}

T3DSViewportData* TZyn3DS::GetViewportData(int32_t i) const {
    if (i < 0 || i > 4) return nullptr;
    return const_cast<T3DSViewportData*>(&FViewports[i]);
}

void TZyn3DS::SetDefaultViewport(int32_t v) {
    if (v >= 0 && v <= 4) FDefaultViewport = v;
}

void TZyn3DS::Clear() {
    if (!FLoading) Hold([this] { Reset(); });  // the handlers Reset runs may free this importer
}

void TZyn3DS::SaveToFile(const std::string&) { RaiseImportOnly(); }

void TZyn3DS::Reset() {
    TZynCustomExchange::Clear();
    FLightCount = 0;
    FTransparentCount = 0;
    FPointTotal = 0;
    FTriangleTotal = 0;
    for (T3DSViewportData& v : FViewports) v.Clear();
    FCameras.clear();
    FMaterials.clear();
    FTextures.clear();
    FMaterialAttributes.clear();
    FMaterialNames.Clear();
    FMaterialIndex.clear();
    if (TZynNode* node = ObjectNode()) node->Clear();
    if (TZynNode* node = LightNode()) node->Clear();
}

// ---------------------------------------------------------------------------------------------
// Importing a file

void TZyn3DS::LoadFromFile(const std::string& FileName) {
    Hold([&] { Load(FileName); });
}

void TZyn3DS::Load(const std::string& FileName) {
    if (FLoading) return;
    FLoading = true;
    TScopeExit done([this] {
        FLoading = false;
        FData = nullptr;
        FDataSize = 0;
        FNode = FLights = nullptr;
        FAnchor = nullptr;
        FLocated.clear();
        FDecoded.clear();
        FFolderNames.clear();
        FFolderListed = false;
    });
    if (!ObjectNode()) {  // the file is not opened then
        Start(FileName);
        Error(0, "No ObjectNode assigned");
        return;
    }
    // Read first: a file that cannot be read raises before the previous import is touched.
    TMemoryStream stream;
    stream.LoadFromFile(FileName);
    FData = static_cast<const uint8_t*>(stream.Memory());
    FDataSize = stream.Size();
    if (!ImportHeld(FileName)) return ReportTargetFreed(FileName);
    FinishProgress();
}

void TZyn3DS::Start(const std::string& FileName) {
    Reset();
    Error(40, "Loading file " + Quoted(FileName));
}

// Handlers (progress, messages, the nodes' own, texture loading) may free anything. The import
// works on the ObjectNode and LightNode it began with, and holds them and all it makes until it
// ends; false when a handler freed ObjectNode, which stops it at the next progress report.
bool TZyn3DS::ImportHeld(const std::string& FileName) {
    const TLoad load(this, ObjectNode());
    FNode = ObjectNode();
    FLights = LightNode();
    HoldForLoad(FLights);
    try {
        Start(FileName);
        FFolder = ExtractFilePath(FileName);
        FFileCut = false;
        FNonFiniteChunk = -1;
        FProgressStarted = false;
        FPieceMark = FPieceEnd = 0;
        try {
            Import(FileName);
        } catch (const E3DSCorrupt& e) {
            Error(10, e.what());
        }
    } catch (const TTargetGone&) {
        return false;
    }
    return true;
}

// The anchor of the node imported into, held from its first use on.
TZynAnchor* TZyn3DS::Anchor() {
    if (!FAnchor) {
        FAnchor = FNode->GetAnchor();
        HoldForLoad(FAnchor);
    }
    return FAnchor;
}

void TZyn3DS::Import(const std::string& FileName) {
    TChunkHead main = ReadRootHead();
    if (main.ChunkID != kMain) {
        Error(0, "File " + Quoted(FileName) + " is no valid 3DS file");
        return;
    }
    TChunkHead editor = SeekChunk(main, kEditor, main.Start + kHeadSize);
    if (editor.ChunkID == 0) return;
    ReadEditor(editor);
    Error(40, "File " + Quoted(FileName) + " loaded successfully");
}

void TZyn3DS::IncProgress(int64_t n) {
    const int64_t before = FProgressCount;
    FProgressCount += n;
    StepCount = Clamp32(FProgressCount);
    if (before / kProgressStep != FProgressCount / kProgressStep && StepTotal != 0) {
        FProgressReported = static_cast<double>(FProgressCount) / StepTotal;
        Progress(FProgressReported, FProgressText);
        StopIfTargetGone();
    }
}

// Pieces are the editor's children; only positions inside the piece being read count.
void TZyn3DS::BeginPiece(const TChunkHead& Head) {
    FPieceMark = Head.Start;
    FPieceEnd = Head.Start + Head.ChunkLength;
}

void TZyn3DS::Reached(int64_t Position) {
    const int64_t to = std::min(Position, FPieceEnd);
    if (to <= FPieceMark) return;
    const int64_t n = to - FPieceMark;
    FPieceMark = to;
    IncProgress(n);
}

void TZyn3DS::EndPiece() {
    Reached(FPieceEnd);
    FPieceMark = FPieceEnd = 0;
}

// The last report of an import that reached the editor is the whole: 1.
void TZyn3DS::FinishProgress() {
    if (!FProgressStarted || StepTotal <= 0) return;
    FProgressCount = StepTotal;
    StepCount = StepTotal;
    if (FProgressReported < 1) {
        FProgressReported = 1;
        Progress(1, FProgressText);
    }
}

// ---------------------------------------------------------------------------------------------
// Chunk reading. A head's read position is Start + Consumed; every read checks that it stays
// inside the chunk.

namespace {
// "3DS chunk XXXX at offset N: What."
std::string ChunkMessage(const TChunkHead& Head, const std::string& What) {
    return Format("3DS chunk %s at offset %d: %s.", IntToHex(Head.ChunkID, 4), static_cast<int64_t>(Head.Start), What);
}
} // namespace

void TZyn3DS::Corrupt(const TChunkHead& Head, const std::string& What) const {
    throw E3DSCorrupt(ChunkMessage(Head, What) + " Import stopped.");
}

void TZyn3DS::Warn(const TChunkHead& Head, const std::string& What) { Error(20, ChunkMessage(Head, What)); }

// A chunk whose length reaches past the end of a cut file ends with the file: the chunks it
// holds are read as far as they are whole. Only the main chunk, and the chunks that end with a
// parent that was cut this way, are cut by the file; any other chunk reaching past its parent is
// corrupt. The first cut is reported once.
int64_t TZyn3DS::FitToFile(const TChunkHead& Head, int64_t ParentEnd) {
    const bool root = Head.Start == 0;
    if (!root && !(FFileCut && ParentEnd == FDataSize)) Corrupt(Head, "the chunk reaches past its parent");
    if (root) {
        Warn(Head, Format("the chunk claims %d bytes but the file holds %d; what the file holds is read",
                          Head.ChunkLength, FDataSize));
        FFileCut = true;
    }
    return FDataSize - Head.Start;
}

TChunkHead TZyn3DS::ReadRootHead() {
    TChunkHead head;
    if (FDataSize >= 2) head.ChunkID = static_cast<int32_t>(Word(FData));
    if (head.ChunkID != kMain) return head;
    if (FDataSize < kHeadSize) Corrupt(head, "the file is truncated");
    head.ChunkLength = DWord(FData + 2);
    head.Consumed = kHeadSize;
    if (head.ChunkLength < kHeadSize) Corrupt(head, "the chunk length is below 6");
    if (head.ChunkLength > FDataSize) head.ChunkLength = FitToFile(head, FDataSize);
    return head;
}

TChunkHead TZyn3DS::ReadChunkHead(TChunkHead& Parent, bool Report) {
    TChunkHead head;
    head.Start = Parent.Start + Parent.Consumed;
    const int64_t end = Parent.Start + Parent.ChunkLength;
    if (end - head.Start < kHeadSize) Corrupt(Parent, "a sub-chunk header runs past the chunk's end");
    const uint8_t* p = FData + head.Start;
    head.ChunkID = static_cast<int32_t>(Word(p));
    head.ChunkLength = DWord(p + 2);
    head.Consumed = kHeadSize;
    if (head.ChunkLength < kHeadSize) Corrupt(head, "the chunk length is below 6");
    if (head.ChunkLength > end - head.Start) head.ChunkLength = FitToFile(head, end);
    if (Report) Reached(head.Start + kHeadSize);
    return head;
}

void TZyn3DS::SkipChunk(TChunkHead& Head) {
    Head.Consumed = Head.ChunkLength;
    Reached(Head.Start + Head.ChunkLength);
}

void TZyn3DS::Child(TChunkHead& Parent, TChunkHead& Sub) {
    SkipChunk(Sub);
    Parent.Consumed += Sub.Consumed;
}

void TZyn3DS::SkipBytes(TChunkHead& Head, int64_t n) { Take(Head, n); }

// The first child of Parent with ID at or after the child starting at From, positioned after
// its head; a head with ChunkID 0 when there is none. Parent's own position does not move.
TChunkHead TZyn3DS::SeekChunk(TChunkHead& Parent, int32_t ID, int64_t From) {
    TChunkHead walk = Parent;
    walk.Consumed = From - Parent.Start;
    while (walk.Consumed < walk.ChunkLength) {
        TChunkHead head = ReadChunkHead(walk, false);
        if (head.ChunkID == ID) {
            Reached(head.Start + kHeadSize);
            return head;
        }
        walk.Consumed += head.ChunkLength;
    }
    return TChunkHead{};
}

// Calls Read with every child of Parent with ID, from the child starting at From on (each found
// by SeekChunk; Parent's own position does not move).
template <class F>
void TZyn3DS::ForEachChunk(TChunkHead& Parent, int32_t ID, int64_t From, F Read) {
    for (TChunkHead c = SeekChunk(Parent, ID, From); c.ChunkID != 0;) {
        const int64_t next = c.Start + c.ChunkLength;
        Read(c);
        c = SeekChunk(Parent, ID, next);
    }
}

void TZyn3DS::MoveToFirstChild(TChunkHead& Head, int64_t DataStart) { Head.Consumed = DataStart - Head.Start; }

const uint8_t* TZyn3DS::Take(TChunkHead& Head, int64_t n, const char* What) {
    if (n < 0 || n > Head.ChunkLength - Head.Consumed) Corrupt(Head, What);
    const uint8_t* p = FData + Head.Start + Head.Consumed;
    Head.Consumed += n;
    Reached(Head.Start + Head.Consumed);
    return p;
}

std::string TZyn3DS::ReadString(TChunkHead& Head) {
    const uint8_t* p = FData + Head.Start + Head.Consumed;
    const auto left = static_cast<size_t>(Head.ChunkLength - Head.Consumed);
    const auto* zero = static_cast<const uint8_t*>(std::memchr(p, 0, left));
    if (!zero) Corrupt(Head, "a name has no terminating zero");
    std::string s(reinterpret_cast<const char*>(p), static_cast<size_t>(zero - p));
    Take(Head, static_cast<int64_t>(s.size()) + 1);
    return s;
}

std::string TZyn3DS::ReadFixedString(TChunkHead& Head, int32_t n) {
    const auto* p = reinterpret_cast<const char*>(Take(Head, int64_t(n) + 1));
    return std::string(p, strnlen(p, static_cast<size_t>(n)));
}

uint32_t TZyn3DS::ReadWord(TChunkHead& Head) { return Word(Take(Head, 2)); }
uint32_t TZyn3DS::ReadDWord(TChunkHead& Head) { return DWord(Take(Head, 4)); }

float TZyn3DS::ReadFloat(TChunkHead& Head, float Default) {
    const float v = std::bit_cast<float>(ReadDWord(Head));
    if (std::isfinite(v)) return v;
    if (FNonFiniteChunk != Head.Start) {
        FNonFiniteChunk = Head.Start;
        Warn(Head, "a number is not finite and reads as its default");
    }
    return Default;
}

TZynMathVector TZyn3DS::ReadVector(TChunkHead& Head) {
    const float x = ReadFloat(Head);
    const float y = ReadFloat(Head);
    const float z = ReadFloat(Head);
    return SceneAxes(x, y, z);
}

// The colour of a colour chunk of any of the four kinds: three bytes (0x0011, 0x0012) or three
// floats of 0..1 (0x0010, 0x0013).
int32_t TZyn3DS::ReadColorValue(TChunkHead& Head) {
    if (Head.ChunkID == kColor24 || Head.ChunkID == kLinColor24) {
        const uint8_t* p = Take(Head, 3);
        return PackColor(p[0], p[1], p[2]);
    }
    const int32_t r = ChannelByte(ReadFloat(Head));
    const int32_t g = ChannelByte(ReadFloat(Head));
    const int32_t b = ChannelByte(ReadFloat(Head));
    return PackColor(r, g, b);
}

// The colour of a colour chunk: the last of its colour sub-chunks, where the two linear kinds
// (0x0012, 0x0013) win over the two others in any order. False when it holds none.
bool TZyn3DS::ReadColor(TChunkHead& Head, int32_t& Color) {
    bool found = false, linear = false;
    while (Head.Consumed < Head.ChunkLength) {
        TChunkHead sub = ReadChunkHead(Head);
        switch (sub.ChunkID) {
        case kColor24:
        case kColorFloat:
            if (!linear) {
                Color = ReadColorValue(sub);
                found = true;
            }
            break;
        case kLinColor24:
        case kLinColorFloat:
            Color = ReadColorValue(sub);
            found = linear = true;
            break;
        default: break;
        }
        Child(Head, sub);
    }
    return found;
}

bool TZyn3DS::ReadPercent(TChunkHead& Head, double& Percent) {
    if (Head.Consumed >= Head.ChunkLength) return false;
    TChunkHead sub = ReadChunkHead(Head);
    bool found = true;
    if (sub.ChunkID == kPercentWord) Percent = ReadWord(sub) / 100.0;
    else if (sub.ChunkID == kPercentFloat) Percent = ReadFloat(sub);
    else found = false;
    Child(Head, sub);
    return found;
}

// ---------------------------------------------------------------------------------------------
// The scene

void TZyn3DS::ReadEditor(TChunkHead& Head) {
    StepTotal = Clamp32(Head.ChunkLength);
    StepCount = 0;
    FProgressCount = 0;
    FProgressReported = 0;
    FProgressStarted = true;
    FProgressText = "Loading Materials...";
    Progress(0, FProgressText);
    StopIfTargetGone();
    const int64_t first = Head.Start + kHeadSize;
    ForEachChunk(Head, kMaterial, first, [this](TChunkHead& m) {
        BeginPiece(m);
        ReadMaterial(m);
        EndPiece();
    });
    Error(40, "Materials loaded: " + IntToStr(FMaterialNames.Count()) + " data set[s]");

    FProgressText = "Loading Objects...";
    Progress(0, FProgressText);
    StopIfTargetGone();
    int32_t objects = 0;
    ForEachChunk(Head, kObject, first, [&](TChunkHead& o) {
        ++objects;
        BeginPiece(o);
        ReadObject(o);
        EndPiece();
    });
    Error(40, "Objects loaded: " + IntToStr(objects) + " objects, " + IntToStr(FPointTotal) +
                  " points, " + IntToStr(FTriangleTotal) + " triangles");

    ReadViewportLayout(Head);
    Error(40, "Viewports loaded.");
}

// ---------------------------------------------------------------------------------------------
// Materials and textures

int32_t TZyn3DS::AddMaterial(const std::string& Name) {
    TZynAnchor* anchor = Anchor();
    const int32_t p = FMaterialNames.Add(Name);
    FMaterialIndex.try_emplace(CaseKey(Name), p);
    auto* material = new TZynMaterial(anchor);
    HoldForLoad(material);
    if (Material()) material->Assign(Material());
    material->SetNode(anchor);
    FMaterials.push_back(material);
    FTextures.push_back(nullptr);
    auto* attributes = new TZynAttributes(anchor);
    HoldForLoad(attributes);
    if (Attributes()) attributes->Assign(Attributes());
    attributes->SetNode(anchor);
    FMaterialAttributes.push_back(attributes);
    return p;
}

// The number of the first material named Name without regard to case; -1 when none.
int32_t TZyn3DS::MaterialIndex(const std::string& Name) const {
    const auto found = FMaterialIndex.find(CaseKey(Name));
    return found == FMaterialIndex.end() ? -1 : found->second;
}

void TZyn3DS::ReadMaterial(TChunkHead& Head) {
    std::string name;
    TChunkHead nameChunk = SeekChunk(Head, kMatName, Head.Start + kHeadSize);
    if (nameChunk.ChunkID != 0) name = ReadString(nameChunk);
    const int32_t p = AddMaterial(name);
    TZynMaterial* material = FMaterials[static_cast<size_t>(p)];
    TZynAttributes* attributes = FMaterialAttributes[static_cast<size_t>(p)];

    MoveToFirstChild(Head, Head.Start + kHeadSize);
    while (Head.Consumed < Head.ChunkLength) {
        TChunkHead sub = ReadChunkHead(Head);
        int32_t color = 0;
        double percent = 0;
        switch (sub.ChunkID) {
        case kMatAmbient:
        case kMatDiffuse:
        case kMatSpecular:
            if (ReadColor(sub, color)) {
                const int part = sub.ChunkID == kMatAmbient ? 1 : sub.ChunkID == kMatDiffuse ? 2 : 3;
                material->GetPartColor(part)->SetColor(color);
            }
            break;
        case kMatShininess:
            if (ReadPercent(sub, percent)) material->SetShininess(Round32(percent * 128));
            break;
        case kMatTransparency:
            if (ReadPercent(sub, percent) && percent > 0) {
                const auto alpha = static_cast<float>(1 - percent);
                for (int part = 1; part <= 3; ++part) material->GetPartColor(part)->SetAlpha(alpha);
                attributes->SetTransparency(tmAlpha);
            }
            break;
        case kMatWire: attributes->SetPolygonMode(pmLine); break;
        case kTextureMap:
            if (Actions.Contains(acTextures)) {
                Error(40, " Material " + name + ": Loading texture...");
                TZynTexture*& texture = FTextures[static_cast<size_t>(p)];
                if (!texture) {
                    texture = new TZynTexture(Anchor());
                    HoldForLoad(texture);
                }
                ReadTexture(sub, texture);
            }
            break;
        default: break;
        }
        Child(Head, sub);
    }
    Error(40, " Material " + name + " loaded.");
}

// The texture takes the image of the map's last name once, at the end of the map.
void TZyn3DS::ReadTexture(TChunkHead& Head, TZynTexture* Texture) {
    Texture->SetNode(Anchor());
    TZynTransformation* t = Texture->Transformation();
    bool named = false;
    TPicture* image = nullptr;
    std::unique_ptr<TPicture> handled;  // the picture the load-texture handler worked on
    while (Head.Consumed < Head.ChunkLength) {
        TChunkHead sub = ReadChunkHead(Head);
        switch (sub.ChunkID) {
        case kMapName: {
            const std::string name = ReadString(sub);
            Texture->ObjectName = name.substr(0, name.size() >= 4 ? name.size() - 4 : 0);
            image = TextureImage(name, handled);
            named = true;
            break;
        }
        case kMapScaleX: t->Scale()->SetX(ReadFloat(sub, 1)); break;
        case kMapScaleY: t->Scale()->SetY(ReadFloat(sub, 1)); break;
        case kMapOffsetY: t->Translation()->SetY(ReadFloat(sub)); break;
        case kMapOffsetX: t->Translation()->SetX(ReadFloat(sub)); break;
        case kMapRotation:
            t->Rotation()->SetZ(static_cast<float>(ReadFloat(sub) / std::numbers::pi * 180));
            break;
        default: break;
        }
        Child(Head, sub);
    }
    if (!named) return;
    TPicture none;
    Texture->SetBitmap((image ? image : &none)->Bitmap());
}

// The path of a file named in the 3DS file: the name as stored (relative names beside the 3DS
// file first, then in the current folder), then the name without its folder beside the 3DS
// file, then that name written in another case there. "" when none exists. Each name is looked
// for once per import.
const std::string& TZyn3DS::LocateFile(const std::string& Name) {
    const auto [found, added] = FLocated.try_emplace(Name);
    std::string& path = found->second;
    if (!added || Name.empty()) return path;
    const std::string base = ExtractFileName(Name);
    if (IsAbsolute(Name) && FileExists(Name)) path = Name;
    else if (!IsAbsolute(Name) && FileExists(FFolder + Name)) path = FFolder + Name;
    else if (!IsAbsolute(Name) && FileExists(Name)) path = Name;
    else if (!base.empty() && FileExists(FFolder + base)) path = FFolder + base;
    else if (!base.empty()) path = FindInFolder(base);
    return path;
}

// The file of the 3DS file's folder whose name equals Name without regard to ASCII case; ""
// when none. The folder is listed once per import.
std::string TZyn3DS::FindInFolder(const std::string& Name) {
    namespace fs = std::filesystem;
    if (!FFolderListed) {
        FFolderListed = true;
        std::error_code ec;
        fs::directory_iterator it(FFolder.empty() ? fs::path(".") : fs::path(FFolder), ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            std::error_code kind;
            if (!it->is_regular_file(kind)) continue;
            const std::string entry = it->path().filename().string();
            FFolderNames.try_emplace(CaseKey(entry), entry);
        }
    }
    const auto found = FFolderNames.find(CaseKey(Name));
    return found == FFolderNames.end() ? std::string() : FFolder + found->second;
}

// The picture decoded from the file at Path, decoded once per import; nullptr when the file
// cannot be decoded (reported each time it is asked for).
TPicture* TZyn3DS::DecodedPicture(const std::string& Path) {
    const auto [found, added] = FDecoded.try_emplace(Path);
    TDecoded& decoded = found->second;
    if (added) {
        auto picture = std::make_unique<TPicture>();
        try {
            picture->LoadFromFile(Path);
            decoded.Picture = std::move(picture);
        } catch (const std::exception& e) {
            decoded.Failure = e.what();
        }
    }
    if (!decoded.Picture) Error(10, "Cannot load texture file " + Quoted(Path) + ": " + decoded.Failure);
    return decoded.Picture.get();
}

// The picture a texture map name gives: the file's (as decoded), or, with a load-texture
// handler, a copy of it that the handler worked on (kept in Handled). nullptr when there is
// none. Reports a name that gives no image.
TPicture* TZyn3DS::TextureImage(const std::string& Name, std::unique_ptr<TPicture>& Handled) {
    enum { stOk, stCannotLoad, stNotFound } state = stOk;
    const std::string ext = ExtractFileExt(Name);
    const std::string base = Name.substr(0, Name.size() >= 4 ? Name.size() - 4 : 0);
    std::string path;
    if (ImageExtension(ext)) {
        path = LocateFile(Name);
        if (path.empty()) state = stNotFound;
    } else {
        path = LocateFile(base + ".BMP");
        if (path.empty()) path = LocateFile(base + ".JPG");
        if (path.empty()) state = stCannotLoad;
    }

    TPicture* picture = path.empty() ? nullptr : DecodedPicture(path);
    if (OnLoadTexture) {
        Handled = std::make_unique<TPicture>();
        if (picture) Handled->Assign(picture);
        OnLoadTexture(Name, Handled.get());
        picture = Handled.get();
    }
    if (picture && picture->Width() > 0 && picture->Height() > 0) state = stOk;
    if (state == stCannotLoad) Error(10, "Cannot load " + ext + " file " + Quoted(Name));
    if (state == stNotFound) Error(10, "Texture " + Name + " not found.");
    return picture;
}

// ---------------------------------------------------------------------------------------------
// Named objects

void TZyn3DS::ReadObject(TChunkHead& Head) {
    const std::string name = ReadString(Head);
    while (Head.Consumed < Head.ChunkLength) {
        TChunkHead sub = ReadChunkHead(Head);
        switch (sub.ChunkID) {
        case kTriangles:
            if (Actions.Contains(acTriangles)) ReadMeshObject(sub, name);
            break;
        case kLight:
            if (Actions.Contains(acLights) && FLights) ReadLightObject(sub, name);
            break;
        case kCamera:
            if (Actions.Contains(acCameras) && Camera()) ReadCameraObject(sub, name);
            break;
        default: break;
        }
        Child(Head, sub);
    }
}

void TZyn3DS::ReadMeshObject(TChunkHead& Head, const std::string& Name) {
    Error(40, " Object " + Name + ": Loading triangle mesh...");
    TZynNode* node = FNode;
    auto* mesh = new TZynPrimitiveObj(node);
    HoldForLoad(mesh);
    bool transparent = false;
    try {
        mesh->ObjectName = Name;
        mesh->Inited = true;
        mesh->StoreMode = smAll;
        transparent = ReadMesh(Head, mesh);
        mesh->CalcNormals();
    } catch (...) {
        mesh->Free();  // a mesh read only in part is not kept
        throw;
    }
    if (transparent) {
        mesh->SetNode(node);
        ++FTransparentCount;
    } else {
        // Before the transparent meshes, of which a handler may have taken some away.
        node->Insert(std::max(0, node->Count() - FTransparentCount), mesh);
    }
}

void TZyn3DS::ReadLightObject(TChunkHead& Head, const std::string& Name) {
    if (FLightCount == kMaxLights) {
        Error(10, "Too many (>8) light sources in File.");
        return;
    }
    Error(40, " Object " + Name + ": Loading light...");
    TZynNode* lights = FLights;
    auto* light = new TZynLight(lights);
    HoldForLoad(light);
    try {
        light->ObjectName = Name;
        light->SetID(static_cast<TLightID>(FLightCount));
        light->Transformation()->Translation()->SetAsMathVector(ReadVector(Head));
        ReadLight(Head, light);
    } catch (...) {
        light->Free();
        throw;
    }
    ++FLightCount;
    if (lights == FNode) lights->Insert(0, light);
    else light->SetNode(lights);
}

void TZyn3DS::ReadLight(TChunkHead& Head, TZynLight* Light) {
    TZynMathVector target{};
    bool spot = false;
    float falloff = 0;
    while (Head.Consumed < Head.ChunkLength) {
        TChunkHead sub = ReadChunkHead(Head);
        switch (sub.ChunkID) {
        case kColorFloat:
        case kColor24:
        case kLinColor24:
        case kLinColorFloat: {
            const int32_t color = ReadColorValue(sub);
            Light->ColorAmbient()->SetColor(0);
            Light->ColorDiffuse()->SetColor(color);
            break;
        }
        case kSpotLight:
            spot = true;
            target = ReadVector(sub);
            ReadFloat(sub);  // hot spot
            falloff = ReadFloat(sub);
            break;
        case kLightOff: Light->SetEnabled(false); break;
        default: break;
        }
        Child(Head, sub);
    }
    Light->SetKind(spot ? lkDirection : DefaultLightKind);
    if (spot) Light->SetCutOff(falloff);
    const TZynMathVector position = Light->Transformation()->Translation()->GetAsMathVector();
    TZynMathVector direction{position.x - target.x, position.y - target.y, position.z - target.z};
    ZynMathNormalize(direction);
    Light->Direction()->SetAsMathVector(direction);
    Light->SetSpecular(Light->ColorDiffuse());
}

void TZyn3DS::ReadCameraObject(TChunkHead& Head, const std::string& Name) {
    Error(40, " Object " + Name + ": Loading camera...");
    auto camera = std::make_unique<T3DSCameraData>();
    camera->Name = Name;
    camera->Position = ReadVector(Head);
    camera->Target = ReadVector(Head);
    camera->Bank = ReadFloat(Head);
    ReadFloat(Head);  // lens
    while (Head.Consumed < Head.ChunkLength) {
        TChunkHead sub = ReadChunkHead(Head);
        if (sub.ChunkID == kCameraRange) {
            camera->ViewNear = ReadFloat(sub);
            camera->ViewFar = ReadFloat(sub);
        }
        Child(Head, sub);
    }
    FCameras.push_back(std::move(camera));
}

// ---------------------------------------------------------------------------------------------
// Triangle meshes

namespace detail {

// The smoothing groups of one mesh while its face lists are read: the smoothing word recorded
// for each point (kNoGroup: none yet) and the copies of file vertices made for further words.
class TSmoothingGroups {
public:
    static constexpr int64_t kNoGroup = -1;

    bool Used() const { return FUsed; }
    void Start(int32_t Points) {
        FUsed = true;
        if (FGroups.size() < static_cast<size_t>(Points)) FGroups.resize(static_cast<size_t>(Points), kNoGroup);
    }

    // The point that corner vertex V of a face with smoothing word Word uses: V itself while it
    // has no word yet or has this one, else the copy of V made for this word, else a new copy
    // of V (same position and texture coordinate, zero normal) welded to it.
    int32_t Split(TZynPrimitivePoints* Points, int32_t V, uint32_t Word) {
        int64_t& own = FGroups[static_cast<size_t>(V)];
        if (own == Word) return V;
        if (own == kNoGroup) {
            own = Word;
            return V;
        }
        const auto [copy, added] = FCopies.try_emplace(uint64_t(uint32_t(V)) << 32 | Word, 0);
        if (!added) return copy->second;
        const TZynPrimitivePoints& read = *Points;
        const TZynMathVector vertex = read.Vertices()[V];
        const TZynMathVector texture = read.Defined(daTexture) ? read.Textures()[V] : TZynMathVector{};
        const int32_t c = Points->Add(vertex, TZynMathVector{}, texture);
        Points->SetFlag(c, pfWeld, true);
        FGroups.resize(std::max(FGroups.size(), static_cast<size_t>(c) + 1), kNoGroup);
        FGroups[static_cast<size_t>(c)] = Word;
        copy->second = c;
        return c;
    }

    // Marks with pfShareNormal every point that has another point of the same group at its
    // position. Coincident points are found by the mesh's own search (every point taking
    // part), then each set of them is sorted by group.
    void Merge(TZynPrimitiveObj* Mesh) {
        TZynPrimitivePoints* points = Mesh->Points();
        const int32_t count = points->Count();
        Start(count);
        for (int32_t i = 0; i < count; ++i) points->SetFlag(i, kAllPointsBit, true);
        iArray masters;
        Mesh->CalcMaster(kAllPointsBit, masters);
        for (int32_t i = 0; i < count; ++i) points->SetFlag(i, kAllPointsBit, false);

        // The points of each master, one run after another (counting sort by master).
        const auto n = static_cast<size_t>(count);
        std::vector<int32_t> start(n + 1, 0), members(n);
        for (int32_t m : masters) ++start[static_cast<size_t>(m) + 1];
        for (size_t i = 0; i < n; ++i) start[i + 1] += start[i];
        std::vector<int32_t> fill(start.begin(), start.end() - 1);
        for (size_t i = 0; i < n; ++i) members[static_cast<size_t>(fill[static_cast<size_t>(masters[i])]++)] = static_cast<int32_t>(i);

        auto group = [&](int32_t p) { return FGroups[static_cast<size_t>(p)]; };
        for (size_t m = 0; m < n; ++m) {
            const auto first = members.begin() + start[m], last = members.begin() + start[m + 1];
            if (last - first < 2) continue;
            std::sort(first, last, [&](int32_t a, int32_t b) { return group(a) < group(b); });
            for (auto it = first; it + 1 < last; ++it)
                if (group(*it) == group(*(it + 1))) {
                    points->SetFlag(*it, pfShareNormal, true);
                    points->SetFlag(*(it + 1), pfShareNormal, true);
                }
        }
    }

private:
    bool FUsed = false;
    std::vector<int64_t> FGroups;
    std::unordered_map<uint64_t, int32_t> FCopies;  // (file vertex, word) -> its copy
};

} // namespace detail

bool TZyn3DS::ReadMesh(TChunkHead& Head, TZynPrimitiveObj* Mesh) {
    TZynPrimitivePoints* points = Mesh->Points();
    const int64_t children = Head.Start + kHeadSize;
    int32_t vertexCount = 0;
    TChunkHead vertices = SeekChunk(Head, kVertices, children);
    if (vertices.ChunkID != 0) {
        vertexCount = static_cast<int32_t>(ReadWord(vertices));
        if (int64_t(vertexCount) * 12 > vertices.ChunkLength - vertices.Consumed)
            Corrupt(vertices, "the vertex count exceeds the chunk");
        points->SetCount(vertexCount);
        const auto v = points->WriteVertices();
        for (int32_t i = 0; i < vertexCount; ++i) v[i] = ReadVector(vertices);
        FPointTotal += vertexCount;
        SkipChunk(vertices);
    }
    TChunkHead coords = SeekChunk(Head, kMapCoords, children);
    if (coords.ChunkID != 0) {
        points->ActiveArrays.Include(daTexture);
        points->SetDefineArrays(points->DefineArrays() + TZynArrays{daTexture});
        const auto m = static_cast<int32_t>(ReadWord(coords));
        if (int64_t(m) * 8 > coords.ChunkLength - coords.Consumed)
            Corrupt(coords, "the texture coordinate count exceeds the chunk");
        TZynMathVector* t = points->Textures();
        for (int32_t i = 0; i < m; ++i) {
            const float u = ReadFloat(coords);
            const float w = ReadFloat(coords);
            if (i < points->Count()) t[i] = {u, w, t[i].z};
        }
        SkipChunk(coords);
    }

    bool transparent = false, skipReported = false;
    detail::TSmoothingGroups smoothing;
    MoveToFirstChild(Head, children);
    while (Head.Consumed < Head.ChunkLength) {
        TChunkHead sub = ReadChunkHead(Head);
        if (sub.ChunkID == kFaces) transparent |= ReadFaces(sub, Mesh, vertexCount, smoothing, skipReported);
        Child(Head, sub);
    }
    // Once per mesh, after all of its face lists (a mesh has one in practice; several share
    // the groups, so that the merge never runs twice over the same points).
    if (smoothing.Used() && Actions.Contains(acSmoothMerge)) smoothing.Merge(Mesh);
    return transparent;
}

// One face list: the material groups, the smoothing words, then the faces into one triangle
// array per material (and one for faces without a usable material). A face naming a vertex the
// mesh does not have is skipped; the first such face of a mesh is reported.
bool TZyn3DS::ReadFaces(TChunkHead& Head, TZynPrimitiveObj* Mesh, int32_t VertexCount,
                        detail::TSmoothingGroups& Smoothing, bool& SkipReported) {
    TZynPrimitivePoints* points = Mesh->Points();
    const auto faces = static_cast<int32_t>(ReadWord(Head));
    const int64_t recordsEnd = Head.Start + 8 + 8 * int64_t(faces);
    if (recordsEnd > Head.Start + Head.ChunkLength) Corrupt(Head, "the face count exceeds the chunk");
    // The array of each face: that of its material group, nullptr for the faces without a
    // usable material, which share one array made when the first of them is read.
    std::vector<TZynPrimitiveArray*> faceArray(static_cast<size_t>(faces), nullptr);
    std::unordered_map<int32_t, TZynPrimitiveArray*> slots;  // material -> its array
    TZynPrimitiveArray* rest = nullptr;
    bool transparent = false;

    ForEachChunk(Head, kFaceMaterial, recordsEnd, [&](TChunkHead& g) {
        const std::string name = ReadString(g);
        const int32_t mat = MaterialIndex(name);
        TZynPrimitiveArray* slot = nullptr;
        if (mat >= 0) {
            TZynPrimitiveArray*& made = slots[mat];
            if (!made) {
                made = Mesh->GetPrimitive(Mesh->AddPrimitiveArray(GL_TRIANGLES));
                TZynTexture* texture = FTextures[static_cast<size_t>(mat)];
                TZynAttributes* attributes = FMaterialAttributes[static_cast<size_t>(mat)];
                made->SetTexture(texture);
                made->Textured = texture != nullptr;
                made->SetMaterial(FMaterials[static_cast<size_t>(mat)]);
                made->SetAttributes(attributes);
                if (attributes->Transparency() != tmNone) transparent = true;
            }
            slot = made;
        } else {
            Error(10, "3DS-Material " + name + " not found.");
        }
        const auto k = static_cast<int32_t>(ReadWord(g));
        const uint8_t* list = Take(g, int64_t(k) * 2, "the face count exceeds the chunk");
        for (int32_t i = 0; i < k; ++i) {
            const auto q = static_cast<int32_t>(Word(list + 2 * i));
            if (q < faces) faceArray[static_cast<size_t>(q)] = slot;
        }
        if (slot) slot->SetSize(slot->Size() + 3 * k);
        SkipChunk(g);
    });

    const uint8_t* smoothing = nullptr;
    TChunkHead s = SeekChunk(Head, kSmoothing, recordsEnd);
    if (s.ChunkID != 0) smoothing = Take(s, int64_t(faces) * 4, "the smoothing words exceed the chunk");
    const bool split = smoothing && Actions.Contains(acSmoothSplit);
    if (smoothing) Smoothing.Start(points->Count());

    int32_t kept = 0;
    for (int32_t i = 0; i < faces; ++i) {
        const uint8_t* record = Take(Head, 8);
        const int32_t v[3] = {static_cast<int32_t>(Word(record)), static_cast<int32_t>(Word(record + 2)),
                              static_cast<int32_t>(Word(record + 4))};
        const int32_t bad = v[0] >= VertexCount ? v[0] : v[1] >= VertexCount ? v[1] : v[2] >= VertexCount ? v[2] : -1;
        if (bad >= 0) {
            if (!SkipReported)
                Warn(Head, Format("face %d names vertex %d of %d; such faces of the mesh are skipped", i, bad, VertexCount));
            SkipReported = true;
            continue;
        }
        TZynPrimitiveArray*& target = faceArray[static_cast<size_t>(i)] ? faceArray[static_cast<size_t>(i)] : rest;
        if (!target) {
            target = Mesh->GetPrimitive(Mesh->AddPrimitiveArray(GL_TRIANGLES));
            target->Textured = false;
        }
        const uint32_t word = smoothing ? DWord(smoothing + 4 * i) : 0;
        for (int32_t corner : v) target->AddIndex(split ? Smoothing.Split(points, corner, word) : corner);
        ++kept;
    }

    FTriangleTotal += kept;
    return transparent;
}

// ---------------------------------------------------------------------------------------------
// Viewports

void TZyn3DS::ReadViewportLayout(TChunkHead& Editor) {
    int32_t n = 0;
    TChunkHead layout = SeekChunk(Editor, kViewportLayout, Editor.Start + kHeadSize);
    if (layout.ChunkID != 0 && Actions.Contains(acCameras)) {
        BeginPiece(layout);
        ReadWord(layout);
        const uint32_t view = ReadWord(layout);
        if (view < 5) FDefaultViewport = static_cast<int32_t>(view);
        SkipBytes(layout, 10);
        const int64_t records = layout.Consumed;
        for (int32_t id : {kViewportData3, kViewportData}) {
            layout.Consumed = records;
            while (layout.Consumed < layout.ChunkLength && n < 5) {
                TChunkHead sub = ReadChunkHead(layout);
                if (sub.ChunkID == id) ReadViewport(sub, n++);
                Child(layout, sub);
            }
            if (n > 0) break;
        }
        EndPiece();
    }
    if (n == 0 && !FCameras.empty()) {
        FViewports[0].CameraName = FCameras.front()->Name;
        FViewports[0].ViewType = kCameraViewType;
    }
    if (n > 0) SetCameraViewport();
}

void TZyn3DS::ReadViewport(TChunkHead& Head, int32_t Slot) {
    T3DSViewportData& v = FViewports[Slot];
    SkipBytes(Head, 8);
    v.Width = static_cast<int32_t>(ReadWord(Head));
    v.Height = static_cast<int32_t>(ReadWord(Head));
    v.ViewType = static_cast<int32_t>(ReadWord(Head));
    v.Zoom = ReadFloat(Head, 1);
    v.Center = ReadVector(Head);
    v.HorizontalAngle = ReadFloat(Head);
    v.VerticalAngle = ReadFloat(Head);
    v.CameraName = ReadFixedString(Head, 11);
}

// The camera's handlers may free it, or this importer: both are held until it is placed.
void TZyn3DS::SetCameraViewport() {
    TZynCamera* camera = Camera();
    if (!camera) return;
    const TComponentHold self(this), held(camera);
    const int32_t slot = ActiveViewport == vpAutomatic ? FDefaultViewport : ActiveViewport - 1;
    const T3DSViewportData& v = FViewports[std::clamp(slot, 0, 4)];
    constexpr double pi = std::numbers::pi;
    double a = 0, b = 0;
    switch (v.ViewType) {
    case 1: b = pi / 2; break;
    case 2: b = -pi / 2; break;
    case 3: a = pi / 2; break;
    case 4: a = -pi / 2; break;
    case 5: break;
    case 6: a = pi; break;
    case 7:
        a = v.HorizontalAngle;
        b = v.VerticalAngle;
        break;
    case kCameraViewType:
        for (const auto& c : FCameras)
            if (c->Name == v.CameraName) {
                camera->LookAt(c->Position, c->Target, c->Bank);
                camera->SetViewNear(static_cast<float>(c->ViewNear));
                camera->SetViewFar(static_cast<float>(c->ViewFar));
                break;
            }
        return;
    default: return;
    }
    const double s = std::sin(b);
    const double c = std::sqrt(std::max(0.0, 1 - s * s));
    TZynMathVector d{std::sin(a) * c, s, std::cos(a) * c};
    if (auto* perspective = dynamic_cast<TZynPerspectiveCamera*>(camera)) {
        // Where the distance is undefined (a zero width or zoom, a view angle of 90 degrees)
        // the camera stays where it is.
        if (v.Width == 0) return;
        const double f = v.Zoom / v.Width / 2;
        const double va = perspective->ViewAngle();
        const double tanView = std::tan((90 - va) * pi / 180), tanZoom = std::tan((90 - va) * f / 180 * pi);
        if (tanView == 0 || tanZoom == 0) return;
        const double dist = 0.5 / tanView + (0.5 - f) / tanZoom;
        if (!std::isfinite(dist)) return;
        d = {d.x * dist, d.y * dist, d.z * dist};
    }
    camera->LookAt({v.Center.x + d.x, v.Center.y + d.y, v.Center.z + d.z}, v.Center, 0);
}

} // namespace zyn
