/*
 * Tests TXMLParser through its event handlers. Recorder attaches a handler to every event and
 * turns each firing into a short string, so a whole run reads as one vector. Each run writes a
 * document into Buffer() and then calls execute(), which returns the parser with an empty buffer.
 * The tests cover event order and levels, the attribute list and Params, CloseMode, progress
 * steps, handler exceptions and re-entry, the FileName fallback, malformed, deep or huge input,
 * and DecodeXMLEscapes on its own.
 */
#include "Xmlparser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "classes/Streams.h"
#include "classes/Strings.h"
#include "classes/TypInfo.h"
#include "sysutils/Exceptions.h"
#include "support/FreeWatch.h"

using namespace zyn;

namespace {

std::string Lines(std::string params) {
    // Params as "a|b|" for readable expectations (each line ends with CR LF).
    std::string out;
    for (size_t i = 0; i < params.size(); ++i) {
        // compare clamps its count at the string's end, so a final lone CR compares unequal
        // instead of reading past it.
        if (params.compare(i, 2, "\r\n") == 0) {
            out += '|';
            // This skips the LF of the pair.
            ++i;
        } else {
            out += params[i];
        }
    }
    return out;
}

// A parser whose every event appends one line to `events`:
//   N name@level   OnTagName          P line@level   OnParam (last attribute line)
//   T name@level [params]  OnTag      V name@level=value  OnValue
//   E name@level   OnEndTag           C text  OnComment     S text  OnSpecial
struct Recorder {
    TXMLParser parser{nullptr};
    std::vector<std::string> events;
    std::vector<double> progress;

    Recorder() {
        parser.OnTagName = [this](TXMLTag*& t) { Add("N " + t->Name + At(t)); };
        parser.OnParam = [this](TXMLTag*& t) {
            TStringList* list = parser.ParamList();
            // The list's last entry is the attribute just read.
            Add("P " + list->Strings(list->Count() - 1) + At(t));
        };
        parser.OnTag = [this](TXMLTag*& t) { Add("T " + t->Name + At(t) + " [" + Lines(t->Params) + "]"); };
        parser.OnValue = [this](TXMLTag*& t) { Add("V " + t->Name + At(t) + "=" + t->Value); };
        parser.OnEndTag = [this](TXMLTag*& t) { Add("E " + t->Name + At(t)); };
        parser.OnComment = [this](const std::string& s) { Add("C " + s); };
        parser.OnSpecial = [this](const std::string& s) { Add("S " + s); };
        parser.OnProgress = [this](const double p) { progress.push_back(p); };
    }

    static std::string At(const TXMLTag* t) { return "@" + std::to_string(t->Level); }
    void Add(const std::string& s) { events.push_back(s); }

