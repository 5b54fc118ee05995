/*
 * TStream builds Position, Size, whole-buffer reads and writes, copying and reading to the end on
 * top of the virtual Read, Write and Seek each stream supplies. TMemoryStream keeps its bytes in
 * one realloc'd block with separate capacity, size and position; the position may sit past the
 * size, and a later write zero-fills the gap. TFileStream passes reads, writes, seeks and
 * truncation to a POSIX descriptor it owns and closes. TStringStream keeps its bytes in a
 * std::string and clamps seeks into its size instead of raising.
 */
#include "classes/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "sysutils/SysUtils.h"

namespace vcl {

// ---------------------------------------------------------------------------------------------
// TStream

int64_t TStream::Position() { return Seek(0, soCurrent); }

// Seeks to the end to learn the size and back again, so each call costs three seeks and leaves the
// position unchanged.
int64_t TStream::Size() {
    const int64_t pos = Seek(0, soCurrent);
    const int64_t size = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return size;
}

void TStream::SetSize(int64_t) {}

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
    // Any short read raises, so callers get all Count bytes or an exception; a zero Count never
    // calls Read.
    if (Count < 0 || (Count != 0 && Read(Buffer, Count) != Count)) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
    if (Count < 0 || (Count != 0 && Write(Buffer, Count) != Count)) throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream* Source, int64_t Count) {
    // A zero Count means the whole Source from its start, whatever its position.
    if (Count == 0) {
        Source->SetPosition(0);
        Count = Source->Size();
    }
    const int64_t total = Count;
    char buffer[65536];
    // Copies through a 64 KiB stack buffer: 150000 bytes go as 65536, 65536 and 18928.
    while (Count > 0) {
        const int64_t n = std::min<int64_t>(Count, sizeof buffer);
        Source->ReadBuffer(buffer, n);
        WriteBuffer(buffer, n);
        Count -= n;
    }
    return total;
}

std::string TStream::ReadRemaining() {
    // Clamped at zero for a position past the end; the string is then cut to what Read really
    // returned.
    const int64_t left = std::max<int64_t>(Size() - Position(), 0);
    std::string s(static_cast<size_t>(left), '\0');
    const int64_t got = left > 0 ? Read(s.data(), left) : 0;
    s.resize(static_cast<size_t>(std::max<int64_t>(got, 0)));
    return s;
}

// ---------------------------------------------------------------------------------------------
// TMemoryStream

namespace {
[[noreturn]] void OutOfMemory() { throw EStreamError("Out of memory while expanding memory stream"); }
// The largest room a memory stream asks for.
constexpr uint64_t kMaxCapacity = static_cast<uint64_t>(std::numeric_limits<ptrdiff_t>::max());
} // namespace

// Room for Capacity bytes; the bytes up to the size are kept. New room is not cleared: the
// callers zero what the size comes to cover without being written (SetSize, a gap before a
// write), so a file loaded into the stream is not written twice.
void TMemoryStream::Reserve(int64_t Capacity) {
    if (Capacity <= FCapacity) return;
    // Grow geometrically so that a run of small writes stays linear.
    int64_t grown = FCapacity > std::numeric_limits<int64_t>::max() / 2 ? Capacity : std::max(Capacity, FCapacity * 2);
    // Doubling is skipped when it would overflow, and the room is never under 256 bytes. Example:
    // from 256 asking 300 gives 512; from 0 asking 10 gives 256.
    grown = std::max<int64_t>(grown, 256);
    // When the grown figure passes the limit, fall back to exactly what was asked, and fail only
    // if that itself is too much.
    if (static_cast<uint64_t>(grown) > kMaxCapacity) {
        if (static_cast<uint64_t>(Capacity) > kMaxCapacity) OutOfMemory();
        grown = Capacity;
    }
    // On failure realloc leaves the old block in place, so raising keeps the stream's bytes.
    void* data = std::realloc(FData.get(), static_cast<size_t>(grown));
    if (!data) OutOfMemory();
    // realloc has already freed or reused the old block, so FData drops it with release before
    // owning the new one.
    FData.release();
    FData.reset(static_cast<uint8_t*>(data));
    FCapacity = grown;
}

