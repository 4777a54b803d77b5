/*
 * Turns a track download, be it an archive, an unpacked folder or a lone track file, into named
 * contents held in memory, then finds the tracks among them and the JAM files each one names.
 * ReadDownload chooses the reader from the file type and the bytes, and each reader stores its
 * names in the one slash-separated form that FindTracks later uses as lookup keys. Tracks are
 * recognised by content, while programs, nested archives and readmes are told by name. The readers
 * refuse a bad source by throwing IoError; FindTracks instead collects what is wrong with single
 * tracks as text, so one bad track does not hide the others.
 */
#include "library/Download.h"

#include "io/Archive.h"
#include "io/Errors.h"
#include "io/GameChanges.h"
#include "io/GamePath.h"
#include "io/System.h"
#include "trackfile/CcSetup.h"
#include "trackfile/JamCheck.h"
#include "trackfile/TrackCopy.h"

#include <algorithm>
#include <map>
#include <set>

namespace circuiteer::library {

namespace {


// "\" and "/" alike, as the game's names and archives made on Windows use either; "." and
// empty components dropped ("./Top/x.jam", as "tar -cf x.tar ./Top" names it, is "Top/x.jam").
std::string Slashed(std::string_view name) {
    // An empty name, "." and "./" all give an empty result, which DownloadRules uses to detect a
    // file without a name. ".." is kept as an ordinary part, so this is no check against leaving
    // the folder.
    std::string out;
    // The bound is <= so that a name ending in a separator still ends cleanly: for "a/" the second
    // pass starts at 2, equal to the size, finds an empty part and moves past the end.
    for (std::size_t at = 0; at <= name.size();) {
        std::size_t end = name.find_first_of("/\\", at);
        if (end == std::string_view::npos) {
            end = name.size();
        }
        const std::string_view part = name.substr(at, end - at);
        if (!part.empty() && part != ".") {
            out += (out.empty() ? "" : "/") + std::string(part);
        }
        at = end + 1;
    }
    return out;
}

// Empty when the name ends in a separator, since nothing follows the last one.
std::string LeafOf(std::string_view name) {
    const std::size_t slash = name.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

// The lower-case extension with its dot, taken from the last component only, so a dot in a folder
// name does not count: "v1.2/README" gives "", "a/X.TAR.GZ" gives ".gz" and ".nfo" gives ".nfo".
std::string ExtensionOf(std::string_view name) {
    const std::string leaf = LeafOf(name);
    const std::size_t dot = leaf.rfind('.');
    return dot == std::string::npos ? std::string() : io::AsciiLower(leaf.substr(dot));
}

// What a download holds that Circuiteer never unpacks: archives inside it, and programs.
std::optional<std::string> LeftOutKind(std::string_view name) {
    // The entries must be lower case with their dot, as ExtensionOf returns them. The decision
    // rests on the name alone, so it can be made before any content is read.
    static const std::set<std::string> archives{".zip", ".7z",  ".rar", ".arj", ".lzh", ".lha", ".gz",
                                                ".tgz", ".tar", ".bz2", ".xz",  ".cab", ".ace", ".gp2season"};
    static const std::set<std::string> programs{".exe", ".com", ".bat", ".cmd", ".dll", ".pif", ".scr",
                                                ".msi", ".sh",  ".vbs", ".ps1", ".jar", ".app", ".lnk"};
    const std::string extension = ExtensionOf(name);
    if (archives.contains(extension)) {
        // FindTracks recognises nested archives by this exact text at the end of a LeftOut line,
        // so the two must change together.
        return std::string("a nested archive");
    }
    if (programs.contains(extension)) {
        return std::string("a program");
    }
    return std::nullopt;
}

// Either the extension or the start of the file name is enough: "Docs/notes.TXT" and "ReadMe.1st"
// both count, but "my_readme.jam" does not.
bool IsReadme(std::string_view name) {
    static const std::set<std::string> texts{".txt", ".nfo", ".md", ".doc", ".rtf", ".diz"};
    const std::string leaf = io::AsciiLower(LeafOf(name));
    return texts.contains(ExtensionOf(name)) || leaf.starts_with("readme") || leaf.starts_with("gp2form");
}

// The readme first: the community's form, then files called readme, then the others by name.
int ReadmeRank(std::string_view name) {
    const std::string leaf = io::AsciiLower(LeafOf(name));
    return leaf.starts_with("gp2form") ? 0 : leaf.starts_with("readme") ? 1 : 2;
}

// The limits under which ReadDownloadArchive unpacks. They use the same constants for entry count,
// entry size and total as ReadFolder, so a download is held to the same bounds whether or not the
// player unpacked it first.
io::TArchiveRules DownloadRules() {
    io::TArchiveRules rules;
    rules.Formats = io::ArchiveFormats::Downloads;
    rules.MaxEntries = kMaxDownloadEntries;
    rules.MaxTotal = kMaxDownloadTotal;
    rules.MaxExpansionRatio = 200;
    rules.Holder = "a track archive";
    // The bound is the same for each entry, whatever its name; the text is the matching
    // explanation for a message.
    rules.EntryBound = [](const std::string&) {
        return std::make_pair(kMaxDownloadEntry, std::to_string(kMaxDownloadEntry) + " bytes, the most a file of a "
                                                                                      "track archive may hold");
    };
    // The same test that ReadDownloadArchive applies again to the skipped names to say why each
    // was left out.
    rules.Skip = [](const std::string& name) { return LeftOutKind(name).has_value(); };
    // A file named "." (or "./", "a/./"): nothing is left of it once "." and empty parts go.
    rules.NameProblem = [](const std::string& name, bool folder) -> std::optional<std::string> {
        // Only files are refused for this: a folder entry such as "./" is common in tar archives
        // and harmless, as it carries no content.
        if (!folder && Slashed(name).empty()) {
            return std::string("a name that names no file");
        }
        return std::nullopt;
    };
    return rules;
}

std::string Where(const std::filesystem::path& source) { return "Track archive " + source.string(); }

} // namespace

// Kind is a plain string: "folder" and "track file" are the literals set by ReadFolder and
// ReadLoneTrack, and any other value is taken as an archive format. A changed literal would
// silently turn the title into "Track archive".
std::string DownloadTitle(const TDownload& download) {
    return (download.Kind == "folder"       ? "Track folder "
            : download.Kind == "track file" ? "Track file "
                                            : "Track archive ") +
           download.Source.string();
}

// Tells the kinds apart by the same literals as DownloadTitle.
std::string DownloadPlace(const TDownload& download) {
    return download.Kind == "folder" ? "folder" : download.Kind == "track file" ? "track's folder" : "archive";
}

namespace {

// A folder the player unpacked, read as an archive would be.
TDownload ReadFolder(const std::filesystem::path& folder) {
    const std::string where = "Track folder " + folder.string();
    // Always throws, so the code after a call to it can rely on the refused condition being
    // absent.
    const auto refuse = [&](const std::string& what) -> void { throw io::IoError(where + ": " + what); };
    TDownload download;
    download.Source = folder;
    download.Kind = "folder";
    // Holds folders and left-out files as well as the files read, because both the entry limit and
    // the check for names differing only in case cover all of them.
    std::vector<std::string> names;
    std::int64_t total = 0;
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(folder, std::filesystem::directory_options::none, ec);
    if (ec) {
        refuse("it cannot be read: " + ec.message());
    }
    for (const std::filesystem::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec) {
            refuse("it cannot be read: " + ec.message());
        }
        // Names are relative to the chosen folder, whose own name is not part of them: choosing
        // "dl" with "dl/Top/x.jam" in it gives "Top/x.jam".
        const std::string name = io::sys::Utf8Of(it->path().lexically_relative(folder));
        const std::string generic = Slashed(name);
        const std::string entryWhere = "the file '" + generic + "'";
        // Tested before the entry is added, so exactly kMaxDownloadEntries entries are accepted
        // and the next one is refused. Folders count too.
        if (names.size() >= kMaxDownloadEntries) {
            refuse("it holds more than " + std::to_string(kMaxDownloadEntries) + " files");
        }
        // symlink_status looks at the link itself. With status a link would pass as the file or
        // folder it points to, and content from outside the chosen folder could be taken in.
        const auto status = it->symlink_status(ec);
        if (std::filesystem::is_symlink(status)) {
            refuse(entryWhere + " is a link; Circuiteer takes only files and folders from a track folder");
        }
        if (std::filesystem::is_directory(status)) {
            // The trailing slash marks the name as a folder for the case check below.
            names.push_back(generic + "/");
            continue;
        }
        if (!std::filesystem::is_regular_file(status)) {
            refuse(entryWhere + " is a special file; Circuiteer takes only files and folders from a track folder");
        }
        names.push_back(generic);
        // Comes after the name is recorded but before the read, so a left-out file counts as an
        // entry and can cause a case conflict, yet its size does not matter.
        if (const auto kind = LeftOutKind(generic)) {
            download.LeftOut.push_back(generic + " (" + *kind + ")");
            continue;
        }
        io::Bytes content = io::ReadBoundedFile(it->path(), kMaxDownloadEntry, where + ": " + generic);
        total += static_cast<std::int64_t>(content.size());
        // Checked after each file, so at most one file beyond the limit, itself bounded by
        // kMaxDownloadEntry, is in memory when the folder is refused.
        if (total > kMaxDownloadTotal) {
            refuse(entryWhere + " takes the whole over " + std::to_string(kMaxDownloadTotal) +
                   " bytes, the most a track download may hold");
        }
        download.Files.push_back({generic, std::move(content)});
    }
    // Names are looked up without regard to case in FindTracks, and two files such as "A.jam" and
    // "a.jam", possible on a case-sensitive file system, would be indistinguishable there.
    if (const auto conflict = io::CaseConflict(names)) {
        refuse("the files '" + conflict->first + "' and '" + conflict->second +
               "' have the same name regardless of case");
    }
    return download;
}

// A lone track file, with the JAMs it names that lie beside it (under their game-relative
// name in its folder or the one above, else by their file name in its folder) and the readmes
// of its folder.
TDownload ReadLoneTrack(const std::filesystem::path& file, io::Bytes content) {
    TDownload download;
    download.Source = file;
    download.Kind = "track file";
    // Made absolute first because a bare file name has an empty parent path, which could not be
    // searched.
    const std::filesystem::path folder = std::filesystem::absolute(file).parent_path();
    const std::string own = io::sys::Utf8Of(file.filename());
    // Lower-case names already in the download, starting with the track's own, so that a file
    // found both as a JAM and as a readme, or named twice by the track, is added once.
    std::set<std::string> taken{io::AsciiLower(own)};
    // The window is cut to the content's size because span::last must not be asked for more
    // elements than there are.
    const std::size_t tail = std::min<std::size_t>(content.size(), trackfile::kJamTailWindow);
    // Must run before the content is moved into Files on the next line.
    const auto names = trackfile::FindJamNames(std::span(content).last(tail));
    download.Files.push_back({own, std::move(content)});
    for (const std::string& name : names.value_or(std::vector<std::string>{})) {
        if (name.empty() || !io::IsSafeGameRelativeName(name) || io::ReservedNameProblem(name)) {
            continue; // FindTracks names it
        }
        // Found as Export All finds a JAM beside a track from elsewhere; kept under the name the
        // track gives it, so FindTracks matches it by its path.
        if (const auto beside = trackfile::FindJamBesideTrack(folder, name);
            beside && taken.insert(io::AsciiLower(Slashed(name))).second) {
            download.Files.push_back({Slashed(name), io::ReadBoundedFile(*beside, kMaxDownloadEntry, beside->string())});
        }
    }
    std::error_code ec;
    // Readmes are extras, so an error while listing the folder ends the search quietly and the
    // track is still returned.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string leaf = io::sys::Utf8Of(it->path().filename());
        std::error_code sec;
        // Links and oversized readmes are passed over, not refused. If the size cannot be read,
        // file_size returns the largest possible value and the file is passed over as well. The
        // insert comes last so that a rejected file does not claim its name.
        if (IsReadme(leaf) && std::filesystem::is_regular_file(it->symlink_status(sec)) &&
            it->file_size(sec) <= static_cast<std::uintmax_t>(kMaxReadmeSize) && taken.insert(io::AsciiLower(leaf)).second) {
            download.Files.push_back({leaf, io::ReadBoundedFile(it->path(), kMaxReadmeSize, it->path().string())});
        }
    }
    return download;
}

} // namespace

