/*
 * Builds the block of names that goes into GP2.EXE, one list after another into a single growing
 * buffer. EncodeNamesRegion fixes the order of the lists, AppendList writes those that share one
 * layout, and AdjectiveGoesToListB decides which adjective list holds a slot's text.
 */
#include "gp2exe/NamesRegion.h"

namespace circuiteer::gp2exe {

namespace {

template <typename Field>
void AppendList(io::Bytes& out, const model::TrackSet& set, Field field) {
    for (const model::TTrackSlot& slot : set.Slots) {
        const std::string name = field(slot);
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(0);
    }
    out.insert(out.end(), kGapAfterList, 0);
}

} // namespace

bool AdjectiveGoesToListB(std::string_view adjective) {
    return adjective.find_first_of("' ") != std::string_view::npos;
}

io::Bytes EncodeNamesRegion(const model::TrackSet& set) {
    io::Bytes out;
    AppendList(out, set, [](const model::TTrackSlot& s) { return s.Circuit.Str(); });
    for (int pass = 0; pass < 4; ++pass) {
        AppendList(out, set, [](const model::TTrackSlot& s) { return s.Country.Str(); });
    }
    AppendList(out, set, [](const model::TTrackSlot& s) { return s.CountryCopy.Str(); });
    // Each slot keeps an entry in both adjective lists, so position still tells the slot.
    // "Italian" gives "Italian " here and a lone zero byte in the last list; "San Marino" gives
    // the reverse.
    AppendList(out, set, [](const model::TTrackSlot& s) {
        const std::string adjective = s.Adjective.Str();
        return AdjectiveGoesToListB(adjective) ? std::string() : adjective + " ";
    });
    for (const model::TTrackSlot& slot : set.Slots) {
        const std::string adjective = slot.Adjective.Str();
        if (AdjectiveGoesToListB(adjective)) {
            out.push_back(' ');
            out.insert(out.end(), adjective.begin(), adjective.end());
        }
        out.push_back(0);
    }
    out.insert(out.end(), kGapAfterLastList, 0);
    return out;
}

} // namespace circuiteer::gp2exe
