// A session with no window: opened on a fresh folder, commands run by key, saved, and the saved
// edit reopened in a second session with the same snapshot; a seeded series of the commands a
// session runs on its own, saved and reopened alike.
#include "daw/core/Session.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/Engine.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/tempo/TempoSequence.h"
#include "tests/support/AudioGen.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/SessionSeries.h"

#include <algorithm>
#include <cmath>

namespace core_session_tests_detail
{
    namespace te = tracktion::engine;

    using qtest::KeepingHost;

    juce::String textOf (const juce::var& v)   { return juce::JSON::toString (v, true); }

    /** The same value, numbers within a billionth (a position read back from the saved edit
        can differ in its last binary digits); empty, else where they first differ. */
    juce::String differenceOf (const juce::var& a, const juce::var& b, const juce::String& where = "")
    {
        if ((a.isDouble() || a.isInt() || a.isInt64()) && (b.isDouble() || b.isInt() || b.isInt64()))
            return std::abs ((double) a - (double) b) <= 1e-9 * std::max (1.0, std::abs ((double) a)) ? juce::String()
                                                                                                         : where + ": " + textOf (a) + " / " + textOf (b);

        if (a.isArray() && b.isArray())
        {
            if (a.size() != b.size())
                return where + ": " + juce::String (a.size()) + " / " + juce::String (b.size()) + " items";

            for (int i = 0; i < a.size(); ++i)
                if (auto d = differenceOf (a[i], b[i], where + "[" + juce::String (i) + "]"); d.isNotEmpty())
                    return d;

            return {};
        }

        if (a.isObject() && b.isObject())
        {
            const auto& pa = a.getDynamicObject()->getProperties();
            const auto& pb = b.getDynamicObject()->getProperties();

            if (pa.size() != pb.size())
                return where + ": " + textOf (a).substring (0, 300) + " / " + textOf (b).substring (0, 300);

            for (const auto& p : pa)
                if (auto d = differenceOf (p.value, pb[p.name], where + "." + p.name.toString()); d.isNotEmpty())
                    return d;

            return {};
        }

        return textOf (a) == textOf (b) ? juce::String() : where + ": " + textOf (a).substring (0, 300) + " / " + textOf (b).substring (0, 300);
    }

    using qtest::sessionTracksOf;
}

using namespace core_session_tests_detail;

class CoreSession : public qtest::SessionTest
{
protected:
    /** The saved edit, opened in a second session: its snapshot is the first one's, part by
        part (numbers to a billionth), but for the undo history, which belongs to the session that made the steps and
        is not saved. */
    void expectReopensAlike()
    {
        const auto before = session->snapshot();
        const auto tracksBefore = sessionTracksOf (*session->edit());
        session.reset();

        KeepingHost second;
        auto reopened = dawcore::Session::open (*engine, folder, second);
        ASSERT_NE (reopened, nullptr);
        ASSERT_NE (reopened->edit(), nullptr);

        // The snapshot lists the library once a command has opened it.
        if (before.hasProperty ("library"))
            ASSERT_NE (reopened->libraryForCommands(), nullptr);
        EXPECT_EQ (sessionTracksOf (*reopened->edit()), tracksBefore);

        const auto after = reopened->snapshot();
        ASSERT_TRUE (before.isObject() && after.isObject());
        // The selection is the open session's, not the edit's: a reopened one selects nothing.
        const auto& parts = before.getDynamicObject()->getProperties();
        const auto selected = [] (const juce::var& snapshot) { return snapshot.hasProperty ("selection") ? 1 : 0; };
        EXPECT_EQ (parts.size() - selected (before), after.getDynamicObject()->getProperties().size() - selected (after));
        EXPECT_GT (parts.size(), 10);
        EXPECT_FALSE (after.hasProperty ("selection"));

        for (const auto& part : parts)
            if (part.name.toString() != "undo" && part.name.toString() != "selection")
                EXPECT_EQ (differenceOf (part.value, after[part.name], part.name.toString()), "");

        EXPECT_EQ (textOf (after["undo"]), R"({"can_undo": false, "can_redo": false, "depth": 0, "history": []})");
    }

};

