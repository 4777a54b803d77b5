// Any track file, held in memory: both info block readers read its head and last four bytes
// without fault, raising at most the errors they name; the block written back from what was
// read reads back the same, and planning it changes no byte after the block and never the
// file's length.
#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include "io/Errors.h"
#include "trackfile/InfoBlock.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace circuiteer::fuzz {

namespace {
constexpr const char* kTarget = "FuzzInfoBlock";
}

int FuzzInfoBlock(const std::uint8_t* data, std::size_t size) {
    const io::Bytes content(data, data + size);
    // The two regions the readers of a path read: the head and the last four bytes.
    const trackfile::TTrackFileEnds ends = trackfile::TrackFileEndsOf(content);
    FUZZ_CHECK(ends.Head.size() == std::min(size, trackfile::kInfoReadLimit) &&
                   ends.Last4.size() == (size >= 4 ? 4u : 0u),
               kTarget, "the regions of the file");

    const trackfile::TGp2Info preview = trackfile::PreviewInfoOfBytes(ends);
    FUZZ_CHECK(preview.Created.empty(), kTarget, "the preview set Created");

    trackfile::TGp2Info info;
    model::TTrackSlot slot;
    bool found = false;
    try {
        found = trackfile::ReadTrackInfoOfBytes(ends, info, slot);
    } catch (const io::ConversionError&) {
        return 0; // a number field that is no integer; the fields before it are kept
    }
    FUZZ_CHECK(found || info == trackfile::TGp2Info{}, kTarget, "nothing found but fields set");
    if (size < 8) {
        FUZZ_CHECK(!found, kTarget, "a file of under eight bytes had a block");
        return 0;
    }
    const bool hasBlock = size >= 8 && std::equal(data, data + 8, "#GP2INFO");
    if (!hasBlock) {
        return 0; // identified by its check words, or not at all
    }
    // Writing the block back from what was read, then reading it again.
    io::Bytes planned = content;
    const std::vector<std::string> problems = trackfile::PlanTrackInfo(planned, info);
    FUZZ_CHECK(planned.size() == content.size(), kTarget, "planning changed the length");
    if (!problems.empty()) {
        FUZZ_CHECK(planned == content, kTarget, "a refused plan changed the content");
        return 0;
    }
    const std::string_view closing = "|#";
    const auto close = std::search(planned.begin(), planned.end(), closing.begin(), closing.end());
    FUZZ_CHECK(close != planned.end(), kTarget, "the planned block has no end");
    const auto blockEnd = static_cast<std::size_t>(close - planned.begin()) + 2;
    FUZZ_CHECK(blockEnd <= trackfile::kInfoBlockLimit, kTarget, "the planned block passes offset 512");
    if (planned.size() > trackfile::kInfoBlockLimit) {
        const auto after = static_cast<std::ptrdiff_t>(trackfile::kInfoBlockLimit);
        FUZZ_CHECK(std::equal(planned.begin() + after, planned.end(), content.begin() + after), kTarget,
                   "planning changed bytes after offset 512");
    }

    trackfile::TGp2Info again;
    model::TTrackSlot againSlot;
    try {
        FUZZ_CHECK(trackfile::ReadTrackInfoOfBytes(trackfile::TrackFileEndsOf(planned), again, againSlot), kTarget,
                   "the planned block is not found");
    } catch (const io::ConversionError&) {
        Fail(kTarget, "a number read cleanly before does not read after planning");
    }
    trackfile::TGp2Info expected = info;
    expected.Created = trackfile::kCreditText;
    FUZZ_CHECK(again == expected, kTarget, "the planned block reads back other values");
    FUZZ_CHECK(againSlot == slot, kTarget, "the planned block gives the slot other values");

    // A plan of the same values over the planned content changes nothing.
    io::Bytes twice = planned;
    FUZZ_CHECK(trackfile::PlanTrackInfo(twice, again).empty(), kTarget, "a planned block cannot be planned again");
    FUZZ_CHECK(twice == planned, kTarget, "planning the same values twice changed the file");
    return 0;
}

} // namespace circuiteer::fuzz

CIRCUITEER_FUZZ_ENTRY(FuzzInfoBlock)
