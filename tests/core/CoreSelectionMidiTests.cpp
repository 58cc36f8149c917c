// Empty MIDI clips on a headless session: one the user makes on a lane (MIDI tracks only), and
// over the session's time selection (midi.insert_at_selection) one clip on each lane the
// selection spans as one step, else one at the playhead on the focused track.
#include "tests/support/CoreClipFixture.h"

#include "daw/core/ArrangeSelection.h"
#include "daw/core/ClipClipboard.h"
#include "daw/core/EmptyMidiClips.h"

#include "engine/playback/TransportControl.h"

namespace core_selection_midi_detail
{
    namespace te = tracktion::engine;

    // Every helper reads the edit afresh, so tests can add tracks at any point and still get
    // current lanes and counts.
    class CoreSelectionMidi : public qtest::MidiSessionTest
    {
    protected:
        // The lane is the name's position in a list built from the edit on each call. An index
        // kept from before a track was added or moved may be stale, so take it after the last
        // addMidiTrack.
        int laneOf (const juce::String& name)   { return dawcore::ClipClipboard::Lanes::ofEdit (edit()).indexOf (name); }

        // Adds up the clips on the named tracks only. Clips elsewhere in the edit do not affect
        // the comparison.
        int clipCount (std::initializer_list<juce::String> names)
        {
            int n = 0;

            for (const auto& name : names)
                n += named (name).getClips().size();

            return n;
        }
    };
}

using namespace core_selection_midi_detail;

TEST_F (CoreSelectionMidi, AClipOnEveryLaneOfTheSelectionInOneStep)
{
    setBpm (120.0);
    const auto a = addMidiTrack();
    const auto b = addMidiTrack (R"({"instrument":"none"})");
    const auto c = addMidiTrack();
    const int first = laneOf (a), last = laneOf (c);
    // A name that has no lane would make the selection meaningless, so the test stops here instead
    // of failing later on clip counts.
    ASSERT_GE (first, 0);
    ASSERT_GT (last, first);
    // The range runs from 10 s to 13 s over lanes first to last, with both ends included. Each
    // clip is therefore expected at 10 s with a length of 13 - 10 = 3 s, and the tempo plays no
    // part in it.
    session->arrangeSelection().time = { true, 10.0, 13.0, first, last };

    const int before = clipCount ({ a, b, c });
    expectOk (run ("midi.insert_at_selection"));
    EXPECT_EQ (undoName(), "insert MIDI clip");

    for (const auto& name : { a, b, c })
    {
        SCOPED_TRACE (name);
        // Fatal on purpose: getFirst on an empty clip list gives null, which the next lines would
        // dereference.
        ASSERT_EQ (named (name).getClips().size(), 1);
        auto* clip = named (name).getClips().getFirst();
        EXPECT_NEAR (clip->getPosition().getStart().inSeconds(), 10.0, 1e-9);
        EXPECT_NEAR (clip->getPosition().getLength().inSeconds(), 3.0, 1e-9);
    }

    EXPECT_EQ (clipCount ({ a, b, c }), before + 3);
    EXPECT_EQ (host.madeClips.size(), 3) << "each made clip is shown for its notes";
    EXPECT_EQ (session->selection().focused, c) << "the last lane's track is selected";
    EXPECT_TRUE (host.saw (b + ": the clip is made")) << "the track without an instrument says it plays nothing";

    // A single undo has to remove all three clips. If each lane were its own step, two clips would
    // remain and the count would be before + 2.
    edit().getUndoManager().undo();
    EXPECT_EQ (clipCount ({ a, b, c }), before) << "the three clips were one step";
}

TEST_F (CoreSelectionMidi, WithoutASelectionTheFocusedMidiTrackGetsABarAtThePlayhead)
{
    // At 120 BPM a beat lasts 60 / 120 = 0.5 s, so the four-beat bar expected below is 2 s long.
    setBpm (120.0);
    const auto a = addMidiTrack();
    // With no time selection the playhead gives the start, so 5 s must come back as the clip's
    // start.
    edit().getTransport().setPosition (te::TimePosition::fromSeconds (5.0));

    // A focused audio track takes no MIDI clip.
    dawcore::selectTrack (*session, "Audio 1");
    EXPECT_EQ (errorOf (run ("midi.insert_at_selection")), "select a time range on a MIDI track (or select a MIDI track) first");
    EXPECT_TRUE (track (0).getClips().isEmpty());

    // Only the focused track differs from the refused call above, so the success shows that the
    // refusal came from the track and not from the playhead or the missing selection.
    dawcore::selectTrack (*session, a);
    expectOk (run ("midi.insert_at_selection"));
    ASSERT_EQ (named (a).getClips().size(), 1);
    EXPECT_NEAR (named (a).getClips()[0]->getPosition().getStart().inSeconds(), 5.0, 1e-9);
    EXPECT_NEAR (named (a).getClips()[0]->getPosition().getLength().inSeconds(), 2.0, 1e-9) << "one bar of four beats at 120 BPM";
    EXPECT_EQ (undoName(), "insert MIDI clip");
}

TEST_F (CoreSelectionMidi, ALaneMakesClipsOnMidiTracksOnlyAndSaysWhenNothingSoundsThem)
{
    setBpm (120.0);
    const auto a = addMidiTrack();
    const auto b = addMidiTrack (R"({"instrument":"none"})");

    // The clip starts at 1 s, and the 0.0 that follows gives no usable length, so the clip comes
    // out one bar long.
    EXPECT_TRUE (dawcore::emptymidi::makeAt (*session, a, 1.0, 0.0, false));
    ASSERT_EQ (named (a).getClips().size(), 1);
    EXPECT_NEAR (named (a).getClips()[0]->getPosition().getLength().inSeconds(), 2.0, 1e-9) << "one bar of four beats at 120 BPM";
    EXPECT_EQ (session->selection().focused, a);
    EXPECT_EQ (host.madeClips.size(), 1) << "the clip is shown for its notes";

    // The refusal is told by the return value alone, so the next line also checks that no clip was
    // left behind.
    EXPECT_FALSE (dawcore::emptymidi::makeAt (*session, "Audio 1", 0.0, 0.0, false));
    EXPECT_TRUE (track (0).getClips().isEmpty());

    EXPECT_TRUE (dawcore::emptymidi::makeAt (*session, b, 0.0, 1.0, false));
    // The dash is given as UTF-8 bytes through fromUTF8, because a juce::String built from a plain
    // char pointer expects ASCII.
    EXPECT_TRUE (host.saw (b + ": the clip is made " + juce::String::fromUTF8 ("\xe2\x80\x94")
                           + " its notes play nothing until an instrument is on the track (drop one on it, or the dock's +)"))
        << host.statusText();
}