TEST_F (CoreSession, ACommandSeriesOnAFreshFolderIsSavedAndReopensToTheSameSnapshot)
{
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (te::getAudioTracks (*session->edit()).size(), 0) << "a new project starts with no tracks";

    // Tracks: added, renamed, removed.
    EXPECT_EQ (ok ("track.add_blank", R"({"name": "Drums"})")["track"].toString(), "Drums");
    EXPECT_EQ (ok ("track.add_midi", R"({"name": "Keys", "instrument": "none"})")["track"].toString(), "Keys");
    EXPECT_EQ (ok ("track.add_blank", R"({})")["track"].toString(), "Audio 1");
    EXPECT_EQ (ok ("track.add_blank", R"({"name": "Keys"})")["track"].toString(), "Keys 2") << "a taken name gets a number";
    EXPECT_EQ (ok ("track.rename", R"({"track": "Drums", "name": "Beats"})")["name"].toString(), "Beats");
    ok ("track.delete", R"({"track": "Audio 1"})");
    ok ("track.delete", R"({"track": "Keys 2"})");
    EXPECT_GE (host.trackRebuilds, 6) << "the host hears of every change of the tracks";
    EXPECT_TRUE (host.lines.contains ("renamed to Beats")) << host.lines.joinIntoString (" | ");

    // Clips and notes.
    const auto first = ok ("midi.add_clip", R"({"track": "Keys", "start_s": 0, "length_s": 4})");
    EXPECT_EQ (textOf (first["clip"]), "0");
    ok ("midi.add_clip", R"({"track": "Keys", "start_s": 8, "length_s": 2})");
    ok ("clip.move", R"({"track": "Keys", "clip": 1, "start_s": 5})");
    ok ("midi.add_note", R"({"track": "Keys", "clip": 0, "pitch": 60, "start_beat": 0, "length_beats": 1})");
    EXPECT_EQ (textOf (ok ("midi.add_notes", R"({"track": "Keys", "clip": 0, "notes": [{"pitch": 64, "start_beat": 1, "length_beats": 1},
                                                                                        {"pitch": 67, "start_beat": 2, "length_beats": 1}]})")["note_count"]),
               "3");

    // Markers and tempo.
    ok ("marker.add", R"({"position_s": 2, "name": "Verse"})");
    ok ("marker.add", R"({"position_s": 6, "name": "Chorus"})");
    ok ("marker.remove", R"({"index": 1})");
    ok ("tempo.set", R"({"bpm": 100})");

    // Undo takes back the last step alone; redo brings it back, and undo again.
    ok ("midi.add_note", R"({"track": "Keys", "clip": 1, "pitch": 72, "start_beat": 0, "length_beats": 2})");
    const auto withNote = sessionTracksOf (*session->edit());
    ok ("edit.undo", "{}");
    // (The clips keep their beats through the tempo change: 4 s at 120 BPM are 4.8 s at 100.)
    EXPECT_EQ (sessionTracksOf (*session->edit()), "Beats []\nKeys [0.00-4.80:3 6.00-8.40:0]");
    ok ("edit.redo", "{}");
    EXPECT_EQ (sessionTracksOf (*session->edit()), withNote);
    ok ("edit.undo", "{}");

    // Refusals change nothing.
    const auto settled = sessionTracksOf (*session->edit());
    EXPECT_EQ (run ("track.delete", R"({"track": "Nowhere"})")["error"].toString(), "no track Nowhere");
    EXPECT_EQ (run ("clip.move", R"({"track": "Keys", "start_s": 1})")["error"].toString(),
               "clip.move needs clip: the clip's index on that track (tracks[].clips[] in the snapshot)");
    EXPECT_EQ (run ("midi.add_clip", R"({"track": "Beats"})")["error"].toString(),
               juce::String::fromUTF8 ("Beats is an audio track \xe2\x80\x94 MIDI clips go on a MIDI track (track.add_midi)"));
    EXPECT_EQ (run ("no.such_command", "{}")["error"].toString(), "unknown command: no.such_command");
    EXPECT_EQ (run ("slot.audition", R"({"track": "Keys", "scene": 0})")["error"].toString(),
               "no audio clip in that slot (MIDI has no source to prehear)");
    EXPECT_EQ (sessionTracksOf (*session->edit()), settled);

    // Audio files: a library item imported as a track of its own, and a file added as one;
    // each a lane named after its file, one step, its stem held as registered.
    const auto shaker = folder.getChildFile ("shaker.wav"), clap = home().getChildFile ("Clap.wav");
    ASSERT_TRUE (qtest::audio::write (shaker, qtest::audio::sine (330.0, 0.25f, 0.5, 44100.0), 44100.0));
    ASSERT_TRUE (qtest::audio::write (clap, qtest::audio::noise (0.25f, 0.25, 44100.0), 44100.0));
    const auto item = ok ("library.add", "{\"path\": " + juce::JSON::toString (shaker.getFullPathName()) + ", \"name\": \"Shaker\"}");
    const auto imported = ok ("library.import", "{\"id\": \"" + item["id"].toString() + "\"}");
    EXPECT_EQ (imported["track"].toString(), "shaker");
    EXPECT_EQ (imported["imported"].toString(), "Shaker");
    EXPECT_TRUE ((bool) imported["registered"]);
    EXPECT_EQ (session->edit()->getUndoManager().getUndoDescription(), "add audio");
    // (The library takes the added file first: a reopened session registers each stem the
    // library lacks, which would change its count.)
    ok ("library.add", "{\"path\": " + juce::JSON::toString (clap.getFullPathName()) + "}");
    const auto added = ok ("track.add", "{\"path\": " + juce::JSON::toString (clap.getFullPathName()) + "}");
    EXPECT_EQ (textOf (added), R"({"ok": true, "track": "Clap", "stack": false, "registered": true})");
    EXPECT_EQ (session->brainLink().registeredStems.count ("shaker") + session->brainLink().registeredStems.count ("Clap"), 2u);
    EXPECT_EQ (sessionTracksOf (*session->edit()), settled + "\nshaker [0.00-0.50]\nClap [0.00-0.25]");
    EXPECT_EQ (session->selection().selected, juce::StringArray ("Clap"));

    auto& edit = *session->edit();
    EXPECT_NEAR (edit.tempoSequence.getTempo (0)->getBpm(), 100.0, 1e-9);
    ASSERT_EQ (edit.getMarkerManager().getMarkers().size(), 1);
    EXPECT_EQ (edit.getMarkerManager().getMarkers()[0]->getName(), "Verse");

    // An edit switch: the open edit is saved as it goes, the other edit opens without tracks,
    // and switching back loads the first as it stood.
    const auto made = ok ("edit.new", R"({"name": "B"})");
    const auto mainId = session->edit()->getProjectItemID().toString();
    ASSERT_TRUE (mainId.isNotEmpty());
    const auto beforeSwitch = session->snapshot();
    const auto tracksBeforeSwitch = sessionTracksOf (*session->edit());
    ok ("edit.open", "{\"id\": \"" + made["id"].toString() + "\"}");
    EXPECT_EQ (session->edit()->getProjectItemID().toString(), made["id"].toString());
    EXPECT_EQ (te::getAudioTracks (*session->edit()).size(), 0);
    EXPECT_EQ (ok ("track.add_blank", R"({"name": "Only in B"})")["track"].toString(), "Only in B");
    ok ("edit.open", "{\"id\": \"" + mainId + "\"}");
    EXPECT_EQ (sessionTracksOf (*session->edit()), tracksBeforeSwitch);
    const auto afterSwitch = session->snapshot();

    // (The selection is the session's, not the edit's: the switch let it go.)
    for (const auto& part : beforeSwitch.getDynamicObject()->getProperties())
        if (part.name.toString() != "undo" && part.name.toString() != "selection")
            EXPECT_EQ (differenceOf (part.value, afterSwitch[part.name], part.name.toString()), "");

    ok ("session.save", "{}");
    EXPECT_TRUE (session->editFile().existsAsFile());
    expectReopensAlike();
}

