// The reply picture: what a bare successful reply shows of the edit its command changed,
// read from a snapshot written by hand for each case.

#include "daw/snapshot/ReplyPicture.h"

#include <gtest/gtest.h>

namespace reply_picture_tests
{
    // A void result means that the text did not parse, and the text is shown with the failure. The
    // word null cannot go through here, as it gives a void value too.
    juce::var parse (const juce::String& json)
    {
        auto v = juce::JSON::parse (json);
        EXPECT_FALSE (v.isVoid()) << json;
        return v;
    }

    // Returns text, so a command with no picture reads as "null": that is how a void value is
    // written.
    juce::String picture (const juce::String& key, const juce::String& argsJson, const juce::var& snapshot)
    {
        return juce::JSON::toString (editsnapshot::replyPicture (key, parse (argsJson), snapshot), true);
    }

    // Brings a hand-written literal to the same one-line form as picture(). Whole and decimal
    // numbers stay different, so seconds must be written as 2.0, not 2, to match.
    juce::String compact (const juce::String& json)
    {
        return juce::JSON::toString (parse (json), true);
    }

    /** A track object with n clips "c<i>" of one second each, placed i seconds in. */
    juce::var trackWithClips (const juce::String& name, int n)
    {
        juce::Array<juce::var> clips;
        for (int i = 0; i < n; ++i)
            clips.add (parse ("{\"index\":" + juce::String (i) + ",\"name\":\"c" + juce::String (i) + "\",\"start_s\":"
                              + juce::String (i) + ",\"length_s\":1}"));
        // The var returned below takes over this object by reference count. With n = 0 the track
        // still has a clips key, holding an empty list.
        auto* t = new juce::DynamicObject();
        t->setProperty ("name", name);
        t->setProperty ("clips", clips);
        return juce::var (t);
    }

    // Holds tracks and nothing else, so markers, scenes or tempo are missing from such a snapshot.
    juce::var snapshotOf (std::initializer_list<juce::var> tracks)
    {
        auto* s = new juce::DynamicObject();
        s->setProperty ("tracks", juce::Array<juce::var> (tracks));
        return juce::var (s);
    }
}

namespace rpt = reply_picture_tests;

TEST (DawSnapshotReplyPicture, ClipCommandsPictureTheNamedTracksThatExist)
{
    // The second clip sits at position 1 but says index 3, which shows that the stored index is
    // used when there is one.
    const auto snapshot = rpt::parse (R"({"tracks":[
        {"name":"Bass","clips":[{"index":0,"start_s":0.5,"length_s":2,"name":"riff"},
                                {"index":3,"start_s":4,"length_s":1,"name":"","kind":"midi","note_count":12}]},
        {"name":"Keys","clips":[]},
        {"name":"Drums"}]})");

    struct Case { const char* key; const char* args; const char* expected; };
    // Each row is a command key, its arguments and the expected picture. In the first, note_count
    // comes out as notes, and whole seconds such as 4 come out as 4.0. A named track without clips
    // is still listed, with an empty list.
    const Case cases[] = {
        { "clip.move", R"({"track":"Bass","to_track":"Keys"})",
          R"({"clips":{"Bass":[{"clip":0,"start_s":0.5,"length_s":2.0,"name":"riff"},
                               {"clip":3,"start_s":4.0,"length_s":1.0,"kind":"midi","notes":12}],"Keys":[]}})" },
        // The second name is no track: only the first is listed; a repeated name counts once.
        { "clip.move", R"({"track":"Keys","to_track":"Nope","source":"Keys"})", R"({"clips":{"Keys":[]}})" },
        // A track object without "clips" lists nothing; names compare exactly.
        { "midi.quantise", R"({"stem":"Drums","track":"bass"})", R"({"clips":{"Drums":[]}})" },
        // Non-string and empty names are no names.
        { "audio.gain", R"({"track":3,"into":""})", "null" },
        { "clip.move", R"({"track":"Nope","to_track":"Gone"})", "null" },
    };

    for (auto& c : cases)
    {
        const auto got = rpt::picture (c.key, c.args, snapshot);
        // The word null is compared as it stands, because compact() would report it as text that
        // does not parse.
        EXPECT_EQ (got, juce::String (c.expected) == "null" ? juce::String ("null") : rpt::compact (c.expected)) << c.args;
    }
}

