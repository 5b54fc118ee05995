// Form streaming: TFiler with DefineProperty, TWriter and TReader over our text form format:
//
//   object Form1: TForm1
//     Caption = 'Hello'
//     Width = 320
//     Font.Name = 'DejaVu Sans'
//     Anchors = [akLeft, akTop]
//     OnClick = Form1Click
//     object Button1: TButton
//       ...
//     end
//   end
//
// Values: integers (decimal, or $hex when read), floats (with '.', or INF, -INF, NAN),
// 'quoted strings' ('' for a quote, #n for a byte outside the printable range, joined as in
// 'a'#13#10'b'), identifiers (enum names, True/False, nil, handler names, component
// references), sets [a, b], lists ( value value ... ) and binary data {hex} for defined
// properties that write them. Lines end with LF when written; CR LF is read too.
//
// Writing a component writes, in this order: its published properties (declaration order,
// ancestors first) except ordinals equal to their default, floats equal to 0, empty strings,
// nil references, unassigned events and those whose `stored` says false; owned sub-objects as
// Name.Prop lines, with their defined properties; then its own defined properties; then the
// components that GetChildren lists, as nested object blocks.
//
// Reading a property looks the name up among the published properties first, then among the
// defined ones, so a value that a defined property wrote (a float of 0, say) comes back through
// the published property of the same name when there is one.
//
// Reading creates each nested component through the class registry with the root as owner,
// unless the root already owns a component of that name and class: that one is filled instead
// (so a root may create its parts in its constructor and let the form text set them up).
// Component references are resolved once the whole root is read; then Loaded() runs on each
// component read, root first. On any error the components the read created are freed and
// EReadError (or EClassNotFound) is raised with the line number.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "classes/Component.h"

namespace vcl {

class TReader;
class TWriter;
class TStream;

enum TValueType {
    vaNull, vaList, vaInt, vaExtended, vaString, vaIdent, vaFalse, vaTrue, vaBinary, vaSet, vaNil
};

class TFiler : public TObject {
public:
    using TReaderProc = std::function<void(TReader*)>;
    using TWriterProc = std::function<void(TWriter*)>;
    using TStreamProc = std::function<void(TStream*)>;

    // Defines an extra property written by WriteData (exactly one value) when HasData is
    // true, and read back by ReadData when the form text holds a property of that name that
    // is not a published one.
    virtual void DefineProperty(const std::string& Name, TReaderProc ReadData,
                                TWriterProc WriteData, bool HasData) = 0;
    // The same for raw bytes, handed over in a memory stream positioned at 0.
    virtual void DefineBinaryProperty(const std::string& Name, TStreamProc ReadData,
                                      TStreamProc WriteData, bool HasData) = 0;
    TComponent* Root() const { return FRoot; }

protected:
    TComponent* FRoot = nullptr;
};

// Writes components as form text, to a stream or to Text().
class TWriter : public TFiler {
public:
    TWriter();                          // collects the text in Text()
    explicit TWriter(TStream* Stream);  // also appends it to Stream after WriteRootComponent
    ~TWriter() override;
    TWriter(const TWriter&) = delete;
    TWriter& operator=(const TWriter&) = delete;

    void DefineProperty(const std::string& Name, TReaderProc ReadData, TWriterProc WriteData,
                        bool HasData) override;
    void DefineBinaryProperty(const std::string& Name, TStreamProc ReadData,
                              TStreamProc WriteData, bool HasData) override;

    void WriteRootComponent(TComponent* Root);
    const std::string& Text() const;

    // Values of the property being written by a DefineProperty writer. Calling them outside
    // such a writer, or writing more than one value outside a list, raises EWriteError.
    void WriteInteger(int64_t Value);
    void WriteFloat(double Value);   // exact: reads back to the same double
    void WriteSingle(float Value);   // shortest text that reads back to the same float
    void WriteString(const std::string& Value);
    void WriteBoolean(bool Value);
    void WriteIdent(const std::string& Ident);
    void WriteListBegin();
    void WriteListEnd();

private:
    struct Impl;
    Impl* FImpl;
};

// Reads form text into components: properties set through the published table, owned
// components created through the class registry, handlers bound by name on the root.
class TReader : public TFiler {
public:
    explicit TReader(const std::string& Text);
    explicit TReader(TStream* Stream);  // reads the stream from its position to its end
    ~TReader() override;
    TReader(const TReader&) = delete;
    TReader& operator=(const TReader&) = delete;

    void DefineProperty(const std::string& Name, TReaderProc ReadData, TWriterProc WriteData,
                        bool HasData) override;
    void DefineBinaryProperty(const std::string& Name, TStreamProc ReadData,
                              TStreamProc WriteData, bool HasData) override;

    // Fills Root (whose class, or one of its ancestors, must be the text's root class) from
    // the text; raises EReadError with the line number on malformed text.
    void ReadRootComponent(TComponent* Root);

    // Values of the property being read by a DefineProperty reader. A value of another type
    // raises EReadError; the reader must consume exactly the value that was written.
    TValueType NextValue() const;
    int64_t ReadInteger();
    double ReadFloat();    // accepts integers too
    float ReadSingle();    // as ReadFloat; a finite value beyond float's range is an error
    std::string ReadString();
    bool ReadBoolean();
    std::string ReadIdent();
    void ReadListBegin();
    bool EndOfList() const;
    void ReadListEnd();

private:
    struct Impl;
    Impl* FImpl;
};

// Writes Root (and the components it lists as children) as form text.
std::string WriteComponentToText(TComponent* Root);
// Fills Root from form text (see TReader::ReadRootComponent).
void ReadComponentFromText(TComponent* Root, const std::string& Text);

// Form resources embedded into a program (see zyn_embed_forms in cmake/ZynForms.cmake): the text of
// each form file, registered under the file's name without folder and extension.
void RegisterFormResource(const std::string& ResName, const char* Text);
const char* FindFormResource(const std::string& ResName);  // nullptr when absent
// Fills Instance from the embedded form ResName; raises EReadError "Resource %s not found"
// when no such form was embedded.
void ReadComponentRes(const std::string& ResName, TComponent* Instance);

} // namespace vcl
