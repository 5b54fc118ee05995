// The 3DS importer. TZyn3DS reads a 3DS file (a tree of little-endian chunks) in one go and turns
// it into scene components: one mesh object per triangle mesh in ObjectNode, one material, one
// set of render attributes and (when mapped) one texture per file material in ObjectNode's
// anchor, one light per file light in LightNode, and the file's cameras and viewport layout as
// records from which SetCameraViewport places Camera.
//
// Every byte of the file is outside input: every chunk length, count, index and string is
// checked against the chunk that holds it before it is used. What can be mended is mended with
// a level-20 warning and the import reads on (a number that is not finite, a file shorter than
// its chunks claim, faces naming vertices the mesh does not have); a file that breaks its own
// structure where nothing can be read on ends the import with a level-10 message, and what was
// imported before the fault stays.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Zynattr.h"
#include "Zyncam.h"
#include "Zynexchange.h"
#include "Zynlight.h"
#include "Zynmat.h"
#include "classes/Set.h"

namespace vcl {
class TPicture;
}

namespace zyn {
using namespace vcl;

class TZynPrimitiveObj;
class TZynTexture;
namespace detail {
class TSmoothingGroups;  // the smoothing split and merge of one mesh
}

enum TZynViewportID : uint8_t { vpAutomatic, vpViewport0, vpViewport1, vpViewport2, vpViewport3, vpViewport4 };
enum TZyn3DSActions : uint8_t { acSmoothSplit, acSmoothMerge, acTextures, acCameras, acLights, acTriangles };
using TZyn3DSActionSet = TSet<TZyn3DSActions, 8>;
extern const std::string TZynViewportIDStr[6];
extern const std::string TZyn3DSActionsStr[6];

// (Filename as stored in the 3DS file, Picture to load or replace).
using TZynLoadTextureEvent = TEvent<const std::string&, TPicture*>;

// A chunk being read: its id (16 bits from the file), its length (head included), the file
// offset of its first byte and the bytes of it read so far (head included).
struct TChunkHead {
    int32_t ChunkID = 0;
    int64_t ChunkLength = 0;
    int64_t Start = 0;
    int64_t Consumed = 0;
};

// A camera of the file. Vectors are in scene axes (the file's z is y, its y is -z).
struct T3DSCameraData {
    TZynMathVector Position{};
    TZynMathVector Target{};
    double ViewNear = 0;
    double ViewFar = 0;
    double Bank = 0;  // roll, degrees
    std::string Name;
};

// One view of the file's viewport layout.
struct T3DSViewportData {
    TZynMathVector Center{};
    double HorizontalAngle = 0;
    double VerticalAngle = 0;
    double Zoom = 1.0;
    std::string CameraName;  // at most 11 characters
    int32_t ViewType = 0;    // 1..6 fixed directions, 7 user angles, 0xFFFF a file camera
    int32_t Width = 10;
    int32_t Height = 0;

    void Clear() { *this = T3DSViewportData(); }
};

class TZyn3DS : public TZynCustomExchange {
    VCL_CLASS(TZyn3DS, TZynCustomExchange)
public:
    explicit TZyn3DS(TComponent* AOwner);
    ~TZyn3DS() override;

    // Published references. Watched: each reads nullptr once its component is freed.
    TZynCamera* Camera() const { return FCamera; }
    void SetCamera(TZynCamera* Value) { FCamera = Value; }
    TZynNode* LightNode() const { return FLightNode; }
    void SetLightNode(TZynNode* Value) { FLightNode = Value; }
    // Templates copied into every material's attributes and into every material.
    TZynAttributes* Attributes() const { return FAttributes; }
    void SetAttributes(TZynAttributes* Value) { FAttributes = Value; }
    TZynMaterial* Material() const { return FMaterial; }
    void SetMaterial(TZynMaterial* Value) { FMaterial = Value; }