// Bytes From .. To (To beyond the size) become part of the stream as zeros.
void TMemoryStream::ZeroFill(int64_t From, int64_t To) {
    if (To > From) std::memset(FData.get() + From, 0, static_cast<size_t>(To - From));
}

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
    // A position past the size, left by Seek, reads nothing.
    if (Count <= 0 || FPosition >= FSize) return 0;
    const int64_t n = std::min(Count, FSize - FPosition);
    std::memcpy(Buffer, FData.get() + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
    if (Count <= 0) return 0;
    if (Count > std::numeric_limits<int64_t>::max() - FPosition) OutOfMemory();
    const int64_t end = FPosition + Count;
    // Example: size 10, position 20, writing 5 reserves 25, zeros bytes 10 to 19 and sets size 25.
    if (end > FSize) {
        Reserve(end);
        ZeroFill(FSize, FPosition);  // a gap left by seeking past the end
        FSize = end;
    }
    std::memmove(FData.get() + FPosition, Buffer, static_cast<size_t>(Count));
    FPosition = end;
    return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    const int64_t base = Origin == soBeginning ? 0 : (Origin == soCurrent ? FPosition : FSize);
    // Seeking past the size is allowed; only a negative result or overflow raises.
    if ((Offset > 0 && base > std::numeric_limits<int64_t>::max() - Offset) || base + Offset < 0)
        throw EStreamError("Invalid stream seek");
    FPosition = base + Offset;
    return FPosition;
}

void TMemoryStream::SetSize(int64_t NewSize) {
    // Growing zero-fills the new bytes; shrinking keeps the capacity and pulls a position past the
    // new end back to it.
    if (NewSize < 0) OutOfMemory();
    if (NewSize > FSize) {
        Reserve(NewSize);
        ZeroFill(FSize, NewSize);
    }
    FSize = NewSize;
    if (FPosition > FSize) FPosition = FSize;
}

void TMemoryStream::Clear() {
    FData.reset();
    FCapacity = 0;
    FSize = 0;
    FPosition = 0;
}

// The stream's bytes go straight into the room for them, without clearing it first.
void TMemoryStream::LoadFromStream(TStream* Stream) {
    Stream->SetPosition(0);
    const int64_t count = Stream->Size();
    if (count < 0) OutOfMemory();
    // The size drops to 0 before reading, so if ReadBuffer raises the stream is left empty.
    FSize = 0;
    FPosition = 0;
    Reserve(count);
    if (count > 0) Stream->ReadBuffer(FData.get(), count);
    FSize = count;
}

void TMemoryStream::LoadFromFile(const std::string& FileName) {
    TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&stream);
}

void TMemoryStream::SaveToStream(TStream* Stream) const {
    // Writes all bytes from the start, whatever the current position.
    if (FSize > 0) Stream->WriteBuffer(FData.get(), FSize);
}

void TMemoryStream::SaveToFile(const std::string& FileName) const {
    TFileStream stream(FileName, fmCreate);
    SaveToStream(&stream);
}

// ---------------------------------------------------------------------------------------------
// TFileStream

