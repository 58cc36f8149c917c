#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace soundfactory { struct Plan; }

namespace samplepacks
{
    /** True when the value holds an integer, a 64-bit integer or a finite floating-point
        number. Whenever the value holds a number, it is written to out as a double (also a
        non-finite one, which answers false); any other value, texts included, answers false
        and leaves out untouched. */
    bool isNumber (const juce::var& value, double& out);

    /** One kind of sound a pack holds: its word, its folder under "One Shots", the first
        word of its file names, its family (drums, bass, synth or fx), the MIDI note of its
        pad in a kit (-1 none) with the pad's level against the kick, whether a one-shot of it
        plays one pitch, and whether it comes only as loops. */
    struct Kind
    {
        const char* word;
        const char* oneShotFolder;
        const char* fileWord;
        const char* family;
        int drumNote;
        float kitLevelDb;
        bool pitched;
        bool loopOnly;
    };

    /** The 22 kinds in their fixed order (kick first, impact last). */
    const std::vector<Kind>& kinds();
    /** The kind a word names, trimmed and ignoring case ("808" reads as "boom"); null for
        none. Only the words match. */
    const Kind* kindNamed (const juce::String& text);
    /** The kinds' words in order, joined by ", ". */
    juce::String kindList();

    /** The packs' root: QUORVEL_PACKS_DIR when it is an absolute path, else "Quorvel/Sample
        Packs" in the user's Music folder. Worked out at every call; never created here. */
    juce::File userRoot();

    /** The manifest pack.json of a pack folder, with "sounds" and "instruments" as arrays;
        void and an error text when the file is missing or is not a sample pack's manifest
        (its "quorvel" must read "sample-pack"). Only reads: any thread. */
    juce::var readManifest (const juce::File& folder, juce::String& error);

    /** Writes the manifest as multi-line JSON to pack.json in the pack folder, whole or not
        at all. Creates no folder and does not refresh the listing. */
    bool writeManifest (const juce::File& folder, const juce::var& manifest);

    /** The index of the first entry of the manifest's list (key "sounds" or "instruments")
        whose "name" equals the trimmed name ignoring case; -1 for none. */
    int rowIndex (const juce::var& manifest, const juce::String& list, const juce::String& name);

    /** A name's words joined by "_", for file names. A non-empty leading word (tried with
        "_" read as spaces first, then as given) is dropped from the start when the name
        begins with it as a whole word. */
    juce::String nameWords (const juce::String& name, const juce::String& leadingWord);

    /** The file a manifest path names inside the pack folder, or none (a default File) for
        an empty path, an absolute one, one that starts with "~", and one whose real path
        (".", ".." and links resolved) does not lie inside the pack folder's own. Every read
        and every move, replacement or deletion made on the word of a manifest goes through
        it. */
    juce::File packFile (const juce::File& packFolder, const juce::String& path);

    /** The answer of pack.read: the pack, its sounds (the first 200 summaries), its
        instruments, the files the manifest names that are not there and the audio files it
        does not name, the finished stamp and the kinds. Message thread. */
    juce::var readVar (const juce::File& packFolder, const juce::var& manifest);

    /** The pack-relative paths of the audio files under the pack folder that no entry of
        the manifest names (ignoring case), sorted ignoring case. Links are followed only to
        places inside the pack, each folder at most once through a link, never into a folder
        open above; hidden files are left out. */
    juce::StringArray strays (const juce::File& packFolder, const juce::var& manifest);

    /** What the pack walk hands out for each file: its path inside the pack ("/" between
        folders) and the file to read it by (a followed link's real target). */
    using FileVisitor = std::function<void (const juce::String& relative, const juce::File& file)>;

    /** Every file under the pack folder by the walk `strays` makes, hidden ones included: real
        folders by their own paths, links only to places inside the pack, each folder at most
        once through a link, never into a folder open above. */
    void walkFiles (const juce::File& packFolder, const FileVisitor& visit);

