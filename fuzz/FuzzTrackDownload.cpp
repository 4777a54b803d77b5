// Any bytes as a downloaded track archive, read from memory, and its tracks and their JAMs
// found without a game: the reader refuses with an IoError, or what it returns keeps its
// promises. Every file read has a name that stays inside, "/" between folders, within its
// bound, no two alike regardless of case, none of them a nested archive or program; each track
// is a file of the download that reads as a track the game loads, each of its JAMs named once,
// with a safe name outside CIRCBACK, taken from the very file it names or missing; readmes are
// files of the download within their bound; and a download without a track says so.
#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include "io/Archive.h"
#include "io/Errors.h"
#include "io/GameChanges.h"
#include "io/GamePath.h"
#include "library/Download.h"
#include "trackfile/InfoBlock.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace circuiteer::fuzz {

namespace {

constexpr const char* kTarget = "FuzzTrackDownload";
constexpr const char* kWhere = "Track archive fuzz.zip";

const library::TDownloadFile* FileNamed(const library::TDownload& download, const std::string& name) {
    const auto it = std::find_if(download.Files.begin(), download.Files.end(),
                                 [&](const library::TDownloadFile& file) { return file.Name == name; });
    return it == download.Files.end() ? nullptr : &*it;
}

void CheckFiles(const library::TDownload& download) {
    FUZZ_CHECK(download.Source == "fuzz.zip", kTarget, "the download's name");
    FUZZ_CHECK(!download.Kind.empty(), kTarget, "a download of no kind");
    FUZZ_CHECK(download.Files.size() <= library::kMaxDownloadEntries, kTarget, "more files than a download may hold");
    std::vector<std::string> names;
    std::int64_t total = 0;
    for (const library::TDownloadFile& file : download.Files) {
        FUZZ_CHECK(!io::UnsafeEntryNameProblem(file.Name), kTarget, "a file whose name leads out: " + file.Name);
        FUZZ_CHECK(file.Name.find('\\') == std::string::npos, kTarget, "a name with a backslash: " + file.Name);
        FUZZ_CHECK(!file.Name.empty() && file.Name.back() != '/', kTarget, "a folder read as a file: " + file.Name);
        FUZZ_CHECK(static_cast<std::int64_t>(file.Content.size()) <= library::kMaxDownloadEntry, kTarget,
                   "a file over its bound");
        total += static_cast<std::int64_t>(file.Content.size());
        names.push_back(file.Name);
    }
    FUZZ_CHECK(total <= library::kMaxDownloadTotal, kTarget, "a download over its bound");
    FUZZ_CHECK(!io::CaseConflict(names), kTarget, "two files alike regardless of case");
    for (const std::string& left : download.LeftOut) {
        // "extra/tools.zip (a nested archive)": the name before " (".
        const std::string name = left.substr(0, left.rfind(" ("));
        FUZZ_CHECK(FileNamed(download, name) == nullptr, kTarget, "a file left out and read: " + name);
    }
}

void CheckFound(const library::TDownload& download, const library::TFoundTracks& found) {
    FUZZ_CHECK(!found.Tracks.empty() || !found.Problems.empty(), kTarget, "neither a track nor a problem");
    for (const std::string& problem : found.Problems) {
        FUZZ_CHECK(problem.rfind(kWhere, 0) == 0, kTarget, "a problem that does not name the download: " + problem);
    }
    std::set<std::string> trackEntries;
    for (const library::TDownloadTrack& track : found.Tracks) {
        const library::TDownloadFile* file = FileNamed(download, track.Entry);
        FUZZ_CHECK(file != nullptr, kTarget, "a track that is no file of the download: " + track.Entry);
        FUZZ_CHECK(file->Content == track.Content, kTarget, "a track's content differs from its file's");
        FUZZ_CHECK(trackEntries.insert(track.Entry).second, kTarget, "one file taken as two tracks");
        FUZZ_CHECK(library::LooksLikeTrackFile(track.Content), kTarget, "a track that does not read as one");
        FUZZ_CHECK(static_cast<std::int64_t>(track.Content.size()) >= trackfile::kMinTrackFileSize &&
                       static_cast<std::int64_t>(track.Content.size()) <= trackfile::kMaxPatchedTrackFileSize,
                   kTarget, "a track of a size the game does not load");
        FUZZ_CHECK(!track.FileName.empty() && track.FileName.find('/') == std::string::npos &&
                       track.Entry.size() >= track.FileName.size() &&
                       track.Entry.compare(track.Entry.size() - track.FileName.size(), std::string::npos,
                                           track.FileName) == 0,
                   kTarget, "a track's file name is not its entry's: " + track.FileName);
        std::set<std::string> keys;
        for (const library::TTrackJam& jam : track.Jams) {
            FUZZ_CHECK(!jam.GameName.empty(), kTarget, "a JAM without a name");
            FUZZ_CHECK(keys.insert(io::DosNameKey(jam.GameName)).second, kTarget, "a JAM named twice: " + jam.GameName);
            FUZZ_CHECK(io::IsSafeGameRelativeName(jam.GameName), kTarget, "a JAM leading out: " + jam.GameName);
            FUZZ_CHECK(!io::ReservedNameProblem(jam.GameName), kTarget, "a JAM of a reserved name: " + jam.GameName);
            // No game was named: a JAM is the download's or missing.
            FUZZ_CHECK(jam.Source == library::JamSource::Download || jam.Source == library::JamSource::Missing,
                       kTarget, "a JAM taken from a game that was not named");
            if (jam.Source == library::JamSource::Download) {
                const library::TDownloadFile* source = FileNamed(download, jam.Entry);
                FUZZ_CHECK(source != nullptr, kTarget, "a JAM from no file of the download: " + jam.Entry);
                FUZZ_CHECK(source->Content == jam.Content, kTarget, "a JAM's content differs from its file's");
            } else {
                FUZZ_CHECK(jam.Entry.empty() && jam.Content.empty(), kTarget, "a missing JAM with content");
            }
        }
    }
    for (const library::TDownloadFile& readme : found.Readmes) {
        const library::TDownloadFile* file = FileNamed(download, readme.Name);
        FUZZ_CHECK(file != nullptr && file->Content == readme.Content, kTarget, "a readme that is no file of the download");
        FUZZ_CHECK(static_cast<std::int64_t>(readme.Content.size()) <= library::kMaxReadmeSize, kTarget,
                   "a readme over its bound");
        FUZZ_CHECK(!trackEntries.contains(readme.Name), kTarget, "a track taken as a readme too");
    }
    for (const std::string& unused : found.Unused) {
        FUZZ_CHECK(FileNamed(download, unused) != nullptr, kTarget, "an unused file that is no file of the download");
        FUZZ_CHECK(!trackEntries.contains(unused), kTarget, "a track said to be unused");
    }
}

} // namespace

int FuzzTrackDownload(const std::uint8_t* data, std::size_t size) {
    try {
        const library::TDownload download = library::ReadDownloadArchive({data, size}, "fuzz.zip");
        CheckFiles(download);
        CheckFound(download, library::FindTracks(download, ""));
    } catch (const io::IoError&) {
    }
    return 0;
}

} // namespace circuiteer::fuzz

CIRCUITEER_FUZZ_ENTRY(FuzzTrackDownload)
