#include "gp2exe/Recognition.h"

#include "io/BlockReader.h"
#include "io/ByteFile.h"
#include "io/Errors.h"
#include "io/GamePath.h"

#include <algorithm>

namespace circuiteer::gp2exe {

// clang-format off
const std::array<TGp2Build, 6> KnownBuilds = {{
    // size      names    laps     lengths  year     track files
    {5707881, {5687337, 1951932, 1953921, 5661879, 5455040}},
    {5707113, {5686490, 1951960, 1953949, 5661502, 5455056}},
    {5705385, {5684786, 1951896, 1953885, 5661381, 5454992}},
    {5707369, {5686683, 1951896, 1953885, 5661834, 5454992}},
    {5706553, {5685991, 1951900, 1953889, 5661631, 5455008}},
    {5702937, {5682444, 1951848, 1953837, 5661256, 5454944}},
}};
// clang-format on

std::optional<gp2exe::TGp2Offsets> OffsetsForSize(std::int64_t size, std::uint8_t variantByte) {
    for (const TGp2Build& build : KnownBuilds) {
        if (build.Size == size) {
            gp2exe::TGp2Offsets offsets = build.Offsets;
            if (size == kVariantBuildSize && variantByte == kVariantByteU) {
                offsets.NamesOffset = kVariantNamesOffsetU;
            }
            return offsets;
        }
    }
    return std::nullopt;
}

std::optional<gp2exe::TGp2Offsets> RecogniseGp2Exe(const io::ByteFile& exe) {
    const std::uint8_t variantByte =
        exe.Size() == kVariantBuildSize ? exe.ReadByte(kVariantByteOffset) : 0;
    return OffsetsForSize(exe.Size(), variantByte);
}

TDetectResult DetectGp2Version(const std::string& gameDir, gp2exe::TGp2Offsets& offsets,
                               model::Messages& messages) {
    TDetectResult result;
    std::optional<io::ByteFile> file;
    try {
        file.emplace(io::ByteFile::Open(io::ResolveGamePath(gameDir, kGp2ExeName), io::OpenMode::Read));
    } catch (const io::IoError&) {
        messages.Error(kGp2NotFound);
        return result;
    }
    result.Opened = true;
    result.Size = file->Size();
    if (const auto known = RecogniseGp2Exe(*file)) {
        offsets = *known;
        result.Recognised = true;
    }
    file->Close();
    return result;
}

namespace {

// The zero bytes before the track file name list, and the blocks its names are read in.
constexpr std::size_t kTrackFileGuard = 5;
constexpr std::int64_t kTrackFileBlock = 1024;

} // namespace

void ReadGp2TrackFiles(const std::string& gameDir, const gp2exe::TGp2Offsets& offsets,
                       Gp2TrackFileList& list) {
    list.fill(std::string());
    if (offsets.TrackFilesOffset <= 0) {
        return; // no recognised build: the executable's header is no name list
    }
    std::optional<io::ByteFile> file;
    std::optional<gp2exe::TGp2Offsets> now;
    try {
        file.emplace(io::ByteFile::Open(io::ResolveGamePath(gameDir, kGp2ExeName), io::OpenMode::Read));
        now = RecogniseGp2Exe(*file);
    } catch (const io::IoError&) {
        return;
    }
    if (!now) {
        return; // changed into something we do not know since it was recognised
    }
    io::Bytes bytes = file->Read(now->TrackFilesOffset, kTrackFileGuard);
    if (std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b != 0; })) {
        return;
    }
    // A name may be longer than what we keep; reading on to its zero byte keeps the entries
    // in step. The names come a block at a time until the list ends inside what was read.
    for (std::int64_t at = now->TrackFilesOffset + static_cast<std::int64_t>(kTrackFileGuard);;) {
        const std::int64_t left = file->Size() - at;
        if (left <= 0) {
            return; // the list runs off the end of the file: no list we can use
        }
        const io::Bytes block = file->Read(at, static_cast<std::size_t>(std::min<std::int64_t>(left, kTrackFileBlock)));
        bytes.insert(bytes.end(), block.begin(), block.end());
        at += static_cast<std::int64_t>(block.size());
        try {
            list = DecodeGp2TrackFiles(bytes);
            return;
        } catch (const io::IoError&) {
        }
    }
}

Gp2TrackFileList DecodeGp2TrackFiles(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kTrackFileGuard) {
        throw io::IoError::ReadBeyondEnd();
    }
    Gp2TrackFileList names;
    if (std::any_of(bytes.begin(), bytes.begin() + kTrackFileGuard, [](std::uint8_t b) { return b != 0; })) {
        return names;
    }
    io::MemoryReader reader(bytes, kTrackFileGuard);
    for (std::string& name : names) {
        name = io::ReadEntry(reader, kTrackFileNameMax);
    }
    return names;
}

} // namespace circuiteer::gp2exe
