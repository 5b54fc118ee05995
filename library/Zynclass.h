// The property objects every component owns (vectors, directions, normals, colours, matrices,
// rotations, scales, translations, transformations), the exchange interface through which all
// scene-file persistence runs, the value encodings of scene files, the shared enumerations with
// the names scene files store, and the small shared types of the library.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Zynmath.h"
#include "classes/Component.h"
#include "classes/Events.h"
#include "classes/Persistent.h"
#include "classes/Set.h"

namespace vcl {
class Variant;
class TFiler;
class TWriter;
} // namespace vcl

namespace zyn {
using namespace vcl;

class TZynCustomView;  // the view contract lives in Zyncustomview.h
class TXMLTag;         // the element record of the XML reader (Xmlparser.h)

// ---------------------------------------------------------------------------------------------
// Shared types

enum TZynDrawMode { dmNothing, dmWindow, dmBitmap, dmSelection, dmPick };

using TZynRenderEvent = TEvent<TZynCustomView*>;                  // (aView)
using TZynProgressEvent = TEvent<double, const std::string&>;     // (Progress, Msg)

// A set of byte values 0..255: how any enumeration set reaches the exchange's set operations.
using TZynSet = TSet<uint8_t, 256>;
using PZynSet = TZynSet*;

// Float form of a TZynColor: red, green, blue, alpha in 0..1 (indices 0..3).
using TZynColorParams = std::array<float, 4>;

// ---------------------------------------------------------------------------------------------
// Enumerations and the names scene files store for them

enum TZynPolygonMode { pmPoint, pmLine, pmFill };
enum TZynCullFace { cfNone, cfFront, cfBack };
enum TZynShadeModel { smFlat, smSmooth };
enum TZynTransparencyMode { tmNone, tmAlpha, tmAddAlpha, tmAddColor, tmSubColor };
enum TZynDepthAlign { daStandard, daForeground, daBackground };
enum TZynLineStipple { lsClear, lsDash, lsDot, lsDashDot, lsDashDotDot, lsSolid };
enum TZynQuality { quFastest, quNicest, quDontCare };
enum TZynFogMode { fmLinear, fmExp, fmExp2 };
enum TZynTextureMode {
    txStandard, txLinearX, txLinearY, txLinearZ, txLinearXY, txLinearYZ, txLinearZX, txSphereZ
};
// Rotation orders: the letters name the axes in the order of the glRotate calls.
enum TZynRotationOrder { roXYZ, roXZY, roYXZ, roZYX, roYZX, roZXY };
enum TZynTransformationOrder {
    toRotTraSca, toRotScaTra, toTraRotSca, toScaTraRot, toTraScaRot, toScaRotTra
};

// Name tables: entry i is the text a scene file stores for value i. The rotation- and
// transformation-order tables store values 3, 4 and 5 under other names than their own
// (value 3 roZYX as "roYZX", ...); files written by earlier versions depend on it.
extern const std::string TZynPolygonModeStr[3];
extern const std::string TZynCullFaceStr[3];
extern const std::string TZynShadeModelStr[2];
extern const std::string TZynTransparencyModeStr[5];
extern const std::string TZynDepthAlignStr[3];
extern const std::string TZynLineStippleStr[6];
extern const std::string TZynQualityStr[3];
extern const std::string TZynFogModeStr[3];
extern const std::string TZynTextureModeStr[8];
extern const std::string TZynRotationOrderStr[6];
extern const std::string TZynTransformationOrderStr[6];

// Index of the last entry of a name table (the High argument of the exchange operations).
template <size_t N>
constexpr int32_t HighOf(const std::string (&)[N]) { return static_cast<int32_t>(N) - 1; }

// Line-stipple patterns indexed by TZynLineStipple.
extern const uint16_t Stipples[6];

// Per-axis distance under which two mesh points count as the same point.
extern float tolerance;

// Form streaming drops a float property that is 0; these store it as an extra defined property
// of the same name, so it reads back through the published property. A single is written with
// single precision, a double with double precision.
void DefineZeroFloat(TFiler* Filer, const std::string& Name, float Value);
void DefineZeroFloat(TFiler* Filer, const std::string& Name, double Value);

// ---------------------------------------------------------------------------------------------
// Value encoding of scene files. Free functions so that the exchange and the tests share them.

// Floating value as scene-file text with '.' as separator. Decimals 1..: rounded to
// clamp(Decimals, 2, 18) significant digits; fixed form when the decimal exponent E (value =
// 0.d1d2... * 10^E) lies in -3..P, else d.dddE<E-1>. Decimals 0 (and negative): the shortest
// text that reads back to the same double, in the same layout. "INF", "-INF", "NAN".
std::string ZynEncodeFloat(double V, int32_t Decimals);
// Reads a floating text: Def when the text is empty, contains 'i' or 'I' ("INF") or is the
// writer's "NAN" (ZynIsNaNText); otherwise a decimal number with '.' or EConvertError.
double ZynDecodeFloat(const std::string& S, double Def);
// True for the text the writer gives an undefined value: "NAN" in any case, with an optional
// sign.
bool ZynIsNaNText(const std::string& S);
// "x,y,z", each component by ZynEncodeFloat.
std::string ZynEncodeVector(const TZynMathVector& V, int32_t Decimals);
// x before the first ',', y between the first and the second, z from the rest; an empty part
// keeps the component of Def (so "5" sets only z and "1,2" sets x and z).
TZynMathVector ZynDecodeVector(const std::string& S, const TZynMathVector& Def);
// Exactly 8 upper-case hexadecimal digits (two's complement for negatives).
std::string int2hex(int32_t V);
// Hexadecimal digits accumulated left to right modulo 2^32; -1 for any other character, 0 for
// an empty text.
int32_t hex2int(const std::string& S);
// Index of the first name in Names[0..High] equal to S (case-sensitive), 0 when none.
int32_t ZynEnumIndex(const std::string& S, const std::string* Names, int32_t High);
// Names of the members 0..High present in S, in index order, joined by ",".
std::string ZynEncodeSet(const TZynSet& S, const std::string* Names, int32_t High);
// Adds the index of every ','-separated item of Text (0 when not in the table) to S.
void ZynDecodeSet(const std::string& Text, TZynSet& S, const std::string* Names, int32_t High);
// A variant as scene-file text: integers decimal, floating kinds by ZynEncodeFloat (empty when
// NoDefaultValues and the value equals Def), booleans "true"/"false", strings as they are,
// other kinds empty.
std::string ZynEncodeVariant(const Variant& V, double Def, int32_t Decimals, bool NoDefaultValues);
// Reads a text in the kind of Def (empty text: Def); see ZynDecodeFloat for floating kinds,
// integers raise EConvertError on bad text, booleans other than "true"/"false" give Def.
Variant ZynDecodeVariant(const std::string& S, const Variant& Def);
// Count items at Data joined by ",": 32-bit integers when Kind is an integer variant, doubles
// when it is a floating one; any other kind gives empty items. Nil Data gives an empty text.
std::string ZynEncodeArray(const void* Data, int32_t Count, const Variant& Kind, int32_t Decimals);

// ---------------------------------------------------------------------------------------------
// The exchange interface. Implemented by the XML exchange component; valid only while that
// component saves or loads. Not reference-counted: it lives as long as the component.

class IZynExchange {
public:
    virtual std::string toStr(TComponent* C) = 0;
    virtual std::string toStr(const void* Data, int32_t Count, const Variant& Kind) = 0;
    virtual std::string toStr(const TZynMathVector& V, const TZynMathVector& Def) = 0;
    virtual std::string toStr(const Variant& V, double Def) = 0;
    virtual std::string int2hex(int32_t V) = 0;
    virtual int32_t hex2int(const std::string& S) = 0;
    virtual TZynMathVector Strto(const std::string& S, const TZynMathVector& Def) = 0;
    virtual Variant Strto(const std::string& S, const Variant& Def) = 0;
    // Enumeration: Names[Index] unless Index is 0 and default values are omitted.
    virtual void addtag(const std::string& Name, int32_t Index, const std::string* Names,
                        int32_t High) = 0;
    virtual void addtag(const std::string& Name, TComponent* C, TComponent* Def) = 0;
    virtual void addtag(const std::string& Name, const TZynMathVector& V,
                        const TZynMathVector& Def) = 0;
    virtual void addtag(const std::string& Name, const Variant& V, const Variant& Def) = 0;
    virtual void addtag(const std::string& Name, TZynSet* S, const std::string* Names,
                        int32_t High) = 0;
    virtual void addvalue(const std::string& Text) = 0;
    virtual void StartTag(const std::string& Name) = 0;
    virtual void EndTag() = 0;
    virtual int32_t AddRef(const std::string& Name, TObject* Obj) = 0;
    virtual int32_t AddAsRef(const std::string& Name, TObject* Obj) = 0;
    virtual void GetRef(const std::string& Name, TObject* Obj) = 0;
    virtual void GetAsRef(const std::string& Name, TObject* Obj) = 0;
    virtual TObject* GetRefObj(const std::string& Name, TObject* Obj, TClass AClass) = 0;
    virtual Variant getvalue(const std::string& Name, const Variant& Def) = 0;
    virtual TZynMathVector getvalue(const std::string& Name, const TZynMathVector& Def) = 0;
    virtual void getvalue(const std::string& Name, TZynSet* S, const std::string* Names,
                          int32_t High) = 0;
    virtual int32_t getenums(const std::string& Name, const std::string* Names, int32_t High) = 0;
    virtual void ProgressStep() = 0;
    virtual void Error(int32_t Level, const std::string& Msg) = 0;
    virtual std::string GetAFilename(const std::string& Ext) = 0;
    // The path under which the side file stored in the scene as Name (a GetAFilename result)
    // is written or read. The XML exchange places side files beside the scene file.
    virtual std::string SideFilePath(const std::string& Name) { return Name; }
    // Every text stored under Name in the current element, in file order. An element can hold
    // one name twice: lights and clip planes store their number as "ID" after the reference
    // number every component stores under that name.
    virtual std::vector<std::string> getvalues(const std::string& Name);

protected:
    ~IZynExchange() = default;  // never deleted through the interface
};

// ---------------------------------------------------------------------------------------------
// Property base

// Base of the value objects owned by components. Reports every change of its value through
// OnChange. Streams as nested properties in forms and through IZynExchange in scene files.
class TZynProperty : public TPersistent {
    VCL_CLASS(TZynProperty, TPersistent)
public:
    TNotifyEvent OnChange;

