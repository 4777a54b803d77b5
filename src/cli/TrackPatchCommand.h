#pragma once

#include "app/GameOperations.h"
#include "cli/CliSupport.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace circuiteer::cli {

// One printed field of a region: its JSON key and value and, unless empty, its text line
// (without the two blanks of indentation, "Laps: 61").
struct TShownField {
    std::string Key;
    nlohmann::ordered_json Value;
    std::string Line;
};

// One region of a track file as a command prints and patches it. A fresh one serves each run.
class TrackRegion {
public:
    virtual ~TrackRegion() = default;
    // Reads the region of `file`; false when it cannot, with or without a message.
    virtual bool Read(const std::filesystem::path& file, model::Messages& messages) = 0;
    // Sets the field `key` (any case) to `value`; a usage problem raises CLI::ValidationError.
    virtual void Assign(const std::string& key, const std::string& value) = 0;
    // Writes the region as it now stands into `file`; whether the file was written.
    virtual bool Write(const std::string& gameDir, const std::filesystem::path& file, model::Messages& messages,
                       const app::TWriteOptions& options) = 0;
    // The fields as they now stand, in the order they are printed after the file's name.
    virtual std::vector<TShownField> Shown() const = 0;
};

// What a command of this kind says about itself.
struct TTrackPatchCommand {
    const char* Name;
    const char* Description;
    const char* AssignmentsHelp;
    // The error after "FILE: " when the region cannot be read and nothing said why.
    std::string NotRead;
    // The information after a successful write; none when empty.
    std::string Patched;
    std::function<std::unique_ptr<TrackRegion>()> Region;
};

// Adds `NAME FILE [KEY=VALUE ...] [--json] [--dry-run]`: the region of FILE is read, each
// assignment applied in order, and, when there is any, the file patched (through the game's
// transaction when it lies inside the configured game folder); then the fields are printed
// as text or as one JSON document, also when the write failed. Exit code 0 only when every
// step succeeded and no error was shown.
void AddTrackPatchCommand(CLI::App& app, TCliContext& context, TTrackPatchCommand command);

// Key names compared as the commands take them: without regard to case.
bool SameKey(std::string_view a, std::string_view b);

// A byte as the commands take it: one to three decimal digits, at most 255.
std::optional<std::uint8_t> ByteValue(const std::string& text);

} // namespace circuiteer::cli
