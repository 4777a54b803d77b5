#pragma once

#include <optional>
#include <string>
#include <vector>

namespace circuiteer::model {

// What a file dialog is asked for. Filter pairs are written "description|pattern", several
// pairs joined by "|" ("TrackSet Files|*.set").
struct TFileDialogRequest {
    std::string Filter;
    std::string Title;
    std::string DefaultExt;  // added to a typed name without one (save only), e.g. ".set"
    std::string InitialName; // the file name box's text when the dialog opens
};

// Where an operation asks the player for a file. The desktop program shows a file dialog,
// tests answer from a list. Names are host paths; nullopt means cancelled.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    virtual std::optional<std::string> ChooseOpen(const TFileDialogRequest& request) = 0;
    virtual std::optional<std::string> ChooseSave(const TFileDialogRequest& request) = 0;
    // Several files at once (empty: cancelled); by default the one ChooseOpen gives.
    virtual std::vector<std::string> ChooseOpenMany(const TFileDialogRequest& request) {
        std::optional<std::string> one = ChooseOpen(request);
        return one ? std::vector<std::string>{*one} : std::vector<std::string>{};
    }
    // A folder (the request's filter unused); by default the name ChooseOpen gives.
    virtual std::optional<std::string> ChooseFolder(const TFileDialogRequest& request) { return ChooseOpen(request); }
};

} // namespace circuiteer::model