    /** Why a name cannot name a pack, a sound or an instrument (what: "a pack", "a sound",
        "an instrument"); empty when it can. The name is judged trimmed. */
    juce::String nameProblem (const juce::String& name, const juce::String& what);

    /** A new object with every property of the object except the named ones (exact
        names), in their order; an empty object for a value that is no object. */
    juce::var without (const juce::var& object, const juce::StringArray& keys);

    /** One pack of the listing. */
    struct Info
    {
        juce::String name, description;
        juce::File folder;
        int oneShots = 0, loops = 0, instruments = 0;
        bool finished = false;
    };

    /** What one scan of the root found: the packs by name (ignoring case), and the root's
        other folders (not hidden) whose manifest is missing or broken, as found. */
    struct Listing
    {
        std::vector<Info> packs;
        juce::StringArray notPacks;
    };

    /** A pack's listing record from its folder and its manifest as read. */
    Info infoOf (const juce::File& folder, const juce::var& manifest);

    /** Fills a record's description and counts straight from the bytes of a manifest of
        plain text; false, leaving the record as it was, for anything else (which the
        manifest reader then reads). It answers only where the reader would agree. */
    bool skimManifest (const juce::MemoryBlock& bytes, Info& info);

    /** Reads every pack of the root (empty when the root is not a folder). Any thread. */
    Listing scan (const juce::File& root);

    /** The process's listing; empty until the first refresh. Message thread only. */
    Listing& cached();

    /** Scans the current root on a short-lived thread of its own, then, on the message
        thread, replaces the cached listing and calls done (when given). A scan of a root
        that is no longer the root by then is dropped, and done is not called; a scan that
        started before the listing's last replacement (by refresh or another scan) leaves
        the listing as it is, and done is still called. */
    void refreshSoon (std::function<void()> done);

    /** How many background scans (refreshSoon) have reached the message thread, whether
        their result was kept or dropped. Message thread. */
    juce::uint64 scansArrived();

    /** Scans the current root now and replaces the cached listing (message thread). A
        background scan that started before this one no longer replaces what it found. */
    void refresh();

    /** For tests: called on a background scan's thread after it scanned, before its result
        is posted; empty in the program. */
    void setScanHookForTesting (std::function<void()> hook);

    /** A pack's summary: "pack", "description" (when not empty), "one_shots", "loops",
        "instruments" and "finished": true (when finished). */
    juce::var infoVar (const Info& info);

    /** The edit snapshot's "sample_packs": "list" (the first 32 names of the cached
        listing), "total" when there are more. Message thread. */
    juce::var snapshotVar();

    /** The pack folder named (trimmed, ignoring case) that holds a pack.json; none and the
        error (listing the packs after a refresh) when there is none. Message thread. */
    juce::File find (const juce::String& name, juce::String& error);

    /** Makes a pack: its folder under the root (made too when missing) and its first
        manifest, then refreshes the listing; the new folder goes to `folder` when given.
        Empty on success, else why not. Message thread. */
    juce::String create (const juce::String& name, const juce::String& description, juce::File* folder = nullptr);

    /** Takes one sound (when `sound` is not blank) or one instrument out of the pack: its
        files go to the Trash, its entry and the finished stamp leave the manifest, and the
        listing is refreshed; `reply` is then pack.remove's answer. Empty on success, else
        why not (the manifest is then unchanged unless its write failed). Message thread. */
    juce::String remove (const juce::File& packFolder, const juce::String& sound, const juce::String& instrument,
                         juce::var& reply);

    /** A tempo as file names and entries write it: a whole number as an integer ("120"),
        anything else with at most two decimals, trailing zeros dropped ("92.5", "99.25"). */
    juce::String tempoText (double bpm);

    /** Where a pack sound's patch came from, as its entry's "source" reads: "track:" and the
        track, "preset:" and the preset (each with " + patch" when a patch lies over it), or
        "patch" for a bare patch. */
    juce::String sourceText (const soundfactory::Plan& plan);
}
