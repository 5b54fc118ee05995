/*
 * Tests TStringList: splitting and joining text, name=value access, lookup with and without case,
 * objects tied to lines, sorting with duplicate rules, comma text, change events, and loading and
 * saving through files and streams. Lines copies a list into a vector through Count and operator[]
 * so each check compares whole contents at once, and L shortens that vector type. Several tests
 * chain operations on one list, so each expectation depends on the state the earlier calls left.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "classes/Streams.h"
#include "classes/Strings.h"
#include "sysutils/Exceptions.h"
#include "sysutils/SysUtils.h"

using namespace vcl;

namespace {
// Works on any TStrings, reading every index from 0 to Count-1.
std::vector<std::string> Lines(const TStrings& list) {
    std::vector<std::string> v;
    for (int i = 0; i < list.Count(); ++i) v.push_back(list[i]);
    return v;
}
using L = std::vector<std::string>;
} // namespace

TEST(TStringList, TextUsesCrLfAndSplitsEveryLineEnd) {
    TStringList list;
    list.Add("a");
    list.Add("");
    list.Add("b");
    // Every line, the last included, ends in CR LF, and an empty line still adds its own pair.
    EXPECT_EQ(list.Text(), "a\r\n\r\nb\r\n");

    // CR LF counts as one line end, a lone CR or LF as one each, and a final line end adds no
    // empty line.
    const struct { const char* text; L lines; } cases[] = {
        {"x\r\ny\r\n", {"x", "y"}},
        {"x\ny", {"x", "y"}},
        {"x\ry\r", {"x", "y"}},
        {"x\r\n\r\ny", {"x", "", "y"}},
        {"x\n\ry", {"x", "", "y"}},      // LF then CR: two line ends
        {"\r\n", {""}},
        {"", {}},
        {"tab\there ", {"tab\there "}},
    };
    // SetText replaces all earlier lines on each pass of the same list.
    for (const auto& c : cases) {
        list.SetText(c.text);
        EXPECT_EQ(Lines(list), c.lines) << c.text;
    }
}

TEST(TStringList, NamesAndValuesIgnoreCaseFirstMatch) {
    TStringList list;
    // A name ends at the first "=", so "beta=2=3" has the value "2=3"; "novalue" has no name, and
    // "=empty" has the empty name.
    list.SetText("Alpha=1\r\nbeta=2=3\r\nALPHA=4\r\nnovalue\r\n=empty\r\n");
    // Matching ignores case and the first match wins, so the later ALPHA=4 is never read.
    EXPECT_EQ(list.Values("alpha"), "1");
    EXPECT_EQ(list.Values("BETA"), "2=3");
    EXPECT_EQ(list.IndexOfName("Alpha"), 0);
    EXPECT_EQ(list.IndexOfName("novalue"), -1);
    EXPECT_EQ(list.Values("missing"), "");
    EXPECT_EQ(list.Names(1), "beta");
    EXPECT_EQ(list.Names(3), "");
    EXPECT_EQ(list.Values(""), "empty");

    // The name is written as given, ALPHA, replacing the first line's own spelling.
    list.SetValues("ALPHA", "9");       // the first line with the name changes
    EXPECT_EQ(list[0], "ALPHA=9");
    EXPECT_EQ(list[2], "ALPHA=4");
    list.SetValues("gamma", "5");       // appended
    EXPECT_EQ(list[list.Count() - 1], "gamma=5");
    // An empty value removes the line instead of storing "beta=".
    list.SetValues("beta", "");         // deleted
    EXPECT_EQ(list.IndexOfName("beta"), -1);
}

TEST(TStringList, IndexOfIgnoresCaseUnlessCaseSensitive) {
    TStringList list;
    list.SetText("One\r\ntwo\r\nONE\r\n");
    EXPECT_EQ(list.IndexOf("one"), 0);
    EXPECT_EQ(list.IndexOf("TWO"), 1);
    EXPECT_EQ(list.IndexOf("three"), -1);
    list.SetCaseSensitive(true);
    // With case sensitivity on, only the exact spelling at index 2 matches.
    EXPECT_EQ(list.IndexOf("ONE"), 2);
    EXPECT_EQ(list.IndexOf("one"), -1);

    // Names compare whole: a name that is a prefix of another, or holds an '=', does not match.
    list.SetText("ab=1\r\nAb=2\r\na=3\r\n");
    EXPECT_EQ(list.IndexOfName("Ab"), 1);
    EXPECT_EQ(list.IndexOfName("ab"), 0);
    EXPECT_EQ(list.IndexOfName("a"), 2);
    // A search name containing "=" can never equal a stored name.
    EXPECT_EQ(list.IndexOfName("ab=1"), -1);
    list.SetCaseSensitive(false);
    // Back to ignoring case, the first of "ab" and "Ab" wins.
    EXPECT_EQ(list.IndexOfName("AB"), 0);
}

TEST(TStringList, ObjectsFollowTheirLines) {
    TObject o1, o2, o3;
    TStringList list;
    list.AddObject("10", &o1);
    list.AddObject("11", &o2);
    list.Add("12");
    // Inserting at 0 gives 9 10 11 12 with objects o3, o1, o2 and none.
    list.InsertObject(0, "9", &o3);
    EXPECT_EQ(list.Objects(0), &o3);
    EXPECT_EQ(list.Objects(3), nullptr);
    // Exchange moves objects with their text: 11 10 9 12.
    list.Exchange(0, 2);
    EXPECT_EQ(list[2], "9");
    EXPECT_EQ(list.Objects(2), &o3);
    // Move takes index 2 out and puts it at 0: 9 11 10 12.
    list.Move(2, 0);
    EXPECT_EQ(list.Objects(0), &o3);
    list.Delete(0);                   // 11 10 12
    EXPECT_EQ(list.IndexOfObject(&o1), 1);
    EXPECT_EQ(list.IndexOfObject(&o3), -1);

    TStringList copy;
    copy.Add("old");
    // Assign drops the copy's own "old" line and takes both the lines and their object pointers.
    copy.Assign(&list);
    EXPECT_EQ(Lines(copy), Lines(list));
    EXPECT_EQ(copy.Objects(0), &o2);
    EXPECT_TRUE(copy.Equals(&list));
}

TEST(TStringList, AddsALineFromBytes) {
    TStringList list;
    list.Add("kept=1");
    list.Clear();
    // The count limits the bytes taken: 3 of "b=2;rest" gives "b=2", and 0 gives an empty line.
    list.Add("b=2;rest", 3);
    list.Add("", 0);
    EXPECT_EQ(list.Text(), "b=2\r\n\r\n");
    // Turning Sorted on sorts the present lines, putting the empty one first, and later adds go to
    // their sorted place.
    list.SetSorted(true);
    list.Add("a=1x", 3);
    EXPECT_EQ(list.Text(), "\r\na=1\r\nb=2\r\n");
}

// A cleared list keeps its lines' memory for the next lines; none of the old lines or objects
// may show through any operation afterwards.
TEST(TStringList, ClearedLinesNeverShowAgain) {
    TObject o;
    TStringList list;
    for (const char* s : {"e=5", "d=4", "c=3", "b=2", "a=1"}) list.AddObject(s, &o);
    list.Add(std::string(1000, 'x'));  // a long line gives its memory back
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Text(), "");
    list.Add("b=20");
    list.Add(std::string("a=10"));
    EXPECT_EQ(Lines(list), (L{"b=20", "a=10"}));
    // Objects from before Clear do not come back in reused slots.
    EXPECT_EQ(list.Objects(0), nullptr);
    EXPECT_EQ(list.IndexOfName("c"), -1);
    EXPECT_EQ(list.IndexOf("e=5"), -1);
    EXPECT_EQ(list.IndexOfObject(&o), -1);
    // Only two lines exist, so index 2 is out of bounds.
    EXPECT_THROW(list.Strings(2), EStringListError);
    list.Insert(1, "z=0");
    // Sort puts the three lines in ascending order.
    list.Sort();
    EXPECT_EQ(Lines(list), (L{"a=10", "b=20", "z=0"}));
    list.Delete(0);
    list.Add("y=9");
    // The comparer swaps its arguments, so CustomSort orders descending by case-sensitive
    // comparison.
    list.CustomSort([](TStringList* l, int a, int b) { return CompareStr(l->Strings(b), l->Strings(a)); });
    EXPECT_EQ(list.Text(), "z=0\r\ny=9\r\nb=20\r\n");
    std::string text = ">";
    // AppendText adds to the string it is given instead of replacing it.
    list.AppendText(text);
    EXPECT_EQ(text, ">z=0\r\ny=9\r\nb=20\r\n");
}

TEST(TStringList, IndexErrors) {
    TStringList list;
    list.Add("a");
    try {
        list.Strings(1);
        FAIL();
    } catch (const EStringListError& e) {
        // The message carries the offending index.
        EXPECT_EQ(e.Message(), "List index out of bounds (1)");
    }
    // A negative index is out of bounds too.
    EXPECT_THROW(list.Objects(-1), EListError);
    EXPECT_THROW(list.Delete(1), EStringListError);
    // Inserting at 2 is past the Count of 1 and raises.
    EXPECT_THROW(list.Insert(2, "x"), EStringListError);
    EXPECT_THROW(list.SetObjects(3, nullptr), EStringListError);
    EXPECT_THROW(list.Move(0, 1), EStringListError);
    // None of the failed calls changed the list.
    EXPECT_EQ(Lines(list), L{"a"});
}

TEST(TStringList, SortedListsAndDuplicates) {
    TStringList list;
    list.SetText("pear\r\nApple\r\nfig\r\n");
    // Sorting ignores case, so "Apple" comes before "fig".
    list.SetSorted(true);
    EXPECT_EQ(Lines(list), (L{"Apple", "fig", "pear"}));
    EXPECT_EQ(list.Add("banana"), 1);
    EXPECT_EQ(list.Add("APPLE"), 0);   // dupIgnore: the existing index, nothing added
    EXPECT_EQ(list.Count(), 4);
    int index = -1;
    // Find matches without regard to case and reports the index found.
    EXPECT_TRUE(list.Find("FIG", index));
    EXPECT_EQ(index, 2);
    // On a miss, index is where the string would go: after "fig" at 2, before "pear".
    EXPECT_FALSE(list.Find("grape", index));
    EXPECT_EQ(index, 3);
    EXPECT_EQ(list.IndexOf("Pear"), 3);

    list.SetDuplicates(dupAccept);
    list.Add("fig");
    EXPECT_EQ(Lines(list), (L{"Apple", "banana", "fig", "fig", "pear"}));
    list.SetDuplicates(dupError);
    // Under dupError a duplicate that matches ignoring case raises.
    EXPECT_THROW(list.Add("Banana"), EStringListError);
    // A sorted list also refuses placing a string at a given index.
    EXPECT_THROW(list.Insert(0, "x"), EStringListError);
    EXPECT_THROW(list.SetStrings(0, "x"), EStringListError);
}

TEST(TStringList, CommaText) {
    TStringList list;
    list.Add("plain");
    list.Add("with blank");
    list.Add("q\"uote");
    list.Add("");
    // Items with a blank or a quote are wrapped in double quotes, with inner quotes doubled; the
    // empty last item adds nothing after its comma.
    EXPECT_EQ(list.CommaText(), "plain,\"with blank\",\"q\"\"uote\",");
    TStringList back;
    back.SetCommaText("plain,\"with blank\",\"q\"\"uote\",,last");
    EXPECT_EQ(Lines(back), (L{"plain", "with blank", "q\"uote", "", "last"}));
    // Unquoted text splits at blanks as well as commas.
    back.SetCommaText(" a b , c");
    EXPECT_EQ(Lines(back), (L{"a", "b", "c"}));
    back.SetCommaText(std::string("x\0y", 3));   // a NUL separates like a blank
    EXPECT_EQ(Lines(back), (L{"x", "y"}));
    back.Clear();
    back.Add("");
    // A lone empty line is written as two quotes, not as empty text.
    EXPECT_EQ(back.CommaText(), "\"\"");
}

TEST(TStringList, OnChangeOncePerChangeOrUpdate) {
    TStringList list;
    int changing = 0, changed = 0;
    // OnChanging runs before each change and gets the list as its sender.
    list.OnChanging = [&](TObject* sender) { EXPECT_EQ(sender, &list); ++changing; };
    list.OnChange = [&](TObject*) { ++changed; };
    list.Add("a");
    list.SetStrings(0, "b");
    list.Delete(0);
    EXPECT_EQ(changing, 3);
    EXPECT_EQ(changed, 3);
    // SetText raises one OnChange for all three lines.
    list.SetText("x\r\ny\r\nz\r\n");   // one update
    EXPECT_EQ(changed, 4);
    // Between BeginUpdate and EndUpdate no events fire; EndUpdate fires one OnChanging and
    // OnChange pair.
    list.BeginUpdate();
    list.Add("1");
    list.Add("2");
    EXPECT_EQ(changed, 4);
    list.EndUpdate();
    EXPECT_EQ(changed, 5);
    EXPECT_EQ(changing, 5);
}

TEST(TStringList, FilesAndStreams) {
    const std::string file = ::testing::TempDir() + "strings_test.txt";
    TStringList list;
    list.SetText("first\r\nsecond=2\r\n");
    list.SaveToFile(file);
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        EXPECT_EQ(bytes.str(), "first\r\nsecond=2\r\n");
    }
    { std::ofstream(file, std::ios::binary) << "unix\nlines"; }
    list.LoadFromFile(file);
    EXPECT_EQ(Lines(list), (L{"unix", "lines"}));
    EXPECT_THROW(list.LoadFromFile(file + ".missing"), EFOpenError);

    TMemoryStream stream;
    stream.WriteString("skip|a\rb");
    // The first five bytes "skip|" are passed over, and the lone CR splits "a" from "b".
    stream.SetPosition(5);
    list.LoadFromStream(&stream);      // from the position on
    EXPECT_EQ(Lines(list), (L{"a", "b"}));
    std::remove(file.c_str());
}
