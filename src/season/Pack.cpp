/*
 * Builds a season pack in memory from a track set and a game folder, writes it out, and reads one
 * back with its checks. ReadGameTracks gathers the game's own tracks first. BuildPack needs them
 * to decide which slots can be recorded by number and which JAMs can stay out, then fills the
 * manifest and the set side by side and passes the finished archive through ReadPack. ReadPack
 * ties archive entries, manifest and set together, so a change to what BuildPack writes needs a
 * matching change there. Failures leave as io::IoError, and BuildPack gathers the problems of its
 * slots into a single one.
 */
#include "season/Pack.h"

#include "season/Digest.h"
#include "gp2exe/Recognition.h"
#include "io/Archive.h"
#include "io/AtomicFile.h"
#include "io/Errors.h"
#include "io/GameChanges.h"
#include "io/GamePath.h"
#include "model/TrackSetFiles.h"
#include "trackfile/InfoBlock.h"
#include "trackfile/JamCheck.h"
#include "trackfile/TrackCopy.h"


#include <algorithm>
#include <set>

namespace circuiteer::season {

namespace {


// Puts the line break before each line, so the result can follow a sentence ending in a colon; an
// empty list gives an empty text.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += model::kLineBreak + std::string("  ") + line;
    }
    return text;
}

// Returns the stored check words when they equal the ones computed over the content. The length
// test comes first, so content too short to carry check words gives nullopt before any are looked
// for. A track edited without renewing its words gives nullopt too.
std::optional<io::TCheckWords> IntactWords(std::span<const std::uint8_t> content) {
    if (content.size() < io::kMinimumCheckedSize) {
        return std::nullopt;
    }
    const io::TCheckWords stored = io::StoredCheckWords(content);
    if (stored != io::ComputedCheckWords(content)) {
        return std::nullopt;
    }
    return stored;
}

// A candidate for an original: a regular file that reads as a track file with intact words.
std::optional<TOriginalTrack> ReadCandidate(const std::filesystem::path& path, TrackBytes bytes) {
    // symlink_status does not follow links, so a symbolic link is no candidate even when it leads
    // to a good track file.
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(path, ec);
    if (ec || !std::filesystem::is_regular_file(status)) {
        return std::nullopt;
    }
    try {
        io::Bytes content = io::ReadBoundedFile(path, trackfile::kMaxPatchedTrackFileSize, path.string());
        if (trackfile::PatchedTrackFileSizeProblem(static_cast<std::int64_t>(content.size()))) {
            return std::nullopt;
        }
        const auto words = IntactWords(content);
        if (!words) {
            return std::nullopt;
        }
        // The bytes are dropped only after the words have been taken from them. From here on
        // Content is empty, and code that needs the track's data must ask for TrackBytes::Kept.
        if (bytes == TrackBytes::WordsOnly) {
            content = io::Bytes();
        }
        return TOriginalTrack{path, std::move(content), *words};
    } catch (const io::IoError&) {
        // An unreadable candidate counts as absent and is not an error; the slot then falls back
        // on its other candidate or has none.
        return std::nullopt;
    }
}

#ifdef CIRCUITEER_NO_SEASON_PACKS

// The Windows cross build has no libarchive (Debian builds none for MinGW): circuiteer-cli.exe
// makes and reads no season pack (docs/windows.md). Everything else about seasons works there.
[[noreturn]] void NoPacksHere() {
    throw io::IoError("Season packs are not in the Windows build of circuiteer-cli; make and install them "
                      "with the Linux program or the desktop program.");
}

#endif

// Turns a track file name from the set into a plain stem for the pack: "C:\GP2\Monaco 96.dat"
// gives "Monaco_96". Each byte outside letters, digits, "_" and "-" becomes one "_", so a text in
// a multi-byte encoding gets several for one character.
std::string PackTrackName(const std::string& trackFile) {
    // The file's own name without its folders (either separator) and extension.
    std::string base = trackFile.substr(trackFile.find_last_of("/\\:") == std::string::npos
                                            ? 0
                                            : trackFile.find_last_of("/\\:") + 1);
    // Only the last extension goes, and a dot in first place is not taken for one: "a.b.dat" gives
    // "a.b" and then "a_b", while ".dat" keeps its letters and ends as "_dat".
    if (const std::size_t dot = base.rfind('.'); dot != std::string::npos && dot > 0) {
        base.resize(dot);
    }
    std::string safe;
    for (const char c : base) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-';
        safe += plain ? c : '_';
    }
    // With "tracks/" and ".DAT" around it, a stem of 60 makes a name of 71 characters, before any
    // "-2" is added.
    if (safe.size() > 60) {
        safe.resize(60);
    }
    // A name that ends in a separator leaves nothing after it, and an entry name needs a stem.
    return safe.empty() ? "TRACK" : safe;
}

} // namespace

