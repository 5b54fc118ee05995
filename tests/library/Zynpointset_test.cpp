// Point sets: filling and scaling, single points, regridding, grid files (layout, examples, bad
// files), scene round trips in every mode, and the triangulation's validity.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

#include "Zynexchange.h"
#include "Zynpointset.h"
#include "Zynstartup.h"
#include "sysutils/Exceptions.h"

using namespace zyn;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the value as four bytes, least significant first. It goes through uint32_t so that
// negative values shift without sign extension: 48 gives 30 00 00 00, and -5 gives FB FF FF FF.
void Put32(Bytes& b, int32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}
void PutD(Bytes& b, double d) {
    // memcpy takes the double's bit pattern into an integer of the same size without aliasing
    // through a pointer cast. The loop then writes those eight bytes least significant first, like
    // Put32.
    uint64_t v;
    std::memcpy(&v, &d, 8);
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A grid file: origin and range fields as stored, the record type and the records.
Bytes GridFile(std::vector<int32_t> box, const char* type, const std::vector<std::vector<double>>& records,
               int32_t count = -1, int32_t version = 1) {
    // The header is the four-byte tag, then 0, 48 and the version, then the six box fields, the
    // count at byte offset 40 and the record type at 44..47. That adds up to 48 bytes for a
    // six-entry box.
    Bytes b{'G', 'E', 'O', 'S'};
    Put32(b, 0);
    Put32(b, 48);
    Put32(b, version);
    for (int32_t v : box) Put32(b, v);
    // A count of -1, the default, stands for the number of records given. A negative count
    // therefore cannot be passed through here, and the bad-file test patches those bytes
    // afterwards.
    Put32(b, count >= 0 ? count : static_cast<int32_t>(records.size()));
    // Exactly four characters are copied and no terminator, so type must name at least four bytes.
    b.insert(b.end(), type, type + 4);
    for (const auto& r : records)
        for (double v : r) {
            // Only "INT4" writes four-byte integers, truncating each value. Every other type name,
            // "REAL" included, gets eight-byte doubles.
            if (std::strcmp(type, "INT4") == 0) Put32(b, static_cast<int32_t>(v));
            else PutD(b, v);
        }
    return b;
}

class PointSetFiles : public ::testing::Test {
protected:
    // Each test gets its own directory named by process id and test name. Runs of different tests,
    // or of two processes at once, then never share files, and the side-file search below sees
    // only this test's output.
    void SetUp() override {
        // Called before any scene is loaded, so that the exchange can create point sets from the
        // class names stored in the XML.
        ZynInitialize();  // the render-class registry reads the scene's classes
        dir = fs::temp_directory_path() / ("zyn_pointset_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears leftovers from an earlier run that had the same process id and test name before
        // the directory is recreated.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed deletion from throwing out of TearDown.
        fs::remove_all(dir, ec);
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    std::string Write(const std::string& name, const Bytes& bytes) const {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the path is handed to the loader.
        std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<std::streamsize>(bytes.size()));
        return Path(name);
    }
    Bytes Read(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        // Reads the whole file. A file that is missing or cannot be opened gives an empty vector,
        // which then compares unequal to any expected bytes.
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    TZynPointSet* NewSet(TZynScaleMode scale, TZynPSetMode mode) {
        // ScaleMode is set before SetMode, because switching the mode can rebuild the vertices
        // using the current scale mode.
        auto* p = new TZynPointSet(&owner);
        p->ScaleMode = scale;
        p->SetMode(mode);
        return p;
    }

    vcl::TComponent owner{nullptr};
    fs::path dir;
};

// Copies the vertices out, so that a snapshot taken before an operation can be compared with the
// set afterwards even when the set rebuilds its arrays.
std::vector<TZynMathVector> VerticesOf(const TZynPointSet& p) {
    const TZynPrimitivePoints* pts = p.Points();
    return {pts->Vertices(), pts->Vertices() + pts->Count()};
}

// The default tolerance allows for ScaleDims, whose components are singles.
void ExpectNear(const TZynMathVector& a, const TZynMathVector& b, double eps = 1e-6) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// ---------------------------------------------------------------------------------------------
// Grid files

TEST_F(PointSetFiles, ReadsTheWorkedExamples) {
    struct Case {
        const char* name;
        Bytes file;
        TZynScaleMode scale;
        TZynMathVector point, origin, range;
    };
    // In the double cases the records come back unchanged, with origin 0 and range 1, whatever the
    // box says. In the int cases the box reads as origin x 100, range x 50, origin y 200, range y
    // 50 (25 for proportional). Equalize maps (150, 225, 5) to ((150-100)/50, (225-200)/50, 0.05)
    // = (1, 0.5, 0.05). Proportional divides every axis by the largest range, 100, giving (0.5,
    // 0.25, 0.05) and range (0.5, 0.25, 1).
    const Case cases[] = {
        {"double, equalize", GridFile({0, 100, 0, 100, 0, 10}, "DBL8", {{0.5, 0.25, 0.3}}), smEqualize,
         {0.5, 0.25, 0.3}, {0, 0, 0}, {1, 1, 1}},
        // The z range is stored at a tenth of the other axes; unscaled data keep their values.
        {"double, no scale", GridFile({0, 100, 0, 100, 0, 10}, "DBL8", {{0.5, 0.25, 0.3}}), smNoScale,
         {0.5, 0.25, 0.3}, {0, 0, 0}, {1, 1, 1}},
        {"int, equalize", GridFile({100, 50, 200, 50, 0, 10}, "INT4", {{150, 225, 5}}), smEqualize,
         {1, 0.5, 0.05}, {0, 0, 0}, {1, 1, 1}},
        {"int, proportional", GridFile({100, 50, 200, 25, 0, 10}, "INT4", {{150, 225, 5}}), smProportional,
         {0.5, 0.25, 0.05}, {0, 0, 0}, {0.5, 0.25, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new set for each case, so that nothing read in an earlier case carries over.
        TZynPointSet* p = NewSet(c.scale, mdPoints);
        EXPECT_TRUE(p->LoadfromFile(Write("a.int", c.file)));
        ASSERT_EQ(p->Points()->Count(), 1);
        ExpectNear(p->GetData1d(0), c.point);
        ExpectNear(p->DataOrigin, c.origin);
        ExpectNear(p->DataRange, c.range);
        // One scattered record leaves a data size of 1 by 1, whatever the grid size of the set.
        EXPECT_EQ(p->DataSizeX, 1);
        EXPECT_EQ(p->DataSizeY, 1);
        EXPECT_TRUE(p->Inited);
        ASSERT_EQ(p->GetPrimitiveCount(), 1);
        // Scattered data gets a single GL_POINTS primitive over its vertices.
        EXPECT_EQ(p->GetPrimitive(0)->Type(), static_cast<uint32_t>(GL_POINTS));
    }
}

TEST_F(PointSetFiles, ReadingIntoAGridModeResamplesOntoTheGrid) {
    // The grid size is set before loading, because reading into a grid mode regrids the two
    // scattered records onto a 4 by 3 lattice.
    TZynPointSet* p = NewSet(smEqualize, mdArray);
    p->SetGridSizeX(4);
    p->SetGridSizeY(3);
    p->LoadfromFile(Write("a.int", GridFile({0, 100, 0, 100, 0, 10}, "DBL8", {{0, 0, 0.5}, {1, 1, 0.2}})));
    EXPECT_EQ(p->Mode(), mdArray);
    EXPECT_EQ(p->Points()->Count(), 12);
    EXPECT_EQ(p->DataSizeX, 4);
    EXPECT_EQ(p->DataSizeY, 3);
    // Two primitives for three rows: one strip per pair of neighbouring rows.
    EXPECT_EQ(p->GetPrimitiveCount(), 2);
}

TEST_F(PointSetFiles, NoGridFilesAreIgnoredAndDamagedOnesRaiseAClearError) {
    const std::vector<int32_t> box{0, 100, 0, 100, 0, 10};
    // The second record loses its last byte, so the file ends inside a record.
    Bytes shortRecords = GridFile(box, "DBL8", {{1, 2, 3}, {4, 5, 6}});
    shortRecords.resize(shortRecords.size() - 1);
    Bytes nan = GridFile(box, "DBL8", {{1, std::nan(""), 3}});
    Bytes inf = GridFile(box, "DBL8", {{1, 2, INFINITY}});
    // An empty grid file whose first tag byte is replaced, so it no longer starts with the grid
    // file tag.
    Bytes magic = GridFile(box, "DBL8", {});
    magic[0] = 'X';
    Bytes shortHeader = GridFile(box, "DBL8", {});
    // 47 bytes is one short of the 48-byte header, so no box, count or record type can be read.
    shortHeader.resize(47);
    struct Case {
        const char* name;
        Bytes file;
        bool damaged;  // a grid file that raises; the others are no grid files and pass quietly
    };
    const Case cases[] = {
        {"empty", {}, false},
        {"short header", shortHeader, false},
        {"magic", magic, false},
        {"version 2", GridFile(box, "DBL8", {{1, 2, 3}}, -1, 2), false},
        {"unknown record type", GridFile(box, "REAL", {{1, 2, 3}}), true},
        {"count past the records", GridFile(box, "INT4", {{1, 2, 3}}, 2), true},
        {"count past memory", GridFile(box, "DBL8", {{1, 2, 3}}, 0x7FFFFFFF), true},
        {"negative count", GridFile(box, "DBL8", {{1, 2, 3}}, -5), true},
        {"truncated record", shortRecords, true},
        {"NaN", nan, true},
        {"infinity", inf, true},
    };
    // The set starts as a 2 by 2 array of known vertices. Every case must leave exactly these
    // vertices, whether the load returns false or throws part way through.
    TZynPointSet* p = NewSet(smEqualize, mdArray);
    const double data[] = {0, 0, 1, 1, 0, 2, 0, 1, 3, 1, 1, 4};
    p->SetArray(data, 2, 2, mdArray);
    const std::vector<TZynMathVector> before = VerticesOf(*p);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = c.file;
        if (std::string(c.name) == "negative count") {  // GridFile treats -1 as "the records"
            // Byte 40 starts the count field. FB FF FF FF is -5 in the little-endian layout Put32
            // uses.
            file[40] = 0xFB, file[41] = file[42] = file[43] = 0xFF;
        }
        // Damaged grid files raise EReadError. Files that are not grid files at all make
        // LoadfromFile return false and raise nothing.
        if (c.damaged) EXPECT_THROW(p->LoadfromFile(Write("bad.int", file)), vcl::EReadError);
        else EXPECT_FALSE(p->LoadfromFile(Write("bad.int", file)));
        EXPECT_EQ(p->Mode(), mdArray);
        EXPECT_EQ(p->DataSizeX, 2);
        ASSERT_EQ(p->Points()->Count(), 4);
        for (size_t i = 0; i < before.size(); ++i) ExpectNear(VerticesOf(*p)[i], before[i]);
    }
    // A file that does not exist is not just reported with false: it raises EFOpenError.
    EXPECT_THROW(p->LoadfromFile(Path("missing.int")), vcl::EFOpenError);
}

TEST_F(PointSetFiles, ZeroRangesReadAsOneInsteadOfDividingByZero) {
    TZynPointSet* p = NewSet(smEqualize, mdPoints);
    // With every range at zero, equalize still gives back the raw record (3, 4, 5). That matches
    // dividing by 1 from an origin of 0.
    p->LoadfromFile(Write("z.int", GridFile({0, 0, 0, 0, 0, 0}, "INT4", {{3, 4, 5}})));
    ExpectNear(p->GetData1d(0), {3, 4, 5});
    // A zero range is forced again after loading, so that the regrid below also meets a box of no
    // extent, not only the reader.
    p->DataRange = {0, 0, 0};
    p->SetGridSizeX(3);
    p->SetGridSizeY(3);
    p->SetMode(mdArray);  // regridding a box of no extent
    for (const TZynMathVector& v : VerticesOf(*p)) {
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    }
}

TEST_F(PointSetFiles, WritesTheHeaderAndDoubleRecordsByteForByte) {
    TZynPointSet* p = NewSet(smNoScale, mdPoints);
    const double data[] = {1.5, -2, 0.25, 3.5, 2, 0.75};
    // With smNoScale the origin is the minimum of each axis and the range is taken from the spans.
    p->SetArray(data, 2, 1, mdPoints);  // origin (1.5, -2, 0.25), range (2, 4, 5)
    p->SavetoFile(Path("out.int"));
    Bytes expected{'G', 'E', 'O', 'S'};
    // After 0, 48 and version 1 come the six box fields and the count 2. The x and y origin and
    // range are written in hundredths: 1.5 becomes 150, 2 becomes 200, -2 becomes -200, 4 becomes
    // 400.
    for (int32_t v : {0, 48, 1, 150, 200, -200, 400, 25, 50, 2}) Put32(expected, v);
    expected.insert(expected.end(), {'D', 'B', 'L', '8'});
    // The records are written in their original, unscaled values, not in the scaled vertex
    // coordinates.
    for (double v : data) PutD(expected, v);
    EXPECT_EQ(Read("out.int"), expected);
}

// A point set saved in a scene comes back with the same points, in every scale mode and layout.
TEST_F(PointSetFiles, SceneRoundTripsKeepThePointsInEveryModeAndScale) {
    // Fixed seed, so that a failing combination can be reproduced from the trace.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1, 1);
    // 27 combinations of scale mode, layout and z span. The 6e9 span checks that z values beyond
    // int32 survive being saved and loaded.
    for (TZynScaleMode scale : {smNoScale, smProportional, smEqualize})
        for (TZynPSetMode mode : {mdArray, mdOnlyZ, mdPoints})
            for (double zspan : {40.0, 0.01, 6e9}) {  // ordinary, a z range below 0.05, beyond int32
                SCOPED_TRACE(std::to_string(scale) + " " + std::to_string(mode) + " " + std::to_string(zspan));
                const int nx = 5, ny = 3;
                std::vector<double> data;
                for (int r = 0; r < ny; ++r)
                    for (int c = 0; c < nx; ++c) {
                        // x and y lie on a regular lattice from 7 to 15 and from -4 to 2. mdOnlyZ
                        // data carries only the z value of each node.
                        if (mode != mdOnlyZ) data.insert(data.end(), {c * 2.0 + 7, r * 3.0 - 4});
                        data.push_back(zspan * u(rng));
                    }
                auto* node = new TZynNode(&owner);
                TZynPointSet* p = NewSet(scale, mdArray);
                p->SetArray(data.data(), nx, ny, mode);
                node->Add(p);
                auto* exchange = new TZynExchange(&owner);
                // Saving writes the scene XML and a side file holding the points.
                ASSERT_TRUE(exchange->SaveToFile(Path("scene.xml"), node));
                auto* target = new TZynNode(&owner);
                exchange->LoadFromFile(Path("scene.xml"), target);
                // An empty message list means the loader reported no error for the set.
                EXPECT_EQ(exchange->Messages.Text(), "");
                ASSERT_EQ(target->Count(), 1);
                auto* q = dynamic_cast<TZynPointSet*>(target->GetItems(0));
                ASSERT_NE(q, nullptr);
                EXPECT_EQ(q->Mode(), mode);
                const auto a = VerticesOf(*p), b = VerticesOf(*q);
                ASSERT_EQ(a.size(), b.size());
                // The tolerance grows with |z|, so that the 6e9 case is compared relative to its
                // size rather than to an absolute 1e-9.
                for (size_t i = 0; i < a.size(); ++i) ExpectNear(b[i], a[i], 1e-9 * std::max(1.0, std::fabs(a[i].z)));
                // Equal primitive counts show that the loaded set rebuilt the same strips, line or
                // points for its layout.
                EXPECT_EQ(q->GetPrimitiveCount(), p->GetPrimitiveCount());
            }
}

// A scene's side file that cannot be read, or that is no grid file at all, is reported with the
// point set's name (read after the side file); the point set keeps what it had.
TEST_F(PointSetFiles, SceneSideFilesThatCannotBeReadAreReportedWithTheSetsName) {
    const double data[] = {0, 0, 1, 1, 0, 2, 0, 1, 3, 1, 1, 4};
    auto* node = new TZynNode(&owner);
    TZynPointSet* p = NewSet(smEqualize, mdPoints);
    p->SetName("Heights");
    p->SetArray(data, 2, 2, mdPoints);
    node->Add(p);
    auto* exchange = new TZynExchange(&owner);
    // Saving writes the XML and one side file. The loop below takes the only entry in the test's
    // directory that is not the XML, and each case then overwrites that file.
    ASSERT_TRUE(exchange->SaveToFile(Path("scene.xml"), node));
    std::string side;
    for (const auto& entry : std::filesystem::directory_iterator(Path("")))
        if (entry.path().extension() != ".xml") side = entry.path().string();
    ASSERT_FALSE(side.empty());
    // Only the file name, not the full path, appears in the expected messages.
    const std::string stored = fs::path(side).filename().string();
    const std::vector<int32_t> box{0, 100, 0, 100, 0, 10};
    const struct {
        Bytes file;
        std::string message;
    } cases[] = {
        {GridFile(box, "DBL8", {{1, 2, 3}}, -1, 2), " Error: Point set Heights: " + stored + " is not a grid file."},
        {Bytes{'r', 'e', 'a', 'd', 'm', 'e'}, " Error: Point set Heights: " + stored + " is not a grid file."},
        {GridFile(box, "DBL8", {{1, 2, 3}}, 5),
         " Error: Point set Heights: Invalid grid file: the count 5 does not match the records in the file"},
    };
    for (const auto& c : cases) {
        // The side file is replaced in place, so the unchanged XML still refers to it on the next
        // load.
        std::ofstream(side, std::ios::binary).write(reinterpret_cast<const char*>(c.file.data()),
                                                    static_cast<std::streamsize>(c.file.size()));
        auto* target = new TZynNode(&owner);
        exchange->LoadFromFile(Path("scene.xml"), target);
        // Messages.Text ends each message with CRLF, and exactly one message is expected per load.
        EXPECT_EQ(exchange->Messages.Text(), c.message + "\r\n");
        ASSERT_EQ(target->Count(), 1);
        // The set is still created and added to the node; only its points are missing.
        EXPECT_EQ(dynamic_cast<TZynPointSet*>(target->GetItems(0))->Points()->Count(), 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Filling, scaling and single points

TEST(PointSet, ScaleModesMapEachAxis) {
    vcl::TComponent owner{nullptr};
    // Three points (0,0,5), (10,20,5) and (20,40,5) share one z, so their z span is zero.
    const int32_t data[] = {0, 0, 5, 10, 20, 5, 20, 40, 5};  // z all equal
    struct Case {
        TZynScaleMode scale;
        TZynMathVector last, origin, range;
    };
    // The z span of zero is shown as range 1 in the no-scale case. Equalize divides each axis by
    // its own span: (20/20, 40/40) = (1, 1). Proportional divides by the largest span, 40: (20/40,
    // 40/40) = (0.5, 1), and the z range 1/40. No scale keeps the values and takes the minimum (0,
    // 0, 5) as the origin.
    const Case cases[] = {
        {smEqualize, {1, 1, 0}, {0, 0, 0}, {1, 1, 1}},
        {smProportional, {0.5, 1, 0}, {0, 0, 0}, {0.5, 1, 1.0 / 40}},
        {smNoScale, {20, 40, 5}, {0, 0, 5}, {20, 40, 1}},
    };
    for (const Case& c : cases) {
        auto* p = new TZynPointSet(&owner);
        p->ScaleMode = c.scale;
        p->SetIntArray(data, 3, 1, mdPoints);
        ExpectNear(p->GetData1d(2), c.last);
        ExpectNear(p->DataOrigin, c.origin);
        ExpectNear(p->DataRange, c.range);
        // Loading three scattered points does not set GridSizeX to the point count.
        EXPECT_EQ(p->GridSizeX(), 10);  // scattered points keep the grid size
    }
}

TEST(PointSet, ValuesBeyondTheIntegerRangeScaleCorrectly) {
    vcl::TComponent owner{nullptr};
    auto* p = new TZynPointSet(&owner);
    p->ScaleMode = smEqualize;
    // All values lie beyond int32's range of about ±2.1e9, so any pass through a 32-bit integer
    // would wrap. Equalize gives x (4e9-3e9)/1e9 = 1, and z runs from 0 to 0.1 over its span of
    // 8e9.
    const double data[] = {3e9, 5e9, -4e9, 4e9, 6e9, 4e9};
    p->SetArray(data, 2, 1, mdPoints);
    ExpectNear(p->GetData1d(0), {0, 0, 0});
    ExpectNear(p->GetData1d(1), {1, 1, 0.1});
}

TEST(PointSet, OnlyZGridsLieInTheScaleBoxAndRecordIt) {
    vcl::TComponent owner{nullptr};
    auto* p = new TZynPointSet(&owner);
    const double z[] = {10, 20, 30, 40, 50, 60};
    // With equalize the columns and rows run from 0 to 1, and z from 10 to 60 runs from 0 to 0.1.
    // Row 1, column 2 becomes (1, 1, 0.1). Row 0, column 1 becomes (0.5, 0, (20-10)/50 × 0.1) =
    // (0.5, 0, 0.02).
    p->SetArray(z, 3, 2, mdOnlyZ);
    ExpectNear(p->GetData2d(1, 2), {1, 1, 0.1});
    ExpectNear(p->GetData2d(0, 1), {0.5, 0, 0.02});
    ExpectNear(p->DataOrigin, {0, 0, 0});
    ExpectNear(p->DataRange, {1, 1, 1});
    p->ScaleMode = smNoScale;
    // Refilling after the scale mode changes rebuilds the vertices. With no scale z keeps its
    // value, and the origin z is the minimum, 10.
    p->SetArray(z, 3, 2, mdOnlyZ);
    ExpectNear(p->GetData2d(1, 2), {1, 1, 60});
    ExpectNear(p->DataOrigin, {0, 0, 10});
    // The z range asserted, 500, is ten times the data's span of 50.
    ExpectNear(p->DataRange, {1, 1, 500}, 1e-4);
    EXPECT_EQ(p->GetPrimitiveCount(), 1);  // one strip for two rows
    EXPECT_EQ(p->GetPrimitive(0)->Count(), 6);
}

// One set of arrays for each layout: a strip per pair of rows, a line through a single row,
// points for scattered data.
TEST(PointSet, EachLayoutGetsItsArrays) {
    vcl::TComponent owner{nullptr};
    // Six points, read as three columns and two rows for the grid cases, or as the first three
    // points where ny is 1.
    const double data[] = {0, 0, 1, 1, 0, 2, 2, 0, 3, 0, 1, 4, 1, 1, 5, 2, 1, 6};
    struct Case {
        TZynPSetMode mode;
        int32_t nx, ny;
        GLenum type;
        std::vector<int32_t> indices;
    };
    // For two rows the strip alternates between row 0 and row 1: 0, 3, 1, 4, 2, 5. A single row
    // gives a line strip whatever the grid mode. Scattered data gives points.
    const Case cases[] = {
        {mdArray, 3, 2, GL_TRIANGLE_STRIP, {0, 3, 1, 4, 2, 5}},
        {mdArray, 3, 1, GL_LINE_STRIP, {0, 1, 2}},
        {mdOnlyZ, 3, 1, GL_LINE_STRIP, {0, 1, 2}},
        {mdPoints, 3, 1, GL_POINTS, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.nx << "x" << c.ny);
        auto* p = new TZynPointSet(&owner);
        p->SetArray(data, c.nx, c.ny, c.mode);
        ASSERT_EQ(p->GetPrimitiveCount(), 1);
        const TZynPrimitiveArray* a = p->GetPrimitive(0);
        EXPECT_EQ(a->Type(), c.type);
        EXPECT_EQ(std::vector<int32_t>(a->Indices(), a->Indices() + a->Count()), c.indices);
    }
}

TEST(PointSet, DataAccessAddressesRowAndColumnOnGridsThatAreNotSquare) {
    vcl::TComponent owner{nullptr};
    auto* p = new TZynPointSet(&owner);
    p->ScaleMode = smNoScale;
    std::vector<double> z;
    // Three columns and two rows, so swapping row and column in the addressing would read
    // different values or fall out of range.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) z.push_back(10 * r + c);
    p->SetArray(z.data(), 3, 2, mdOnlyZ);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(p->GetData2d(r, c).z, 10 * r + c) << r << "," << c;
    // Row 1, column 0 is element 3 of the flat array, which GetData1d reads back.
    p->SetData2d(1, 0, {7, 8, 9});
    ExpectNear(p->GetData1d(3), {7, 8, 9});
    // Rows past 1 or below 0, and columns past 2 or below 0: reads give ZEROVEC, and writes must
    // not land anywhere.
    for (auto [r, c] : {std::pair{2, 0}, {0, 3}, {-1, 0}, {0, -1}}) {
        ExpectNear(p->GetData2d(r, c), ZEROVEC);
        p->SetData2d(r, c, {1, 1, 1});
    }
    ExpectNear(p->GetData1d(-1), ZEROVEC);
    ExpectNear(p->GetData1d(6), ZEROVEC);
    // Element 0 keeps its z of 0 after all the out-of-range writes.
    EXPECT_EQ(p->GetData1d(0).z, 0);
}

TEST(PointSet, SettingsAndEmptyInput) {
    vcl::TComponent owner{nullptr};
    TZynPointSet p(&owner);
    p.SetSize(0, 0);
    // The -3 does not stick: the grid height ends at 1.
    p.SetSize(1, -3);
    EXPECT_EQ(p.GridSizeX(), 1);
    EXPECT_EQ(p.GridSizeY(), 1);
    const double d[] = {1, 2, 3};
    // A width of 0 makes the input empty even though data is given. The set gets no points and is
    // not marked as inited.
    p.SetArray(d, 0, 1, mdPoints);
    EXPECT_EQ(p.Points()->Count(), 0);
    EXPECT_FALSE(p.Inited);
    TZynVector dims;
    dims.SetValues(2, -1, 0);
    // The expected result shows the negative component taken by its size (-1 becomes 1) and the
    // zero component replaced by 0.1.
    p.SetScaleDims(&dims);
    ExpectNear(p.ScaleDims()->GetAsMathVector(), {2, 1, 0.1f});
}

// ---------------------------------------------------------------------------------------------
// Regridding

TEST(PointSetGrid, EmptyCellsAreMinusOneWithoutInterpolationAndFilledFromOnePointWithIt) {
    vcl::TComponent owner{nullptr};
    // The same single point is regridded without and with interpolation, so that the two
    // treatments of empty cells can be compared.
    for (bool interpolate : {false, true}) {
        auto* p = new TZynPointSet(&owner);
        p->ScaleMode = smNoScale;
        p->Interpolate = interpolate;
        p->SetGridSizeX(4);
        p->SetGridSizeY(3);
        const double one[] = {0, 0, 2.5};
        p->SetArray(one, 1, 1, mdPoints);
        // Set after SetArray, because a single point has zero spans. A range of 1 makes the regrid
        // spread the 4 by 3 grid over a unit box from the origin.
        p->DataRange = {1, 1, 1};
        p->SetMode(mdArray);
        ASSERT_EQ(p->Points()->Count(), 12);
        EXPECT_EQ(p->GetPrimitiveCount(), 2);  // GridSizeY - 1 strips, one set
        EXPECT_DOUBLE_EQ(p->GetData2d(0, 0).z, 2.5);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) {
                if (r == 0 && c == 0) continue;
                // Without interpolation an empty cell gets z -1. With it, the only data point's
                // 2.5 reaches every cell, since any weighted mean of one value is that value.
                EXPECT_DOUBLE_EQ(p->GetData2d(r, c).z, interpolate ? 2.5 : -1) << r << "," << c;
                // Grid positions run evenly over the range: column c at c/3 and row r at r/2 for a
                // 4 by 3 grid.
                ExpectNear({p->GetData2d(r, c).x, p->GetData2d(r, c).y, 0}, {c / 3.0, r / 2.0, 0});
            }
    }
}

TEST(PointSetGrid, InterpolationWeighsTheNearestDataByInverseDistance) {
    vcl::TComponent owner{nullptr};
    auto* p = new TZynPointSet(&owner);
    p->ScaleMode = smNoScale;
    p->SetGridSizeX(5);
    p->SetGridSizeY(1);
    // Data at columns 0 and 4 of a single row; column 1 is 1 from the first and 3 from the last.
    const double d[] = {0, 0, 0, 1, 0, 8};
    p->SetArray(d, 2, 1, mdPoints);
    p->DataRange = {1, 1, 1};
    // CalcGrid regrids using the grid size and data range just set, without changing the mode.
    p->CalcGrid();
    // Column 1 is 1 from z 0 and 3 from z 8. The inverse-distance mean is (0/1 + 8/3) / (1/1 +
    // 1/3) = (8/3) / (4/3) = 2.
    EXPECT_NEAR(p->GetData1d(1).z, (0 / 1.0 + 8 / 3.0) / (1 / 1.0 + 1 / 3.0), 1e-12);
    // Column 2 is 2 from both data points, so the mean is (0/2 + 8/2) / (1/2 + 1/2) = 4.
    EXPECT_NEAR(p->GetData1d(2).z, 4, 1e-12);
    // With a single row the y step would divide by GridSizeY - 1 = 0, and y must still come out
    // finite.
    EXPECT_TRUE(std::isfinite(p->GetData1d(0).y));  // one row: no division by zero
}

// The interpolation as a plain ring search: for each side, d from 1 while the side lies in the
// grid, stopping at the first ring distance whose cells on that side hold data points.
double RingSearchZ(int GX, int GY, const std::vector<int>& count, const std::vector<double>& zsum, int i, int j) {
    // Sums z and the point counts over a rectangle of cells clipped to the grid. Cells are indexed
    // by row y and column x as y*GX + x.
    auto cells = [&](int x0, int y0, int x1, int y1, double& z, double& n) {
        for (int x = std::max(x0, 0); x <= std::min(x1, GX - 1); ++x)
            for (int y = std::max(y0, 0); y <= std::min(y1, GY - 1); ++y) {
                z += zsum[y * GX + x];
                n += count[y * GX + x];
            }
    };
    double num = 0, den = 0;
    // Walks the rings outward on one side only while that side's line is still inside the grid (d
    // ≤ limit). The first ring holding any point adds that ring's mean z, weighted by 1/d, and the
    // walk stops there.
    auto side = [&](int limit, auto at) {
        for (int d = 1; d <= limit; ++d) {
            double z = 0, n = 0;
            at(d, z, n);
            if (n > 0) {
                num += z / n / d;
                den += 1.0 / d;
                return;
            }
        }
    };
    // The four sides split the square ring at distance d without overlap. Left and right take 2d
    // cells each, bottom and top 2d each, and each corner belongs to exactly one side: bottom-left
    // to the bottom, top-left to the left, bottom-right to the right, top-right to the top. i is
    // the column and j the row.
    side(i, [&](int d, double& z, double& n) { cells(i - d, j - d + 1, i - d, j + d, z, n); });
    side(GX - 1 - i, [&](int d, double& z, double& n) { cells(i + d, j - d, i + d, j + d - 1, z, n); });
    side(j, [&](int d, double& z, double& n) { cells(i - d, j - d, i + d - 1, j - d, z, n); });
    side(GY - 1 - j, [&](int d, double& z, double& n) { cells(i - d + 1, j + d, i + d, j + d, z, n); });
    // -1 when no side finds any data, the same value an empty cell gets without interpolation.
    return den > 0 ? num / den : -1;
}

TEST(PointSetGrid, InterpolationMatchesThePlainRingSearch) {
    vcl::TComponent owner{nullptr};
    std::mt19937 rng(21);
    // Grids of different shapes, including one a single column wide, with few or many points.
    // Thirty points on 36 cells also produces cells holding several points.
    for (auto [GX, GY, points] : {std::tuple{13, 7, 5}, {6, 17, 9}, {20, 20, 3}, {9, 4, 30}, {1, 8, 2}}) {
        std::vector<double> data;
        std::vector<int> count(GX * GY, 0);
        std::vector<double> zsum(GX * GY, 0);
        for (int p = 0; p < points; ++p) {
            const int c = static_cast<int>(rng() % GX), r = static_cast<int>(rng() % GY);
            const double z = static_cast<double>(rng() % 1000) / 10;
            // Each point sits at the centre of a chosen cell, so with a unit box it falls into
            // that cell and the expected grid can be built beside it.
            data.insert(data.end(), {(c + 0.5) / GX, (r + 0.5) / GY, z});
            ++count[r * GX + c];
            zsum[r * GX + c] += z;
        }
        auto* p = new TZynPointSet(&owner);
        p->ScaleMode = smNoScale;
        p->SetArray(data.data(), points, 1, mdPoints);
        // SetArray sets the origin and range from the points' own extent. Replacing them with the
        // unit box makes the cell of each point depend only on its cell centre.
        p->DataOrigin = {0, 0, 0};
        p->DataRange = {1, 1, 1};
        p->SetGridSizeX(GX);
        p->SetGridSizeY(GY);
        p->CalcGrid();
        for (int r = 0; r < GY; ++r)
            for (int c = 0; c < GX; ++c) {
                const int k = r * GX + c;
                // Cells holding data keep the mean z of their points. Empty cells must equal the
                // ring search.
                const double expected = count[k] > 0 ? zsum[k] / count[k] : RingSearchZ(GX, GY, count, zsum, c, r);
                EXPECT_NEAR(p->GetData2d(r, c).z, expected, 1e-9) << GX << "x" << GY << " cell " << c << "," << r;
            }
    }
}

TEST(PointSetGrid, GridTextureCoordinatesFollowTheNewGrid) {
    vcl::TComponent owner{nullptr};
    auto* p = new TZynPointSet(&owner);
    // Three scattered points. The regrid to 3 by 4 must rebuild the texture coordinates for twelve
    // vertices, not keep three.
    const double d[] = {0, 0, 0, 1, 1, 1, 0.5, 0.2, 0.3};
    p->SetArray(d, 3, 1, mdPoints);
    p->SetGridSizeX(3);
    p->SetGridSizeY(4);
    p->CalcGrid();
    const TZynPrimitivePoints& pts = *p->Points();
    ASSERT_EQ(pts.Count(), 12);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) ExpectNear(pts.Textures()[r * 3 + c], {c / 2.0, r / 3.0, 0});
}

// ---------------------------------------------------------------------------------------------
// Triangulation

double Cross(const TZynMathVector& a, const TZynMathVector& b, const TZynMathVector& c) {
    // The z component of (b - a) × (c - a). It is positive when a, b, c turn counterclockwise,
    // zero when they are collinear, and twice the signed area of the triangle.
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// The points are taken by value because they get sorted. The hull comes from a lower and an upper
// pass over the sorted points.
double HullArea(std::vector<TZynMathVector> p) {
    std::sort(p.begin(), p.end(), [](auto& a, auto& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<TZynMathVector> h;
    for (int pass = 0; pass < 2; ++pass) {
        const size_t start = h.size();
        for (const auto& q : p) {
            while (h.size() >= start + 2 && Cross(h[h.size() - 2], h.back(), q) <= 0) h.pop_back();
            h.push_back(q);
        }
        // Each pass ends on the point that starts the other, so its last entry is removed to keep
        // the start from appearing twice.
        h.pop_back();
        std::reverse(p.begin(), p.end());
    }
    double a = 0;
    // The shoelace sum over the hull's edges gives the area, positive for a counterclockwise hull.
    for (size_t i = 0; i < h.size(); ++i) a += Cross({0, 0, 0}, h[i], h[(i + 1) % h.size()]);
    return a / 2;
}

// A valid triangulation of the points' convex hull: every distinct position is a corner, all
// triangles are counterclockwise, no directed edge repeats, edges used once lie on the hull,
// and the areas add up to the hull's (so nothing overlaps and nothing is missing).
void ExpectValidTriangulation(const std::vector<TZynMathVector>& pts, const std::vector<int32_t>& tri) {
    ASSERT_EQ(tri.size() % 3, 0u);
    // In a triangulation where all triangles are counterclockwise, an inner edge is used once in
    // each direction by its two triangles. A directed edge seen twice therefore means overlapping
    // triangles.
    std::map<std::pair<int, int>, int> directed;
    // Positions are compared as (x, y) pairs, so points at one position count once and any of them
    // may serve as the corner.
    std::set<std::pair<double, double>> used, all;
    for (const auto& p : pts) all.insert({p.x, p.y});
    double area = 0;
    for (size_t t = 0; t < tri.size(); t += 3) {
        const TZynMathVector &a = pts[tri[t]], &b = pts[tri[t + 1]], &c = pts[tri[t + 2]];
        ASSERT_GT(Cross(a, b, c), 0) << "triangle " << t / 3;
        area += Cross(a, b, c) / 2;
        for (int k = 0; k < 3; ++k) {
            used.insert({pts[tri[t + k]].x, pts[tri[t + k]].y});
            const std::pair<int, int> edge{tri[t + k], tri[t + (k + 1) % 3]};
            ASSERT_EQ(++directed[edge], 1) << "edge repeats";
        }
    }
    for (const auto& [e, n] : directed) {
        // An edge whose reverse is missing borders only one triangle. Every point must then lie on
        // its left or on it, so the edge is part of the hull.
        if (directed.count({e.second, e.first})) continue;
        for (const auto& p : pts) ASSERT_GE(Cross(pts[e.first], pts[e.second], p), 0) << "open edge inside the hull";
    }
    EXPECT_EQ(used, all);
    EXPECT_NEAR(area, HullArea(pts), 1e-9 * std::max(1.0, area));
}

std::vector<int32_t> Triangulated(TZynPointSet& p) {
    // A triangulated set carries one primitive, and it must be GL_TRIANGLES. The function returns
    // its indices.
    EXPECT_EQ(p.GetPrimitiveCount(), 1);
    const TZynPrimitiveArray* a = p.GetPrimitive(0);
    EXPECT_EQ(a->Type(), static_cast<uint32_t>(GL_TRIANGLES));
    return {a->Indices(), a->Indices() + a->Count()};
}

TEST(PointSetTriangulation, CoversTheHullOnTypicalAndDegenerateInputs) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0, 1);
    struct Case {
        std::string name;
        std::vector<TZynMathVector> pts;
    };
    std::vector<Case> cases = {
        {"triangle", {{0, 0, 1}, {1, 0, 2}, {0, 1, 3}}},
        {"square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
        {"square with a point inside", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.3, 0.6, 0}}},
        {"collinear start", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {1.5, -1, 0}, {1.5, 2, 0}}},
        {"vertical start", {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {1, 1, 0}, {-1, 1, 0}}},
        {"duplicates", {{0, 0, 0}, {1, 0, 0}, {0, 0, 5}, {1, 1, 0}, {1, 1, 0}, {0.5, 0.2, 0}, {0.5, 0.2, 1}}},
        {"points on the hull's edges", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {1, 0, 0}, {2, 1, 0}, {1, 2, 0}, {0, 1, 0}, {1, 1, 0}}},
    };
    // Larger cases: a 9 by 12 lattice full of collinear rows and columns, 2000 random points, and
    // 64 points on the unit circle with its centre.
    Case grid{"grid", {}}, random{"random", {}}, circle{"circle", {}};
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 9; ++c) grid.pts.push_back({double(c), double(r), 0});
    for (int i = 0; i < 2000; ++i) random.pts.push_back({u(rng), u(rng), u(rng)});
    for (int i = 0; i < 64; ++i) circle.pts.push_back({std::cos(i * 0.0981747704), std::sin(i * 0.0981747704), 0});
    circle.pts.push_back({0, 0, 0});
    cases.push_back(grid);
    cases.push_back(random);
    cases.push_back(circle);
    vcl::TComponent owner{nullptr};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* p = new TZynPointSet(&owner);
        p->ScaleMode = smNoScale;
        std::vector<double> d;
        for (const auto& v : c.pts) d.insert(d.end(), {v.x, v.y, v.z});
        // One row of n points, so the set holds them as scattered data in their given order and
        // the triangle indices refer to the case's points.
        p->SetArray(d.data(), static_cast<int32_t>(c.pts.size()), 1, mdPoints);
        const std::vector<TZynMathVector> before = VerticesOf(*p);
        p->CalcTriangulation();
        ExpectValidTriangulation(c.pts, Triangulated(*p));
        EXPECT_EQ(p->Mode(), mdPoints);
        // Triangulation only adds triangles. It leaves the vertices, including every z, and the
        // point mode as they were.
        for (size_t i = 0; i < before.size(); ++i) ExpectNear(VerticesOf(*p)[i], before[i]);  // z untouched
    }
}

TEST(PointSetTriangulation, AngleKeysAndTurnDirections) {
    struct KeyCase {
        TZynMathVector p;
        int32_t key;
    };
    const KeyCase keys[] = {
        {{2, 0, 0}, 0},      {{0, 2, 0}, 100000}, {{-2, 0, 0}, 200000}, {{0, -2, 0}, 300000},
        {{0, 0, 7}, 0},      {{1, 1, 0}, 50000},  {{-1, -1, 0}, 250000}, {{1, -1, 0}, 350000},
        {{1, 199999, 0}, 100000}, {{3, 199997, 0}, 99998}, {{199999, 1, 0}, 0},  // halves go to even
    };
    for (const KeyCase& c : keys)
        EXPECT_EQ(PseudoAngleKey({c.p.x + 5, c.p.y - 3, c.p.z}, 5, -3), c.key) << c.p.x << ", " << c.p.y;

    struct TurnCase {
        TZynMathVector a, b, c;
        int32_t turn;
    };
    const TurnCase turns[] = {
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, 1},   // counterclockwise
        {{0, 0, 0}, {1, 0, 0}, {1, -1, 0}, -1}, // clockwise
        {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, 1},   // b between a and c
        {{1, 1, 0}, {0, 0, 0}, {2, 2, 0}, -1},  // a between b and c
        {{0, 1, 0}, {0, 0, 0}, {0, 2, 0}, -1},  // the same on a vertical line
        {{0, 0, 0}, {2, 2, 0}, {1, 1, 0}, 0},   // c between a and b
        {{0, 0, 0}, {2, 2, 0}, {2, 2, 0}, 0},   // c on b
    };
    // Collinear triples still get a sign, depending on which point lies between the other two.
    // Only c inside segment ab, or on b, gives 0.
    for (const TurnCase& t : turns) EXPECT_EQ(TurnDirection(t.a, t.b, t.c), t.turn);
}

