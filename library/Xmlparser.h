// The reader of the scene file format: TXMLParser walks a document byte by byte through a small
// state machine and reports elements, attributes, text, comments and declarations through
// events; TXMLTag is the record of one element (also the writer's bookkeeping record).
//
// The parser reads the XML subset that the scene writer produces: elements, attributes in
// double quotes, text, comments, and it reports declarations as specials. It never reports a
// syntax error: unexpected bytes are appended, ignored or end the current construct.
// Inside a quoted attribute value only the closing quote ends the value ("/" and ">" are data),
// and the escapes &amp; &lt; &gt; &quot; &apos; are decoded in quoted values and in text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "classes/Component.h"
#include "classes/Events.h"

namespace vcl {
class TMemoryStream;
class TStringList;
} // namespace vcl

namespace zyn {
using namespace vcl;

// One element. Every field starts zero, empty or nil.
class TXMLTag : public TObject {
    VCL_CLASS(TXMLTag, TObject)
public:
    std::string Name;     // element name
    std::string Value;    // text content (reading) / text added with addvalue (writing)
    std::string Params;   // reading: attribute lines "name=value" each followed by CR LF
    int32_t StartPos = 0;   // writing: 1-based index of the element's "<" in the output
    int32_t NameEnd = 0;    // writing: StartPos + length of the name
    int32_t ParamEnd = 0;   // writing: attributes are inserted after this index
    int32_t ValueEnd = 0;   // writing: text content is inserted at this index
    int32_t ChildCount = 0; // writing: child elements started inside this one
    int32_t Level = 0;      // nesting depth (reading: 0 root record, 1 document element)
    // Reading: 0 normal; 1 close the element right after OnTag; 2 leave the element open when
    // its end tag is read. The parser resets it to 0 after acting on it.
    int32_t CloseMode = 0;
    TXMLTag* Parent = nullptr;      // enclosing element (nil for the root record)
    TObject* UserObject = nullptr;  // the object that receives this element's children
};

// The parser states, in their declared order.
enum TStates { stDefault, stOpenTag, stCloseTag, stValue, stParam, stSpecial, stComment };

// The current element is passed by reference; a handler must leave it pointing to a record
// of the parser's chain.
using TTagEvent = TEvent<TXMLTag*&>;
using TXMLProgressEvent = TEvent<const double>;
using TGetStrProc = TEvent<const std::string&>;

class TXMLParser : public TComponent {
    VCL_CLASS(TXMLParser, TComponent)
public:
    explicit TXMLParser(TComponent* AOwner);
    ~TXMLParser() override;

    // Parses the whole document and fires the events; Obj becomes the UserObject of the root
    // record. The document is the buffer's content when it holds data, else the file
    // FileName (EFOpenError when it cannot be read, before any event). Every run starts
    // from the root record with nothing collected, and the buffer is empty afterwards, also
    // when a handler's exception ends the run. Handlers must not change the buffer during the
    // run, nor call execute: either raises EInvalidOperation. A handler that frees the parser
    // lets the run end first (the parser is held meanwhile).
    void execute(TObject* Obj);

    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& Value) { FFileName = Value; }

    // The document buffer: filled by callers (the exchange writes its output here) or from
    // FileName by execute.
    TMemoryStream* Buffer() const { return FBuffer; }
    // The attributes of the start tag being read (name=value lines), valid during OnTag; the
    // element's Params is their text.
    TStringList* ParamList() const { return FParamList; }
    // The current element: the root record between runs of balanced documents.
    TXMLTag* CurrentTag() const { return FCurrent; }
    TStates State() const { return FState; }

    // Published events, in their declared order.
    TTagEvent OnEndTag;
    TTagEvent OnTag;
    TTagEvent OnParam;
    TTagEvent OnValue;
    TGetStrProc OnComment;
    TTagEvent OnTagName;
    TXMLProgressEvent OnProgress;
    TGetStrProc OnSpecial;

private:
    void ResetRun(TObject* Obj);
    void LoadDocument();
    void ParseDocument();
    void CheckDocument() const;
    void FreeElementsBelowRoot();
    void FreeElementChain();

    bool AtStartTag(char c) const;
    size_t ReadText(const char* p, size_t n);
    size_t ReadStartTag(const char* p, size_t n);
    size_t ReadEndTag(const char* p, size_t n);
    size_t ReadAttributes(const char* p, size_t n);
    size_t TakePlainRun(const char* p, size_t n);
    void HandleByte(char c);
    void HandleDefault(char c);
    void HandleOpenTag(char c);
    void HandleParam(char c);
    void HandleCloseTag(char c);
    void HandleValue(char c);
    void HandleSpecial(char c);
    void HandleComment(char c);

    void OpenElement();
    void ClearToken();
    void DecodeToken(size_t From);
    void EndParamToken(char c);
    void EndStartTag(char c, bool ClosedEarly);
    bool CompleteParams(bool Repeat);
    void ReserveQuotedValue(const char* From);
    void KeepSpare(TXMLTag* Tag);
    bool CompleteTag();  // true when CloseMode 1 closed the element at once
    void EndAction();
    void Fire(const TTagEvent& event);
    void Call(const TTagEvent& event);
    void Fire(const TGetStrProc& event, const std::string& text);
    void Fire(const TXMLProgressEvent& event, double progress);

    TMemoryStream* FBuffer = nullptr;
    TStringList* FParamList = nullptr;
    TXMLTag* FRoot = nullptr;
    TXMLTag* FCurrent = nullptr;
    TStates FState = stDefault;
    std::string FToken;
    // Name length in stOpenTag, inside-quotes flag in stParam, dash run in stComment.
    int32_t FCounter = 0;
    // stParam: where the open quoted value starts in the token, and how much of the token was
    // already handed to the attribute list at the last closing quote.
    size_t FValueStart = 0;
    size_t FTokenAdded = 0;
    // stCloseTag: the element of this "/>" was already closed by CloseMode 1.
    bool FClosedEarly = false;
    // A '&' came into the token since it was last decoded (set by the runs of text and quoted
    // values, the only bytes that are decoded; left set, it costs a needless look only).
    bool FTokenHasAmp = false;
    bool FRunning = false;
    // The document of the current run: the buffer's bytes, read in place.
    const char* FDocument = nullptr;
    size_t FDocumentSize = 0;
    const char* FQuoteAhead = nullptr;  // see ReserveQuotedValue
    std::string FFileName;
    std::vector<TXMLTag*> FSpareTags;  // closed records kept for reuse
};

// Decodes &amp; &lt; &gt; &quot; &apos; in s from index `from` on; other '&' stay as they are.
void DecodeXMLEscapes(std::string& s, size_t from = 0);

} // namespace zyn