TEST (DawSnapshotReplyPicture, LongClipListsAreCutTo48WithTheirTotal)
{
    const auto snapshot = rpt::snapshotOf ({ rpt::trackWithClips ("Long", 60) });
    const auto result = editsnapshot::replyPicture ("take.select", rpt::parse (R"({"track":"Long"})"), snapshot);

    auto* obj = result.getDynamicObject();
    ASSERT_NE (obj, nullptr);
    // The total must come before the lists in the object, and it gives the full 60 although only
    // 48 clips follow.
    EXPECT_EQ (obj->getProperties().getName (0).toString(), "clips_total");
    EXPECT_EQ (result["clips_total"], juce::var (60));
    const auto& list = result["clips"]["Long"];
    ASSERT_EQ (list.size(), 48);
    // The cut keeps the front of the list, clips 0 to 47. Clip i starts at i seconds, so the last
    // one kept starts at 47.
    EXPECT_EQ (list[47]["clip"], juce::var (47));
    EXPECT_EQ (list[47]["start_s"], juce::var (47.0));
}

TEST (DawSnapshotReplyPicture, StartsAndLengthsRoundToMillisecondsTiesToEven)
{
    // 1.23456 s is 1234.56 ms -> 1235; 0.0025 s is 2.5 ms -> 2 (even); 0.0005 s -> 0 (even);
    // 0.0035 s is 3.5 ms -> 4 (even). A missing start reads as 0.
    const auto snapshot = rpt::parse (R"({"tracks":[{"name":"A","clips":[
        {"start_s":1.23456,"length_s":0.0025},{"start_s":0.0005,"length_s":0.0035},{"length_s":2}]}]})");
    // These clips carry no index, so each takes its position in the list: 0, 1 and 2.
    EXPECT_EQ (rpt::picture ("clip.trim", R"({"track":"A"})", snapshot),
               rpt::compact (R"({"clips":{"A":[{"clip":0,"start_s":1.235,"length_s":0.002},
                                               {"clip":1,"start_s":0.0,"length_s":0.004},
                                               {"clip":2,"start_s":0.0,"length_s":2.0}]}})"));
}

TEST (DawSnapshotReplyPicture, TimeCommandsShowListsOrCountsByTheTotal)
{
    // 4 tracks: 20 + 0 + 15 + 15 = 50 clips (below 97): full lists; the empty track is left out.
    const auto few = rpt::snapshotOf ({ rpt::trackWithClips ("A", 20), rpt::trackWithClips ("B", 0),
                                        rpt::trackWithClips ("C", 15), rpt::trackWithClips ("D", 15) });
    // Passes no arguments at all: a time command covers the tracks without being given their
    // names.
    const auto small = editsnapshot::replyPicture ("time.insert", {}, few);
    ASSERT_TRUE (small["clips"].isObject());
    // A, C and D remain. An empty track is dropped here, whereas a clip command that names one
    // lists it as empty.
    EXPECT_EQ (small["clips"].getDynamicObject()->getProperties().size(), 3);
    EXPECT_FALSE (small["clips"].hasProperty ("B"));
    EXPECT_EQ (small["clips"]["A"].size(), 20);

    // 40 + 40 + 0 + 40 = 120: counts only.
    const auto many = rpt::snapshotOf ({ rpt::trackWithClips ("A", 40), rpt::trackWithClips ("B", 40),
                                         rpt::trackWithClips ("C", 0), rpt::trackWithClips ("D", 40) });
    EXPECT_EQ (rpt::picture ("time.delete", "{}", many), rpt::compact (R"({"clip_counts":{"A":40,"B":40,"D":40}})"));

    // 97 exactly is no longer below the line.
    const auto edge = rpt::snapshotOf ({ rpt::trackWithClips ("A", 48), rpt::trackWithClips ("B", 49) });
    // The limit applies to the sum over the tracks: 48 + 49 = 97 already gives counts, so 96 is
    // the largest total shown as lists.
    EXPECT_EQ (rpt::picture ("time.insert", "{}", edge), rpt::compact (R"({"clip_counts":{"A":48,"B":49}})"));

    // With no clips anywhere, or no tracks key, there is no picture at all, not an empty object.
    EXPECT_EQ (rpt::picture ("time.insert", "{}", rpt::snapshotOf ({ rpt::trackWithClips ("A", 0) })), "null");
    EXPECT_EQ (rpt::picture ("time.insert", "{}", rpt::parse ("{}")), "null");
}

