// Streams: TStream (abstract), TMemoryStream (growable buffer), TFileStream (a POSIX file,
// closed by the destructor) and TStringStream (a stream over a std::string).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "classes/Object.h"

namespace vcl {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };
enum : int { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };

class TStream : public TObject {
public:
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    // Read up to Count bytes / write Count bytes at the position; return the number moved.
    virtual int64_t Read(void* Buffer, int64_t Count) = 0;
    virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
    // Moves the position and returns it.
    virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;

    int64_t Position();
    void SetPosition(int64_t Pos) { Seek(Pos, soBeginning); }
    virtual int64_t Size();
    virtual void SetSize(int64_t NewSize);

    // Read / write exactly Count bytes or raise EReadError "Stream read error" /
    // EWriteError "Stream write error".
    void ReadBuffer(void* Buffer, int64_t Count);
    void WriteBuffer(const void* Buffer, int64_t Count);
    // Copies Count bytes from Source's position (Count 0: all of Source, from its start);
    // returns the number copied.
    int64_t CopyFrom(TStream* Source, int64_t Count);

    // The stream's bytes from the position to the end.
    std::string ReadRemaining();
    void WriteString(const std::string& S) { WriteBuffer(S.data(), static_cast<int64_t>(S.size())); }
};

class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    ~TMemoryStream() override = default;

    int64_t Read(void* Buffer, int64_t Count) override;
    // Writing past the end grows the stream; a gap left by seeking past it reads as zeros.
    int64_t Write(const void* Buffer, int64_t Count) override;
    // Any non-negative position is allowed, also past the end; a negative result raises
    // EStreamError "Invalid stream seek".
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t Size() override { return FSize; }
    // New bytes are zero; the position is kept, but never beyond the new size.
    // A size that cannot be allocated raises EStreamError
    // "Out of memory while expanding memory stream".
    void SetSize(int64_t NewSize) override;

    void* Memory() { return FData.get(); }
    const void* Memory() const { return FData.get(); }
    void Clear();   // size and position 0

    void LoadFromStream(TStream* Stream);   // all of Stream, from its start; position 0
    void LoadFromFile(const std::string& FileName);
    void SaveToStream(TStream* Stream) const;
    void SaveToFile(const std::string& FileName) const;

private:
    struct TFree {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    void Reserve(int64_t Capacity);
    void ZeroFill(int64_t From, int64_t To);
    std::unique_ptr<uint8_t, TFree> FData;  // FCapacity bytes, of which the first FSize are the stream
    int64_t FCapacity = 0;
    int64_t FSize = 0;
    int64_t FPosition = 0;
};

// File modes (combinable with a share mode, which is accepted and ignored).
enum : uint16_t {
    fmOpenRead = 0x0000, fmOpenWrite = 0x0001, fmOpenReadWrite = 0x0002,
    fmShareCompat = 0x0000, fmShareExclusive = 0x0010, fmShareDenyWrite = 0x0020,
    fmShareDenyRead = 0x0030, fmShareDenyNone = 0x0040,
    fmCreate = 0xFF00   // create or truncate, read and write
};

// Opening fails with EFOpenError "Cannot open file \"<name>\". <system error text>",
// creating with EFCreateError "Cannot create file \"<name>\". <system error text>".
class TFileStream : public TStream {
public:
    TFileStream(const std::string& FileName, uint16_t Mode);
    ~TFileStream() override;

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    void SetSize(int64_t NewSize) override;   // EStreamError on failure

    const std::string& FileName() const { return FFileName; }
    int Handle() const { return FHandle; }

private:
    std::string FFileName;
    int FHandle = -1;
};

class TStringStream : public TStream {
public:
    explicit TStringStream(std::string AString = {}) : FDataString(std::move(AString)) {}

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;   // overwrites, then extends
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;   // clamped to 0..Size
    void SetSize(int64_t NewSize) override;

    const std::string& DataString() const { return FDataString; }
    std::string ReadString(int64_t Count);   // up to Count bytes from the position

private:
    std::string FDataString;
    int64_t FPosition = 0;
};

} // namespace vcl