// Builds points in the plane z = 0 from (x, y) pairs.
std::vector<TZynMathVector> XY(std::initializer_list<std::pair<double, double>> xy) {
    std::vector<TZynMathVector> v;
    for (auto [x, y] : xy) v.push_back({x, y, 0});
    return v;
}

TEST(PointSetTriangulation, PeelingGivesItsOwnTrianglesWhereItIsValid) {
    struct Case {
        std::string name;
        std::vector<TZynMathVector> pts;
        std::vector<int32_t> tri;
    };
    const Case cases[] = {
        {"3 points", XY({{0, 0}, {1, 0}, {0, 1}}), {0, 1, 2}},
        {"3 points clockwise", XY({{0, 0}, {0, 1}, {1, 0}}), {0, 2, 1}},
        // The start point 0 is the first of the equally far corners, removed with neighbours 3, 1.
        {"square", XY({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), {3, 0, 1, 1, 2, 3}},
        // Points 0 and 1 lie straight right of the centroid (1.8, 2): 1 sorts first, and the
        // hull scan passes 0 over; it joins the hull's pocket when 1 is removed.
        {"equal keys", XY({{3, 2}, {5, 2}, {1, 2}, {0, 1}, {0, 3}}), {3, 1, 0, 0, 1, 4, 4, 3, 2, 2, 3, 0, 2, 0, 4}},
        // Equally far hull vertices after the hull's first entry moved: the first in the
        // hull's order goes, not the first in sorted order.
        {"ties after the head moved", XY({{2, 2}, {2, 1}, {0, 1}, {2, 3}, {1, 0}}), {0, 3, 2, 2, 4, 1, 1, 0, 2}},
        // The last three hull vertices' key range misses the point inside them: the pocket
        // takes every point near it and is covered properly.
        {"square with a point inside", XY({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.3, 0.6}}), {0, 1, 2, 0, 2, 4, 4, 2, 3, 0, 4, 3}},
    };
    vcl::TComponent owner{nullptr};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto n = static_cast<int32_t>(c.pts.size());
        // The exact triangles are checked, including their order and the rotation of each
        // triangle's corners.
        EXPECT_EQ(TriangulateByPeeling(c.pts.data(), n), c.tri);
        auto* p = new TZynPointSet(&owner);
        p->ScaleMode = smNoScale;
        std::vector<double> d;
        // All points lie on the plane z = x, so every normal computed from the triangles must be
        // the plane's unit normal (-1, 0, 1)/√2.
        for (const auto& v : c.pts) d.insert(d.end(), {v.x, v.y, v.x});  // on the plane z = x
        p->SetArray(d.data(), n, 1, mdPoints);
        p->CalcTriangulation();
        EXPECT_EQ(Triangulated(*p), c.tri);
        ASSERT_TRUE(p->Points()->Defined(daNormal));
        for (int32_t i = 0; i < n; ++i)  // AutoCalcNormals
            ExpectNear(p->Points()->Normals()[i], {-std::sqrt(0.5), 0, std::sqrt(0.5)});
    }
    // Larger inputs the peeling handles: CalcTriangulation keeps its triangles.
    std::vector<TZynMathVector> ring;
    for (int i = 0; i < 64; ++i) ring.push_back({std::cos(i * 0.0981747704), std::sin(i * 0.0981747704), 0});
    std::mt19937 rng(1);
    std::vector<TZynMathVector> cloud(2000);
    // 2000 points in [0, 1)², made by dividing the 32-bit generator's output by 2^32.
    for (auto& v : cloud) v = {rng() / 4294967296.0, rng() / 4294967296.0, 0};
    for (const auto* pts : {&ring, &cloud}) {
        SCOPED_TRACE(pts->size());
        const std::vector<int32_t> tri = TriangulateByPeeling(pts->data(), static_cast<int32_t>(pts->size()));
        ASSERT_FALSE(tri.empty());
        ExpectValidTriangulation(*pts, tri);
    }
}

