// Form streaming: TFiler with DefineProperty, TWriter and TReader over our text form format:
//
//   object Form1: TForm1
//     Caption = 'Hello'
//     Width = 320
//     Font.Name = 'DejaVu Sans'
//     OnClick = Form1Click
//     object Button1: TButton
//       ...
//     end
//   end
//
// Values: integers, floats (with '.'), 'quoted strings' ('' for a quote), identifiers (enum
// names, True/False, handler names, component references), sets [a, b], and binary data
// {hex} for defined properties that write it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "classes/Component.h"

namespace vcl {

class TReader;
class TWriter;
class TStream;

class TFiler : public TObject {
public:
    using TReaderProc = std::function<void(TReader*)>;
    using TWriterProc = std::function<void(TWriter*)>;
    using TStreamProc = std::function<void(TStream*)>;

    // Defines an extra property written by WriteData when HasData is true, and read back by
    // ReadData when the form file holds a property of that name (no reader: the published
    // property of the same name takes the value).
    virtual void DefineProperty(const std::string& Name, TReaderProc ReadData,
                                TWriterProc WriteData, bool HasData) = 0;
    virtual void DefineBinaryProperty(const std::string& Name, TStreamProc ReadData,
                                      TStreamProc WriteData, bool HasData) = 0;
    TComponent* Root() const { return FRoot; }

protected:
    TComponent* FRoot = nullptr;
};

// Writes components as form text to a stream.
class TWriter : public TFiler {
public:
    explicit TWriter(TStream* Stream);
    ~TWriter() override;
    void DefineProperty(const std::string& Name, TReaderProc ReadData, TWriterProc WriteData,
                        bool HasData) override;
    void DefineBinaryProperty(const std::string& Name, TStreamProc ReadData,
                              TStreamProc WriteData, bool HasData) override;

    void WriteRootComponent(TComponent* Root);
    // Values of the property being written by a DefineProperty writer.
    void WriteInteger(int64_t Value);
    void WriteFloat(double Value);
    void WriteString(const std::string& Value);
    void WriteBoolean(bool Value);
    void WriteIdent(const std::string& Ident);

private:
    struct Impl;
    Impl* FImpl;
};

// Reads form text into components: properties set through the published table, owned
// components created through the class registry, handlers bound by name on the root.
class TReader : public TFiler {
public:
    explicit TReader(TStream* Stream);
    ~TReader() override;
    void DefineProperty(const std::string& Name, TReaderProc ReadData, TWriterProc WriteData,
                        bool HasData) override;
    void DefineBinaryProperty(const std::string& Name, TStreamProc ReadData,
                              TStreamProc WriteData, bool HasData) override;

    // Fills Root (whose class must match the file's root class) from the stream; raises
    // EReadError with the line number on malformed text.
    void ReadRootComponent(TComponent* Root);
    // Values of the property being read by a DefineProperty reader.
    int64_t ReadInteger();
    double ReadFloat();
    std::string ReadString();
    bool ReadBoolean();
    std::string ReadIdent();

private:
    struct Impl;
    Impl* FImpl;
};

} // namespace vcl