    TZynViewportID ActiveViewport = vpAutomatic;
    TZyn3DSActionSet Actions{acSmoothSplit, acSmoothMerge, acTextures, acCameras, acLights, acTriangles};
    TZynLoadTextureEvent OnLoadTexture;

    // Imports FileName into ObjectNode (and LightNode, Camera). Nested calls (from a progress
    // handler) do nothing. A file that cannot be read raises the class library's file
    // exception before anything of the previous import is touched. A handler that frees the
    // importer meanwhile (OnProgress) frees it once the import has ended.
    void LoadFromFile(const std::string& FileName) override;
    // An importer writes no files: raises EInvalidOperation.
    void SaveToFile(const std::string& FileName) override;
    // Messages, counters, camera records and viewports reset; ObjectNode and LightNode emptied.
    // Ignored while an import runs (a progress handler cannot pull the import's nodes away).
    void Clear() override;

    // nullptr outside the records.
    T3DSCameraData* GetCameraData(int32_t i) const;
    T3DSViewportData* GetViewportData(int32_t i) const;
    int32_t CameraCount() const { return static_cast<int32_t>(FCameras.size()); }
    // 0..4; other values are ignored.
    void SetDefaultViewport(int32_t v);
    int32_t DefaultViewport() const { return FDefaultViewport; }
    // Places Camera on the active viewport: onto a file camera, or looking at the view's centre
    // from the view's direction.
    void SetCameraViewport();

    // What the last import read and counted.
    const TStringList& MaterialNames() const { return FMaterialNames; }
    int32_t LightCount() const { return FLightCount; }
    int32_t TransparentCount() const { return FTransparentCount; }
    int32_t PointTotal() const { return FPointTotal; }
    int32_t TriangleTotal() const { return FTriangleTotal; }
    bool Loading() const { return FLoading; }
    TLightKind DefaultLightKind = lkDirection;

    // OpenGL's fixed lights: further lights of a file are skipped.
    static constexpr int32_t kMaxLights = 8;

private:
    void Load(const std::string& FileName);
    void Start(const std::string& FileName);
    bool ImportHeld(const std::string& FileName);
    TZynAnchor* Anchor();
    // Chunk reading (each adds what it reads to Head.Consumed and to the progress count).
    TChunkHead ReadChunkHead(TChunkHead& Parent, bool Report = true);
    TChunkHead ReadRootHead();
    void SkipChunk(TChunkHead& Head);
    void SkipBytes(TChunkHead& Head, int64_t n);
    TChunkHead SeekChunk(TChunkHead& Parent, int32_t ID, int64_t From);
    template <class F>
    void ForEachChunk(TChunkHead& Parent, int32_t ID, int64_t From, F Read);
    void MoveToFirstChild(TChunkHead& Head, int64_t DataStart);
    const uint8_t* Take(TChunkHead& Head, int64_t n, const char* What = "the data runs past the chunk's end");
    std::string ReadString(TChunkHead& Head);
    std::string ReadFixedString(TChunkHead& Head, int32_t n);
    uint32_t ReadWord(TChunkHead& Head);
    uint32_t ReadDWord(TChunkHead& Head);
    // A number that is not finite reads as Default, with one warning per chunk.
    float ReadFloat(TChunkHead& Head, float Default = 0);
    TZynMathVector ReadVector(TChunkHead& Head);
    int32_t ReadColorValue(TChunkHead& Head);  // Head: a colour chunk (0x0010..0x0013)
    bool ReadColor(TChunkHead& Head, int32_t& Color);
    bool ReadPercent(TChunkHead& Head, double& Percent);
    void Child(TChunkHead& Parent, TChunkHead& Sub);  // skips Sub, adds its bytes to Parent
    [[noreturn]] void Corrupt(const TChunkHead& Head, const std::string& What) const;
    void Warn(const TChunkHead& Head, const std::string& What);
    int64_t FitToFile(const TChunkHead& Head, int64_t ParentEnd);