// JAMs that FindTracks reported as a problem are not in Jams, so they are not counted here.
int TDownloadTrack::JamsMissing() const {
    return static_cast<int>(
        std::count_if(Jams.begin(), Jams.end(), [](const TTrackJam& jam) { return jam.Source == JamSource::Missing; }));
}

std::string JamSourceText(JamSource source) {
    switch (source) {
    case JamSource::Download:
        return "from the download";
    case JamSource::GameDiffers:
        return "from the download (the game has another file of that name)";
    case JamSource::Game:
        return "the game has it";
    case JamSource::Missing:
        // Leaves the switch for the final return, which also answers for a value outside the
        // enumerators.
        break;
    }
    return "missing";
}

TDownload ReadDownloadArchive(std::span<const std::uint8_t> archive, const std::filesystem::path& name) {
    io::TArchiveContents contents = io::ReadArchive(archive, Where(name), DownloadRules());
    TDownload download;
    download.Source = name;
    download.Kind = io::ArchiveKindOf(archive);
    // Keeps Kind from being empty.
    if (download.Kind.empty()) {
        download.Kind = "archive";
    }
    for (io::TArchiveFile& file : contents.Files) {
        // Names are brought to the common form here, since FindTracks splits its keys at "/" only
        // and would not see a folder in "Top\x.jam".
        download.Files.push_back({Slashed(file.Name), std::move(file.Content)});
    }
    for (const std::string& skipped : contents.Skipped) {
        download.LeftOut.push_back(Slashed(skipped) + " (" + LeftOutKind(skipped).value_or("left out") + ")");
    }
    return download;
}

