// Reads arbitrary bytes as form text into a small component tree. Any outcome but an
// exception of the class library (or success) is a fault.
#include <cstdint>
#include <string>

#include "classes/Filer.h"
#include "classes/Streams.h"
#include "classes/TypInfo.h"
#include "sysutils/Exceptions.h"

using namespace vcl;

namespace {

// Reading the "Extra" list adds each single in it onto X, so the value of X depends on whether "X"
// was read before it; no writer is given for "Extra".
class TFuzzPoint : public TPersistent {
    VCL_CLASS(TFuzzPoint, TPersistent)
public:
    float X = 0;
    void DefineProperties(TFiler* Filer) override {
        Filer->DefineProperty("Extra", [this](TReader* r) {
            r->ReadListBegin();
            while (!r->EndOfList()) X += r->ReadSingle();
            r->ReadListEnd();
        }, nullptr, false);
    }
};
VCL_IMPLEMENT_CLASS_PROPS(TFuzzPoint, TPersistent, [](TPropertyBuilder<TFuzzPoint>& p) {
    p.Float("X", &TFuzzPoint::X, &TFuzzPoint::X);
})

enum TFuzzKind { fkA, fkB };

class TFuzzItem : public TComponent {
    VCL_CLASS(TFuzzItem, TComponent)
public:
    using TComponent::TComponent;
    int16_t Small = 0;
    double Value = 0;
    std::string Text;
    TFuzzKind Kind = fkA;
    uint32_t Flags = 0;
    TFuzzPoint Point;
    TComponentRef<TComponent> Link{this};
    TNotifyEvent OnEvent;
    std::string Blob;
    // The const getter hands out a writable pointer, so the "Point" object property reads its
    // nested values straight into this item's own Point.
    TFuzzPoint* GetPoint() const { return const_cast<TFuzzPoint*>(&Point); }
    TComponent* GetLink() const { return Link; }
    void SetLink(TComponent* c) { Link = c; }
    void DefineProperties(TFiler* Filer) override {
        // The "Blob" reader keeps every byte left in the stream; no writer is given for it.
        Filer->DefineBinaryProperty("Blob", [this](TStream* s) { Blob = s->ReadRemaining(); }, nullptr, false);
    }
};
VCL_IMPLEMENT_CLASS_PROPS(TFuzzItem, TComponent, [](TPropertyBuilder<TFuzzItem>& p) {
    p.Integer("Small", &TFuzzItem::Small, &TFuzzItem::Small);
    p.Float("Value", &TFuzzItem::Value, &TFuzzItem::Value);
    p.String("Text", &TFuzzItem::Text, &TFuzzItem::Text);
    p.Enum("Kind", &TFuzzItem::Kind, &TFuzzItem::Kind, {"fkA", "fkB"});
    p.Set("Flags", &TFuzzItem::Flags, &TFuzzItem::Flags, {"f0", "f1", "f2"});
    p.Object("Point", &TFuzzItem::GetPoint, TFuzzPoint::StaticClass());
    p.Reference("Link", &TFuzzItem::GetLink, &TFuzzItem::SetLink, TComponent::StaticClass());
    p.Event("OnEvent", &TFuzzItem::OnEvent);
})

class TFuzzRoot : public TComponent {
    VCL_CLASS(TFuzzRoot, TComponent)
public:
    using TComponent::TComponent;
    void Handler(TObject*) {}
};
VCL_IMPLEMENT_CLASS(TFuzzRoot, TComponent)

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The static initialiser registers once per process, even though the fuzzer calls this
    // function for every input. Registering TFuzzItem lets the text create items by class name,
    // and publishing Handler on the root lets an "OnEvent" value name it.
    static const bool registered = [] {
        RegisterClass(TFuzzItem::StaticClass());
        RegisterMethods(TFuzzRoot::StaticClass(), {PublishedMethod("Handler", &TFuzzRoot::Handler)});
        return true;
    }();
    (void)registered;
    auto* root = new TFuzzRoot(nullptr);
    try {
        // Writing after reading puts whatever the text built through the writer. An exception
        // derived from the class library's Exception is an accepted outcome, while any other
        // exception escapes and counts as a fault.
        ReadComponentFromText(root, std::string(reinterpret_cast<const char*>(data), size));
        WriteComponentToText(root);
    } catch (const Exception&) {
    }
    // The root is freed outside the try, so the tree is released on both paths.
    root->Free();
    return 0;
}
