#pragma once

// What the fuzz targets share: a scratch folder made once per process for the small game
// folders of the targets that look files up (the readers themselves take the input from
// memory), message and file-chooser ports that only keep what they are told, and the check
// that stops on a broken promise.
#include "model/FileChooser.h"
#include "model/Messages.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace circuiteer::fuzz {

// A folder of its own under /dev/shm, or /tmp where there is none (mkdtemp), made on first
// use and removed at exit.
const std::filesystem::path& ScratchDir();

// Replaces `file` with exactly `bytes` (the file is scratch, not a game file).
void WriteScratchFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

// Stops the process with the broken promise's text; libFuzzer saves the input.
[[noreturn]] void Fail(const char* target, const std::string& what);

#define FUZZ_CHECK(condition, target, what)                                                        \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            ::circuiteer::fuzz::Fail(target, std::string(what) + " [" #condition "]");             \
        }                                                                                          \
    } while (false)

class KeptMessages : public model::Messages {
public:
    void Error(const std::string& text) override { errors.push_back(text); }
    void Information(const std::string& text) override { information.push_back(text); }
    bool Confirm(const std::string&) override { return false; }

    std::vector<std::string> errors;
    std::vector<std::string> information;
};

// Answers every dialog with one path.
class FixedChooser : public model::FileChooser {
public:
    explicit FixedChooser(std::string path) : path_(std::move(path)) {}
    std::optional<std::string> ChooseOpen(const model::TFileDialogRequest&) override { return path_; }
    std::optional<std::string> ChooseSave(const model::TFileDialogRequest&) override { return path_; }

private:
    std::string path_;
};

} // namespace circuiteer::fuzz