TDownload ReadDownload(const std::filesystem::path& source) {
    std::error_code ec;
    // Follows links, so the source itself may be a link to a file or folder, unlike the entries
    // inside a track folder.
    const auto status = std::filesystem::status(source, ec);
    if (!std::filesystem::exists(status)) {
        throw io::IoError(source.string() + " not found");
    }
    if (std::filesystem::is_directory(status)) {
        return ReadFolder(source);
    }
    if (!std::filesystem::is_regular_file(status)) {
        throw io::IoError(source.string() + " is neither a file nor a folder");
    }
    io::Bytes bytes = io::ReadBoundedFile(source, kMaxDownloadSize, Where(source));
    // Known archive formats are ruled out first, so the track test sees only bytes without an
    // archive's signature. What is neither goes to the archive reader.
    if (io::ArchiveKindOf(bytes).empty() && static_cast<std::int64_t>(bytes.size()) <= trackfile::kMaxTrackFileSize &&
        LooksLikeTrackFile(bytes)) {
        return ReadLoneTrack(source, std::move(bytes));
    }
    return ReadDownloadArchive(bytes, source);
}

// Decides by size, by at least one name ending in ".jam" near the end and, for sizes the game can
// load, by the file's shape. Both size limits are inclusive.
bool LooksLikeTrackFile(std::span<const std::uint8_t> content) {
    if (static_cast<std::int64_t>(content.size()) < trackfile::kMinTrackFileSize ||
        static_cast<std::int64_t>(content.size()) > trackfile::kMaxTrackFileSize) {
        return false;
    }
    const std::size_t tail = std::min<std::size_t>(content.size(), trackfile::kJamTailWindow);
    const auto names = trackfile::FindJamNames(content.last(tail));
    if (!names || std::none_of(names->begin(), names->end(),
                               [](const std::string& n) { return ExtensionOf(n) == ".jam"; })) {
        return false;
    }
    // Accepted before the shape test so that the player learns the track is too large; a false
    // here would list it as an unused file.
    if (static_cast<std::int64_t>(content.size()) > trackfile::kMaxPatchedTrackFileSize) {
        return true; // a track the game would not load: FindTracks says so
    }
    return trackfile::TrackFileShapeProblems(content).empty();
}

