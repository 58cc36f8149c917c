/*
 * Checks the synth editor as a whole: its lifetime, layout, closing, file drops and the refresh
 * done by its timer. The tests call timerCallback by hand, so a tick happens exactly where it is
 * written. To see whether a tick refreshed the view, a test spoils the voice mode control's shown
 * state, ticks, and looks whether the state was put back. The synth, its track and the undo
 * history are shared with the fixture, so changes made there reach the view as they would from
 * elsewhere in the program.
 */
#include "tests/support/InstrumentEditorFixture.h"

#include "daw/instruments/SynthRoutes.h"
#include "daw/look/PelPalette.h"

#include <cstring>
#include <new>

using namespace instrument_editor_test;

namespace synth_editor_frame_test
{
    class DawSynthEditorFrame : public InstrumentEditorTest {};

    /** A control whose shown state the tests spoil to see whether a refresh puts it back. */
    void spoilVoiceMode (VessomEditorView& v)     { v.voiceMode.selected = -7; }
    bool voiceModeRestored (VessomEditorView& v)  { return v.voiceMode.selected != -7; }

    // Gives an invalid tree when the matrix is missing or empty, so callers check isValid before
    // they use the item.
    juce::ValueTree firstRouteItem (te::FourOscPlugin& synth)
    {
        auto matrix = synth.state.getChildWithName ("MODMATRIX");
        return matrix.isValid() && matrix.getNumChildren() > 0 ? matrix.getChild (0) : juce::ValueTree();
    }
}

using namespace synth_editor_frame_test;

TEST_F (DawSynthEditorFrame, BuildsAndSnapshotsWithoutAWindowAndLeavesNoListenerBehind)
{
    {
        auto view = std::make_unique<VessomEditorView> (track (0), *synth);
        EXPECT_EQ (view->getPeer(), nullptr);
        EXPECT_EQ (view->getBounds(), juce::Rectangle<int> (0, 0, 1240, 894));
        // At half scale the 1240 by 894 view becomes 620 by 447.
        auto shot = view->createComponentSnapshot (view->getLocalBounds(), true, 0.5f);
        ASSERT_TRUE (shot.isValid());
        EXPECT_EQ (shot.getWidth(), 620);
        EXPECT_EQ (shot.getHeight(), 447);
    }

    // The editor lives in a buffer that is wiped after its destructor: a listener left on
    // the synth's state would then be called through a null table and crash the test.
    alignas (VessomEditorView) static unsigned char storage[sizeof (VessomEditorView)];
    // Placement new keeps the memory available after the destructor, which is called by hand
    // because the static storage must not be deleted.
    auto* view = new (storage) VessomEditorView (track (0), *synth);
    view->~VessomEditorView();
    std::memset (storage, 0, sizeof (storage));

    // Three kinds of write follow: through a cached value, to a property of the state itself and,
    // if there is a route, to a property of a child tree.
    synth->voiceModeValue = 0;
    synth->state.setProperty ("qorProbe", 1, nullptr);
    if (auto item = firstRouteItem (*synth); item.isValid())
        item.setProperty ("modDepth", 0.25, nullptr);
    EXPECT_EQ (synth->voiceModeValue.get(), 0);
}

TEST_F (DawSynthEditorFrame, LaysOutTheRowsAndModulesOfTheDesignSize)
{
    auto v = synthEditor();
    auto widths = [] (auto& rects)
    {
        juce::Array<int> out;
        for (auto& r : rects)
            out.add (r.getWidth());
        return out;
    };

    // The five row heights add up to 842; with four gaps of 8 and a top margin of 10 the last row
    // ends at 884, as checked below.
    EXPECT_EQ (v->headerArea.getHeight(), 56);
    EXPECT_EQ (v->oscArea[0].getHeight(), 268);
    EXPECT_EQ (v->filterArea.getHeight(), 212);
    EXPECT_EQ (v->lfoArea[0].getHeight(), 194);
    EXPECT_EQ (v->fxArea[0].getHeight(), 112);
    // Four modules of 299 and three gaps of 8 fill the 1220 between the side margins of 10. The
    // effect row comes to 195 + 3 * 333 + 24 = 1218, so it ends at 1228 and not at 1230.
    EXPECT_EQ (widths (v->oscArea), juce::Array<int> ({ 299, 299, 299, 299 }));
    EXPECT_EQ (juce::Array<int> ({ v->filterArea.getWidth(), v->filterEnvArea.getWidth(), v->ampEnvArea.getWidth() }),
               juce::Array<int> ({ 463, 333, 408 }));
    EXPECT_EQ (juce::Array<int> ({ v->lfoArea[0].getWidth(), v->lfoArea[1].getWidth(), v->modEnvArea[0].getWidth(),
                                   v->modEnvArea[1].getWidth(), v->matrixArea.getWidth() }),
               juce::Array<int> ({ 231, 231, 195, 195, 336 }));
    EXPECT_EQ (widths (v->fxArea), juce::Array<int> ({ 195, 333, 333, 333 }));
    EXPECT_EQ (v->paneArea, v->oscArea[0].getUnion (v->oscArea[3]));
    EXPECT_EQ (v->fxArea[3].getRight(), 1228) << "the effect row leaves what the thirds do not take";
    EXPECT_EQ (v->fxArea[3].getBottom(), 884);
}

