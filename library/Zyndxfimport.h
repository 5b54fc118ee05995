// Importing ASCII DXF drawings into a scene.
//
// TZynDXFImport splits the drawing text into groups (a code line and a value line), stored as
// two integers per group plus one buffer of zero-terminated value texts. It then reads the
// drawing extents from the header variables, makes one node per block in the anchor of
// ObjectNode, and turns the entities of every block and of the ENTITIES section into geometry:
// all entities of one layer inside one node go into one mesh object, coloured from a table of
// 17 colours by the layer's number; a block reference becomes a node that links its block
// node. ObjectNode is scaled so that the drawing fits a unit cube. The import adds to what
// ObjectNode holds; it never clears it.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Zynexchange.h"
#include "Zynprimitiveobj.h"
#include "classes/Variant.h"

namespace zyn {
using namespace vcl;

// Layer colours, chosen by a layer's index mod 17 (red in the low byte).
extern const int32_t ColorArray[17];

// A running number for the names of block references: each call adds 1 and returns it.
int32_t getunifiedId();

class TZynDXFImport : public TZynCustomExchange {
    VCL_CLASS(TZynDXFImport, TZynCustomExchange)
public:
    explicit TZynDXFImport(TComponent* AOwner);
    ~TZynDXFImport() override;

    // Empties the messages and resets the search position.
    void Clear() override;
    // Imports the drawing into ObjectNode (nothing is imported without one). A file that cannot
    // be opened raises EFOpenError; a malformed number where a number is read raises
    // EConvertError naming its line and group code. A file larger than MaxFileSize is refused
    // with an error message. Afterwards the importer is idle again and whatever was created
    // stays in ObjectNode. Called while an import runs (from a progress handler), it does nothing.
    // A handler that frees the importer meanwhile frees it once the import has ended.
    void LoadFromFile(const std::string& FileName) override;
    // Drawings are only read: raises EInvalidOperation.
    void SaveToFile(const std::string& FileName) override;

    // --- Group storage: entry 2i is the code of group i, entry 2i+1 the offset of its value in
    // ValueBuffer, which holds the text itself with every value line ended by a zero byte.
    // The entries and the buffer grow by at least kGrowStep entries or bytes at a time.
    static constexpr size_t kGrowStep = 100000;
    // A negative code is refused unless forced.
    bool AddKey(int32_t Value, bool Force);
    // Appends Length bytes of Text and a zero byte to ValueBuffer, and their offset as an entry:
    // after a code's entry, the group's value. Raises std::length_error when the offsets would
    // leave 32 bits.
    void addstr(const char* Text, size_t Length);
    // Trims the entries and the buffer to their used size when they waste much.
    void setoptimalsize();
    void cleararrays();
    int32_t KeyCount() const { return static_cast<int32_t>(Keys.size()); }
    int32_t getcount() const { return KeyCount() / 2; }  // complete groups
    int32_t getkey(int32_t i) const { return Keys[2 * static_cast<size_t>(i)]; }
    std::string_view getstr(int32_t i) const;
    bool ValueIs(int32_t i, std::string_view Value) const;  // the value text of group i is Value
    // Splits a copy of Text (Length bytes, ending at the first zero byte) into groups.
    void ParseStructure(const char* Text, size_t Length);

    // --- Searches. Each sets FoundIndex when it succeeds. The window is start <= i < start +
    // count, or start <= i < group count when count < 0.
    bool findnr(int32_t Code, int32_t Start, int32_t Count);
    // Also compares the value text exactly; any code when Code < 0.
    bool FindnrbyValue(const std::string& Value, int32_t Code, int32_t Count, int32_t Start);
    // Within the current range, after its head group.
    bool findnrIn(int32_t Code);
    // The value of the first group Code in the current range, converted to the kind of Default
    // (integer, floating, boolean or string); Default when there is none or its text is empty.
    Variant GetValue(int32_t Code, const Variant& Default);
    // The same for each kind, without going through a variant.
    int32_t ReadInteger(int32_t Code, int32_t Default);
    double ReadFloat(int32_t Code, double Default);
    std::string_view ReadText(int32_t Code);  // empty by default
    // The value of group i as a number. A text that is not one raises EConvertError naming the
    // line and the group code.
    double FloatOf(int32_t i) const;
    int32_t IntegerOf(int32_t i) const;
    // The line number (from 1) of the value line of group i in the file split last.
    int64_t ValueLine(int32_t i) const;

