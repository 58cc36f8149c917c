// The clip commands' named forms ({ track, clip }) on a headless session: duplicating a clip,
// moving, gaining, splitting, fading, looping and deleting one, picking a take, adding a file
// and moving a clip to a launcher slot, with no window and no view; what a fade does is heard
// in a render of the track.
#include "daw/session/DawClipEdits.h"
#include "tests/support/AudioGen.h"
#include "tests/support/CoreClipFixture.h"
#include "tests/support/RenderedAudio.h"

#include "engine/model/clips/WaveAudioClip.h"

namespace core_clip_commands_tests
{
    /** The RMS of the first channel from `from` to `to` seconds. */
    float clipCommandsRms (const juce::AudioBuffer<float>& b, double rate, double from, double to)
    {
        // Turns seconds into sample positions, so 3.0 s at 44100 Hz is sample 132300. The length
        // is cut to what the buffer still holds; `from` itself must lie inside the buffer, or that
        // length goes negative.
        const int a = (int) (from * rate), n = (int) ((to - from) * rate);
        return b.getRMSLevel (0, a, std::min (n, b.getNumSamples() - a));
    }
}

using namespace core_clip_commands_tests;

// Each test gets a fresh session from the base fixture, sends commands through run() or
// runAsAgent(), and then checks the reply, the clips on the track, the undo name or what the host
// recorded. Clips are addressed by their index on the track, so an earlier command in a test
// decides which clip a later one reaches.
class CoreClipCommands : public qtest::ClipSessionTest {};

TEST_F (CoreClipCommands, TheCopyFollowsTheClipAndTrimsWhatItCovers)
{
    addWave (0, 4.0, 6.0);
    addWave (0, 7.0, 9.0, 0.0, "Later");
    // The copy starts where its source ends and takes 6-8. That covers the first second of
    // "Later", which is trimmed from 7-9 to 8-9 instead of being moved or deleted.
    expectOk (run ("clip.duplicate", R"({"track": "Audio 1", "clip": 0})"));
    EXPECT_EQ (sortedSpans (0), "4.000-6.000 6.000-8.000 8.000-9.000");
    EXPECT_EQ (undoName(), "duplicate clip");
    EXPECT_EQ (errorOf (run ("clip.duplicate", R"({"track": "Audio 1", "clip": 9})")), "clip not found");
}

TEST_F (CoreClipCommands, TheClipCommandsWorkWithNoView)
{
    addWave (0, 0.0, 4.0);

    // The steps build on each other: the move puts the clip at 2-6, the split at 3 leaves 2-3 and
    // 3-6, and the delete of clip 1 then removes the right piece.
    expectOk (run ("clip.move", R"({"track":"Audio 1","clip":0,"start_s":2})"));
    EXPECT_NEAR (track (0).getClips()[0]->getPosition().getStart().inSeconds(), 2.0, 1e-9);
    expectOk (run ("clip.gain", R"({"track":"Audio 1","clip":0,"gain_db":-3})"));
    expectOk (run ("clip.split", R"({"track":"Audio 1","clip":0,"at_s":3})"));
    EXPECT_EQ (track (0).getClips().size(), 2);
    expectOk (run ("clip.delete", R"({"track":"Audio 1","clip":1})"));
    EXPECT_EQ (track (0).getClips().size(), 1);
    EXPECT_EQ (errorOf (run ("clip.move", R"({"track":"Audio 1","clip":5,"start_s":2})")), "clip not found");

    // The bare forms act on the session's selection: with nothing selected nothing is cut,
    // and the assistant hears how to name the cut.
    expectOk (run ("clip.split", "{}"));
    EXPECT_EQ (track (0).getClips().size(), 1);
    EXPECT_EQ (errorOf (runAsAgent ("clip.split", "{}")), "clip.split: nothing was split - no selected clip lies under the playhead; "
                                                          "name the cut: { track, clip, at_s }");
}