TEST_F (CoreSession, ASeededSeriesRunsHeadlessAndItsSavedEditReopensAlike)
{
    const auto seed = qtest::SessionSeries::seed();
    SCOPED_TRACE ("seed " + std::to_string (seed) + " (set QUORVEL_SEQUENCE_SEED to run it again)");
    qtest::SessionSeries series (seed);
    juce::StringArray sent;
    int succeeded = 0;

    for (int step = 0; step < 200; ++step)
    {
        const auto next = series.next (*session->edit(), step);
        sent.add (next.key + " " + next.args);
        const auto reply = run (next.key, next.args);
        ASSERT_TRUE (reply.isObject()) << sent.joinIntoString ("\n");
        ASSERT_TRUE (reply.hasProperty ("ok")) << textOf (reply);

        if ((bool) reply["ok"])
            ++succeeded;
        else
            EXPECT_TRUE (reply["error"].toString().isNotEmpty()) << next.key;
    }

    // A series that edits, not one refused at every turn: over 150 seeds at least 96 of the
    // 200 steps edited, so a third lies far below any sound series.
    EXPECT_GT (succeeded, 66) << "a third of the series' commands edit";
    ok ("session.save", "{}");
    expectReopensAlike();
}

TEST_F (CoreSession, ItsOwnTrackOperationsAnswerFromTheEditAndTellTheHost)
{
    ok ("track.add_blank", R"({"name": "Vox"})");
    ok ("track.add_midi", R"({"name": "Keys", "instrument": "none"})");

    struct Case { const char* asked; const char* alsoTaken; const char* expected; };
    const Case cases[] = {
        { "Vox", "", "Vox 2" },         { "Keys", "", "Keys 2" },     { "New", "", "New" },
        { "New", "New", "New 2" },      { "", "", "Audio" },          { "  Pad  ", "", "Pad" },
        { "a:b", "", "a-b" },           { "master", "", "master 2" }, { "Vox", "Vox 2", "Vox 3" },
    };

    for (const auto& c : cases)
    {
        const juce::String also (c.alsoTaken);
        EXPECT_EQ (session->uniqueTrackName (c.asked, [&also] (const juce::String& n) { return also.isNotEmpty() && n == also; }),
                   juce::String (c.expected)) << c.asked;
    }

    EXPECT_EQ (session->nextDefaultTrackName(), "Audio 1");
    EXPECT_TRUE (session->trackNameTaken ("Vox"));
    EXPECT_TRUE (session->trackNameTaken ("master"));
    EXPECT_FALSE (session->trackNameTaken ("Drums"));
    EXPECT_EQ (session->noChannel ("Nope"), "no track Nope");

    // The tempo is held to 20..300 BPM, marked as the user's, and the host hears of it.
    session->applyGlobalTempo (500, -1);
    EXPECT_NEAR (session->edit()->tempoSequence.getTempo (0)->getBpm(), 300.0, 1e-9);
    EXPECT_TRUE ((bool) session->edit()->state.getProperty ("pelvaronUserTempo", false));
    session->applyGlobalTempo (10, 12.5);
    EXPECT_EQ (host.tempos.joinIntoString (" | "), "0 120>300 | 0 300>20");
}