    // The coordinates with codes 10+n, 20+n, 30+n in the window into CurrentPoint (missing ones
    // 0), widening MaxExtent/MinExtent; returns how many were found.
    virtual int32_t Findxyz(int32_t Start, int32_t Count, int32_t n);
    virtual int32_t Findxyz(int32_t n);  // in the current range
    // Findxyz, then Flags := the value of group 70 when coordinates were found.
    virtual int32_t FindVertex(int32_t Start, int32_t Count, int32_t n, int32_t& Flags);
    virtual int32_t FindVertex(int32_t n, int32_t& Flags);  // after the current range's head

    // --- The import.
    void FindScales(TZynNode* Node);
    void SetOptimalScale();
    void execute(TZynNode* Node);
    void parseblock(TZynNode* Node);

    // --- Used by the entity readers.
    // The mesh of the current entity's layer in Node, made when Node has none.
    TZynPrimitiveObj* FindLayer(TZynNode* Node);
    // Index of Mesh's first array of the GL mode Type, added when there is none.
    int32_t FindPrimitive(TZynPrimitiveObj* Mesh, uint32_t Type);
    // Colour of point Point: the mesh's colour for ColorNumber < 0, else the drawing colour.
    void SetPalletColor(TZynPrimitiveObj* Mesh, int32_t Point, int32_t ColorNumber);
    TZynColorParams PalletColor(TZynPrimitiveObj* Mesh, int32_t ColorNumber);

    // --- Entity readers, on the current range.
    void parseline(TZynNode* Node);
    void parsepolygon(TZynNode* Node);
    void parsearc(TZynNode* Node);
    void parse3dface(TZynNode* Node);
    void parseinsert(TZynNode* Node);
    // Rotation angles (degrees, x and y) of the extrusion direction 210/220/230, when present.
    void GetArbitraryRotation(TZynMathVector& Angles);

    // State of the current (or last) import.
    TZynMathVector CurrentPoint;
    TZynMathVector MaxExtent;
    TZynMathVector MinExtent;
    int32_t FoundIndex = 0;
    int32_t RangeStart = 0;
    int32_t RangeEnd = 0;
    bool ScalesFound = false;
    // Layer mesh names met so far (layer name + node name); the index chooses the colour.
    TStringList Layers;

    // Nodes below a block node nest at most this deep: a reference that would nest deeper is
    // dropped (with a message), so no drawing can build a scene too deep for the recursive render
    // and search code. Every block reference is two levels (the reference node and the block
    // node it links), so blocks nest 32 references deep.
    static constexpr int32_t MaxBlockDepth = 64;
    // Block instances one import may make: every block reference counts once for each path by
    // which the drawing or a block reaches it, together with the references inside its block.
    // A reference that would pass this is refused with an error message naming its block, and
    // the import reads no further; what was read before stays.
    static constexpr int64_t MaxBlockInstances = 1000000;
    // Larger files are refused, which keeps value offsets and entry counts within 32 bits.
    static constexpr int64_t MaxFileSize = std::numeric_limits<int32_t>::max() - 1;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void Load(const std::string& FileName);
    bool ImportHeld(const std::string& FileName);
    // One vertex or face record of a polyline.
    struct TPolylineRecord {
        int32_t Found = 0;  // coordinates the record holds
        bool Face = false;
        bool Quad = false;  // a face with a fourth corner
        TZynMathVector Point;
        std::array<int32_t, 4> Corners{};
    };