TEST_F (DawSynthEditorFrame, ClosesOnceOnTheTickAfterTheSynthOrItsTrackGoes)
{
    // The synth case comes first because it is undone to set up the second round; the track case
    // ends the loop.
    for (auto removeTrack : { false, true })
    {
        SCOPED_TRACE (removeTrack ? "track deleted" : "synth deleted");
        auto v = synthEditor();
        int closes = 0;
        v->closeWindow = [&closes] { ++closes; };

        v->timerCallback();
        EXPECT_EQ (closes, 0);

        if (removeTrack)
            edit->deleteTrack (&track (0));
        else
            synth->removeFromParent();

        // Until the tick every action finds no synth and does nothing.
        EXPECT_EQ (v->getSynth(), nullptr);
        // Counted after the deletion, which may have added a step of its own, so only the clicks
        // are measured.
        auto steps = undo().getUndoDescriptions().size();
        clickAt (v->voiceMode, { 70, 10 });
        clickAt (v->voices, { 105, 10 });
        EXPECT_EQ (undo().getUndoDescriptions().size(), steps) << "nothing written";

        // The second tick finds the synth still gone and must not ask for the window to be closed
        // again.
        v->timerCallback();
        v->timerCallback();
        EXPECT_EQ (closes, 1);

        if (removeTrack)
            break;

        undoOnce();   // the synth back on its track for the next round
        undo().clearUndoHistory();
        // The fixture's pointer is looked up afresh, as the undo may have brought the synth back
        // as a different object.
        synth = nullptr;
        for (int i = 0; i < track (0).pluginList.size(); ++i)
            if (auto* s = dynamic_cast<te::FourOscPlugin*> (track (0).pluginList[i]))
                synth = s;
        ASSERT_NE (synth, nullptr);
    }
}

TEST_F (DawSynthEditorFrame, PassesEscapeOnAndTakesOnlyOneVessomFileDrop)
{
    auto v = synthEditor();
    // False means the key was not used here, so a parent component can still act on it.
    EXPECT_FALSE (v->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));

    struct Case { juce::StringArray files; bool taken; };
    // The suffix is matched in either case and must end the name, and the list must hold exactly
    // one file: two valid ones are refused, and so is an empty drag.
    const Case cases[] = {
        { { "/tmp/a.vessom" }, true },
        { { "/tmp/LOUD.VESSOM" }, true },
        { { "/tmp/a.vessom", "/tmp/b.vessom" }, false },
        { { "/tmp/a.vessom", "/tmp/b.wav" }, false },
        { { "/tmp/a.vessom.txt" }, false },
        { {}, false } };

    for (auto& c : cases)
        EXPECT_EQ (v->isInterestedInFileDrag (c.files), c.taken) << c.files.joinIntoString (", ");
}

TEST_F (DawSynthEditorFrame, AMatrixItemChangeRefreshesOnFourTicksAndOtherChangesOnOne)
{
    auto v = synthEditor();
    auto item = firstRouteItem (*synth);
    ASSERT_TRUE (item.isValid());

    item.setProperty ("modDepth", 0.125, nullptr);
    EXPECT_EQ (v->matrixSettle, 4);

    for (int tick = 0; tick < 4; ++tick)
    {
        // Spoiled before every tick, since the tick before has already put the state back.
        spoilVoiceMode (*v);
        v->timerCallback();
        EXPECT_TRUE (voiceModeRestored (*v)) << "tick " << tick;
    }

    spoilVoiceMode (*v);
    v->timerCallback();
    EXPECT_FALSE (voiceModeRestored (*v)) << "a fifth tick";

    // A value outside the matrix gets a single refresh: the first tick restores the control, the
    // second leaves it spoiled.
    synth->voicesValue = 9;
    spoilVoiceMode (*v);
    v->timerCallback();
    EXPECT_TRUE (voiceModeRestored (*v));
    spoilVoiceMode (*v);
    v->timerCallback();
    EXPECT_FALSE (voiceModeRestored (*v));
}

TEST_F (DawSynthEditorFrame, ARefreshWaitsForTheButtonToBeReleased)
{
    auto v = synthEditor();
    auto& cutoff = v->filterKnobs[0]->slider;

    {
        // The button counts as held until this block ends, so the tick inside it has to put the
        // refresh off.
        HeldButton held;
        cutoff.setValue (cutoff.getValue() - 10.0, juce::sendNotificationSync);
        synth->voiceModeValue = 0;                  // a change from elsewhere meanwhile
        EXPECT_TRUE (v->dirty);
        spoilVoiceMode (*v);
        v->timerCallback();
        EXPECT_FALSE (voiceModeRestored (*v));
        // The flag stays set, so the postponed refresh is not lost but done by the first tick
        // after the release.
        EXPECT_TRUE (v->dirty);
    }

    v->timerCallback();
    EXPECT_FALSE (v->dirty);
    // The synth stores mono as 0 while the control shows it at index 1, so the two orders must not
    // be mixed up.
    EXPECT_EQ (v->voiceMode.selected, 1) << "MONO";
}