// The peeling read plainly, step by step, with the pocket scan over the angle-key range between
// the removed vertex's neighbours; no triangle where the scan runs out of chain or the hull
// keeps fewer than three entries.
std::vector<int32_t> ScannedPeeling(const std::vector<TZynMathVector>& P) {
    const auto n = static_cast<int32_t>(P.size());
    double cx = 0, cy = 0;
    for (const auto& p : P) cx += p.x, cy += p.y;
    // The centroid of all points. Every key and distance below is taken from it.
    cx /= n, cy /= n;
    int32_t s = 0;
    // The start point has the lowest y. On equal y the first one in input order is kept, because
    // the comparison is strict.
    for (int32_t i = 1; i < n; ++i)
        if (P[i].y < P[s].y) s = i;
    auto distance = [&](int32_t i) { return (P[i].x - cx) * (P[i].x - cx) + (P[i].y - cy) * (P[i].y - cy); };
    std::vector<int32_t> order{s};
    for (int32_t i = 0; i < n; ++i)
        if (i != s) order.push_back(i);
    // The start is put first before the stable sort, so among points with equal key and distance
    // it stays ahead. Equal keys put the farther point first.
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        const int32_t ka = PseudoAngleKey(P[a], cx, cy), kb = PseudoAngleKey(P[b], cx, cy);
        return ka != kb ? ka < kb : distance(a) > distance(b);
    });
    std::vector<int32_t> keys;
    for (int32_t i : order) keys.push_back(PseudoAngleKey(P[i], cx, cy));
    auto at = [&](int32_t pos) -> const TZynMathVector& { return P[order[pos]]; };

    const int32_t e0 = static_cast<int32_t>(std::find(order.begin(), order.end(), s) - order.begin());
    std::vector<int32_t> hull{e0};
    // The hull scan starts at the start point and goes once round the sorted order, wrapping back
    // to it at t == n. On each run of equal keys only the first entry is tried, which is the
    // farthest one.
    int32_t lastKey = keys[e0];
    for (int32_t t = 1; t <= n; ++t) {
        const int32_t p = (e0 + t) % n;
        if (keys[p] == lastKey) continue;
        while (hull.size() > 1 && TurnDirection(at(hull[hull.size() - 2]), at(hull.back()), at(p)) != 1) hull.pop_back();
        hull.push_back(p);
        lastKey = keys[p];
    }
    // The scan ends by pushing the start point again, and that repeat is removed here.
    hull.pop_back();

    std::vector<int32_t> tri;
    // Each step removes one point until three remain. The hull may fall below three entries
    // through skipped keys, and then there is no answer.
    for (int32_t m = n; m > 3; --m) {
        const auto h = static_cast<int32_t>(hull.size());
        if (h < 3) return {};
        int32_t e = 0;
        for (int32_t k = 1; k < h; ++k)
            if (distance(order[hull[k]]) > distance(order[hull[e]])) e = k;
        const int32_t removed = order[hull[e]];
        // The removed point's slot in order is marked -1, so later scans pass it over.
        order[hull[e]] = -1;
        const int32_t prev = hull[(e + h - 1) % h], next = hull[(e + 1) % h];
        std::vector<int32_t> chain;
        // Chain positions ≥ 0 read the chain. Negative ones reach back along the hull before the
        // removed vertex, so C(-1) is prev and C(-2) the hull entry before it.
        auto C = [&](ptrdiff_t i) -> const TZynMathVector& {
            return at(i >= 0 ? chain[i] : hull[((e + i) % h + h) % h]);
        };
        lastKey = keys[prev];
        // The pocket scan walks the sorted positions from just after prev up to next, wrapping
        // past the end. It skips removed points and repeats of the last accepted key, and it
        // builds a convex chain that ends at next.
        for (int32_t p = (prev + 1) % n;; p = (p + 1) % n) {
            if (keys[p] != lastKey && order[p] != -1) {
                lastKey = keys[p];
                while (TurnDirection(C(static_cast<ptrdiff_t>(chain.size()) - 2), C(static_cast<ptrdiff_t>(chain.size()) - 1), at(p)) != 1) {
                    // Popping would go past the chain's start into the hull. The plain peeling
                    // gives up there and answers with no triangles.
                    if (chain.empty()) return {};
                    chain.pop_back();
                }
                chain.push_back(p);
            }
            if (p == next) break;
        }
        const size_t K = chain.size();
        if (K == 0) return {};
        for (size_t b = 0; b < K; ++b)
            tri.insert(tri.end(), {order[b == 0 ? prev : chain[b - 1]], removed, order[b == K - 1 ? next : chain[b]]});
        hull.erase(hull.begin() + e);
        // The removed vertex is replaced by the chain without its last entry, since next is
        // already on the hull.
        hull.insert(hull.begin() + e, chain.begin(), chain.end() - 1);
    }
    // The last three hull entries form the final triangle. Any other count means the peeling
    // cannot finish.
    if (hull.size() != 3) return {};
    tri.insert(tri.end(), {order[hull[0]], order[hull[1]], order[hull[2]]});
    return tri;
}