    // events and progress are cleared so each call returns only its own run.
    std::vector<std::string> Parse(const std::string& doc, TObject* obj = nullptr) {
        events.clear();
        progress.clear();
        parser.Buffer()->Write(doc.data(), static_cast<int64_t>(doc.size()));
        parser.execute(obj);
        return events;
    }
};

using Events = std::vector<std::string>;

struct EventCase {
    const char* what;
    std::string doc;
    Events expected;
};

// gtest prints the case's description instead of dumping its bytes.
void PrintTo(const EventCase& c, std::ostream* os) { *os << c.what; }

class XmlEvents : public ::testing::TestWithParam<EventCase> {};

TEST_P(XmlEvents, FiresTheEventSequence) {
    Recorder r;
    EXPECT_EQ(r.Parse(GetParam().doc), GetParam().expected) << GetParam().what;
}

// Params and the list at OnTag are the same also when no handler looked at the list while the
// attributes were read.
TEST_P(XmlEvents, ListAndParamsAreTheSameWithoutAnOnParamHandler) {
    Recorder r;
    // With no OnParam handler the list is never inspected while the attributes are read.
    r.parser.OnParam.Clear();
    r.parser.OnTag = [&](TXMLTag*& t) {
        r.Add("T " + t->Name + Recorder::At(t) + " [" + Lines(t->Params) + "]");
        r.Add("L [" + Lines(r.parser.ParamList()->Text()) + "]");
    };
    Events expected;
    // The expectation is the first test's, with P lines dropped and an L line after each T line.
    // Each L line carries the same bracket text, because substr from '[' keeps the closing ']'.
    for (const std::string& e : GetParam().expected) {
        if (e.rfind("P ", 0) == 0) continue;
        expected.push_back(e);
        if (e.rfind("T ", 0) == 0) expected.push_back("L " + e.substr(e.find('[')));
    }
    EXPECT_EQ(r.Parse(GetParam().doc), expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Documents, XmlEvents,
    ::testing::Values(
        EventCase{"attributes and text", R"(<a x="1" y="2">t</a>)",
                  {"N a@1", "P x=1@1", "P y=2@1", "P y=2@1", "T a@1 [x=1|y=2|y=2|]", "V a@1=t",
                   "E a@1"}},
        EventCase{"empty element with an attribute", R"(<a x="1"/>)",
                  {"N a@1", "P x=1@1", "P x=1@1", "T a@1 [x=1|x=1|]", "E a@1"}},
        EventCase{"empty element without attributes: only its end", "<a/>", {"E @1"}},
        EventCase{"blank before > completes without OnTag", "<a >", {"N a@1"}},
        EventCase{"attribute then blank before >", R"(<a x="1" >)", {"N a@1", "P x=1@1"}},
        EventCase{"text goes to the element current at the next tag",
                  "<r><a>t1</a>t2<b/></r>",
                  {"N r@1", "T r@1 []", "V r@1=", "N a@2", "T a@2 []", "V a@2=t1", "E a@2",
                   "V r@1=t2", "E @2", "V r@1=", "E r@1"}},
        EventCase{"declaration opens and closes an unnamed element",
                  R"(<?xml version="1.0"?><a/>)",
                  {R"(S <?xml version="1.0"?>)", "E @1", "V @0=", "E @1"}},
        EventCase{"doctype closes the current element", "<!DOCTYPE x>", {"S <!DOCTYPE x>", "E @0"}},
        EventCase{"a > inside a comment is dropped", "<a><!-- c > d --></a>",
                  {"N a@1", "T a@1 []", "V a@1=", "C <!-- c  d -->", "V a@1=", "E a@1"}},
        EventCase{"empty comment", "<!---->", {"C <!---->"}},
        EventCase{"element after a comment is a new child", "<r><!--x--><a/></r>",
                  {"N r@1", "T r@1 []", "V r@1=", "C <!--x-->", "V r@1=", "E @2", "V r@1=",
                   "E r@1"}},
        EventCase{"quoted / and > are data", R"(<a p="c:/x>y" q="1"/>)",
                  {"N a@1", "P p=c:/x>y@1", "P q=1@1", "P q=1@1", "T a@1 [p=c:/x>y|q=1|q=1|]",
                   "E a@1"}},
        EventCase{"escapes in values and text",
                  R"(<a v="&lt;&amp;&gt;&quot;&apos;&amp;lt;&x;">&lt;b&gt; &amp</a>)",
                  {"N a@1", R"(P v=<&>"'&lt;&x;@1)", "P v=<&>\"'&lt;&x;@1",
                   "T a@1 [v=<&>\"'&lt;&x;|v=<&>\"'&lt;&x;|]", "V a@1=<b> &amp", "E a@1"}},
        EventCase{"single quotes are ordinary bytes", R"(<a v='1' w="2">)",
                  {"N a@1", "P w=2@1", "P w=2@1", "T a@1 [w=2|w=2|]"}},
        EventCase{"an unquoted value survives only as the last token", "<a u=0 v=1>",
                  {"N a@1", "P v=1@1", "T a@1 [v=1|]"}},
        EventCase{"attributes on new lines", "<a x=\"1\"\r\n y=\"2\"/>",
                  {"N a@1", "P x=1@1", "P y=2@1", "P y=2@1", "T a@1 [x=1|y=2|y=2|]", "E a@1"}},
        EventCase{"a value right after a value starts a new attribute", R"(<a x="1"y="2">)",
                  {"N a@1", "P x=1@1", "P y=2@1", "P y=2@1", "T a@1 [x=1|y=2|y=2|]"}},
        // Start tags that leave the usual form part-way read on byte by byte from there.
        EventCase{"two blanks between attributes", R"(<a x="1"  y="2"/>)",
                  {"N a@1", "P x=1@1", "P  y=2@1", "P  y=2@1", "T a@1 [x=1| y=2| y=2|]", "E a@1"}},
        EventCase{"an attribute without a value is dropped", R"(<a x="1" y z="2">)",
                  {"N a@1", "P x=1@1", "P z=2@1", "P z=2@1", "T a@1 [x=1|z=2|z=2|]"}},
        EventCase{"a byte right after a closing quote extends the token", R"(<a x="1"z>)",
                  {"N a@1", "P x=1@1", "P x=1z@1", "T a@1 [x=1|x=1z|]"}},
        EventCase{"blanks between / and >", R"(<r><a/ ><b x="1"/ ></r>)",
                  {"N r@1", "T r@1 []", "V r@1=", "E @2", "V r@1=", "N b@2", "P x=1@2", "P x=1@2",
                   "T b@2 [x=1|x=1|]", "E b@2", "V r@1=", "E r@1"}},
        EventCase{"end tag names are not compared", "<a><b></a></b>",
                  {"N a@1", "T a@1 []", "V a@1=", "N b@2", "T b@2 []", "V b@2=", "E b@2",
                   "V a@1=", "E a@1"}}),
    [](const ::testing::TestParamInfo<EventCase>& info) {
        // Descriptions contain blanks, which gtest does not allow in test names.
        return "case" + std::to_string(info.index);
    });

// The denominator is one more than the size. With 4500 bytes, the steps at 2000 and 4000 are
// followed by 4500/4501 at the end. With 4000 bytes the last step and the end coincide, so
// 4000/4001 is reported twice.
TEST(XmlParser, ProgressEvery2000BytesAndAtTheEnd) {
    Recorder r;
    r.Parse(std::string(4500, ' '));
    EXPECT_EQ(r.progress, (std::vector<double>{2000.0 / 4501, 4000.0 / 4501, 4500.0 / 4501}));
    r.Parse(std::string(4000, ' '));
    EXPECT_EQ(r.progress, (std::vector<double>{2000.0 / 4001, 4000.0 / 4001, 4000.0 / 4001}));
}

// The target passed to execute sits on the level-0 tag and is passed down to every child.
TEST(XmlParser, LevelsAndUserObjectsFollowTheNesting) {
    Recorder r;
    TXMLParser target(nullptr);
    std::vector<TObject*> seen;
    r.parser.OnTagName.Clear();
    r.parser.OnValue.Clear();
    r.parser.OnEndTag.Clear();
    r.parser.OnTag = [&](TXMLTag*& t) {
        t->UserObject = t->Parent->UserObject;  // hand the target down, as the exchange does
        seen.push_back(t->UserObject);
        r.Add(t->Name + r.At(t));
    };
    EXPECT_EQ(r.Parse("<a><b><c></c></b><d></d></a>", &target),
              (Events{"a@1", "b@2", "c@3", "d@2"}));
    EXPECT_EQ(seen, (std::vector<TObject*>(4, &target)));
    // After a balanced document the current tag is back at level 0, still holding the target.
    EXPECT_EQ(r.parser.CurrentTag()->Level, 0);
    EXPECT_EQ(r.parser.CurrentTag()->UserObject, &target);
    EXPECT_EQ(r.parser.Buffer()->Size(), 0);
}

TEST(XmlParser, AttributeListHoldsTheStartTagDuringOnTag) {
    Recorder r;
    std::vector<std::string> read;
    r.parser.OnTag = [&](TXMLTag*&) {
        TStringList* list = r.parser.ParamList();
        // "NAME" finds the Name attribute, so lookups ignore case. Text after the first '=' stays
        // in the value, and a missing name gives "".
        read.push_back(list->Values("NAME") + "," + list->Values("p") + "," + list->Values("none"));
    };
    // At OnEndTag the list is already empty, as the expected "0" shows.
    r.parser.OnEndTag = [&](TXMLTag*&) { read.push_back(std::to_string(r.parser.ParamList()->Count())); };
    r.Parse(R"(<a Name="x=y" P="c:\dir/f.bmp"/>)");
    EXPECT_EQ(read, (std::vector<std::string>{R"(x=y,c:\dir/f.bmp,)", "0"}));
}

TEST(XmlParser, ParamsIsTheListAsTheHandlersLeftIt) {
    Recorder r;
    bool cleared = false;
    r.parser.OnParam = [&](TXMLTag*&) {
        // Clearing during the first OnParam removes x. Params is then built from the list as the
        // handlers left it.
        if (!cleared) r.parser.ParamList()->Clear();  // drops the first attribute
        cleared = true;
    };
    std::string params;
    r.parser.OnTag = [&](TXMLTag*& t) { params = Lines(t->Params); };
    r.Parse(R"(<a x="1" y="2"/>)");
    EXPECT_EQ(params, "y=2|y=2|");
}

// CloseMode is set by a handler on elements named "x": in OnTag, or in OnEndTag (once).
struct CloseModeCase {
    const char* what;
    std::string doc;
    // mode is written to CloseMode, and levelAfter is the level expected at the end of the run.
    int mode;
    bool inEndTag;
    Events expected;
    int levelAfter;
};

void PrintTo(const CloseModeCase& c, std::ostream* os) { *os << c.what; }

class XmlCloseMode : public ::testing::TestWithParam<CloseModeCase> {};

TEST_P(XmlCloseMode, ActsOnTheElement) {
    const CloseModeCase& c = GetParam();
    Recorder r;
    r.parser.OnTagName.Clear();
    r.parser.OnParam.Clear();
    bool endSet = false;
    r.parser.OnTag = [&](TXMLTag*& t) {
        r.Add("T " + t->Name + r.At(t));
        if (t->Name == "x" && !c.inEndTag) t->CloseMode = c.mode;
    };
    r.parser.OnEndTag = [&](TXMLTag*& t) {
        r.Add("E " + t->Name + r.At(t));
        // endSet limits the change to the first end tag of an x.
        if (t->Name == "x" && c.inEndTag && !endSet) {
            t->CloseMode = c.mode;
            endSet = true;
        }
    };
    EXPECT_EQ(r.Parse(c.doc), c.expected) << c.what;
    EXPECT_EQ(r.parser.CurrentTag()->Level, c.levelAfter) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, XmlCloseMode,
    ::testing::Values(
        CloseModeCase{"1 closes a start tag at once", "<r><x>t<b/></r>", 1, false,
                      {"T r@1", "V r@1=", "T x@2", "E x@2", "V r@1=t", "E @2", "V r@1=", "E r@1"},
                      0},
        CloseModeCase{"1 on an empty element leaves the parent open", R"(<r><x a="1"/><b/></r>)",
                      1, false,
                      {"T r@1", "V r@1=", "T x@2", "E x@2", "V r@1=", "E @2", "V r@1=", "E r@1"},
                      0},
        CloseModeCase{"2 set at the end keeps the element open over that end tag",
                      "<r><x></x><b/></x></r>", 2, true,
                      {"T r@1", "V r@1=", "T x@2", "V x@2=", "E x@2", "V x@2=", "E @3", "V x@2=",
                       "E x@2", "V r@1=", "E r@1"},
                      0},
        CloseModeCase{"2 set in OnTag is reset when the tag completes", "<r><x></x></r>", 2, false,
                      {"T r@1", "V r@1=", "T x@2", "V x@2=", "E x@2", "V r@1=", "E r@1"}, 0}),
    [](const ::testing::TestParamInfo<CloseModeCase>& info) {
        return "case" + std::to_string(info.index);
    });

TEST(XmlParser, EveryRunStartsCleanAfterAHandlerException) {
    Recorder r;
    r.parser.OnTag = [&](TXMLTag*& t) {
        r.Add("T " + t->Name + r.At(t));
        // The exception escapes execute while three levels are open.
        if (t->Name == "boom") throw std::runtime_error("handler failed");
    };
    r.parser.OnParam.Clear();
    r.parser.OnTagName.Clear();
    EXPECT_THROW(r.Parse(R"(<r>text<a><boom x="1">)"), std::runtime_error);
    // The buffer is emptied even when a handler throws.
    EXPECT_EQ(r.parser.Buffer()->Size(), 0);
    TXMLParser target(nullptr);
    // The next run starts at level 0 with the new target, carrying nothing from the failed run.
    EXPECT_EQ(r.Parse("<b>t</b>", &target), (Events{"T b@1", "V b@1=t", "E b@1"}));
    EXPECT_EQ(r.parser.CurrentTag()->Level, 0);
    EXPECT_EQ(r.parser.CurrentTag()->UserObject, &target);
}

TEST(XmlParser, UnbalancedDocumentDoesNotLeakIntoTheNext) {
    Recorder r;
    r.Parse("<a><b>trailing");
    // Two open levels are left when the run ends.
    EXPECT_EQ(r.parser.CurrentTag()->Level, 2);
    EXPECT_EQ(r.Parse("<c/>"), (Events{"E @1"}));
}

TEST(XmlParser, HandlersCannotRestartTheRunOrChangeItsBuffer) {
    Recorder r;
    // Calling execute again from inside a handler throws EInvalidOperation.
    r.parser.OnTag = [&](TXMLTag*&) { r.parser.execute(nullptr); };
    EXPECT_THROW(r.Parse("<a>"), EInvalidOperation);
    r.parser.OnTag = [&](TXMLTag*&) { r.parser.Buffer()->Write("<b>", 3); };
    EXPECT_THROW(r.Parse("<a>"), EInvalidOperation);
    r.parser.OnTag.Clear();
    // Clearing the buffer is refused as well as writing to it.
    r.parser.OnComment = [&](const std::string&) { r.parser.Buffer()->Clear(); };
    EXPECT_THROW(r.Parse("<!-- x --><a>"), EInvalidOperation);
    EXPECT_EQ(r.parser.Buffer()->Size(), 0);
    // After these refusals the parser still parses normally.
    EXPECT_EQ(r.Parse("<b/>"), (Events{"E @1"}));
}

// A handler may free the parser: the run reads on to the end of the document, then it goes.
TEST(XmlParser, AHandlerThatFreesTheParserFreesItOnceTheRunHasEnded) {
    auto* parser = new TXMLParser(nullptr);
    const TFreeWatch freed(parser);
    int ends = 0;
    parser->OnEndTag = [&](TXMLTag*&) {
        ++ends;
        // Free is called in each of the three end events: b, c, and then a. The count of 3 shows
        // the run went on after the first call.
        parser->Free();
    };
    const std::string doc = "<a><b/><c/></a>";
    parser->Buffer()->Write(doc.data(), static_cast<int64_t>(doc.size()));
    parser->execute(nullptr);
    EXPECT_EQ(ends, 3);
    EXPECT_TRUE(freed.Freed());
}

TEST(XmlParser, ReadsTheFileWhenTheBufferIsEmpty) {
    const auto path = std::filesystem::temp_directory_path() / "xmlparser_test_doc.xml";
    { std::ofstream(path, std::ios::binary) << "<a v=\"1\">t</a>"; }
    Recorder r;
    r.parser.SetFileName(path.string());
    r.parser.execute(nullptr);
    EXPECT_EQ(r.events.back(), "E a@1");
    EXPECT_EQ(r.progress, std::vector<double>{14.0 / 15});
    std::filesystem::remove(path);

    r.events.clear();
    // With the file removed and the buffer empty, execute throws before any event fires.
    EXPECT_THROW(r.parser.execute(nullptr), EFOpenError);
    EXPECT_TRUE(r.events.empty());
}

TEST(XmlParser, BufferTakesPrecedenceOverTheFile) {
    Recorder r;
    r.parser.SetFileName("/nonexistent/dir/file.xml");
    // The nonexistent file is never opened, because the buffer is not empty.
    EXPECT_EQ(r.Parse("<z/>"), (Events{"E @1"}));
}

TEST(XmlParser, MalformedInputEndsQuietly) {
    const std::vector<std::string> docs = {
        "<", "<a", "<a x=\"", "<a x=\"1/>", "</>", "<<<<>>>>", ">>>", "<!--", "<!-- -", "<?",
        "<!", "</a></b></c>", "<a b c d e=\"", std::string("<a\0b x=\"\0\">\0</a>", 16),
        "<a>&amp", "<a x=\"&\">&;&#60;</a>", "\xff\xfe<\x80\x81>", "<!-->", "<a x=\"1\"\"2\"\"3\">",
    };
    for (const std::string& doc : docs) {
        Recorder r;
        r.Parse(doc);
        ASSERT_NE(r.parser.CurrentTag(), nullptr) << doc;
        // On the same parser a clean document must give only its own event.
        r.Parse("<ok/>");
        EXPECT_EQ(r.events, (Events{"E @1"})) << doc;
    }
}

TEST(XmlParser, DeepNestingNeedsNoRecursion) {
    constexpr int depth = 200000;
    std::string doc;
    for (int i = 0; i < depth; ++i) doc += "<n>";
    TXMLParser parser(nullptr);
    parser.Buffer()->Write(doc.data(), static_cast<int64_t>(doc.size()));
    parser.execute(nullptr);
    // The level equals the number of open tags, 200000.
    EXPECT_EQ(parser.CurrentTag()->Level, depth);
    // The destructor frees the open chain iteratively.
}

TEST(XmlParser, HugeAttributeValueKeepsItsBytes) {
    // 4 << 20 is 4194304 bytes of 'v'.
    const std::string value(4 << 20, 'v');
    Recorder r;
    std::string read;
    r.parser.OnTag = [&](TXMLTag*&) { read = r.parser.ParamList()->Values("big"); };
    r.Parse("<a big=\"" + value + "\"/>");
    EXPECT_EQ(read, value);
}

// Escapes are decoded whether they come early or late in a long value or text, and also where
// the document is handed over in two pieces (progress is reported every 2000 bytes).
TEST(XmlParser, EscapesAreDecodedWhereverTheyFall) {
    // The value starts at byte 6, so pad 1993 puts "&amp;" at bytes 1999 to 2003, across the first
    // 2000-byte step.
    for (size_t pad : {size_t{0}, size_t{5}, size_t{15}, size_t{16}, size_t{40}, size_t{1985},
                       size_t{1990}, size_t{1993}, size_t{2000}}) {
        const std::string before(pad, 'p');
        Recorder r;
        std::string value, text;
        r.parser.OnTag = [&](TXMLTag*&) { value = r.parser.ParamList()->Values("v"); };
        r.parser.OnValue = [&](TXMLTag*& t) { text = t->Value; };
        r.Parse("<a v=\"" + before + "&amp;x\">" + before + "&lt;y</a>");
        EXPECT_EQ(value, before + "&x") << pad;
        EXPECT_EQ(text, before + "<y") << pad;
    }
}

// The same document shifted by leading blanks (ignored before the first tag) gives the same
// events, whichever construct falls on the parser's 2000-byte steps.
TEST(XmlParser, EventsDoNotDependOnWhereTheStepsFall) {
    std::string doc = "<?xml version=\"1.0\"?>\r\n<root_element_with_a_long_name version=\"3.2\">\r\n";
    // The document grows to at least 2300 bytes, past the first step, and shifts of 1 to 120 move
    // each construct across that step.
    for (int i = 0; doc.size() < 2300; ++i) {
        const std::string n = std::to_string(i);
        doc += "  <!-- comment " + n + " - with -- dashes -->\r\n";
        doc += "  <TZYNSPHERE_" + n + " Radius=\"0." + n + "\" Name=\"a rather long value &amp; more " + n +
               "\" Path=\"C:/dir/file" + n + ".bmp\">text &lt;" + n + "&gt; of the element\r\n";
        doc += "    <Translation P=\"1,2," + n + "\"/>\r\n    <empty/>\r\n  </TZYNSPHERE_" + n + ">\r\n";
    }
    doc += "</root_element_with_a_long_name>\r\n";
    Recorder r;
    const Events expected = r.Parse(doc);
    // More than 100 events show that the document was parsed into many elements.
    ASSERT_GT(expected.size(), 100u);
    for (size_t shift = 1; shift <= 120; ++shift) {
        Recorder shifted;
        EXPECT_EQ(shifted.Parse(std::string(shift, ' ') + doc), expected) << shift;
    }
}

TEST(XmlParser, AttributeListStaysLinearInTheDocument) {
    // Quoted values glued together without blanks must not re-add the growing token.
    std::string doc = "<a ";
    // Each token x"1" is 4 bytes, so the document is about 80000 bytes and Params must stay under
    // four times that.
    for (int i = 0; i < 20000; ++i) doc += "x\"1\"";
    doc += ">";
    Recorder r;
    size_t listed = 0;
    r.parser.OnParam.Clear();
    r.parser.OnTag = [&](TXMLTag*& t) { listed = t->Params.size(); };
    r.Parse(doc);
    EXPECT_GT(listed, 0u);
    EXPECT_LT(listed, 4 * doc.size());
}

TEST(XmlDecode, ReplacesTheFiveEscapesOnly) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a&amp;b", "a&b"}, {"&lt;&gt;", "<>"}, {"&quot;&apos;", "\"'"},
        {"&amp;amp;", "&amp;"}, {"&AMP;&#38;&x", "&AMP;&#38;&x"}, {"&", "&"}, {"", ""},
        {"tail&lt", "tail&lt"},
    };
    for (const auto& [in, out] : cases) {
        std::string s = in;
        DecodeXMLEscapes(s);
        EXPECT_EQ(s, out) << in;
    }
    std::string partial = "&lt;=&lt;";
    // Decoding starts at index 4, so only the second "&lt;" is replaced.
    DecodeXMLEscapes(partial, 4);
    EXPECT_EQ(partial, "&lt;=<");
}

TEST(XmlParser, PublishesItsEventsAndFileNameInOrder) {
    std::vector<std::string> names;
    // The order compared is the order of the published properties.
    for (const auto& p : TXMLParser::StaticClass()->properties) names.push_back(p->name);
    EXPECT_EQ(names, (std::vector<std::string>{"OnEndTag", "OnTag", "OnParam", "OnValue",
                                               "OnComment", "OnTagName", "OnProgress",
                                               "OnSpecial", "FileName"}));
}

} // namespace