TEST (DawSnapshotReplyPicture, ListFamiliesAreCutTo64OrEmpty)
{
    juce::Array<juce::var> markers;
    for (int i = 0; i < 100; ++i)
        markers.add (rpt::parse ("{\"name\":\"m" + juce::String (i) + "\"}"));
    auto* s = new juce::DynamicObject();
    s->setProperty ("markers", markers);
    s->setProperty ("scenes", juce::Array<juce::var> { rpt::parse (R"({"name":"one"})") });
    // The var shares the object behind s and keeps it alive, so the tempo set through s further
    // down appears in this same snapshot.
    const juce::var snapshot (s);

    const auto cut = editsnapshot::replyPicture ("marker.add", {}, snapshot);
    ASSERT_EQ (cut["markers"].size(), 64);
    // The first 64 of the 100 markers are kept, so the last one is m63.
    EXPECT_EQ (cut["markers"][63]["name"].toString(), "m63");

    struct Case { const char* key; const char* expected; };
    // The command's family picks the list, and two families may share one, as section and
    // arrangement do. A list that is missing from the snapshot comes out empty, while a missing
    // tempo, which is no list, gives null.
    const Case cases[] = {
        { "scene.add", R"({"scenes":[{"name":"one"}]})" },
        { "key.add", R"({"key_changes":[]})" },
        { "section.add", R"({"sections":[]})" },
        { "arrangement.copy", R"({"sections":[]})" },
        { "tempo.set", "null" },   // no "tempo" in the snapshot
    };
    for (auto& c : cases)
        EXPECT_EQ (rpt::picture (c.key, "{}", snapshot),
                   juce::String (c.expected) == "null" ? juce::String ("null") : rpt::compact (c.expected)) << c.key;

    s->setProperty ("tempo", rpt::parse (R"({"bpm":120.0,"time_sig":"4/4"})"));
    EXPECT_EQ (rpt::picture ("tempo.set", "{}", snapshot), rpt::compact (R"({"tempo":{"bpm":120.0,"time_sig":"4/4"}})"));
}

TEST (DawSnapshotReplyPicture, DeviceCommandsPictureTheFirstFoundTracksChain)
{
    // Echo has its own index of 2, while Tape has none and takes its position, 1.
    const auto snapshot = rpt::parse (R"({"tracks":[
        {"name":"Vox","kind":"audio","plugins":[{"index":2,"name":"Echo","kind":"vst3"},{"name":"Tape"}],
         "devices":[{"type":"eq","on":true},{"type":"comp"}]},
        {"name":"Bare"}]})");

    // Nope matches no track, so the next name, Vox, is used. Plug-ins keep index, name and kind;
    // devices are cut down to their types.
    EXPECT_EQ (rpt::picture ("device.set", R"({"track":"Nope","from_track":"Vox"})", snapshot),
               rpt::compact (R"({"chain":{"track":"Vox","plugins":[{"index":2,"name":"Echo","kind":"vst3"},
                                                                    {"index":1,"name":"Tape"}],
                                          "devices":["eq","comp"]}})"));
    // A track with neither list still gets a chain, with both lists empty. Only a name that
    // matches no track gives null.
    EXPECT_EQ (rpt::picture ("modifier.add", R"({"track":"Bare"})", snapshot),
               rpt::compact (R"({"chain":{"track":"Bare","plugins":[],"devices":[]}})"));
    EXPECT_EQ (rpt::picture ("plugin.add", R"({"track":"Nope"})", snapshot), "null");
}

TEST (DawSnapshotReplyPicture, StructureCommandsListTheTracks)
{
    const auto snapshot = rpt::parse (R"({"tracks":[
        {"name":"Bass","kind":"audio","output":"bus:low","muted":true},{"name":"bus:low","kind":"bus"},{"name":"X"}]})");
    // Rows keep name, kind and output and drop the rest, such as muted. A key the track lacks is
    // left out instead of being written as null.
    const auto expected = rpt::compact (R"({"tracks":[{"name":"Bass","kind":"audio","output":"bus:low"},
                                                      {"name":"bus:low","kind":"bus"},{"name":"X"}]})");

    for (auto* key : { "track.rename", "track.add", "bus.create", "route.set", "vca.add", "group.fold", "return.add" })
        EXPECT_EQ (rpt::picture (key, "{}", snapshot), expected) << key;

    // Sharing the prefix of a listed command is not enough: track.set_colour gives nothing, and
    // the different case of track.Rename does not match either. A key without a dot gives null as
    // well.
    for (auto* key : { "track.set_colour", "track.Rename", "transport.play", "nofamily" })
        EXPECT_EQ (rpt::picture (key, "{}", snapshot), "null") << key;

    // Even a listed command gives null when the snapshot has no tracks key.
    EXPECT_EQ (rpt::picture ("track.delete", "{}", rpt::parse ("{}")), "null");
}
