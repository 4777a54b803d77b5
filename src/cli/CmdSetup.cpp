/*
 * Supplies the setup subcommand by plugging a region class into the shared track patch command,
 * which gets a factory for it. The region holds the setup read from a track file, takes KEY=VALUE
 * changes and lists the fields for printing. A change is made at once in the copy in memory and
 * also recorded as a function, and Write replays the recorded functions on the setup that
 * ChangeCcSetupFile hands it. The field table ties command names to members, so parsing and
 * printing go through the same entries.
 */
#include "app/CcSetupOperations.h"
#include "cli/CliSupport.h"
#include "cli/TrackPatchCommand.h"
#include "trackfile/CcSetup.h"

#include <functional>
#include <memory>
#include <vector>

namespace circuiteer::cli {

namespace {

using trackfile::TCcSetup;

// The fields by the names the command takes, in the dialog's order.
struct TField {
    // Key is both the name matched in Assign and the label that Shown prints.
    const char* Key;
    std::uint8_t TCcSetup::* Member;
    int Gear; // 0-5 for a gear (Member unused), -1 otherwise
};

// Gear entries carry a null Member, and applying that to a setup would be undefined behaviour.
// Code that uses the table therefore has to test Gear first, as both FieldOf overloads do. Gear1
// maps to index 0 and Gear6 to index 5.
constexpr TField kFields[] = {
    {"FrontWing", &TCcSetup::FrontWing, -1},         {"RearWing", &TCcSetup::RearWing, -1},
    {"Gear1", nullptr, 0},                            {"Gear2", nullptr, 1},
    {"Gear3", nullptr, 2},                            {"Gear4", nullptr, 3},
    {"Gear5", nullptr, 4},                            {"Gear6", nullptr, 5},
    {"Acceleration", &TCcSetup::Acceleration, -1},   {"TrackGrip", &TCcSetup::TrackGrip, -1},
    {"AirResistance", &TCcSetup::AirResistance, -1}, {"BrakeBalance", &TCcSetup::BrakeBalance, -1},
};

std::uint8_t FieldOf(const TCcSetup& setup, const TField& field) {
    return field.Gear >= 0 ? setup.Gears[static_cast<std::size_t>(field.Gear)] : setup.*field.Member;
}

// The writable twin of the overload above: it returns a reference into setup, so assigning to the
// result changes the field itself.
std::uint8_t& FieldOf(TCcSetup& setup, const TField& field) {
    return field.Gear >= 0 ? setup.Gears[static_cast<std::size_t>(field.Gear)] : setup.*field.Member;
}

// A byte that matches no compound has a negative position, which must not reach the name table as
// an index; the text then gives the raw byte instead.
std::string CompoundText(std::uint8_t stored) {
    const int position = trackfile::CompoundPosition(stored);
    return position < 0 ? "(none, byte " + std::to_string(stored) + ")"
                        : std::string(trackfile::kCompoundNames[static_cast<std::size_t>(position)]);
}

// The computer cars' setup region of a track file.
class SetupRegion : public TrackRegion {
public:
    bool Read(const std::filesystem::path& file, model::Messages& messages) override {
        const std::optional<app::TCcSetupEntry> read = app::ReadCcSetupFile(file, messages);
        // On failure setup_ stays as it was, and the caller learns of it from the return value.
        if (read) {
            setup_ = read->Setup;
        }
        return read.has_value();
    }

    // An unknown key or a bad value throws before anything is changed or recorded.
    void Assign(const std::string& key, const std::string& value) override {
        if (SameKey(key, "Compound")) {
            for (std::size_t i = 0; i < trackfile::kCompoundNames.size(); ++i) {
                if (SameKey(value, trackfile::kCompoundNames[i])) {
                    // CompoundByte also takes the byte held so far, so its result can depend on
                    // it. The recorded function therefore calls it again with the byte found at
                    // write time, not with the result computed here.
                    setup_.Compound = trackfile::CompoundByte(static_cast<int>(i), setup_.Compound);
                    assigned_.push_back([i](TCcSetup& setup) {
                        setup.Compound = trackfile::CompoundByte(static_cast<int>(i), setup.Compound);
                    });
                    return;
                }
            }
            throw CLI::ValidationError("Compound", "takes A, B, C, D or [unk], not \"" + value + "\"");
        }
        for (const TField& field : kFields) {
            if (SameKey(key, field.Key)) {
                const std::optional<std::uint8_t> number = ByteValue(value);
                if (!number) {
                    throw CLI::ValidationError(field.Key, "takes a number from 0 to 255, not \"" + value + "\"");
                }
                FieldOf(setup_, field) = *number;
                // The reference to field stays valid after the loop because kFields has static
                // storage; the number is captured by value, as the local one ends here.
                assigned_.push_back([&field, value = *number](TCcSetup& setup) { FieldOf(setup, field) = value; });
                return;
            }
        }
        throw CLI::ValidationError("KEY", "unknown field \"" + key +
                                              "\" (FrontWing, RearWing, Gear1-Gear6, Acceleration, TrackGrip, "
                                              "AirResistance, BrakeBalance, Compound)");
    }

    bool Write(const std::string& gameDir, const std::filesystem::path& file, model::Messages& messages,
               const app::TWriteOptions& options) override {
        // The fields named are set in the setup as the file holds it once the game's lock is
        // held; the others keep what is there then.
        const std::optional<app::TCcSetupEntry> written = app::ChangeCcSetupFile(
            gameDir, file,
            [this](const io::Bytes&, TCcSetup& setup) -> std::vector<std::string> {
                // Replayed in the order given, so when a field is named twice the later value
                // wins.
                for (const auto& assign : assigned_) {
                    assign(setup);
                }
                return {};
            },
            messages, options);
        // Takes over the setup that the operation returned, so that Shown then reports that one
        // and not the copy edited in memory.
        if (written) {
            setup_ = written->Setup;
        }
        return written.has_value();
    }

    std::vector<TShownField> Shown() const override {
        std::vector<TShownField> shown;
        for (const TField& field : kFields) {
            const int value = FieldOf(setup_, field);
            shown.push_back({field.Key, value, std::string(field.Key) + ": " + std::to_string(value)});
        }
        // JSON gets null for a byte that names no compound, while the text line still shows the
        // byte.
        shown.push_back({"Compound",
                         trackfile::CompoundPosition(setup_.Compound) < 0
                             ? nlohmann::ordered_json(nullptr)
                             : nlohmann::ordered_json(CompoundText(setup_.Compound)),
                         "Compound: " + CompoundText(setup_.Compound)});
        // The raw byte goes along with an empty text, so its number is there as a value even where
        // Compound is null.
        shown.push_back({"CompoundByte", setup_.Compound, ""});
        return shown;
    }

private:
    TCcSetup setup_;
    // The changes made by Assign, in order, waiting for Write.
    std::vector<std::function<void(TCcSetup&)>> assigned_;
};

} // namespace

void AddSetupCommand(CLI::App& app, TCliContext& context) {
    // The factory builds a fresh region on each call, so recorded assignments do not carry over
    // from one region to another.
    AddTrackPatchCommand(app, context,
                         {"setup", "Print or change the computer cars' setup of a track file",
                          "Fields to change: FrontWing, RearWing, Gear1-Gear6, Acceleration, TrackGrip, "
                          "AirResistance, BrakeBalance (0-255, as shown), Compound (A, B, C, D, [unk])",
                          "the file cannot be read as a track file", app::kCcSetupPatched,
                          [] { return std::make_unique<SetupRegion>(); }});
}

} // namespace circuiteer::cli