    // Appends an entry. Grows by at least a step, and by half again for large drawings, so that
    // appending stays linear in the size of the file.
    void PushKey(int32_t Value) {
        if (Keys.size() == Keys.capacity()) Keys.reserve(Keys.capacity() + std::max(kGrowStep, Keys.capacity() / 2));
        Keys.push_back(Value);
    }
    const char* ValueText(int32_t i) const { return ValueBuffer.get() + Keys[2 * static_cast<size_t>(i) + 1]; }
    // The non-empty value text of the first group Code in the current range.
    bool ValueIn(int32_t Code, std::string_view& Text);
    int32_t LimitOf(int32_t Start, int32_t Count) const;
    int32_t NextEntityHead(int32_t From, int32_t Limit);
    void ParseBlocks(TZynNode* Node);
    bool EntitiesRange(int32_t& Start, int32_t& End);
    void PlanReferences();
    void GatherReferences(int32_t Start, int32_t End);
    void AddReference(int32_t Head, int32_t End);
    int32_t LinkedIndex(TZynNode* Linked);
    void WalkBlock(size_t Block, int32_t Budget);
    void ReadBlocks();
    void ParseEntities(TZynNode* Node);
    void ReportTotals(TZynNode* Node);
    bool ReadDrawing(const std::string& FileName);
    static constexpr int32_t kMaxPoints = 4;
    void ReadPoints(int32_t Start, int32_t Count, int32_t First, int32_t PointCount, TZynMathVector* Points,
                    int32_t* Found);
    // A new ValueBuffer for a text of Length bytes, followed by kTextPadding zero bytes.
    static constexpr size_t kTextPadding = 8;
    char* NewText(size_t Length);
    void SplitText(size_t Length, size_t Lines);
    template <class Convert>
    auto Converted(int32_t i, Convert Read) const;
    int64_t AdmittedInstances(TZynNode* Block, const std::string& Name);
    bool ScaleFromSize(TZynScale* Scale, double Size);
    int32_t BlockEndAfter(int32_t Head, int32_t SectionEnd);
    void ReadPolylineRecords(int32_t Head, std::vector<TPolylineRecord>& Records, int32_t& End);
    void AddPolylineFaces(TZynPrimitiveObj* Mesh, const std::vector<TPolylineRecord>& Records,
                          int32_t Base, int32_t VertexCount);
    TZynRender* FindBlock(const std::string& Name);
    using TMeshIndex = std::unordered_map<std::string, TZynPrimitiveObj*>;
    TZynPrimitiveObj* MeshNamed(TZynNode* Node, const std::string& Name);
    void NoteItem(TZynNode* Node, TZynRender* Item);
    void NoteItemIn(TMeshIndex& Index, TZynRender* Item);
    void ForgetCaches();
    // An import under way for the length of a call to execute, to an entity reader or to a
    // look-up run by hand (LoadFromFile marks its own). The outermost one holds Node and what
    // the import makes until it ends, has the caches follow what handlers free meanwhile, and
    // empties them as it ends, so that nothing of one import is found by the next.
    class TImporting {
    public:
        TImporting(TZynDXFImport* Importer, TZynNode* Node);
        ~TImporting() noexcept(false);
        TImporting(const TImporting&) = delete;
        TImporting& operator=(const TImporting&) = delete;

    private:
        TZynDXFImport* FImporter;
        bool FOutermost;
        std::optional<TLoad> FLoad;
    };
    static void ColorPoint(TZynPrimitivePoints* Points, int32_t Point, const TZynColorParams& Color);
    int32_t AddPoints(TZynPrimitiveObj* Mesh, const TZynMathVector* Points, int32_t Count,
                      const TZynColorParams& Color, uint8_t Flags, int32_t Array);
    static void AddIndexRun(TZynPrimitiveObj* Mesh, int32_t Array, int32_t First, int32_t Count);
    void Watch(TComponent* C);