    TZynProperty() = default;
    TZynProperty(const TZynProperty&) = delete;
    TZynProperty& operator=(const TZynProperty&) = delete;

    // Copies values only (nothing at this level); a property always keeps its own OnChange.
    void Assign(TPersistent* Source) override;
    // Resets the values to the class's defaults without notification. Here: empties OnChange;
    // descendants set their defaults and leave OnChange alone.
    virtual void Clear();
    // Calls OnChange(this) when assigned.
    void Changed();
    // The component this property belongs to, whose handlers its changes reach (nullptr when it
    // stands alone). An operation that changes the property in several steps holds it (see
    // TComponentHold): a handler of one step may free it, and the property with it, and that
    // waits until the operation is done. A property made of parts gives them the same one.
    vcl::TComponent* Holder() const { return FHolder; }
    virtual void SetHolder(vcl::TComponent* Value) { FHolder = Value; }

    // Scene-file persistence: WriteComp opens the element TagName, writes the values into it
    // and closes it. ReadComp is offered each sub-element and returns the object that reads
    // it, or nullptr. ReadRef resolves references after the whole file is read.
    virtual void WriteComp(IZynExchange* Exchange, const std::string& TagName);
    virtual void WriteValues(IZynExchange* Exchange);
    virtual TObject* ReadComp(IZynExchange* Exchange, TXMLTag* Tag);
    virtual void ReadValues(IZynExchange* Exchange);
    virtual void ReadRef(IZynExchange* Exchange);

private:
    vcl::TComponent* FHolder = nullptr;
};

// A property that can draw itself (the coordinate axes derive from it).
class TZynRenderProperty : public TZynProperty {
    VCL_CLASS(TZynRenderProperty, TZynProperty)
public:
    virtual void Render() {}
};

// ---------------------------------------------------------------------------------------------
// Vectors

class TZynVector : public TZynProperty {
    VCL_CLASS(TZynVector, TZynProperty)
public:
    TZynVector() { TZynVector::Clear(); }