// Wherever the plain peeling gives a valid triangulation, TriangulateByPeeling gives the same
// triangles; elsewhere it gives a valid one or none. Scattered, lattice, ring and clustered
// points, with equal angle keys, collinear points and points at one position among them.
TEST(PointSetTriangulation, PeelingMatchesThePlainPeelingWhereThatIsValid) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0, 1);
    auto uniform = [&](int n) {
        std::vector<TZynMathVector> v(n);
        for (auto& p : v) p = {u(rng), u(rng), u(rng)};
        return v;
    };
    auto lattice = [&](int n) {
        std::vector<TZynMathVector> v(n);
        // Integer coordinates on a 6 by 5 lattice give repeated positions, equal angle keys and
        // many collinear points.
        for (auto& p : v) p = {double(rng() % 6), double(rng() % 5), 0};
        return v;
    };
    auto turnedLattice = [&](int n) {  // nearly, but not exactly, collinear in floating point
        std::vector<TZynMathVector> v = lattice(n);
        // The lattice is rotated by the exact ratio 0.8 : 0.6 and scaled down by 0.1. Points that
        // were collinear become only nearly collinear once rounded.
        for (auto& p : v) p = {0.1 * (p.x * 0.8 - p.y * 0.6), 0.1 * (p.x * 0.6 + p.y * 0.8), 0};
        return v;
    };
    auto ring = [&](int n) {
        std::vector<TZynMathVector> v;
        // Half the points lie on the unit circle. The other half lie in a square of side 0.6
        // around its centre.
        for (int i = 0; i < n / 2; ++i) v.push_back({std::cos(i * 12.5663706 / n), std::sin(i * 12.5663706 / n), 0});
        while (static_cast<int>(v.size()) < n) v.push_back({0.6 * u(rng) - 0.3, 0.6 * u(rng) - 0.3, 0});
        return v;
    };
    auto cluster = [&](int n) {
        std::vector<TZynMathVector> v(n);
        for (auto& p : v) {
            const double r = u(rng);
            // A spiral that is dense near r = 0, shifted by 1e3 in y, so that the coordinates
            // carry large values beside small differences.
            p = {r * r * r * std::cos(7 * r), r * std::sin(7 * r) + 1e3, 0};
        }
        return v;
    };
    std::function<std::vector<TZynMathVector>(int)> kinds[] = {uniform, lattice, turnedLattice, ring, cluster};
    int accepted = 0;
    for (int round = 0; round < 400; ++round)
        for (auto& kind : kinds) {
            // Every twentieth round uses 100 to 399 points; the other rounds use 3 to 42.
            const int size = round % 20 == 0 ? 100 + static_cast<int>(rng() % 300) : 3 + static_cast<int>(rng() % 40);
            const std::vector<TZynMathVector> pts = kind(size);
            const auto n = static_cast<int32_t>(pts.size());
            const std::vector<int32_t> plain = ScannedPeeling(pts), tri = TriangulateByPeeling(pts.data(), n);
            // Only where the plain peeling answers with a valid hull triangulation must the result
            // match it exactly. Elsewhere an empty answer or any valid one is accepted.
            if (!plain.empty() && IsHullTriangulation(pts.data(), n, plain)) {
                ++accepted;
                ASSERT_EQ(tri, plain) << "round " << round << ", " << n << " points";
            } else {
                ASSERT_TRUE(tri.empty() || IsHullTriangulation(pts.data(), n, tri));
            }
        }
    // 2000 comparisons are made in all. At least 400 of them must have reached the exact match.
    EXPECT_GT(accepted, 400);  // the comparison is not empty
}

