/*
 * Chooses a slice of a finished snapshot by the part of the command key before the dot, and copies
 * it in shortened form into a new object. Some command families look up the tracks named in the
 * arguments, others take a list from the snapshot's root or sum up its tracks. Lists are cut at
 * fixed limits to keep the answer small. Much of the reading relies on juce::var giving void for a
 * missing key, so absent data needs few checks.
 */
#include "ReplyPicture.h"

#include <cmath>

namespace editsnapshot
{
namespace reply_picture_detail
{
    // Clips listed per track. A named track with more gets its full count under "clips_total".
    constexpr int compactClipLimit = 48;
    constexpr int listLimit = 64;
    constexpr int trackLimit = 128;
    // Compared with the clips of all tracks together: 96 clips are still listed one by one, 97
    // turn the timeline picture into counts per track.
    constexpr int fullListsBelow = 97;

    // The false argument turns off case folding for this lookup only in the sense that "Clip" does
    // not match "clip".
    bool familyIn (const juce::StringArray& list, const juce::String& family)
    {
        return list.contains (family, false);
    }

    // Built on the first call and then shared, as are the three lists below.
    const juce::StringArray& clipFamilies()
    {
        static const juce::StringArray list { "clip", "take", "comp", "midi", "step", "audio" };
        return list;
    }

    const juce::StringArray& deviceFamilies()
    {
        static const juce::StringArray list { "plugin", "rack", "device", "instrument", "sampler", "drum_rack", "modifier" };
        return list;
    }

    const juce::StringArray& structureFamilies()
    {
        static const juce::StringArray list { "group", "bus", "return", "vca", "route" };
        return list;
    }

    // Whole command keys, because the family "track" has no picture of its own; a track command
    // that is not listed here gets void.
    const juce::StringArray& structureKeys()
    {
        static const juce::StringArray list { "track.delete", "track.set_output", "track.add_blank", "track.add_midi",
                                              "track.add_drum_kit", "track.duplicate", "track.rename", "track.add" };
        return list;
    }

    juce::var newObject()   { return juce::var (new juce::DynamicObject()); }

    // The object must come from newObject(), as the pointer is used unchecked. Copies of a
    // juce::var share one object, so a change made here shows through each of them.
    void set (juce::var& object, const juce::Identifier& key, const juce::var& value)
    {
        object.getDynamicObject()->setProperty (key, value);
    }

    /** Seconds to whole milliseconds, ties to even, as the brain's clip tools count them. */
    double roundToMs (const juce::var& seconds)
    {
        // Under the default rounding mode 0.0625 s is 62.5 ms and becomes 62, while 0.1875 s is
        // 187.5 ms and becomes 188. A missing value arrives as void and counts as 0.
        const auto ms = static_cast<int> (std::nearbyint (static_cast<double> (seconds) * 1000.0));
        return ms / 1000.0;
    }

    /** The names the arguments give for tracks, in key order, each once. */
    juce::StringArray namedTracks (const juce::var& args)
    {
        juce::StringArray names;

        // The order of these keys is a priority for chainOfNamedTrack, which stops at the first
        // name that it finds in the snapshot.
        for (auto* key : { "track", "to_track", "from_track", "into", "source", "stem" })
        {
            const auto& value = args[key];

            if (value.isString())
                names.addIfNotAlreadyThere (value.toString());
        }

        return names;
    }

    // The match is exact, including case, and the first of several tracks with the same name wins.
    // The result shares the snapshot's own object, so callers must only read it.
    juce::var findTrack (const juce::var& tracks, const juce::String& name)
    {
        if (name.isEmpty() || ! tracks.isArray())
            return {};

        for (const auto& t : *tracks.getArray())
            if (t.isObject() && t["name"].isString() && t["name"].toString() == name)
                return t;

        return {};
    }

    int clipCount (const juce::var& track)
    {
        const auto& clips = track["clips"];
        return clips.isArray() ? clips.size() : 0;
    }