    float X() const { return FX; }
    float Y() const { return FY; }
    float Z() const { return FZ; }
    // Store the component and notify when it differs (exact comparison).
    virtual void SetX(float Value);
    virtual void SetY(float Value);
    virtual void SetZ(float Value);
    void incX(float d) { SetX(FX + d); }
    void incY(float d) { SetY(FY + d); }
    void incZ(float d) { SetZ(FZ + d); }
    void SetValues(float x, float y, float z);
    TZynMathVector GetAsMathVector() const { return {FX, FY, FZ}; }
    void SetAsMathVector(const TZynMathVector& v);

    // From a vector: copies the three components directly and notifies once, even when
    // nothing changed; keeps its own OnChange. Other sources are ignored.
    void Assign(TPersistent* Source) override;
    void Clear() override;
    // Stores zero components, which form streaming drops, as extra properties X, Y, Z.
    void DefineProperties(TFiler* Filer) override;
    void WriteValues(IZynExchange* Exchange) override;  // "P", default (0, 0, 0)
    void ReadValues(IZynExchange* Exchange) override;

protected:
    float FX = 0, FY = 0, FZ = 0;
};

// A vector whose components stay within -1..1; default (0, 0, 1).
class TZynDirection : public TZynVector {
    VCL_CLASS(TZynDirection, TZynVector)
public:
    TZynDirection() { TZynDirection::Clear(); }
    void SetX(float Value) override;
    void SetY(float Value) override;
    void SetZ(float Value) override;
    void Clear() override;
};

class TZynNormal : public TZynVector {
    VCL_CLASS(TZynNormal, TZynVector)
public:
    // Scales the vector to unit length (the zero vector stays zero).
    virtual void Normalize();
};

// ---------------------------------------------------------------------------------------------
// Colour

// A colour (red in the low byte) with an alpha in 0..1; default white, alpha 1.
class TZynColor : public TZynProperty {
    VCL_CLASS(TZynColor, TZynProperty)
public:
    TZynColor();