// The peeling built backwards gives the step-by-step peeling's triangles wherever that one is
// valid, and a valid triangulation or none elsewhere; on scattered points it always answers.
// Points equally far from the centroid (lattices, rings, mirror images) leave the triangles to
// the step-by-step peeling.
TEST(PointSetTriangulation, PeelingInDistanceOrderMatchesThePeelingByPocketScans) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0, 1);
    auto scattered = [&](int n) {
        std::vector<TZynMathVector> v(n);
        for (auto& p : v) p = {u(rng), u(rng), u(rng)};
        return v;
    };
    auto clustered = [&](int n) {
        std::vector<TZynMathVector> v(n);
        for (auto& p : v) {
            const double r = u(rng), cx = std::floor(4 * u(rng));
            // Up to four clusters along x, each a spiral, shifted by -1e3 in y.
            p = {cx + r * r * r * std::cos(7 * r), r * r * std::sin(7 * r) - 1e3, 0};
        }
        return v;
    };
    auto jitteredGrid = [&](int n) {  // nearly collinear rows and columns
        std::vector<TZynMathVector> v(n);
        // The side is one more than the root, so the last row may be partly filled. A jitter of
        // 1e-9 breaks exact collinearity and equal distances.
        const int side = static_cast<int>(std::sqrt(n)) + 1;
        for (int i = 0; i < n; ++i) v[i] = {i % side + 1e-9 * u(rng), i / side + 1e-9 * u(rng), 0};
        return v;
    };
    auto lattice = [&](int n) {
        std::vector<TZynMathVector> v(n);
        for (auto& p : v) p = {double(rng() % 80), double(rng() % 60), 0};
        return v;
    };
    auto mirrored = [&](int n) {  // every point with its mirror image across the centroid (0, 0)
        std::vector<TZynMathVector> v;
        for (int i = 0; i < n / 2; ++i) {
            // Coordinates are multiples of 1/1024, so each value and its negation are exact and
            // the pairs cancel exactly in the centroid. Each point's mirror image is then exactly
            // as far from the centroid.
            const double x = (static_cast<int>(rng() % 2001) - 1000) / 1024.0, y = (static_cast<int>(rng() % 2001) - 1000) / 1024.0;
            v.insert(v.end(), {{x, y, 0}, {-x, -y, 0}});
        }
        return v;
    };
    struct Kind {
        std::string name;
        std::function<std::vector<TZynMathVector>(int)> make;
        bool distinctDistances;
    };
    const Kind kinds[] = {{"scattered", scattered, true},   {"clustered", clustered, true},
                          {"jittered grid", jitteredGrid, true}, {"lattice", lattice, false},
                          {"mirrored", mirrored, false}};
    int compared = 0;
    for (int round = 0; round < 6; ++round)
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(kind.name + ", round " + std::to_string(round));
            const std::vector<TZynMathVector> pts = kind.make(1000 + static_cast<int>(rng() % 3000));
            const auto n = static_cast<int32_t>(pts.size());
            const std::vector<int32_t> fast = PeelInDistanceOrder(pts.data(), n), scanned = PeelByPocketScans(pts.data(), n);
            // Kinds with distinct distances must always get an answer, and it must be valid. It
            // must equal the pocket-scan result wherever that one answers. Kinds with equal
            // distances must get none from the distance-order peeling.
            if (kind.distinctDistances) {
                ASSERT_FALSE(fast.empty());
                ASSERT_TRUE(IsHullTriangulation(pts.data(), n, fast));
                if (!scanned.empty()) {
                    ASSERT_EQ(fast, scanned);
                    ++compared;
                }
            } else {
                EXPECT_TRUE(fast.empty());
            }
            // TriangulateByPeeling takes the distance-order result and falls back to the pocket
            // scans only when that result is empty.
            EXPECT_EQ(TriangulateByPeeling(pts.data(), n), fast.empty() ? scanned : fast);
        }
    // At most 18 comparisons are possible: 6 rounds × 3 kinds with distinct distances.
    EXPECT_GE(compared, 12);  // the comparison is not empty
}