TEST_F (CoreClipCommands, PickingATakeOrFlatteningACompTellsTheHostWhichTrackPlaysANewTake)
{
    // The cast is to a reference, so a clip of another type throws here instead of giving a null
    // pointer.
    auto& wave = dynamic_cast<tracktion::engine::WaveAudioClip&> (*addWave (0, 0.0, 4.0));

    EXPECT_EQ (errorOf (run ("take.select", R"({"track":"Audio 1","clip":0,"take":0})")), "clip not found or has no takes");
    EXPECT_EQ (errorOf (run ("take.select", R"({"clip":0})")), "take.select needs a track");
    EXPECT_EQ (errorOf (run ("comp.flatten", R"({"track":"Audio 1","clip":0})")), "clip not found or not a comp");
    // Checked before any take is added, so the single entry expected at the end can come only from
    // the successful selection.
    EXPECT_TRUE (host.changedTakes.isEmpty()) << "a refusal changes no take";

    for (int i = 0; i < 2; ++i)
    {
        const auto take = home().getChildFile ("take" + juce::String (i) + ".wav");
        ASSERT_TRUE (qtest::audio::write (take, qtest::audio::sine (110.0 * (i + 1), 0.3f, 4.0, 44100.0), 44100.0, 32));
        wave.addTake (take.getFullPathName());
    }

    // Starts from the other take, so that selecting take 0 is a real change with an undo step and
    // a notice to the host.
    wave.setCurrentTake (1);
    expectOk (run ("take.select", R"({"track":"Audio 1","clip":0,"take":0})"));
    EXPECT_EQ (wave.getCurrentTake(), 0);
    EXPECT_EQ (undoName(), "select take");
    // Exactly one notice, carrying the track's name.
    EXPECT_EQ (host.changedTakes.joinIntoString (","), "Audio 1");
}

TEST_F (CoreClipCommands, AddingAFileRefusesToLandOnAClipAndToSlotMovesTheClip)
{
    const auto two = home().getChildFile ("two.wav");
    ASSERT_TRUE (qtest::audio::write (two, qtest::audio::sine (330.0, 0.4f, 2.0, 44100.0), 44100.0, 32));
    addWave (0, 0.0, 4.0);

    // The object is left open after start_s, so each call adds its own time and the closing brace.
    // JSON::toString quotes the path and escapes backslashes in it.
    const auto args = "{\"track\":\"Audio 1\",\"path\":" + juce::JSON::toString (two.getFullPathName()) + ",\"start_s\":";
    // Two seconds placed at 1 would span 1-3, inside the clip at 0-4.
    EXPECT_EQ (errorOf (run ("clip.add", args + "1}")),
               "the file is 2.00 s long and would land on clip 0 of \"Audio 1\" (0.00 to 4.00 s) - move or trim that clip first, or give another start_s");

    // Overlaps the first clip by 0.05 ms, which is accepted: a start that misses the clip's end by
    // a rounding error is not refused.
    auto reply = run ("clip.add", args + "3.99995}");
    expectOk (reply);
    EXPECT_EQ (reply["track"].toString(), "Audio 1");
    EXPECT_EQ ((int) reply["clip"], 1);
    EXPECT_NEAR ((double) reply["length_s"], 2.0, 1e-6);
    EXPECT_FALSE ((bool) reply["warped"]);
    EXPECT_EQ (errorOf (run ("clip.add", R"({"track":"Audio 1","path":"/nowhere/x.wav"})")),
               "couldn't add x.wav (not a readable audio file)");
    EXPECT_EQ (errorOf (run ("clip.add", R"({"track":"Audio 1"})")), "clip.add needs path: the audio file");

    // Moved, not copied: the arrangement no longer holds it.
    reply = run ("clip.to_slot", R"({"track":"Audio 1","clip":0,"scene":2})");
    expectOk (reply);
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "scene": 2, "clip": "Tone"})");
    // What remains is the file added above, which moves from index 1 to index 0.
    EXPECT_EQ (track (0).getClips().size(), 1);
    EXPECT_EQ (undoName(), "clip to slot");
    // 512 is the first index past the allowed range.
    EXPECT_EQ (errorOf (run ("clip.to_slot", R"({"track":"Audio 1","clip":0,"scene":512})")), "clip.to_slot needs a scene index in 0..511");

    // The slot's clip takes the slot form of the gain.
    expectOk (run ("clip.gain", R"({"track":"Audio 1","clip":0,"scene":2,"gain_db":-4})"));
    EXPECT_EQ (errorOf (run ("clip.gain", R"({"track":"Audio 1","clip":0,"scene":1,"gain_db":-4})")), "no audio clip in that slot");
}