    // A track without a clip list gives an empty array, not void, so the caller can still show
    // that the track is empty.
    juce::var compactClips (const juce::var& track)
    {
        juce::Array<juce::var> list;
        const auto& clips = track["clips"];

        if (clips.isArray())
        {
            const int n = juce::jmin (clips.size(), compactClipLimit);

            for (int i = 0; i < n; ++i)
            {
                const auto& record = clips[i];
                auto entry = newObject();
                auto* obj = entry.getDynamicObject();
                // Falls back to the place in the list when the record carries no index.
                obj->setProperty ("clip", record.hasProperty ("index") ? record["index"] : juce::var (i));
                obj->setProperty ("start_s", roundToMs (record.hasProperty ("start_s") ? record["start_s"] : juce::var (0)));
                obj->setProperty ("length_s", roundToMs (record["length_s"]));

                // A missing name reads as empty text, so one test covers both cases.
                if (record["name"].toString().isNotEmpty())
                    obj->setProperty ("name", record["name"]);
                if (record.hasProperty ("kind"))
                    obj->setProperty ("kind", record["kind"]);
                if (record.hasProperty ("note_count"))
                    obj->setProperty ("notes", record["note_count"]);

                list.add (entry);
            }
        }

        return list;
    }

    /** A list of at most 64 entries; anything that is not a longer list passes as it is. */
    juce::var cutTo64 (const juce::var& value)
    {
        // A value returned here still shares its array with the snapshot; only a longer list is
        // copied.
        if (! value.isArray() || value.size() <= listLimit)
            return value;

        juce::Array<juce::var> first;

        for (int i = 0; i < listLimit; ++i)
            first.add (value[i]);

        return first;
    }

    // A key missing from the snapshot becomes an empty list instead of void. If the snapshot has
    // no "markers", a marker command is answered with an empty "markers" list, which tells the
    // reader that there are none.
    juce::var listPicture (const juce::var& snapshot, const char* key)
    {
        auto picture = newObject();
        const auto& value = snapshot[key];
        set (picture, key, snapshot.hasProperty (key) ? cutTo64 (value) : juce::var (juce::Array<juce::var>()));
        return picture;
    }

    // Groups the clip lists by track name. Names that match no track are skipped.
    juce::var clipsOfNamedTracks (const juce::var& args, const juce::var& snapshot)
    {
        auto picture = newObject();
        auto perTrack = newObject();
        bool found = false;

        for (const auto& name : namedTracks (args))
        {
            const auto track = findTrack (snapshot["tracks"], name);

            if (! track.isObject())
                continue;

            found = true;
            set (perTrack, name, compactClips (track));

            if (clipCount (track) > compactClipLimit)
                set (picture, "clips_total", clipCount (track));
        }

        // Tests whether a track was met, not whether it had clips: a named track without clips
        // still yields a picture with an empty list, and only unknown names give void.
        if (! found)
            return {};

        set (picture, "clips", perTrack);
        return picture;
    }

    // The tracks must be an array, since the pointer is dereferenced without a check; replyPicture
    // tests this before calling.
    juce::var timelineClips (const juce::var& tracks)
    {
        int total = 0;

        // Counts the clips of every track, including those past the 128 that are listed below, so
        // the choice between lists and counts reflects the whole song.
        for (const auto& t : *tracks.getArray())
            total += clipCount (t);

        const bool fullLists = total < fullListsBelow;
        auto entries = newObject();
        bool any = false;
        const int n = juce::jmin (tracks.size(), trackLimit);

        for (int i = 0; i < n; ++i)
        {
            const auto& track = tracks[i];
            const int count = clipCount (track);

            // Entries are keyed by track name, so a track without one cannot be shown. Empty
            // tracks are dropped to save room.
            if (count == 0 || track["name"].toString().isEmpty())
                continue;

            any = true;
            set (entries, track["name"].toString(), fullLists ? compactClips (track) : juce::var (count));
        }

        if (! any)
            return {};

        auto picture = newObject();
        // The key tells the reader which form follows: lists under "clips", plain numbers under
        // "clip_counts".
        set (picture, fullLists ? "clips" : "clip_counts", entries);
        return picture;
    }