// Where the backward peeling declines, the step-by-step peeling gives the triangles (with the
// three nearest points on a line it cannot either: they would be its last triangle).
TEST(PointSetTriangulation, PeelingInDistanceOrderDeclinesWhereItsStepsAreNotPlain) {
    struct Case {
        std::string name;
        std::vector<TZynMathVector> pts;
        bool scanned;  // the step-by-step peeling triangulates them
    };
    const Case cases[] = {
        {"two points equally far", XY({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), true},
        {"the three nearest points on a line", XY({{0, 0}, {1, 0}, {-1.5, 0}, {0.3, 4}, {-0.2, -4.1}, {3.1, 2.2}, {-2.6, 1.7}}), false},
        // The fourth nearest point (4, -3) lies on the line through the first two, (1, 0) and (0, 1).
        {"a point on the line of a hull edge", XY({{1, 0}, {0, 1}, {-1, -1.2}, {4, -3}, {-4.2, 2.9}}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto n = static_cast<int32_t>(c.pts.size());
        // Each case makes the distance-order peeling decline. The pocket scans then decide, and
        // TriangulateByPeeling must return their result, empty or not.
        EXPECT_TRUE(PeelInDistanceOrder(c.pts.data(), n).empty());
        const std::vector<int32_t> scanned = PeelByPocketScans(c.pts.data(), n);
        EXPECT_EQ(scanned.empty(), !c.scanned);
        EXPECT_EQ(TriangulateByPeeling(c.pts.data(), n), scanned);
    }
}

TEST(PointSetTriangulation, PeelingGivesNoneWhereItCannotTriangulate) {
    const std::pair<std::string, std::vector<TZynMathVector>> cases[] = {
        {"all on a line (a hull of two entries)", XY({{0, 0}, {1, 1}, {2, 2}, {3, 3}})},
        {"two points at one position", XY({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {1, 1}})},
        {"a point that is not finite", XY({{0, 0}, {1, 0}, {0, 1}, {std::nan(""), 0.5}})},
        {"two points", XY({{0, 0}, {1, 0}})},
    };
    for (const auto& [name, pts] : cases)
        EXPECT_TRUE(TriangulateByPeeling(pts.data(), static_cast<int32_t>(pts.size())).empty()) << name;
}

TEST(PointSetTriangulation, HullTriangulationCheckRejectsFaultySets) {
    // A square with its centre: four triangles around the centre are valid.
    const std::vector<TZynMathVector> pts = XY({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5, 0.5}});
    // Four counterclockwise triangles, each from one square edge to the centre 4.
    const std::vector<int32_t> fan = {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4};
    EXPECT_TRUE(IsHullTriangulation(pts.data(), 5, fan));
    const std::pair<std::string, std::vector<int32_t>> faulty[] = {
        {"clockwise", {0, 4, 1, 1, 2, 4, 2, 3, 4, 3, 0, 4}},
        {"a gap", {0, 1, 4, 1, 2, 4, 2, 3, 4}},
        {"a corner left out", {0, 1, 2, 2, 3, 0}},
        {"overlapping", {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4, 0, 1, 2}},
        {"an index out of range", {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 5}},
        {"no triangles", {}},
    };
    // Every faulty set must be rejected: a wrong orientation, uncovered area, an unused corner,
    // overlap, an index past the point count, or an empty list.
    for (const auto& [name, tri] : faulty) EXPECT_FALSE(IsHullTriangulation(pts.data(), 5, tri)) << name;
    // The same triangles when a second point lies at the centre's position.
    std::vector<TZynMathVector> twice = pts;
    twice.push_back({0.5, 0.5, 1});
    // The fan now leaves the sixth point, which has the same x and y as point 4, out of every
    // triangle, and the check rejects it.
    EXPECT_FALSE(IsHullTriangulation(twice.data(), 6, fan));
}

TEST(PointSetTriangulation, FewerThanThreeOrCollinearPointsGiveNoTriangle) {
    vcl::TComponent owner{nullptr};
    auto* p = new TZynPointSet(&owner);
    const double two[] = {0, 0, 0, 1, 1, 1};
    p->SetArray(two, 2, 1, mdPoints);
    // With fewer than three points the set keeps its one GL_POINTS primitive instead of replacing
    // it with triangles.
    p->CalcTriangulation();
    ASSERT_EQ(p->GetPrimitiveCount(), 1);
    EXPECT_EQ(p->GetPrimitive(0)->Type(), static_cast<uint32_t>(GL_POINTS));  // arrays kept
    // Four points on the line y = x, plus one more at (1, 1) with another z, so the positions are
    // all collinear.
    const double line[] = {0, 0, 0, 1, 1, 0, 2, 2, 0, 3, 3, 0, 1, 1, 5};
    p->SetArray(line, 5, 1, mdPoints);
    p->CalcTriangulation();
    // Collinear points do get a GL_TRIANGLES primitive, but with no indices.
    EXPECT_TRUE(Triangulated(*p).empty());
}

} // namespace