    int32_t Color() const { return FColor; }
    float Alpha() const { return FAlpha; }
    void SetColor(int32_t Value);
    void SetAlpha(float Value);  // ignored outside 0..1

    virtual void GetParams(float* Params) const;  // four floats: red, green, blue, alpha
    virtual TZynColorParams GetParams() const;
    // Stores the colour of four floats (rounded to bytes, ties to even, wrapped to 0..255)
    // without range check and without notification.
    void SetParams(float r, float g, float b, float a);

    // From a colour: copies Color and Alpha and notifies; keeps its own OnChange.
    void Assign(TPersistent* Source) override;
    void DefineProperties(TFiler* Filer) override;
    void WriteValues(IZynExchange* Exchange) override;  // "Color" (hex), "Alpha"
    void ReadValues(IZynExchange* Exchange) override;

    // The colour its owner starts it with (white unless the owner says otherwise). A scene file
    // that leaves out default values still keeps a white colour whose owner starts from another
    // one: left out, it would read back as the owner's colour.
    int32_t InitialColor() const { return FInitialColor; }
    void SetInitialColor(int32_t Value) { FInitialColor = Value; }

private:
    int32_t FColor = 0;
    float FAlpha = 0;
    int32_t FInitialColor = 0xFFFFFF;
};

// ---------------------------------------------------------------------------------------------
// Matrix

// A 4x4 matrix of doubles in OpenGL element order: element (row a, column b) is at flat index
// 4b + a. A new matrix holds zeros. The matrix never notifies.
class TZynMatrix : public TZynProperty {
    VCL_CLASS(TZynMatrix, TZynProperty)
public:
    TZynMatrix() = default;

    void SetValue(int32_t a, int32_t b, double Value);  // ignored outside 0..3
    double GetValue(int32_t a, int32_t b) const;        // 0 outside 0..3
    // Flat elements 4i..4i+3 (column i); a zero vector / no change for i outside 0..3.
    TZynMathVector4d GetRow(int32_t i) const;
    void SetRow(int32_t i, const TZynMathVector4d& v);
    void SetConstMatrix(double d);
    void SetIdentityMatrix();
    bool IsIdentityMatrix() const;
    const double* Data() const { return FM.data(); }
    double* Data() { return FM.data(); }

    // From a matrix: copies the elements; keeps its own OnChange.
    void Assign(TPersistent* Source) override;