// Tries the plain stem, then numbered ones, until a name is free or is held by equal content. If
// tracks/MONACO.DAT is taken by other bytes, the second pass tries tracks/MONACO-2.DAT. The map is
// finite, so the loop ends.
std::string AddTrackFile(std::map<std::string, io::Bytes>& files, const std::string& trackFile, const io::Bytes& content) {
    const std::string stem = PackTrackName(trackFile);
    for (int copy = 1;; ++copy) {
        const std::string name =
            std::string(kTracksFolder) + "/" + stem + (copy == 1 ? "" : "-" + std::to_string(copy)) + ".DAT";
        // The map's own lookup is case-sensitive, but an archive may not hold two names that
        // differ only in case, so the search compares lowered names entry by entry.
        const auto same = std::find_if(files.begin(), files.end(),
                                       [&](const auto& f) { return io::AsciiLower(f.first) == io::AsciiLower(name); });
        if (same == files.end()) {
            files[name] = content;
            return name;
        }
        if (same->second == content) {
            return name;
        }
    }
}

// The order within Candidates decides the answer: the first entry wins. A slot outside 1 to 16
// makes at() throw std::out_of_range. The pointer leads into Candidates and lasts only as long as
// that list is left unchanged.
const TOriginalTrack* TGameTracks::Original(int slot) const {
    const auto& list = Candidates.at(static_cast<std::size_t>(slot - 1));
    return list.empty() ? nullptr : &list.front();
}

// Compares check words only, so it also works on tracks read with WordsOnly. Each slot is
// represented by what Original returns: where a backup exists, the content is matched against the
// backup and not against the file now in the game folder.
std::optional<int> TGameTracks::OwnTrackSlot(std::span<const std::uint8_t> content, int prefer) const {
    const std::optional<io::TCheckWords> words = IntactWords(content);
    if (!words) {
        return std::nullopt;
    }
    for (int k = 1; k <= model::kSlotCount; ++k) {
        // With prefer 5 the order is 5, 1, 2, 3, 4, 6 and so on to 16: k from 2 to 5 is shifted
        // down by one, and from 6 on it stands for itself, so no slot is tried twice or left out.
        // This needs prefer to lie in 1 to 16.
        const int candidate = k == 1 ? prefer : (k <= prefer ? k - 1 : k); // `prefer` first, then 1 to 16
        if (const TOriginalTrack* original = Original(candidate); original != nullptr && original->Words == *words) {
            return candidate;
        }
    }
    return std::nullopt;
}

// Finds the executable's build first, because the offsets that detection fills in are what the
// track file list is read with. The other overload then does the work on the files.
TGameTracks ReadGameTracks(const io::GameFolder& game, TrackBytes bytes) {
    // Detection reports through a Messages object. This one shows nothing and answers no to every
    // question, so the outcome is taken from Opened and Recognised and reaches the caller as an
    // exception.
    struct Quiet : model::Messages {
        std::string last;
        void Error(const std::string& text) override { last = text; }
        void Information(const std::string&) override {}
        bool Confirm(const std::string&) override { return false; }
    } quiet;
    gp2exe::TGp2Offsets offsets;
    const gp2exe::TDetectResult detect = gp2exe::DetectGp2Version(game.Dir(), offsets, quiet);
    if (!detect.Opened) {
        throw io::IoError(gp2exe::kGp2NotFound + " (" + game.Dir() + ")");
    }
    if (!detect.Recognised) {
        throw io::IoError("GP2.EXE (" + std::to_string(detect.Size) + " bytes) in " + game.Dir() +
                          " is not a version Circuiteer knows, so its track file list cannot be read");
    }
    gp2exe::Gp2TrackFileList names;
    gp2exe::ReadGp2TrackFiles(game.Dir(), offsets, names);
    // The list counts as unread only when every name is empty; a single name is enough to go on,
    // and slots without one get no candidates.
    if (std::all_of(names.begin(), names.end(), [](const std::string& n) { return n.empty(); })) {
        throw io::IoError("The track file list of GP2.EXE in " + game.Dir() + " could not be read");
    }
    return ReadGameTracks(game, names, bytes);
}