TEST_F (CoreSession, TheSnapshotCarriesTheHostsViewChoicesAndAnUnreadableEditIsKeptAside)
{
    struct ShowingHost : dawcore::SessionHost
    {
        juce::var viewChoices() const override   { return juce::JSON::parse (R"({"mixer_open": true, "zoom_s": 12.5})"); }
    };

    ShowingHost showing;
    const auto other = home().getChildFile ("Shown");
    auto shown = dawcore::Session::open (*engine, other, showing);
    ASSERT_NE (shown, nullptr);
    const auto snapshot = shown->snapshot();
    EXPECT_TRUE ((bool) snapshot["mixer_open"]);
    EXPECT_EQ ((double) snapshot["zoom_s"], 12.5);
    EXPECT_TRUE (snapshot["tracks"].isArray());
    EXPECT_FALSE (session->snapshot().hasProperty ("mixer_open")) << "a host that shows nothing adds nothing";

    // An edit file the loader cannot read is kept aside unchanged, never replaced, and the
    // session opens on a new edit rebuilt from the folder's audio (none here: no clips).
    const auto broken = home().getChildFile ("Broken");
    ASSERT_TRUE (broken.createDirectory());
    const auto file = broken.getChildFile ("session.tracktionedit");
    ASSERT_TRUE (file.replaceWithText ("<EDIT projectID=\"1/2\"><TRACKS><AUDIO"));
    auto rebuilt = dawcore::Session::open (*engine, broken, host);
    ASSERT_NE (rebuilt, nullptr);
    for (auto* track : tracktion::engine::getAudioTracks (*rebuilt->edit()))
        EXPECT_EQ (track->getClips().size(), 0);
    const auto kept = broken.findChildFiles (juce::File::findFiles, false, "session.corrupt-*.tracktionedit");
    ASSERT_EQ (kept.size(), 1);
    EXPECT_EQ (kept[0].loadFileAsString(), "<EDIT projectID=\"1/2\"><TRACKS><AUDIO");
}