TFileStream::TFileStream(const std::string& FileName, uint16_t Mode) : FFileName(FileName) {
    if (Mode == fmCreate) {
        // fmCreate truncates an existing file; O_CLOEXEC keeps the descriptor from passing to
        // programs run by exec.
        FHandle = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (FHandle < 0)
            throw EFCreateError("Cannot create file \"" + FileName + "\". " + SysErrorMessage(errno));
        return;
    }
    int flags = O_RDONLY;
    // Apart from fmCreate, only Mode & 3 picks the access; any other value of those bits opens
    // read-only, and the remaining bits are not passed to open.
    if ((Mode & 3) == fmOpenWrite) flags = O_WRONLY;
    else if ((Mode & 3) == fmOpenReadWrite) flags = O_RDWR;
    FHandle = ::open(FileName.c_str(), flags | O_CLOEXEC);
    // Saved at once because fstat and close may change errno.
    int error = errno;
    if (FHandle >= 0) {
        // A folder opens read-only on POSIX but is no file to stream.
        struct stat st {};
        if (::fstat(FHandle, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(FHandle);
            FHandle = -1;
            error = EISDIR;
        }
    }
    if (FHandle < 0)
        throw EFOpenError("Cannot open file \"" + FileName + "\". " + SysErrorMessage(error));
}

TFileStream::~TFileStream() {
    if (FHandle >= 0) ::close(FHandle);
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
    int64_t total = 0;
    char* p = static_cast<char*>(Buffer);
    while (total < Count) {
        // Loops because read may return fewer bytes than asked; each call is capped at 1 GiB, an
        // interrupted call is retried, and end of file or an error stops with the count so far,
        // which ReadBuffer then reports as a read error.
        const ssize_t n = ::read(FHandle, p + total, static_cast<size_t>(std::min<int64_t>(Count - total, 1 << 30)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        total += n;
    }
    return total;
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
    int64_t total = 0;
    const char* p = static_cast<const char*>(Buffer);
    while (total < Count) {
        // Same loop as Read; a short total makes WriteBuffer raise.
        const ssize_t n = ::write(FHandle, p + total, static_cast<size_t>(std::min<int64_t>(Count - total, 1 << 30)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        total += n;
    }
    return total;
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    const int whence = Origin == soBeginning ? SEEK_SET : (Origin == soCurrent ? SEEK_CUR : SEEK_END);
    const off_t r = ::lseek(FHandle, static_cast<off_t>(Offset), whence);
    if (r < 0) throw EStreamError("Invalid stream seek");
    return r;
}

void TFileStream::SetSize(int64_t NewSize) {
    // ftruncate zero-fills when growing; a position beyond the new end is moved back to it.
    if (NewSize < 0 || ::ftruncate(FHandle, static_cast<off_t>(NewSize)) != 0)
        throw EStreamError("Cannot set the size of file \"" + FFileName + "\". " + SysErrorMessage(errno));
    if (Position() > NewSize) Seek(NewSize, soBeginning);
}

// ---------------------------------------------------------------------------------------------
// TStringStream

int64_t TStringStream::Read(void* Buffer, int64_t Count) {
    const int64_t size = static_cast<int64_t>(FDataString.size());
    if (Count <= 0 || FPosition >= size) return 0;
    const int64_t n = std::min(Count, size - FPosition);
    std::memcpy(Buffer, FDataString.data() + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

int64_t TStringStream::Write(const void* Buffer, int64_t Count) {
    if (Count <= 0) return 0;
    const size_t pos = static_cast<size_t>(FPosition);
    const size_t n = static_cast<size_t>(Count);
    // Seek and SetSize keep FPosition within the string, so it grows only by what is written: size
    // 5, position 3, writing 4 gives size 7.
    if (pos + n > FDataString.size()) FDataString.resize(pos + n);
    std::memcpy(FDataString.data() + pos, Buffer, n);
    FPosition += Count;
    return Count;
}

int64_t TStringStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    const int64_t size = static_cast<int64_t>(FDataString.size());
    const int64_t base = Origin == soBeginning ? 0 : (Origin == soCurrent ? FPosition : size);
    // Clamps instead of raising: with size 10, Seek(-3, soEnd) gives 7, Seek(5, soEnd) gives 10
    // and Seek(-20, soCurrent) from 5 gives 0.
    const int64_t target = (Offset > 0 && base > size - Offset) ? size : base + Offset;
    FPosition = std::clamp<int64_t>(target, 0, size);
    return FPosition;
}

void TStringStream::SetSize(int64_t NewSize) {
    // A negative size empties the string; growing pads with zero bytes.
    FDataString.resize(static_cast<size_t>(std::max<int64_t>(NewSize, 0)));
    FPosition = std::min<int64_t>(FPosition, static_cast<int64_t>(FDataString.size()));
}

std::string TStringStream::ReadString(int64_t Count) {
    const int64_t size = static_cast<int64_t>(FDataString.size());
    // A negative Count reads nothing; a larger one stops at the end.
    const int64_t n = std::clamp<int64_t>(Count, 0, size - FPosition);
    std::string s = FDataString.substr(static_cast<size_t>(FPosition), static_cast<size_t>(n));
    FPosition += n;
    return s;
}

} // namespace vcl