// The tests run from what needs no disk access to what does: no name, no game, then reading the
// file. The game's originals are consulted last, for a file that already fits.
TSlotFileState SlotFileState(const std::string& gameDir, int n, const std::string& trackFile,
                             const TGameTracks* originals) {
    if (trackFile.empty()) {
        return {"game's own", "Slot " + std::to_string(n) + " names no track file: the game keeps its own track."};
    }
    if (gameDir.empty()) {
        return {"no game", "No game is chosen to find " + trackFile + " in."};
    }
    const trackfile::TTrackSource source = trackfile::ReadTrackSource(gameDir, n, trackFile);
    if (!source.Problem.empty()) {
        // The source reports one problem text for both cases, so the path decides the state: no
        // path or nothing at it is "missing", anything else was found but does not fit. An error
        // from exists counts as missing.
        std::error_code ec;
        const bool missing = source.Path.empty() || !std::filesystem::exists(source.Path, ec);
        return {missing ? "missing" : "found, does not fit the game", source.Problem};
    }
    TSlotFileState state{"found, fits the game", source.Path.string() + " reads as a track file the game loads."};
    if (originals != nullptr) {
        // Passing n as the preferred slot matters when two slots share the same check words: the
        // track is then reported as this slot's own. A track in slot 7 with the words of slot 3 is
        // described as the game's own track of slot 3.
        if (const std::optional<int> k = originals->OwnTrackSlot(source.Content, n)) {
            state.State += ", game original";
            state.Why += *k == n ? " It is the game's own track of this slot."
                                 : " It is the game's own track of slot " + std::to_string(*k) + ".";
        }
    }
    return state;
}

// The index i is the slot number less one, in the names and in Candidates alike. A name that is
// empty, unsafe or cannot be resolved leaves its slot without candidates and does not stop the
// others.
TGameTracks ReadGameTracks(const io::GameFolder& game, const gp2exe::Gp2TrackFileList& names, TrackBytes bytes) {
    TGameTracks tracks;
    tracks.GameDir = game.Dir();
    tracks.Names = names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i].empty() || !io::IsSafeGameRelativeName(names[i])) {
            continue;
        }
        std::filesystem::path file;
        try {
            file = game.Resolve(names[i]);
        } catch (const io::IoError&) {
            continue;
        }
        std::error_code ec;
        const std::filesystem::path real = io::RealPath(file, ec);
        // The backup is looked up by the file's real path, and only when that path lies inside the
        // game's root; an empty relative path means it does not.
        if (!ec && !io::RelativeInside(real, game.Root()).empty()) {
            // The backup has to be added before the present file, because Original returns the
            // first entry and the present file may have been replaced by another track.
            if (auto backup = ReadCandidate(game.BackupPathOf(real), bytes)) {
                tracks.Candidates[i].push_back(std::move(*backup));
            }
        }
        if (auto present = ReadCandidate(file, bytes)) {
            tracks.Candidates[i].push_back(std::move(*present));
        }
    }
    return tracks;
}