    // this := O . this in OpenGL's column-vector reading (O's transform applies after this).
    void MultMatrix(const TZynMatrix& O);
    void Add(const TZynMatrix& O);
    void Mult(double d);
    void Transpose();
    TZynMathVector4d MultVector(const TZynMathVector4d& v) const;  // this . v
    // Inverts in place; false (matrix unchanged) when it is singular.
    bool Invert();

    // OpenGL (a current context is needed).
    void GLMultMatrix() const;
    void PickGLModelviewMatrix();
    void PickGLProjectionMatrix();

    // Right-hand products this := this . T, as glTranslated / glRotated / glScaled do.
    void Translate(const TZynMathVector4d& v);  // callers pass w = 0
    void RotateX(double angle);                 // degrees
    void RotateY(double angle);
    void RotateZ(double angle);
    void Scale(const TZynMathVector4d& v);      // callers pass w = 1

    // Window point of v (this: model-view, P: projection), y counted from the viewport's top.
    virtual TZynMathVector4d Project(const TZynMathVector4d& v, const TZynMathVector4d& viewport,
                                     const TZynMatrix& P) const;
    virtual TZynMathVector4d Project(const TZynMathVector4d& v,
                                     const TZynMathVector4d& viewport) const;
    virtual TZynMathVector4d Project(const TZynMathVector4d& v) const;
    // A point of the frame whose model-view is M, expressed in the frame of this model-view.
    // The zero vector when this matrix cannot be inverted.
    virtual TZynMathVector ProjectMatrix(const TZynMatrix& M, const TZynMathVector& v) const;
    virtual TZynMathVector4d ProjectMatrix(const TZynMatrix& M, const TZynMathVector4d& v) const;
    // Scene point of the window point v (y counted from the viewport's bottom). The zero vector
    // when P . this cannot be inverted.
    virtual TZynMathVector4d UnProject(const TZynMathVector4d& v, const TZynMathVector4d& viewport,
                                       const TZynMatrix& P) const;
    virtual TZynMathVector4d UnProject(const TZynMathVector4d& v,
                                       const TZynMathVector4d& viewport) const;
    virtual TZynMathVector4d UnProject(const TZynMathVector4d& v) const;

private:
    std::array<double, 16> FM{};
};

// |x| < 1e-15.
bool IsNearlyZero(double x);

// ---------------------------------------------------------------------------------------------
// Rotation, scale and translation

// A vector that applies itself to the current OpenGL matrix (Execute) or to a matrix
// (CalcMatrix), forwards or inverted.
class TZynTransform : public TZynVector {
    VCL_CLASS(TZynTransform, TZynVector)
public:
    virtual bool GetEmpty() const = 0;
    virtual void Execute() { Execute(false); }
    virtual void Execute(bool Inverse) = 0;
    virtual void CalcMatrix(TZynMatrix& M, bool Inverse) = 0;
};

// Angles in degrees (each kept in 0..360) applied about X, Y, Z in the order Order.
class TZynRotation : public TZynTransform {
    VCL_CLASS(TZynRotation, TZynTransform)
public:
    TZynRotation() = default;

    TZynRotationOrder Order() const { return FOrder; }
    void SetOrder(TZynRotationOrder Value);
    // Store ModAngle(Value) and notify when the stored angle differs from Value.
    void SetX(float Value) override;
    void SetY(float Value) override;
    void SetZ(float Value) override;
    // The angle reduced into 0..360 (see the .cpp for the exact steps).
    virtual float ModAngle(float Angle) const;

    bool GetEmpty() const override;
    using TZynTransform::Execute;
    void Execute(bool Inverse) override;
    void CalcMatrix(TZynMatrix& M, bool Inverse) override;

