// The marker, section and tempo commands and track.rename on a headless session; each test
// reads the edit afterwards.
#include "daw/app/StoredIds.h"
#include "daw/session/DawTurnState.h"
#include "engine/model/EditTracksSpecial.h"
#include "engine/model/MarkerManager.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/CoreSessionFixture.h"

namespace te = tracktion::engine;

namespace
{
    /** A host whose focused track follows a rename, as the session window's does, and that
        opens a rename field of its own (noted in `renameFields`). */
    struct MarkerCommandsHost : qtest::KeepingHost
    {
        // Returning true tells the caller that the host took the request over. No name is changed
        // here; the track is only noted.
        bool startRename (const juce::String& track) override
        {
            renameFields.add (track);
            return true;
        }

        juce::StringArray renameFields;

        // Runs after the track has taken its new name, so getName() gives the new one and only
        // `oldName` can still match the focus. The focus is moved before the base host is told, so
        // the base already sees it on the new name.
        void trackRenamed (te::AudioTrack& track, const juce::String& oldName) override
        {
            if (focus == oldName)
                focus = track.getName();

            KeepingHost::trackRenamed (track, oldName);
        }
    };
}

class CoreMarkerCommands : public qtest::SessionTestWith<MarkerCommandsHost>
{
protected:
    // The base makes the session, so the tracks can only be set after it. The tests count on the
    // two being named "Audio 1" and "Audio 2".
    void SetUp() override
    {
        SessionTestWith::SetUp();
        setTrackCount (2);
    }

    // Ends a turn that a test left active, also when the test stopped early. It comes before the
    // base's TearDown because it still needs the session.
    void TearDown() override
    {
        session->turns().active() = false;
        SessionTestWith::TearDown();
    }

    // Expects a refusal and hands back its text. If the command went through, the whole reply is
    // printed and the test goes on, so the caller's comparison fails as well.
    static juce::String errorOf (const juce::var& reply)
    {
        EXPECT_FALSE ((bool) reply["ok"]) << juce::JSON::toString (reply, true);
        return reply["error"].toString();
    }

    static void expectOk (const juce::var& reply)
    {
        EXPECT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply, true);
    }

    /** Each marker as "name@seconds", in list order. */
    juce::StringArray markers()
    {
        juce::StringArray out;

        for (auto* m : edit().getMarkerManager().getMarkers())
            out.add (m->getName() + "@" + juce::String (m->getPosition().getStart().inSeconds(), 3));

        return out;
    }

    // Each section as "name@start-end" in seconds, in list order. Without an arranger track the
    // list is empty, which is no failure.
    juce::StringArray sections()
    {
        juce::StringArray out;

        if (auto* track = edit().getArrangerTrack())
            for (auto* c : track->getClips())
                out.add (c->getName() + "@" + juce::String (c->getPosition().getStart().inSeconds(), 3) + "-"
                         + juce::String (c->getPosition().getEnd().inSeconds(), 3));

        return out;
    }

    // The name of the step that the next undo would take back, so it shows what the latest command
    // recorded.
    juce::String undoName() { return edit().getUndoManager().getUndoDescription(); }
};

TEST_F (CoreMarkerCommands, MarkersAreAddedAtThePlayheadOrWhereAskedAndEachIsOneUndoStep)
{
    // The first marker.add names no position and so lands on this playhead; the second gives its
    // own and ignores it.
    edit().getTransport().setPosition (te::TimePosition::fromSeconds (3.5));
    expectOk (run ("marker.add", R"({"name":"Drop"})"));
    EXPECT_EQ (undoName(), "add marker");
    expectOk (run ("marker.add", R"({"position_s":1})"));

    EXPECT_EQ (errorOf (run ("marker.add", R"({"position_s":-1})")), "marker.add: position_s is before the start of the timeline");

    const auto list = edit().getMarkerManager().getMarkers();
    ASSERT_EQ (list.size(), 2);
    EXPECT_NE (list[0]->getMarkerID(), list[1]->getMarkerID());
    // Drop was added first but stands second: the list is ordered by time, not by when a marker
    // was made.
    EXPECT_EQ (markers()[1], "Drop@3.500");
    EXPECT_NEAR (list[0]->getPosition().getStart().inSeconds(), 1.0, 1e-9);

    // Takes back only the marker at 1 s. The refused add in between left no step of its own, or
    // this undo would have removed nothing and two markers would remain.
    edit().getUndoManager().undo();
    EXPECT_EQ (edit().getMarkerManager().getMarkers().size(), 1);
}