    // Chunk readers.
    void ReadEditor(TChunkHead& Head);
    void ReadMaterial(TChunkHead& Head);
    void ReadTexture(TChunkHead& Head, TZynTexture* Texture);
    TPicture* TextureImage(const std::string& Name, std::unique_ptr<TPicture>& Handled);
    TPicture* DecodedPicture(const std::string& Path);
    const std::string& LocateFile(const std::string& Name);
    std::string FindInFolder(const std::string& Name);
    void ReadObject(TChunkHead& Head);
    void ReadMeshObject(TChunkHead& Head, const std::string& Name);
    void ReadLightObject(TChunkHead& Head, const std::string& Name);
    void ReadCameraObject(TChunkHead& Head, const std::string& Name);
    void ReadLight(TChunkHead& Head, TZynLight* Light);
    bool ReadMesh(TChunkHead& Head, TZynPrimitiveObj* Mesh);
    bool ReadFaces(TChunkHead& Head, TZynPrimitiveObj* Mesh, int32_t VertexCount,
                   detail::TSmoothingGroups& Smoothing, bool& SkipReported);
    int32_t MaterialIndex(const std::string& Name) const;
    void ReadViewportLayout(TChunkHead& Editor);
    void ReadViewport(TChunkHead& Head, int32_t Slot);
    int32_t AddMaterial(const std::string& Name);
    void IncProgress(int64_t n);
    void BeginPiece(const TChunkHead& Head);
    void Reached(int64_t Position);
    void EndPiece();
    void FinishProgress();
    void Import(const std::string& FileName);
    void Reset();

    TComponentRef<TZynCamera> FCamera{this};
    TComponentRef<TZynNode> FLightNode{this};
    TComponentRef<TZynAttributes> FAttributes{this};
    TComponentRef<TZynMaterial> FMaterial{this};

    TStringList FMaterialNames;
    std::vector<TZynMaterial*> FMaterials;
    std::vector<TZynTexture*> FTextures;
    std::vector<TZynAttributes*> FMaterialAttributes;
    std::vector<std::unique_ptr<T3DSCameraData>> FCameras;
    T3DSViewportData FViewports[5];
    int32_t FDefaultViewport = 0;
    int32_t FLightCount = 0;
    int32_t FTransparentCount = 0;
    int32_t FPointTotal = 0;
    int32_t FTriangleTotal = 0;
    bool FLoading = false;
    std::string FProgressText;
    // While an import runs: the nodes it reads into (taken when it starts) and the anchor.
    TZynNode* FNode = nullptr;
    TZynNode* FLights = nullptr;
    TZynAnchor* FAnchor = nullptr;

    // The file being imported (valid while LoadFromFile runs).
    const uint8_t* FData = nullptr;
    int64_t FDataSize = 0;
    std::string FFolder;  // folder of the file, with its separator; "" for the current one
    bool FFileCut = false;            // the main chunk claims more than the file holds
    int64_t FNonFiniteChunk = -1;     // Start of the chunk last warned about a number
    // Progress: bytes of the editor chunk done. A piece is one child of the editor being read;
    // its bytes count up to the furthest position reached in it, so that nothing counts twice
    // however often its parts are visited.
    int64_t FProgressCount = 0;
    int64_t FPieceEnd = 0;
    int64_t FPieceMark = 0;
    double FProgressReported = 0;
    bool FProgressStarted = false;
    // Per import: the material number of each name (first of equal names, ignoring case), the
    // path found for each texture name ("" when none) and the picture decoded from each path
    // (nullptr when it cannot be decoded), and the names in the file's folder by their case.
    std::unordered_map<std::string, int32_t> FMaterialIndex;
    std::unordered_map<std::string, std::string> FLocated;
    struct TDecoded {
        std::unique_ptr<TPicture> Picture;  // nullptr: the file could not be decoded
        std::string Failure;                // why not
    };
    std::unordered_map<std::string, TDecoded> FDecoded;
    std::unordered_map<std::string, std::string> FFolderNames;
    bool FFolderListed = false;
};

} // namespace zyn