// Works in two stages: a pass over the slots that fills the manifest and the maps of tracks and
// JAMs while collecting problems, then, only if there were none, the encoding, hashing and
// archiving. No file on disk is changed; the caller hands the archive to WritePackFile.
TBuiltPack BuildPack(const TGameTracks& game, const std::filesystem::path& slotFile, const std::string& fingerprint,
                     const std::vector<std::pair<std::string, io::Bytes>>& besideJams) {
#ifdef CIRCUITEER_NO_SEASON_PACKS
    NoPacksHere();
#endif
    model::TrackSet set;
    model::TGameSettings settings;
    std::uint8_t reserved = 0;
    model::LoadTrackSetFiles(slotFile, set, settings, reserved);
    // The header file goes in byte for byte as it is (its first 210 bytes, all a set has).
    io::Bytes header =
        io::ReadBoundedFile(model::CompanionName(slotFile), std::int64_t{1} << 20, model::CompanionName(slotFile).string());
    // ReadPack accepts season.snf at exactly this size, so anything after it is cut off here.
    header.resize(model::kHeaderFileSize);

    // The JAMs every copy of the game has: those its own tracks name.
    std::set<std::string> gameJams;
    // The JAM names come out of the originals' bytes, so the game's tracks must have been read
    // with TrackBytes::Kept.
    for (int k = 1; k <= model::kSlotCount; ++k) {
        if (const TOriginalTrack* original = game.Original(k)) {
            if (const auto names = trackfile::FindJamNames(original->Content)) {
                for (const std::string& name : *names) {
                    // Both gameJams and jamKeys hold keys, not names, so every lookup has to go
                    // through DosNameKey as well.
                    gameJams.insert(io::DosNameKey(name));
                }
            }
        }
    }

    TBuiltPack built;
    TManifest& manifest = built.Manifest;
    manifest.Name = Latin1ToUtf8(set.Name.Str());
    manifest.Description = Latin1ToUtf8(set.Description.Str());
    manifest.Creator = Latin1ToUtf8(set.Creator.Str());
    manifest.Fingerprint = fingerprint;

    std::vector<std::string> problems;
    std::map<std::string, io::Bytes> tracks; // pack name -> content
    std::map<std::string, io::Bytes> jams;   // pack name -> content
    std::set<std::string> jamKeys;
    for (int n = 1; n <= model::kSlotCount; ++n) {
        // A reference into the set: what the loop writes to TrackFile is what EncodeSlotFile later
        // puts into season.set.
        model::TTrackSlot& slot = set.Slot(n);
        TManifestSlot& entry = manifest.Slots[static_cast<std::size_t>(n - 1)];
        entry.Slot = n;
        entry.Circuit = Latin1ToUtf8(slot.Circuit.Str());
        entry.Country = Latin1ToUtf8(slot.Country.Str());
        entry.Laps = slot.Laps;
        // Copied before the field is cleared below. For an empty slot or a game original the field
        // then stays empty, which ReadPack demands of a slot without a pack file.
        const std::string trackFile = slot.TrackFile.Str();
        // Nothing of the packer's own paths goes into the pack: the field is cleared whole.
        slot.TrackFile = {};
        if (trackFile.empty()) {
            continue;
        }
        const std::string where = "Slot " + std::to_string(n) + ": ";
        std::filesystem::path path;
        io::Bytes content;
        try {
            path = io::ResolveTrackFilePath(game.GameDir, trackFile);
            std::error_code ec;
            // Unlike ReadCandidate this follows symbolic links, so a linked track file can be
            // packed.
            const auto status = std::filesystem::status(path, ec);
            if (!std::filesystem::exists(status)) {
                problems.push_back(where + path.string() + " not found");
                continue;
            }
            if (!std::filesystem::is_regular_file(status)) {
                problems.push_back(where + path.string() + " is not a regular file");
                continue;
            }
            // When the size cannot be read, file_size returns the largest unsigned value, which
            // turns into -1 here and so lies below any valid track size.
            const auto size = static_cast<std::int64_t>(std::filesystem::file_size(path, ec));
            if (const auto problem = trackfile::PatchedTrackFileSizeProblem(size)) {
                problems.push_back(where + path.string() + ": " + *problem);
                continue;
            }
            content = io::ReadBoundedFile(path, trackfile::kMaxPatchedTrackFileSize, path.string());
        } catch (const io::IoError& e) {
            problems.push_back(where + e.what());
            continue;
        }

        // One of the game's own tracks: every player has it.
        if (const std::optional<int> original = game.OwnTrackSlot(content, n)) {
            entry.Original = original;
            entry.OriginalWords = game.Original(*original)->Words;
            continue;
        }

        // No list at all is a problem; a list without names is accepted, and the track is packed
        // alone.
        const auto jamNames = trackfile::FindJamNames(content);
        if (!jamNames) {
            problems.push_back(where + path.string() + " has no JAM list; it does not read as a track file");
            continue;
        }
        // A bad JAM does not end the loop, so the final message can name all the bad JAMs of this
        // track. The track itself is then not added.
        bool jamsOk = true;
        for (const std::string& jam : *jamNames) {
            if (jam.empty() || gameJams.contains(io::DosNameKey(jam))) {
                continue;
            }
            const std::string named = where + path.string() + " names the JAM " + jam;
            const trackfile::JamLookup lookup = trackfile::LookUpJam(game.GameDir, jam);
            if (lookup == trackfile::JamLookup::Reserved) {
                problems.push_back(where + path.string() + " names the JAM " + jam +
                                   ", which no track may name: " + *io::ReservedNameProblem(jam));
                jamsOk = false;
                continue;
            }
            // A JAM the track brings along (from beside it, or from its folder of the track
            // library) is the one it races with, even where the game has another of that name.
            if (lookup == trackfile::JamLookup::Missing || lookup == trackfile::JamLookup::Found) {
                const auto beside = std::find_if(besideJams.begin(), besideJams.end(), [&jam](const auto& file) {
                    return io::DosNameKey(file.first) == io::DosNameKey(jam);
                });
                if (beside != besideJams.end()) {
                    std::string packName = beside->first;
                    // Entry names use "/" and EntryNameProblem refuses "\", so "gamejams\x.jam"
                    // has to become "gamejams/x.jam" before the test.
                    std::replace(packName.begin(), packName.end(), '\\', '/');
                    if (const auto problem = EntryNameProblem(packName)) {
                        problems.push_back(named + ", which cannot go into a pack: " + *problem);
                        jamsOk = false;
                    } else if (jamKeys.insert(io::DosNameKey(packName)).second) {
                        jams[packName] = beside->second;
                    }
                    // Skips the game folder's copy whether the JAM was packed or refused.
                    continue;
                }
            }
            if (lookup != trackfile::JamLookup::Found) {
                problems.push_back(named + (lookup == trackfile::JamLookup::Missing
                                                ? ", which is missing in the game folder " + game.GameDir
                                                : ", which leads outside the game folder " + game.GameDir));
                jamsOk = false;
                continue;
            }
            try {
                const std::filesystem::path jamPath = io::ResolveGamePath(game.GameDir, jam);
                // The pack name is the resolved path relative to the game folder, not the spelling
                // found in the track.
                const std::string packName =
                    io::RelativeInside(jamPath, io::GameDirPath(game.GameDir)).generic_string();
                if (const auto problem = EntryNameProblem(packName)) {
                    problems.push_back(named + ", which cannot go into a pack: " + *problem);
                    jamsOk = false;
                    continue;
                }
                if (jamKeys.insert(io::DosNameKey(packName)).second) {
                    jams[packName] = io::ReadBoundedFile(jamPath, kMaxPackEntrySize, jamPath.string());
                }
            } catch (const io::IoError& e) {
                problems.push_back(named + ": " + e.what());
                jamsOk = false;
            }
        }
        if (!jamsOk) {
            continue;
        }

        const std::string packName = AddTrackFile(tracks, trackFile, content);
        entry.TrackFile = packName;
        // The manifest keeps "tracks/MONACO.DAT" and the set gets "tracks\MONACO.DAT". ReadPack
        // makes the same replacement and compares the two exactly.
        std::string gameStyle = packName;
        std::replace(gameStyle.begin(), gameStyle.end(), '/', '\\');
        slot.TrackFile.Assign(gameStyle);
    }
    // Nothing partial is made: a problem in one slot refuses the whole pack.
    if (!problems.empty()) {
        throw io::IoError("The season pack of " + slotFile.string() + " was not written:" + Joined(problems));
    }

    // Has to follow the loop, which has cleared or rewritten every slot's TrackFile.
    const io::Bytes slots = model::EncodeSlotFile(set);
    // The list holds pointers to the contents, not copies, so slots, header and both maps must
    // stay alive and unchanged until WriteArchive returns. The maps iterate in name order, which
    // makes the order of entries repeatable.
    std::vector<std::pair<std::string, const io::Bytes*>> files{{kSlotFileName, &slots}, {kHeaderFileName, &header}};
    for (const auto& [name, content] : tracks) {
        files.emplace_back(name, &content);
    }
    for (const auto& [name, content] : jams) {
        files.emplace_back(name, &content);
    }
    // Runs before season.json joins the list, so the manifest does not list itself; its own hash
    // could not be known while it is being written, and ParseManifest refuses such an entry.
    for (const auto& [name, content] : files) {
        manifest.Files.push_back({name, static_cast<std::int64_t>(content->size()), HexOf(Sha256Of(*content))});
    }
    const std::string json = ManifestJson(manifest);
    const io::Bytes manifestBytes(json.begin(), json.end());
    files.insert(files.begin(), {kManifestName, &manifestBytes});
    built.Archive = io::WriteArchive(files, io::ArchiveFormat::Zip);
    // What we hand out must pass what we accept.
    ReadPack(built.Archive, slotFile.string());
    return built;
}