TEST_F (CoreMarkerCommands, MarkersAreRemovedSetAndVisitedByTheirIndex)
{
    EXPECT_EQ (errorOf (run ("marker.remove")), "marker index out of range");   // the index reads -1
    expectOk (run ("marker.add", R"({"position_s":1,"name":"A"})"));
    expectOk (run ("marker.add", R"({"position_s":3,"name":"B"})"));

    // The name is trimmed before it is checked, so spaces alone count as empty. The same trimming
    // turns " Intro " into "Intro" below.
    EXPECT_EQ (errorOf (run ("marker.set", R"({"index":0,"name":"   "})")), "marker.set: a marker's name cannot be empty");
    EXPECT_EQ (errorOf (run ("marker.set", R"({"index":0})")), "marker.set needs name or position_s");
    EXPECT_EQ (errorOf (run ("marker.set", R"({"name":"x"})")), "marker.set needs index (markers[].index in the snapshot)");
    // With two markers the valid indexes are 0 and 1, so 2 is the first one past the end.
    EXPECT_EQ (errorOf (run ("marker.set", R"({"index":2,"name":"x"})")), "marker index out of range");

    // Moving A past B: the reply gives its index in the list after the move.
    const auto reply = run ("marker.set", R"({"index":0,"name":" Intro ","position_s":5})");
    expectOk (reply);
    EXPECT_EQ ((int) reply["index"], 1);
    EXPECT_EQ (reply["name"].toString(), "Intro");
    EXPECT_NEAR ((double) reply["position_s"], 5.0, 1e-9);
    EXPECT_EQ (undoName(), "edit marker");
    EXPECT_EQ (markers().joinIntoString (","), "B@3.000,Intro@5.000");

    // Index 1 is Intro since the move, so the playhead goes to 5 s. Indexes always refer to the
    // list as it stands now, so one read before a move may name another marker.
    expectOk (run ("transport.go_to_marker", R"({"index":1})"));
    EXPECT_NEAR (edit().getTransport().getPosition().inSeconds(), 5.0, 1e-9);

    // Removes B; Intro moves down from index 1 to 0.
    expectOk (run ("marker.remove", R"({"index":0})"));
    EXPECT_EQ (markers().joinIntoString (","), "Intro@5.000");
}