// Matches each track's JAM names against the download first and the game folder second. An empty
// gameDir means no game to compare with, so a JAM not in the download is then missing.
TFoundTracks FindTracks(const TDownload& download, const std::string& gameDir) {
    TFoundTracks found;
    const std::string where = DownloadTitle(download);
    // Each file by its lower-case name, and by that name below its first folder.
    std::map<std::string, std::vector<std::size_t>> exact;
    std::map<std::string, std::vector<std::size_t>> underTop;
    std::map<std::string, std::vector<std::size_t>> byLeaf;
    // Files accounted for as a track or a JAM; the rest become readmes or unused files at the end.
    std::vector<bool> used(download.Files.size(), false);
    for (std::size_t i = 0; i < download.Files.size(); ++i) {
        const std::string key = io::AsciiLower(download.Files[i].Name);
        exact[key].push_back(i);
        if (const std::size_t slash = key.find('/'); slash != std::string::npos) {
            underTop[key.substr(slash + 1)].push_back(i);
        }
        byLeaf[io::AsciiLower(LeafOf(key))].push_back(i);
    }

    std::map<std::string, io::Bytes> gameFiles; // the game's JAMs, read once
    // Gives the game's file of that name, or null when there is no game folder or the lookup does
    // not find it. The pointer stays valid through later calls, as inserting into a std::map does
    // not move its elements.
    const auto gameContent = [&](const std::string& name) -> const io::Bytes* {
        if (gameDir.empty() || trackfile::LookUpJam(gameDir, name) != trackfile::JamLookup::Found) {
            return nullptr;
        }
        const std::string key = io::DosNameKey(name);
        auto it = gameFiles.find(key);
        if (it == gameFiles.end()) {
            const std::filesystem::path path = io::ResolveGamePath(gameDir, name);
            it = gameFiles.emplace(key, io::ReadBoundedFile(path, kMaxDownloadEntry, path.string())).first;
        }
        return &it->second;
    };

    for (std::size_t i = 0; i < download.Files.size(); ++i) {
        const TDownloadFile& file = download.Files[i];
        if (!LooksLikeTrackFile(file.Content)) {
            continue;
        }
        // Set before the size check, so a track that is too large appears only as a problem and
        // not also as unused.
        used[i] = true;
        const std::string entryWhere = where + ": the track file '" + file.Name + "'";
        if (static_cast<std::int64_t>(file.Content.size()) > trackfile::kMaxPatchedTrackFileSize) {
            found.Problems.push_back(entryWhere + " is " + std::to_string(file.Content.size()) +
                                     " bytes long, more than the 62000 bytes of the largest track file the game loads");
            continue;
        }
        TDownloadTrack track;
        track.Entry = file.Name;
        track.FileName = LeafOf(file.Name);
        track.Content = file.Content;
        track.Info = trackfile::PreviewInfoOfContent(file.Content);
        const std::size_t tail = std::min<std::size_t>(file.Content.size(), trackfile::kJamTailWindow);
        const auto names = trackfile::FindJamNames(std::span(file.Content).last(tail));
        std::set<std::string> seen;
        for (const std::string& name : names.value_or(std::vector<std::string>{})) {
            // Names that are the same file to DOS are handled once, so a repeated bad name is
            // reported once too.
            if (name.empty() || !seen.insert(io::DosNameKey(name)).second) {
                continue;
            }
            if (const auto reserved = io::ReservedNameProblem(name)) {
                found.Problems.push_back(entryWhere + " names the JAM " + name + ", which no track may name: " + *reserved);
                continue;
            }
            if (!io::IsSafeGameRelativeName(name)) {
                found.Problems.push_back(entryWhere + " names the JAM " + name +
                                         ", which leads out of the game folder");
                continue;
            }
            // Lower case and slash-separated, to equal the index keys.
            const std::string key = io::AsciiLower(Slashed(name));
            std::vector<std::size_t> matches;
            // Both path indexes are searched and their matches joined, so a file at the top and
            // another in a first folder are compared with each other instead of one winning
            // unseen. One file cannot appear twice, as its keys in the two indexes differ.
            for (const auto* index : {&exact, &underTop}) {
                if (const auto it = index->find(key); it != index->end()) {
                    matches.insert(matches.end(), it->second.begin(), it->second.end());
                }
            }
            // The bare file name is a last resort, used only when no path fits; it finds JAMs
            // packed flat or in differently named folders.
            if (matches.empty()) {
                if (const auto it = byLeaf.find(io::AsciiLower(LeafOf(key))); it != byLeaf.end()) {
                    matches = it->second;
                }
            }
            TTrackJam jam;
            jam.GameName = name;
            bool twins = false;
            // Copies with equal content are no conflict. Comparing each with the first is enough,
            // as all equal to it are equal to each other.
            for (const std::size_t m : matches) {
                if (download.Files[m].Content != download.Files[matches.front()].Content) {
                    found.Problems.push_back(entryWhere + " names the JAM " + name + ", which matches two different files: '" +
                                             download.Files[matches.front()].Name + "' and '" + download.Files[m].Name + "'");
                    twins = true;
                    break;
                }
            }
            // The JAM is left out of the track's list and its candidates stay unmarked, but the
            // track itself is still returned beside the problem.
            if (twins) {
                continue;
            }
            const io::Bytes* inGame = gameContent(name);
            if (!matches.empty()) {
                // Marks the identical copies as well, so that they are not listed as unused.
                for (const std::size_t m : matches) {
                    used[m] = true;
                }
                const TDownloadFile& source = download.Files[matches.front()];
                jam.Entry = source.Name;
                // When the game already has the same bytes, Content stays empty and only Entry
                // tells where the download holds it. Content is filled only for Download and
                // GameDiffers.
                if (inGame != nullptr && *inGame == source.Content) {
                    jam.Source = JamSource::Game;
                } else {
                    jam.Source = inGame != nullptr ? JamSource::GameDiffers : JamSource::Download;
                    jam.Content = source.Content;
                }
            } else {
                jam.Source = inGame != nullptr ? JamSource::Game : JamSource::Missing;
            }
            track.Jams.push_back(std::move(jam));
        }
        found.Tracks.push_back(std::move(track));
    }

    // Needs the finished loop above, since a later track may still claim a JAM. A readme over
    // kMaxReadmeSize is listed by name as unused.
    for (std::size_t i = 0; i < download.Files.size(); ++i) {
        const TDownloadFile& file = download.Files[i];
        if (used[i]) {
            continue;
        }
        if (IsReadme(file.Name) && static_cast<std::int64_t>(file.Content.size()) <= kMaxReadmeSize) {
            found.Readmes.push_back(file);
        } else {
            found.Unused.push_back(file.Name);
        }
    }
    // Names break ties within a rank: "b.txt", "readme.txt", "a.txt", "gp2form.txt" become
    // "gp2form.txt", "readme.txt", "a.txt", "b.txt".
    std::stable_sort(found.Readmes.begin(), found.Readmes.end(), [](const TDownloadFile& a, const TDownloadFile& b) {
        return ReadmeRank(a.Name) != ReadmeRank(b.Name) ? ReadmeRank(a.Name) < ReadmeRank(b.Name) : a.Name < b.Name;
    });
    // Skipped when a problem is already recorded: a download whose one track is too large should
    // not also be said to hold none.
    if (found.Tracks.empty() && found.Problems.empty()) {
        std::vector<std::string> nested;
        for (const std::string& left : download.LeftOut) {
            if (left.ends_with("(a nested archive)")) {
                // Cuts the reason off again: "Top/inner.zip (a nested archive)" becomes
                // "Top/inner.zip".
                nested.push_back(left.substr(0, left.size() - std::string(" (a nested archive)").size()));
            }
        }
        std::string inner;
        for (const std::string& name : nested) {
            inner += (inner.empty() ? "" : ", ") + name;
        }
        found.Problems.push_back(
            where + " holds no track file: no file in it reads as one (a track file is 4100 to 62000 bytes and names "
                    "its JAM files near its end)" +
            (nested.empty() ? std::string()
                            : ". It holds " + std::string(nested.size() == 1 ? "an archive" : "archives") +
                                  " inside it, which Circuiteer does not unpack: " + inner +
                                  "; unpack the download and add " + (nested.size() == 1 ? "that archive" : "those archives")));
    }
    return found;
}

} // namespace circuiteer::library