TEST_F (CoreClipCommands, TheBareFormsEditTheHostsSelectionAndTellTheAssistantHowToNameATarget)
{
    using Edit = dawcore::SessionHost::SelectionEdit;

    // Pairs each command with the edit the host must be asked for and the refusal the assistant
    // must get when that edit changes nothing.
    const struct { const char* key; Edit edit; const char* agentRefusal; } bare[] {
        { "clip.fade", Edit::fade, "clip.fade: nothing is selected to fade - name the clip: { track, clip, fade_in_s?, fade_out_s? }" },
        { "clip.reverse", Edit::reverse, "clip.reverse: no audio clip is selected - name it: { track, clip, reversed? }" },
        { "clip.crop", Edit::crop, "clip.crop: nothing is highlighted to crop to - name it: { track, start_s, end_s }" },
        { "clip.consolidate", Edit::consolidate,
          "clip.consolidate: nothing is selected to consolidate - name it: { track, start_s?, end_s? }" },
    };

    for (auto& b : bare)
    {
        SCOPED_TRACE (b.key);
        // Nothing shows a selection: the session edits its own, which holds nothing.
        host.arrangementShown = false;
        // The list is checked as a whole after four calls, so entries from the previous command
        // must go first.
        host.selectionEdits.clear();
        expectOk (run (b.key));
        EXPECT_EQ (errorOf (runAsAgent (b.key)), b.agentRefusal) << "the session's selection held nothing";

        host.arrangementShown = true;
        expectOk (run (b.key));
        EXPECT_EQ (errorOf (runAsAgent (b.key)), b.agentRefusal) << "the selection held nothing, so nothing changed";
        // One entry for each call, the user's and the assistant's, first with the arrangement
        // hidden and then with it shown. The host is therefore asked even when it shows no
        // arrangement.
        EXPECT_EQ (host.selectionEdits, (juce::Array<int> { (int) b.edit, (int) b.edit, (int) b.edit, (int) b.edit }))
            << "the host is asked first every time";
    }

    // Nothing shown and nothing selected: the loop's bare form says what it needs.
    host.arrangementShown = false;
    EXPECT_EQ (errorOf (run ("clip.loop")), "select a clip to loop first");
    host.arrangementShown = true;

    // The loop's bare form is the user's alone, and needs a selected clip.
    host.selectionEdits.clear();
    // Refused before the host is asked, unlike the four commands above, where the assistant's bare
    // call does reach it.
    EXPECT_EQ (errorOf (runAsAgent ("clip.loop")), "clip.loop: name the clip - { track, clip, on? }");
    EXPECT_TRUE (host.selectionEdits.isEmpty());
    // Sets the host's answer for the next call. False with no text gets the session's own refusal;
    // true with a text has that text passed on as the error; the default answer further down
    // counts as success.
    host.selectionEdited = { false, {} };
    EXPECT_EQ (errorOf (run ("clip.loop")), "select a clip to loop first");
    host.selectionEdited = { true, "the clip is too short to loop" };
    EXPECT_EQ (errorOf (run ("clip.loop")), "the clip is too short to loop");
    host.selectionEdited = {};
    expectOk (run ("clip.loop"));
    // Three entries for the user's three calls, whether they were refused or not.
    EXPECT_EQ (host.selectionEdits, (juce::Array<int> { (int) Edit::loop, (int) Edit::loop, (int) Edit::loop }));
}