// An empty GameDir in the located target means that the path lies in no game folder, and plain
// replacement is enough.
void WritePackFile(const std::string& configuredGameDir, const std::filesystem::path& out, const io::Bytes& archive) {
    const io::TWriteTarget target = io::LocateWriteTarget(configuredGameDir, out);
    if (target.GameDir.empty()) {
        io::ReplaceFileContent(out, archive);
        return;
    }
    const io::GameFolder game(target.GameDir);
    // The lock is taken before the change is prepared and handed to Commit. Being declared before
    // changes, it is also released after changes is destroyed.
    const io::FolderLock lock = game.Lock();
    io::GameChanges changes(game);
    changes.Replace(game.Confine(target.Real, out.string()), archive);
    changes.Commit(lock);
}

TPackContents ReadPackFile(const std::filesystem::path& pack) {
#ifdef CIRCUITEER_NO_SEASON_PACKS
    NoPacksHere();
#endif
    // The bound applies while reading, so an oversized file is refused here; ReadPack tests the
    // size again for callers that hold the bytes already.
    const io::Bytes bytes = io::ReadBoundedFile(pack, kMaxPackFileSize, "The season pack " + pack.string());
    return ReadPack(bytes, pack.string());
}

// Checks from the outside in: archive rules, manifest, entries against manifest, sizes of the two
// set files, then each slot. Later steps rely on earlier ones, so their order matters.
TPackContents ReadPack(std::span<const std::uint8_t> archiveBytes, const std::string& packName) {
#ifdef CIRCUITEER_NO_SEASON_PACKS
    (void)archiveBytes;
    (void)packName;
    NoPacksHere();
#else
    const std::string where = "Season pack " + packName;
    // Throws on every call. The code after a call depends on that, for example where an iterator
    // is used right after the test for end().
    const auto refuse = [&](const std::string& what) -> void { throw io::IoError(where + ": " + what); };
    if (archiveBytes.size() > static_cast<std::size_t>(kMaxPackFileSize)) {
        refuse("the file is larger than " + std::to_string(kMaxPackFileSize) + " bytes");
    }
    io::TArchiveRules rules;
    rules.Formats = io::ArchiveFormats::Zip;
    rules.MaxEntries = kMaxPackEntries;
    rules.MaxTotal = kMaxPackTotalSize;
    rules.MaxExpansionRatio = kMaxExpansionRatio;
    rules.Holder = "a season pack";
    rules.NameProblem = [](const std::string& name, bool folder) { return EntryNameProblem(name, folder); };
    // The folder test ignores case, so "TRACKS/x.dat" gets the track file limit too. The manifest
    // may hold 1,048,576 bytes and any other entry 4,194,304.
    rules.EntryBound = [](const std::string& name) {
        const bool track = io::AsciiLower(name).starts_with(std::string(kTracksFolder) + "/");
        const std::int64_t limit = track ? trackfile::kMaxPatchedTrackFileSize
                                   : name == kManifestName ? static_cast<std::int64_t>(kMaxManifestSize)
                                                           : kMaxPackEntrySize;
        return std::make_pair(limit, std::to_string(limit) + " bytes, the most " +
                                         (track ? std::string("a track file the game loads")
                                                : std::string("such an entry may")) +
                                         " hold");
    };
    io::TArchiveContents archive = io::ReadArchive(archiveBytes, where, rules);

    TPackContents contents;
    contents.PackName = packName;
    std::optional<std::string> manifestText;
    for (io::TArchiveFile& file : archive.Files) {
        // The manifest is kept apart from Files, so the later search for unlisted entries does not
        // meet it.
        if (file.Name == kManifestName) {
            manifestText = std::string(file.Content.begin(), file.Content.end());
        } else {
            contents.Files.emplace(file.Name, std::move(file.Content));
        }
    }
    if (!manifestText) {
        refuse(std::string("it holds no ") + kManifestName + " (the manifest)");
    }
    contents.Manifest = ParseManifest(*manifestText, where + ": " + kManifestName);
    // Moved only after parsing, which reads the text through a view.
    contents.ManifestText = std::move(*manifestText);
    const TManifest& manifest = contents.Manifest;

    // Two passes make the manifest and the archive agree both ways: this one finds listed entries
    // that are absent or differ, the next one finds entries that are not listed.
    std::set<std::string> listed;
    for (const TManifestFile& file : manifest.Files) {
        listed.insert(file.Path);
        const auto it = contents.Files.find(file.Path);
        if (it == contents.Files.end()) {
            refuse("the entry '" + file.Path + "' that the manifest lists is missing");
        }
        // The cheap comparison goes first and gives the clearer message; the hash is computed only
        // for an entry of the right length.
        if (static_cast<std::int64_t>(it->second.size()) != file.Size) {
            refuse("the entry '" + file.Path + "' is " + std::to_string(it->second.size()) +
                   " bytes long; the manifest says " + std::to_string(file.Size));
        }
        // Compares text with text, so the case of the hex digits counts; the manifest's are
        // lower-case.
        if (HexOf(Sha256Of(it->second)) != file.Sha256) {
            refuse("the entry '" + file.Path + "' does not have the SHA-256 the manifest gives");
        }
    }
    for (const auto& [name, content] : contents.Files) {
        if (!listed.contains(name)) {
            refuse("the entry '" + name + "' is not listed in the manifest");
        }
    }

    const auto slotFile = contents.Files.find(kSlotFileName);
    const auto headerFile = contents.Files.find(kHeaderFileName);
    // The manifest checks do not cover this: a manifest that does not list season.set agrees with
    // an archive that lacks it.
    if (slotFile == contents.Files.end()) {
        refuse(std::string("it holds no ") + kSlotFileName);
    }
    if (headerFile == contents.Files.end()) {
        refuse(std::string("it holds no ") + kHeaderFileName);
    }
    // Both lengths are settled before either file is decoded, so the decoders get exactly the
    // sizes they are written for.
    if (slotFile->second.size() != model::kSlotFileSize) {
        refuse(std::string("the entry '") + kSlotFileName + "' is " + std::to_string(slotFile->second.size()) +
               " bytes long, not " + std::to_string(model::kSlotFileSize));
    }
    if (headerFile->second.size() != model::kHeaderFileSize) {
        refuse(std::string("the entry '") + kHeaderFileName + "' is " + std::to_string(headerFile->second.size()) +
               " bytes long, not " + std::to_string(model::kHeaderFileSize));
    }
    // Both files are decoded into the same Set, the slots first and then the header's part.
    model::DecodeSlotFile(slotFile->second, contents.Set);
    model::TGameSettings settings;
    std::uint8_t reserved = 0;
    model::DecodeHeaderFile(headerFile->second, contents.Set, settings, reserved);

    for (int n = 1; n <= model::kSlotCount; ++n) {
        const TManifestSlot& slot = manifest.Slots[static_cast<std::size_t>(n - 1)];
        const std::string inSet = contents.Set.Slot(n).TrackFile.Str();
        const std::string slotWhere = "slot " + std::to_string(n) + ": ";
        // Covers a slot with a game original and an empty one alike: in both, season.set must name
        // no file.
        if (!slot.TrackFile) {
            if (!inSet.empty()) {
                refuse(slotWhere + "season.set names the track file '" + inSet + "', the manifest none");
            }
            continue;
        }
        if (slot.Original) {
            refuse(slotWhere + "the manifest gives both a track file of the pack and the game's own track");
        }
        std::string expected = *slot.TrackFile;
        std::replace(expected.begin(), expected.end(), '/', '\\');
        // The comparison is exact, case included: "tracks/X.DAT" in the manifest needs
        // "tracks\X.DAT" in season.set.
        if (inSet != expected) {
            refuse(slotWhere + "season.set names the track file '" + inSet + "', the manifest '" + *slot.TrackFile + "'");
        }
        if (!contents.Files.contains(*slot.TrackFile)) {
            refuse(slotWhere + "the track file '" + *slot.TrackFile + "' is not in the pack");
        }
    }
    return contents;
#endif
}

} // namespace circuiteer::season