    // Copies the angles as a vector does; from a rotation also its order (SetOrder).
    void Assign(TPersistent* Source) override;
    void Clear() override;  // angles 0, order kept
    void WriteValues(IZynExchange* Exchange) override;  // "P", "Order"
    void ReadValues(IZynExchange* Exchange) override;

private:
    TZynRotationOrder FOrder = roXYZ;
};

// Scale factors; default (1, 1, 1).
class TZynScale : public TZynTransform {
    VCL_CLASS(TZynScale, TZynTransform)
public:
    TZynScale() { TZynScale::Clear(); }
    bool GetEmpty() const override;
    using TZynTransform::Execute;
    // Inverse applies the reciprocal factors (a zero factor stays 0); nothing in the library
    // asks for it.
    void Execute(bool Inverse) override;
    void CalcMatrix(TZynMatrix& M, bool Inverse) override;
    void Clear() override;
    void WriteValues(IZynExchange* Exchange) override;  // "P", default (1, 1, 1)
};

// Offsets; default (0, 0, 0).
class TZynTranslation : public TZynTransform {
    VCL_CLASS(TZynTranslation, TZynTransform)
public:
    bool GetEmpty() const override;
    using TZynTransform::Execute;
    void Execute(bool Inverse) override;
    void CalcMatrix(TZynMatrix& M, bool Inverse) override;
};

// ---------------------------------------------------------------------------------------------
// Transformation

// Rotation, scale and translation applied in one of six orders, forwards or inverted (when
// InternalInvert xor Invert), plus the navigation helpers that move and turn along its local
// axes in the canonical order.
class TZynTransformation : public TZynProperty {
    VCL_CLASS(TZynTransformation, TZynProperty)
public:
    TZynTransformation();
    ~TZynTransformation() override;
    // Gives the parts the same holder.
    void SetHolder(vcl::TComponent* Value) override;

    TZynRotation* Rotation() const { return &FRotation; }
    TZynScale* Scale() const { return &FScale; }
    TZynTranslation* Translation() const { return &FTranslation; }
    // Copy the values of the given part (nullptr ignored), then notify.
    void SetRotation(TZynRotation* Value);
    void SetScale(TZynScale* Value);
    void SetTranslation(TZynTranslation* Value);
    TZynTransformationOrder Order() const { return FOrder; }
    void SetOrder(TZynTransformationOrder Value);
    // Read and written directly: no notification, axes not marked stale.
    bool Invert = false;
    // Set by owners that always apply their transformation inverted (cameras).
    bool InternalInvert = false;
    // The cached axes must be recomputed.
    bool AxesDirty = true;

    bool GetEmpty() const;
    // 0 rotation, 1 scale, 2 translation, else nullptr.
    TZynTransform* GetTransform(int32_t i) const;
    void SubChange(TObject* Sender);

    void Execute();
    void CalcMatrix(TZynMatrix& M);

    // Canonical form: toTraRotSca/roYXZ (Invert false) or toScaRotTra/roZXY (Invert true).
    void SetDefaultOrder();
    // Decomposes M (changed in the process) into translation, scale and rotation. Raises
    // Exception "Couldnot invert Matrix!" for a singular non-orthogonal M.
    void GetFromMatrix(TZynMatrix& M);
    void InitCoordVectors();
    // The local X (0), Y (1) or Z (2) axis; the zero vector for other i.
    TZynMathVector GetMoveVector(int32_t i);
    void MoveVec(double d, TZynMathVector v);
    void MoveX(double d);
    void MoveY(double d);
    void MoveZ(double d);
    void TurnX(double angle);
    void TurnY(double angle);
    void TurnZ(double angle);
    void TurnVec(double angle, TZynMathVector v);

    // From a transformation: assigns the three parts (not Order, Invert, InternalInvert, nor
    // the handler).
    void Assign(TPersistent* Source) override;
    void Clear() override;
    void WriteValues(IZynExchange* Exchange) override;  // "Order", then the three parts
    TObject* ReadComp(IZynExchange* Exchange, TXMLTag* Tag) override;
    void ReadValues(IZynExchange* Exchange) override;

private:
    TZynTransformationOrder FOrder = toRotTraSca;
    // The parts live in the transformation, in one block with it; handed out from const
    // members too.
    mutable TZynRotation FRotation;
    mutable TZynScale FScale;
    mutable TZynTranslation FTranslation;
    TZynMathVector FXAxis{}, FYAxis{}, FZAxis{};
};

// Registers the unit's streamable classes with the class registry (start-up, in this order:
// TZynTransformation, TZynRotation, TZynTranslation, TZynScale, TZynColor, TZynMatrix) and
// unregisters them at shutdown.
void ZynclassInitialization();
void ZynclassFinalization();

} // namespace zyn
