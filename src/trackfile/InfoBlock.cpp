#include "trackfile/InfoBlock.h"

namespace circuiteer::trackfile {

bool ReadTrackInfo(const std::filesystem::path&, TGp2Info&, model::TTrackSlot&) { return false; }

void ReadPreviewInfo(const std::filesystem::path&, TGp2Info& preview, model::Messages&) {
    const std::string created = preview.Created;
    preview = TGp2Info{};
    preview.Created = created;
}

} // namespace circuiteer::trackfile
