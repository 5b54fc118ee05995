/*
 * Exercises the stream classes. TMemoryStream is checked for growing, seeking past the end,
 * resizing, short reads and copying. TFileStream is checked across its open modes and for its open
 * and create errors, and TStringStream for its clamped seeks. The helpers read results back:
 * TempFile builds paths under the test temp folder, FileBytes reads a whole file in binary, and
 * Contents copies a memory stream's bytes up to its Size.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "classes/Streams.h"
#include "sysutils/Exceptions.h"
#include "sysutils/SysUtils.h"

using namespace vcl;

namespace {
// Appends the name straight onto TempDir, which ends in a path separator.
std::string TempFile(const char* name) { return ::testing::TempDir() + name; }

std::string FileBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Uses Size rather than Position, so every byte is included, and the explicit length keeps
// embedded NULs.
std::string Contents(TMemoryStream& m) {
    return std::string(static_cast<const char*>(m.Memory()), static_cast<size_t>(m.Size()));
}
} // namespace

TEST(TMemoryStream, GrowsSeeksAndZeroFillsGaps) {
    TMemoryStream m;
    EXPECT_EQ(m.Size(), 0);
    std::string big(10000, 'x');
    // Ten writes of 10000 bytes give 100000, with Position left at the end.
    for (int i = 0; i < 10; ++i) m.WriteBuffer(big.data(), static_cast<int64_t>(big.size()));
    EXPECT_EQ(m.Size(), 100000);
    EXPECT_EQ(m.Position(), 100000);

    m.Clear();
    m.WriteString("abc");
    // From "abc" of size 3, offset 2 from the end lands at 5; writing there leaves offsets 3 and 4
    // as zero bytes.
    EXPECT_EQ(m.Seek(2, soEnd), 5);    // past the end is allowed
    m.WriteString("Z");
    EXPECT_EQ(Contents(m), std::string("abc\0\0Z", 6));
    // Position 6 minus 5 is 1, so the next two bytes are "bc" and Position ends at 3.
    m.Seek(-5, soCurrent);
    char two[2];
    m.ReadBuffer(two, 2);
    EXPECT_EQ(std::string(two, 2), "bc");
    // A seek that would give a negative position raises and leaves Position where it was.
    EXPECT_THROW(m.Seek(-1, soBeginning), EStreamError);
    EXPECT_EQ(m.Position(), 3);

    m.SetSize(2);                       // shrinking drops bytes and clamps the position
    EXPECT_EQ(m.Position(), 2);
    m.SetSize(4);                       // growing again reads zeros, not old bytes
    EXPECT_EQ(Contents(m), std::string("ab\0\0", 4));
}

TEST(TMemoryStream, ReadBufferPastTheEndRaises) {
    TMemoryStream m;
    m.WriteString("1234");
    m.SetPosition(2);
    char buf[8];
    // Read returns what it could get: from position 2 of 4 bytes that is 2, then 0 at the end.
    EXPECT_EQ(m.Read(buf, 8), 2);
    EXPECT_EQ(m.Read(buf, 8), 0);
    m.SetPosition(2);
    try {
        // ReadBuffer needs the full count, so asking for 3 with 2 left raises EReadError.
        m.ReadBuffer(buf, 3);
        FAIL();
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), "Stream read error");
    }
    // Position may be set past the end; Read there returns 0.
    m.SetPosition(100);
    EXPECT_EQ(m.Read(buf, 1), 0);
    // A negative size raises and the 4 bytes stay.
    EXPECT_THROW(m.SetSize(-1), EStreamError);
    EXPECT_EQ(m.Size(), 4);
}

TEST(TMemoryStream, FilesAndCopies) {
    const std::string file = TempFile("memory_stream.bin");
    TMemoryStream m;
    m.WriteString(std::string("bin\0ary", 7));
    m.SaveToFile(file);
    EXPECT_EQ(FileBytes(file), std::string("bin\0ary", 7));

    TMemoryStream loaded;
    loaded.WriteString("old contents that are longer");
    // Loading replaces the longer old contents entirely and rewinds to 0.
    loaded.LoadFromFile(file);
    EXPECT_EQ(Contents(loaded), std::string("bin\0ary", 7));
    EXPECT_EQ(loaded.Position(), 0);

    TMemoryStream copy;
    loaded.SetPosition(4);
    // Copies from the source's current position 4, giving "ary" and leaving the source at 7.
    copy.CopyFrom(&loaded, 3);
    EXPECT_EQ(Contents(copy), "ary");
    // Count 0 copies all 7 bytes from the start instead of the 0 remaining, so the copy grows from
    // 3 to 10 and the source ends at its end.
    copy.CopyFrom(&loaded, 0);          // 0: the whole source
    EXPECT_EQ(copy.Size(), 10);
    EXPECT_THROW(copy.CopyFrom(&loaded, 1), EReadError);   // source exhausted
    std::remove(file.c_str());
}

TEST(TFileStream, ModesReadWriteAndSize) {
    const std::string file = TempFile("file_stream.bin");
    {
        // fmCreate makes the file for writing; the later fmCreate shows it also truncates an
        // existing one.
        TFileStream f(file, fmCreate);
        f.WriteString("hello world");
        EXPECT_EQ(f.Size(), 11);
        EXPECT_EQ(f.Position(), 11);
    }
    {
        // Overwrites from offset 6, then SetSize 8 cuts the file to "hello th".
        TFileStream f(file, fmOpenReadWrite | fmShareDenyNone);
        f.Seek(6, soBeginning);
        f.WriteString("there");
        f.SetSize(8);
    }
    EXPECT_EQ(FileBytes(file), "hello th");
    {
        TFileStream f(file, fmOpenRead);
        char buf[4];
        // Offset -3 from the end of 8 is 5; a Read of 4 returns only the 3 bytes left.
        f.Seek(-3, soEnd);
        EXPECT_EQ(f.Read(buf, 4), 3);
        EXPECT_EQ(std::string(buf, 3), " th");
        EXPECT_THROW(f.WriteBuffer("x", 1), EWriteError);   // opened for reading only
        // Position is already at the end, so nothing remains to read.
        EXPECT_EQ(f.ReadRemaining(), "");
    }
    {
        TFileStream f(file, fmCreate);   // truncates
        EXPECT_EQ(f.Size(), 0);
    }
    std::remove(file.c_str());
}

TEST(TFileStream, OpenAndCreateFailuresNameTheFileAndReason) {
    // The folder does not exist, so both opening and creating fail with ENOENT.
    const std::string missing = TempFile("no_such_dir/file.bin");
    try {
        TFileStream f(missing, fmOpenRead);
        FAIL();
    } catch (const EFOpenError& e) {
        // The message joins the quoted file name and the system text for the error code.
        EXPECT_EQ(e.Message(), "Cannot open file \"" + missing + "\". " + SysErrorMessage(ENOENT));
    }
    try {
        TFileStream f(missing, fmCreate);
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Cannot create file \"" + missing + "\". " + SysErrorMessage(ENOENT));
    }
    // A folder is no file to stream.
    EXPECT_THROW(TFileStream(::testing::TempDir(), fmOpenRead), EFOpenError);
    // A non-empty system text makes the message comparisons above meaningful.
    EXPECT_FALSE(SysErrorMessage(ENOENT).empty());
}

TEST(TStringStream, ReadsWritesAndClampsSeeks) {
    TStringStream s("abcdef");
    // Reading two bytes leaves Position 2, so the write overwrites "cd".
    EXPECT_EQ(s.ReadString(2), "ab");
    s.WriteString("XY");
    EXPECT_EQ(s.DataString(), "abXYef");
    s.Seek(0, soEnd);
    s.WriteString("gh");
    EXPECT_EQ(s.DataString(), "abXYefgh");
    // Seeks clamp to 0..Size instead of raising: 100 gives 8, and -100 from 8 gives 0.
    EXPECT_EQ(s.Seek(100, soBeginning), 8);
    EXPECT_EQ(s.Seek(-100, soCurrent), 0);
    EXPECT_EQ(s.ReadString(100), "abXYefgh");
    // Shrinking to 3 also pulls Position back from 8 to 3.
    s.SetSize(3);
    EXPECT_EQ(s.DataString(), "abX");
    EXPECT_EQ(s.Position(), 3);
}