    // Describes one track only, the first named one that exists. If "track" and "to_track" both
    // name existing tracks, the one under "track" is used.
    juce::var chainOfNamedTrack (const juce::var& args, const juce::var& snapshot)
    {
        for (const auto& name : namedTracks (args))
        {
            const auto track = findTrack (snapshot["tracks"], name);

            if (! track.isObject())
                continue;

            juce::Array<juce::var> plugins, devices;
            const auto& pluginList = track["plugins"];
            const int pluginCount = pluginList.isArray() ? juce::jmin (pluginList.size(), listLimit) : 0;

            for (int i = 0; i < pluginCount; ++i)
            {
                const auto& p = pluginList[i];
                auto entry = newObject();
                set (entry, "index", p.hasProperty ("index") ? p["index"] : juce::var (i));
                set (entry, "name", p["name"]);

                if (p.hasProperty ("kind"))
                    set (entry, "kind", p["kind"]);

                plugins.add (entry);
            }

            const auto& deviceList = track["devices"];
            const int deviceCount = deviceList.isArray() ? juce::jmin (deviceList.size(), listLimit) : 0;

            // Only the type is kept. A record without a type still adds a void entry, so the
            // position in this list remains the position in the track's own list.
            for (int i = 0; i < deviceCount; ++i)
                devices.add (deviceList[i]["type"]);

            auto chain = newObject();
            set (chain, "track", name);
            set (chain, "plugins", plugins);
            set (chain, "devices", devices);

            auto picture = newObject();
            set (picture, "chain", chain);
            return picture;
        }

        return {};
    }

    juce::var trackList (const juce::var& tracks)
    {
        juce::Array<juce::var> list;
        const int n = juce::jmin (tracks.size(), trackLimit);

        for (int i = 0; i < n; ++i)
        {
            const auto& track = tracks[i];
            auto entry = newObject();
            set (entry, "name", track["name"]);

            // Copied only when present, so that a missing kind or output does not turn into a void
            // entry.
            for (auto* key : { "kind", "output" })
                if (track.hasProperty (key))
                    set (entry, key, track[key]);

            list.add (entry);
        }

        auto picture = newObject();
        set (picture, "tracks", list);
        return picture;
    }
}

// The tests run from top to bottom and the first match returns. "marker.add" has the family
// "marker", and a key without a dot is its own family.
juce::var replyPicture (const juce::String& commandKey, const juce::var& args, const juce::var& snapshot)
{
    using namespace reply_picture_detail;

    const int dot = commandKey.indexOfChar ('.');
    const auto family = dot < 0 ? commandKey : commandKey.substring (0, dot);
    const auto& tracks = snapshot["tracks"];
    const bool hasTracks = tracks.isArray();

    // No test for a track array is needed here, because findTrack answers void without one.
    if (familyIn (clipFamilies(), family))
        return clipsOfNamedTracks (args, snapshot);

    if (family == "time")
        return hasTracks ? timelineClips (tracks) : juce::var();

    if (family == "marker")
        return listPicture (snapshot, "markers");

    if (family == "tempo")
    {
        if (! snapshot.hasProperty ("tempo"))
            return {};

        auto picture = newObject();
        set (picture, "tempo", snapshot["tempo"]);
        return picture;
    }

    if (family == "key")
        return listPicture (snapshot, "key_changes");

    if (family == "section" || family == "arrangement")
        return listPicture (snapshot, "sections");

    if (family == "scene")
        return listPicture (snapshot, "scenes");

    if (familyIn (deviceFamilies(), family))
        return chainOfNamedTrack (args, snapshot);

    // The family is not enough for this test: "track.rename" is recognised by its whole key, while
    // any command of the family "bus" matches.
    if ((familyIn (structureFamilies(), family) || structureKeys().contains (commandKey, false)) && hasTracks)
        return trackList (tracks);

    return {};
}
}