TEST_F (CoreClipCommands, FadesAreFittedToTheClipAndShapeWhatIsHeard)
{
    addWave (0, 0.0, 4.0);

    struct Case { const char* args; double in, out; bool fitted; };
    // The rows run in order on one clip, and a fade that is not named keeps its last value. Row
    // one asks for 3 + 2 = 5 s on a 4 s clip, so both shrink by 4/5 to 2.4 and 1.6. Row three
    // names only the fade-in, so the 1 s fade-out from row two stays and the 5 s are cut to 3. Row
    // four keeps that 3 and fits as asked.
    const Case cases[] = {
        { R"({"track":"Audio 1","clip":0,"fade_in_s":3,"fade_out_s":2})", 2.4, 1.6, true },
        { R"({"track":"Audio 1","clip":0,"fade_in_s":0,"fade_out_s":1})", 0.0, 1.0, false },
        { R"({"track":"Audio 1","clip":0,"fade_in_s":5})", 3.0, 1.0, true },
        { R"({"track":"Audio 1","clip":0,"fade_out_s":0.5})", 3.0, 0.5, false },
    };

    for (const auto& c : cases)
    {
        const auto reply = run ("clip.fade", c.args);
        expectOk (reply);
        EXPECT_NEAR ((double) reply["fade_in_s"], c.in, 1e-9) << c.args;
        EXPECT_NEAR ((double) reply["fade_out_s"], c.out, 1e-9) << c.args;
        // The property is there only when something was shortened; its absence means the fades
        // were taken as asked.
        EXPECT_EQ (reply.hasProperty ("fitted"), c.fitted) << c.args;

        if (c.fitted)
            EXPECT_EQ (reply["note"].toString(), "the fades asked for are longer than the clip: they were fitted to it "
                                                 "(fade_in_s / fade_out_s are what it holds)");
    }

    EXPECT_EQ (undoName(), "clip fade");
    EXPECT_EQ (errorOf (run ("clip.fade", R"({"track":"Audio 1","clip":0})")),
               "clip.fade needs fade_in_s and / or fade_out_s (seconds, 0 = no fade)");
    EXPECT_EQ (errorOf (run ("clip.fade", R"({"track":"Audio 1","clip":3,"fade_in_s":1})")), "clip not found or not audio");

    // A one-second fade-in and no fade-out: quiet at the start, full at the end.
    expectOk (run ("clip.fade", R"({"track":"Audio 1","clip":0,"fade_in_s":1,"fade_out_s":0})"));
    const auto heard = qtest::renderedAudio (edit(), &track (0), 0.0, 4.0, home().getChildFile ("render.wav"));
    const auto full = clipCommandsRms (heard, 44100.0, 3.0, 3.9);
    // A sine with a peak of 0.5 has an RMS of 0.5 / sqrt(2), about 0.354.
    EXPECT_NEAR (full, 0.5f / std::sqrt (2.0f), 0.02f);
    // A straight ramp would give about 3 % of the full level in the first 50 ms and about 95 % in
    // the last 100 ms of the fade, so both limits leave room for other curve shapes.
    EXPECT_LT (clipCommandsRms (heard, 44100.0, 0.0, 0.05), full * 0.35f);
    EXPECT_GT (clipCommandsRms (heard, 44100.0, 0.9, 1.0), full * 0.7f);
}

TEST_F (CoreClipCommands, AMidiClipLoopsItsContentOnceAndUnloopsToThePass)
{
    setBpm (120.0);
    auto* midi = track (0).insertNewClip (tracktion::engine::TrackItem::Type::midi, "Notes",
                                          tracktion::engine::TimeRange (tracktion::engine::TimePosition::fromSeconds (0.0), tracktion::engine::TimePosition::fromSeconds (2.0)));

    bool changed = false;
    // An empty string means no error; whether the clip was altered comes back separately in
    // `changed`.
    EXPECT_EQ (dawsession::setClipLooping (edit(), *midi, true, changed), "");
    EXPECT_TRUE (changed);
    EXPECT_TRUE (midi->isLooping());

    // `changed` still holds true from the first call, so this also checks that the function writes
    // false when there is nothing to do.
    EXPECT_EQ (dawsession::setClipLooping (edit(), *midi, true, changed), "");
    EXPECT_FALSE (changed) << "already looping";

    EXPECT_EQ (dawsession::setClipLooping (edit(), *midi, false, changed), "");
    EXPECT_TRUE (changed);
    EXPECT_FALSE (midi->isLooping());
    // After looping and unlooping, the clip has the same two seconds it was created with.
    EXPECT_EQ (spans (0), "0.000-2.000");
}