    std::vector<int32_t> Keys;
    // The records and the vertices of the polyline being read.
    std::vector<TPolylineRecord> FRecords;
    std::vector<TZynMathVector> FVertices;
    std::unique_ptr<char[]> ValueBuffer;
    size_t FValueLength = 0;    // bytes used, up to the zero byte after the last value
    size_t FValueCapacity = 0;  // bytes allocated
    void ResizeValues(size_t Capacity);
    // KeyCount at every code line that was dropped, for the line numbers of messages.
    std::vector<int32_t> FDroppedLines;
    bool FImporting = false;
    // Block instances made so far; set when a reference would pass MaxBlockInstances.
    int64_t FInstances = 0;
    bool FStopped = false;
    std::unordered_map<std::string, int32_t> FLayerIndex;  // upper-cased name -> Layers index
    // The nodes that this import's block references may link, and what the reading will do with
    // each reference, decided before any entity is read. First the blocks this import made, in
    // file order, then the other nodes of the anchor that INSERTs name. Each node's index among
    // them is kept by its address.
    enum class TWalk : uint8_t { New, Open, Done };
    struct TBlock {
        TZynNode* Node;  // nullptr once freed by a handler
        int32_t Head;    // its BLOCK group; -1 for a node this import did not make
        int32_t End;     // the group that ends it
        size_t First = 0, Last = 0;  // its references in FReferences
        TWalk Walk = TWalk::New;
        int32_t Height = 1;  // of its subtree (1 without child nodes), links followed
        int64_t Links = 0;   // the block instances it holds: its links, once for each path
    };
    std::vector<TBlock> FBlocks;
    std::unordered_map<const TComponent*, size_t> FBlockIndex;
    // A block reference as the reading meets it: its INSERT group, the index of the node it links
    // and whether it is made or refused (closing a ring, or nesting too deeply).
    enum class TAdmission : uint8_t { Made, Ring, TooDeep };
    struct TReference {
        int32_t Head;
        int32_t Linked;
        TAdmission Admission = TAdmission::Made;
    };
    std::vector<TReference> FReferences;  // in reading order: the blocks', then the drawing's
    size_t FDrawingReferences = 0;        // the first of the ENTITIES section
    // The references of the block or section being read; inactive outside execute, where a
    // reference is counted on the scene as it is made.
    struct TReferenceCursor {
        size_t Next = 0, End = 0;
        bool Active = false;
    } FCursor;
    const TReference* PlannedReference(const TZynNode* Block);
    void ForgetPlan();
    // Look-ups that would otherwise scan whole lists for every entity; dropped whenever a watched
    // component goes away.
    struct TTextHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    using TFirstArrays = std::array<int32_t, 10>;  // by GL mode; -1 when not known
    using TLayerMeshes = std::unordered_map<std::string, TZynPrimitiveObj*, TTextHash, std::equal_to<>>;
    std::unordered_map<TZynNode*, TLayerMeshes> FLayerMeshes;  // by layer name
    std::unordered_map<TZynPrimitiveObj*, TFirstArrays> FFirstArrays;
    TFirstArrays& FirstArraysOf(TZynPrimitiveObj* Mesh);
    std::unordered_map<std::string, TZynRender*> FBlocksByName;
    // For the nodes that receive layer meshes: by name, the mesh that the node's look-up finds,
    // or nullptr when the last item of that name is no mesh.
    std::unordered_map<TZynNode*, TMeshIndex> FMeshesByName;
    bool FBlocksByNameValid = false;
    class TReachCounter;
    // The instances and heights of the blocks that references link, counted on the scene.
    std::unique_ptr<TReachCounter> FReach;  // made when first needed
    TReachCounter& Reach();
};

void ZyndxfimportInitialization();

} // namespace zyn