TEST_F (CoreMarkerCommands, SectionsStayInTimeOrderAndCheckTheirBoundsAndColour)
{
    // The arranger track does not exist until a section has been added, so this is refused for
    // want of a track and not for its index.
    EXPECT_EQ (errorOf (run ("section.remove", R"({"index":0})")), "no arranger track");
    EXPECT_EQ (errorOf (run ("section.add", R"({"start_s":2})")), "section.add needs start_s and end_s");
    // An end equal to the start is refused too, so a section cannot have zero length.
    EXPECT_EQ (errorOf (run ("section.add", R"({"start_s":2,"end_s":2})")), "section.add needs end_s > start_s");
    EXPECT_EQ (errorOf (run ("section.add", R"({"start_s":-1,"end_s":2})")), "section.add: start_s is before the start of the timeline");

    auto reply = run ("section.add", R"({"start_s":10,"end_s":20,"name":"Chorus"})");
    EXPECT_EQ ((int) reply["section"], 0);
    reply = run ("section.add", R"({"start_s":2,"end_s":10,"name":"Verse"})");
    EXPECT_EQ ((int) reply["section"], 0);      // before the chorus: the smaller index
    EXPECT_EQ (undoName(), "add section");
    EXPECT_EQ (sections().joinIntoString (","), "Verse@2.000-10.000,Chorus@10.000-20.000");

    // Verse starts at 2 s, so an end at 1 s would turn it inside out. The check uses the section's
    // present start because the call gives none.
    EXPECT_EQ (errorOf (run ("section.set", R"({"index":0,"end_s":1})")), "section.set needs end_s past the section start");
    // Six characters after the # are not enough: the last one, g, is no hex digit.
    EXPECT_EQ (errorOf (run ("section.set", R"({"index":0,"color":"#12345g"})")), "color must be \"#RRGGBB\" or \"default\"");
    EXPECT_EQ (errorOf (run ("section.set", R"({"index":5,"name":"x"})")), "section index out of range");

    // The # may be left out and the letters may be of either case. A start_s alone moves the
    // section instead of stretching it: 2-10 is 8 s long and becomes 4-12, even though that
    // reaches past the 10 s where Chorus began.
    expectOk (run ("section.set", R"({"index":0,"color":"A0b1C2","start_s":4})"));
    auto* verse = edit().getArrangerTrack()->getClips()[0];
    // The command takes no alpha; the colour is stored fully opaque, hence the leading ff.
    EXPECT_EQ (verse->getColour(), juce::Colour (0xffa0b1c2));
    EXPECT_EQ (sections()[0], "Verse@4.000-12.000");    // moved, keeping its length

    // An empty colour clears the section's own one, which is stored as transparent black.
    expectOk (run ("section.set", R"({"index":0,"color":""})"));
    EXPECT_EQ (verse->getColour(), juce::Colours::transparentBlack);

    expectOk (run ("section.remove", R"({"index":1})"));
    EXPECT_EQ (sections().joinIntoString (","), "Verse@4.000-12.000");
}

TEST_F (CoreMarkerCommands, TheTempoIsSetAddedMovedAndRemovedByIndex)
{
    auto& tempo = edit().tempoSequence;
    // Kept so that the refused calls below can be shown to leave the tempo as it was.
    const double base = tempo.getTempo (0)->getBpm();

    // 19 and 301 are the first whole numbers outside the range on either side.
    EXPECT_EQ (errorOf (run ("tempo.set", R"({"bpm":19})")), "tempo.set: bpm 19 is outside 20..300");
    EXPECT_EQ (errorOf (run ("tempo.set", R"({"bpm":301})")), "tempo.set: bpm 301 is outside 20..300");
    EXPECT_EQ (tempo.getTempo (0)->getBpm(), base);

    // A missing at_s gets the same answer as an at_s of 0: time 0 belongs to the base tempo, which
    // tempo.set changes.
    EXPECT_EQ (errorOf (run ("tempo.add", R"({"bpm":120})")),
               "tempo.add needs at_s > 0 (the point to insert); to change the song's base tempo use tempo.set");
    EXPECT_EQ (errorOf (run ("tempo.add", R"({"bpm":120,"at_s":0})")),
               "tempo.add needs at_s > 0 (the point to insert); to change the song's base tempo use tempo.set");
    EXPECT_EQ (errorOf (run ("tempo.add", R"({"bpm":350,"at_s":4})")), "tempo.add: bpm 350 is outside 20..300");

    expectOk (run ("tempo.set", R"({"bpm":120})"));
    expectOk (run ("tempo.add", R"({"bpm":90,"at_s":20,"curve":5})"));
    expectOk (run ("tempo.add", R"({"bpm":140,"at_s":40})"));
    EXPECT_EQ (undoName(), "add tempo change");
    ASSERT_EQ (tempo.getNumTempos(), 3);
    EXPECT_FLOAT_EQ (tempo.getTempo (1)->getCurve(), 1.0f);   // clamped

    // Only the point in force at 30 s changes.
    expectOk (run ("tempo.set", R"({"bpm":100,"in_force_at_s":30})"));
    // The points stand at 0, 20 and 40 s, so point 1 rules from 20 to 40 and 30 s falls to it. The
    // base keeps its 120.
    EXPECT_DOUBLE_EQ (tempo.getTempo (0)->getBpm(), 120.0);
    EXPECT_DOUBLE_EQ (tempo.getTempo (1)->getBpm(), 100.0);
    // A tempo set through the commands also leaves this mark on the edit's state.
    EXPECT_TRUE ((bool) edit().state.getProperty ("pelvaronUserTempo"));

    EXPECT_EQ (errorOf (run ("tempo.move", R"({"index":0,"at_s":4})")),
               juce::String::fromUTF8 ("the base tempo lives at the start \xe2\x80\x94 change its bpm, or add a point"));
    // Indexes count from 0, so with three points the last valid one is 2.
    EXPECT_EQ (errorOf (run ("tempo.move", R"({"index":3,"bpm":90})")),
               "tempo.move: no tempo point 3 (the snapshot's tempo map has 3)");
    EXPECT_EQ (errorOf (run ("tempo.move", R"({"index":1})")), "tempo.move needs at_s and/or bpm");

    // Point 2 moved to 0 s lands a quarter beat after point 1.
    expectOk (run ("tempo.move", R"({"index":2,"at_s":0})"));
    // A moved point does not pass its neighbour: it stops a quarter beat after it, so the order
    // holds and the point keeps index 2.
    EXPECT_DOUBLE_EQ (tempo.getTempo (2)->getStartBeat().inBeats(), tempo.getTempo (1)->getStartBeat().inBeats() + 0.25);
    EXPECT_EQ (undoName(), "move tempo change");

    EXPECT_EQ (errorOf (run ("tempo.remove", R"({"index":0})")),
               juce::String::fromUTF8 ("the base tempo cannot be removed \xe2\x80\x94 move it with tempo.move {bpm}"));
    EXPECT_EQ (errorOf (run ("tempo.remove", R"({"index":7})")), "tempo.remove: no tempo point 7");
    // Taking out point 1 moves the 140 bpm point down from index 2 to 1, with its tempo unchanged.
    expectOk (run ("tempo.remove", R"({"index":1})"));
    EXPECT_EQ (tempo.getNumTempos(), 2);
    EXPECT_DOUBLE_EQ (tempo.getTempo (1)->getBpm(), 140.0);
}

TEST_F (CoreMarkerCommands, TimeSignaturesAreChangedInsertedOrRefusedWithTheNumbersGiven)
{
    auto& tempo = edit().tempoSequence;

    // With neither at_s nor in_force_at_s the existing signature is changed in place, so the count
    // stays at 1.
    expectOk (run ("tempo.set_time_sig", R"({"numerator":7,"denominator":8})"));
    EXPECT_EQ (tempo.getNumTimeSigs(), 1);
    EXPECT_EQ (tempo.getTimeSig (0)->getStringTimeSig(), "7/8");
    EXPECT_EQ (undoName(), "set time signature");

    EXPECT_EQ (errorOf (run ("tempo.set_time_sig", R"({"numerator":3,"denominator":6})")),
               "tempo.set_time_sig: the numerator is a whole number 1..32 and the denominator is 1, 2, 4, 8, 16 or 32 (got 3/6)");
    // A fraction is refused, not rounded, and the error repeats the number as it was given.
    EXPECT_EQ (errorOf (run ("tempo.set_time_sig", R"({"numerator":3.5,"denominator":4})")),
               "tempo.set_time_sig: the numerator is a whole number 1..32 and the denominator is 1, 2, 4, 8, 16 or 32 (got 3.5/4)");
    EXPECT_EQ (errorOf (run ("tempo.set_time_sig", R"({"numerator":3,"denominator":4,"at_s":10,"in_force_at_s":2})")),
               "tempo.set_time_sig: pass at_s (insert a change there) or in_force_at_s (change the signature in force there), not both");

    // at_s inserts a second signature, and the one before it stays as it was.
    expectOk (run ("tempo.set_time_sig", R"({"numerator":3,"denominator":4,"at_s":10})"));
    ASSERT_EQ (tempo.getNumTimeSigs(), 2);
    EXPECT_EQ (tempo.getTimeSig (0)->getStringTimeSig(), "7/8");
    EXPECT_EQ (tempo.getTimeSig (1)->getStringTimeSig(), "3/4");

    // in_force_at_s adds nothing: it changes the signature that rules at that time, here the
    // first, from 7/8 to 5/4.
    expectOk (run ("tempo.set_time_sig", R"({"numerator":5,"denominator":4,"in_force_at_s":0})"));
    EXPECT_EQ (tempo.getTimeSig (0)->getStringTimeSig(), "5/4");
}

//==============================================================================
TEST_F (CoreMarkerCommands, TrackRenameSettlesOnAFreeNameAndTheFocusFollows)
{
    // The first rename names no track and so acts on the focused one.
    host.focus = "Audio 1";
    auto reply = run ("track.rename", R"({"name":"Drums"})");
    expectOk (reply);
    EXPECT_EQ (reply["name"].toString(), "Drums");
    EXPECT_EQ (te::getAudioTracks (edit())[0]->getName(), "Drums");
    // The host's trackRenamed moved the focus. Had it stayed on "Audio 1", it would name a track
    // that no longer exists.
    EXPECT_EQ (host.focus, "Drums");
    EXPECT_EQ (undoName(), "rename track");

    EXPECT_FALSE (host.saw ("couldn't follow the rename")) << host.statusText();

    // A name another track has: made unique.
    reply = run ("track.rename", R"({"track":"Drums","name":"Audio 2"})");
    EXPECT_EQ (reply["name"].toString(), "Audio 2 2");

    // Giving a track the name it already has is answered as an error, not as a rename that went
    // well.
    EXPECT_EQ (errorOf (run ("track.rename", R"({"track":"Audio 2","name":"Audio 2"})")),
               "could not rename 'Audio 2' to 'Audio 2'");
    // The name is trimmed before it is held against the reserved ones, but the error quotes it
    // with its spaces, as it was given.
    EXPECT_EQ (errorOf (run ("track.rename", R"({"track":"Audio 2","name":"  master "})")),
               "\"  master \" can't be a track's name: \"master\" and any name with a ':' are reserved");
    EXPECT_EQ (errorOf (run ("track.rename", R"({"track":"Audio 2","name":"a:b"})")),
               "\"a:b\" can't be a track's name: \"master\" and any name with a ':' are reserved");
    EXPECT_EQ (errorOf (run ("track.rename", R"({"track":"master","name":"x"})")), "no track selected");

    // With no track in the call and no focus to fall back on, there is nothing to rename.
    host.focus = {};
    EXPECT_EQ (errorOf (run ("track.rename", R"({"name":"x"})")), "no track selected");
}

TEST_F (CoreMarkerCommands, TrackRenameCarriesTheOutputTargetsThatNameTheTrack)
{
    auto tracks = te::getAudioTracks (edit());
    // Set without an undo manager, so these two lines leave no undo step and the undo below meets
    // only the rename. The value is plain text that holds the target's name, which is why a rename
    // has to rewrite it.
    tracks[1]->state.setProperty (storedids::outputTarget, "track:Audio 1", nullptr);
    tracks[0]->state.setProperty (storedids::outputTarget, "track:Audio 10", nullptr);

    expectOk (run ("track.rename", R"({"track":"Audio 1","name":"Drums"})"));
    EXPECT_EQ (tracks[1]->state[storedids::outputTarget].toString(), "track:Drums");
    // Only the exact name follows: a longer name that starts the same is someone else.
    EXPECT_EQ (tracks[0]->state[storedids::outputTarget].toString(), "track:Audio 10");

    // One undo puts the name and the target back together.
    edit().getUndoManager().undo();
    // The pointers taken at the start still hold here, because a rename and its undo change the
    // tracks in place.
    EXPECT_EQ (tracks[0]->getName(), "Audio 1");
    EXPECT_EQ (tracks[1]->state[storedids::outputTarget].toString(), "track:Audio 1");
}

TEST_F (CoreMarkerCommands, TrackRenameWithoutANameNeedsOneFromTheAgentOnly)
{
    // The user's door opens the rename field: nothing changes and the call is fine.
    expectOk (run ("track.rename", R"({"track":"Audio 1"})"));
    EXPECT_EQ (te::getAudioTracks (edit())[0]->getName(), "Audio 1");
    // The request reached the host's rename field, with the track's present name.
    EXPECT_EQ (host.renameFields.joinIntoString (","), "Audio 1");

    // While a turn is active the same call has no rename field to open, so the missing name
    // becomes an error. TearDown ends the turn.
    session->turns().active() = true;
    EXPECT_EQ (errorOf (run ("track.rename", R"({"track":"Audio 1"})")), "track.rename needs name: the track's new name");
}

TEST_F (CoreMarkerCommands, TrackRenameOfAGroupOrReturnAnswersTheirRenameUnchanged)
{
    // The group and return renames answer for themselves; a refusal comes back as it is.
    const auto viaBus = run ("track.rename", R"({"track":"bus:drums","name":"Kit:1"})");
    // The colon makes both calls fail, so the first cannot change anything that the second would
    // then answer differently. The two commands name their arguments differently, and track.rename
    // drops the "bus:" prefix on the way.
    const auto direct = run ("bus.rename", R"({"bus":"drums","new_name":"Kit:1"})");
    EXPECT_EQ (juce::JSON::toString (viaBus), juce::JSON::toString (direct));
    EXPECT_EQ (viaBus["error"].toString(), "a bus name can't contain ':'");

    const auto viaReturn = run ("track.rename", R"({"track":"return:verb","name":"Hall"})");
    const auto directReturn = run ("return.rename", R"({"id":"verb","new_name":"Hall"})");
    // Only the sameness of the two replies is checked here, not what they say.
    EXPECT_EQ (juce::JSON::toString (viaReturn), juce::JSON::toString (directReturn));
}
