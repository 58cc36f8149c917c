// The sampler editor in the session window: opened into the lower band, each gesture one
// `sampler.set` step of its own through the window's checked command path (the live writes
// stay outside the undo history), and the screenshot.
#include "tests/app/AppNoteEditorWindowFixture.h"
#include "tests/support/SamplerEditorFixture.h"
#include "tests/support/AudioGen.h"
#include "tests/support/X11.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/instruments/SamplerOperations.h"
#include "daw/instruments/SimplerPlugin.h"

#include <algorithm>

namespace te = tracktion::engine;
using namespace sampler_editor_test;

// Loads a generated chord into a sampler on the Keys track, opens the sampler editor in the
// window, and drives its knobs, nodes, cells and chips as a mouse would. The fixture puts its own
// commit callback on the editor, so a finished gesture becomes a "sampler.set" command whose key
// lands in a shared list. Tests clear that list just before a gesture, count the commands after
// it, then undo and redo against the edit's history. Other tests cover the layout, a drum pad's
// own sampler, and giving up the band to the piano roll.
class AppSamplerEditorWindow : public AppNoteEditorWindowTest
{
protected:
    te::SimplerPlugin* sampler = nullptr;
    std::vector<juce::String> seen;

    // The base fixture has to run first, as the window, the Keys track and the home folder used
    // below come from it.
    void SetUp() override
    {
        AppNoteEditorWindowTest::SetUp();

        // A one-second chord: A3, C#4 and E4.
        auto chord = qtest::audio::sine (220.0, 0.25f, 1.0, 48000.0, 2);
        // Each tone is made with the same length and rate as the first, so adding
        // chord.getNumSamples() samples stays in range. Three tones at 0.25 sum to at most 0.75,
        // which leaves the file unclipped.
        for (double hz : { 277.18, 329.63 })
        {
            auto tone = qtest::audio::sine (hz, 0.25f, 1.0, 48000.0, 2);
            for (int ch = 0; ch < 2; ++ch)
                chord.addFrom (ch, 0, tone, ch, 0, chord.getNumSamples());
        }
        const auto file = home().getChildFile ("chord.wav");
        ASSERT_TRUE (qtest::audio::write (file, chord, 48000.0, 24));

        auto* args = new juce::DynamicObject();
        args->setProperty ("track", "Keys");
        args->setProperty ("path", file.getFullPathName());
        ASSERT_TRUE ((bool) w->invokeCommand (dawcmd::idForKey ("instrument.load_sample"), juce::var (args))["ok"]);
        sampler = keys->pluginList.findFirstPluginOfType<te::SimplerPlugin>();
        ASSERT_NE (sampler, nullptr);
        // The sample may become ready only after the command has answered, so wait up to five
        // seconds; later tests read and draw it.
        ASSERT_TRUE (qtest::pumpUntil ([this] { return sampler->hasSample(); }, 5000));
        // Hooked last, so that loading the sample is not in the list a test starts with.
        w->onCommandSeen = [this] (const juce::String& key, const juce::var&) { seen.push_back (key); };
    }

    /** The editor opened by the window, its commits run as "sampler.set" through the checked path. */
    SimplerEditorView& openEditor()
    {
        // The last argument is the pad's note; -1 means the track's own sampler and no pad.
        w->openSimplerEditor (keys, sampler, -1);
        auto& v = *w->samplerEditor;
        // Replaces whatever commit callback the editor had when opened. A test that counts commits
        // must therefore open the editor here before it makes a gesture.
        v.onCommit = [this] (const juce::String& param, const juce::var& value)
        {
            auto* o = new juce::DynamicObject();
            o->setProperty ("track", "Keys");
            o->setProperty ("param", param);
            o->setProperty ("value", value);
            w->invokeChecked (dawcmd::idForKey ("sampler.set"), juce::var (o));
        };
        return v;
    }

    juce::UndoManager& undo()   { return edit().getUndoManager(); }
    // Reads the plug-in's state and not the editor's, so it shows what really reached the sampler.
    // An unknown key gives a void var, which reads as 0.0 and not as a failure.
    double value (const char* key) const   { return (double) sampler->getSamplerVar()[key]; }
    // Counts since the last seen.clear(), so clear after the set-up commands and before the
    // gesture.
    int samplerSets() const    { return (int) std::count (seen.begin(), seen.end(), "sampler.set"); }
};

TEST_F (AppSamplerEditorWindow, OpensInTheLowerBand)
{
    auto& v = openEditor();
    EXPECT_TRUE (w->bottomEditorOpen());
    EXPECT_TRUE (v.isVisible());
    EXPECT_GT (v.getHeight(), 150);
    EXPECT_EQ (w->samplerEditorTrackId, keys->itemID.toString());
    EXPECT_EQ (w->samplerEditorPadNote, -1);
    EXPECT_EQ (v.title, juce::String::fromUTF8 ("Sampler \xc2\xb7 chord"));
}

TEST_F (AppSamplerEditorWindow, EveryGestureIsOneStepOfItsOwn)
{
    auto& v = openEditor();
    // Runs a separate command beside the editor, to lay a known step under the gesture. A failed
    // ASSERT in here leaves only the lambda; the test body goes on.
    auto sampler_set = [this] (const char* param, double x)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("track", "Keys");
        o->setProperty ("param", param);
        o->setProperty ("value", x);
        ASSERT_TRUE ((bool) w->invokeCommand (dawcmd::idForKey ("sampler.set"), juce::var (o))["ok"]);
    };

    // The gestures are stored as functions because each must run inside the loop, after the state
    // and the undo description before it have been noted.
    struct Case
    {
        const char* name;
        const char* key;
        std::function<void()> gesture;
    };

    auto& cut = v.filterKnobs[0]->slider;
    auto& well = *v.globalWell;
    const Case cases[] {
        { "CUT knob", "cutoff_hz", [&]
          {
              // Five values stand for the moves of one drag. The synchronous notification runs the
              // slider's listeners before setValue returns, so the zero count checks each live
              // write as it happens.
              for (double hz : { 900.0, 1500.0, 2500.0, 4000.0, 7000.0 })
              {
                  cut.setValue (hz, juce::sendNotificationSync);
                  EXPECT_EQ (samplerSets(), 0);
              }
              // setValue is not a mouse drag and never ends one, so the end is called by hand;
              // this is what commits.
              cut.onDragEnd();
          } },
        { "attack node", "attack_ms", [&]
          {
              const auto plot = SimplerEditorView::plotOf (v.ampArea);
              // The node is worked out from the sampler's state when the gesture runs, as its
              // place moves with the attack time. Index 0 is the attack node.
              const auto node = SimplerEditorView::envNodes (plot, SimplerEditorView::ampEnv (sampler->getSamplerVar()))[0];
              Gesture g { v, node };
              g.press();
              // Each offset is taken from the starting point, not from the last move, so the drag
              // ends 40 pixels to the right and not 75.
              for (float dx : { 10.0f, 25.0f, 40.0f })
                  g.drag (node.translated (dx, 0.0f));
              g.release();
          } },
        { "GLIDE cell", "glide_ms", [&]
          {
              // The well is split into eight equal cells, and 2.5 eighths is the middle of the
              // third: in a well 800 wide, x is 250 in a cell from 200 to 300.
              const juce::Point<float> c ((2.5f) * well.getWidth() / 8.0f, well.getHeight() / 2.0f);
              Gesture g { well, c };
              g.press().drag (c.translated (0.0f, -30.0f)).drag (c.translated (0.0f, -60.0f)).release();
          } },
    };

    for (const auto& c : cases)
    {
        // A step with a known value right under the gesture. Were the gesture merged into it, one
        // undo would also take the gain back to 0.
        sampler_set ("gain_db", -6.0);
        const auto before = value (c.key);
        const auto undoBefore = undo().getUndoDescription();
        seen.clear();

        c.gesture();
        EXPECT_EQ (samplerSets(), 1) << c.name;
        const auto after = value (c.key);
        EXPECT_NE (after, before) << c.name;

        undo().undo();
        EXPECT_NEAR (value (c.key), before, 1e-3) << c.name << ": one undo takes the gesture back";
        EXPECT_DOUBLE_EQ (value ("gain_db"), -6.0) << c.name << ": and keeps the step before it";
        // The same description on top as before the gesture: nothing of the gesture is left in the
        // history.
        EXPECT_EQ (undo().getUndoDescription(), undoBefore) << c.name;
        undo().redo();
        EXPECT_NEAR (value (c.key), after, 1e-3) << c.name;
        // Back to 0, so that the next round's -6 is a real change and makes a step again.
        sampler_set ("gain_db", 0.0);
    }

    // A mode chip click, and no undo step while a drag runs.
    sampler->setSlices ({ 0.3, 0.6 });
    sampler_set ("gain_db", -6.0);
    const auto undoBefore = undo().getUndoDescription();
    seen.clear();
    // The chip's callback is called directly in place of a click; the second chip is one-shot.
    v.modeChips[1]->onClick();
    EXPECT_EQ (samplerSets(), 1);
    EXPECT_EQ (sampler->getSamplerVar()["mode"].toString(), "one_shot");
    undo().undo();
    EXPECT_EQ (sampler->getSamplerVar()["mode"].toString(), "classic");
    EXPECT_DOUBLE_EQ (value ("gain_db"), -6.0);
    EXPECT_EQ (undo().getUndoDescription(), undoBefore);

    const auto canUndoDescription = undo().getUndoDescription();
    // A live value with no onDragEnd after it, which is a drag still under way.
    cut.setValue (12000.0, juce::sendNotificationSync);
    EXPECT_NEAR (value ("cutoff_hz"), 12000.0, 1.0) << "the live write reaches the sampler";
    EXPECT_EQ (undo().getUndoDescription(), canUndoDescription) << "no step while the drag runs";
    // The mode step was already undone, so the -6 dB command is on top. Undoing it gives 0 dB; had
    // the live write made a step, the gain would still be -6.
    undo().undo();
    EXPECT_DOUBLE_EQ (value ("gain_db"), 0.0) << "the undo takes back the command before, not a live write";
}

TEST_F (AppSamplerEditorWindow, Screenshot)
{
    auto set = [this] (const char* param, const juce::var& x)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("track", "Keys");
        o->setProperty ("param", param);
        o->setProperty ("value", x);
        ASSERT_TRUE ((bool) w->invokeCommand (dawcmd::idForKey ("sampler.set"), juce::var (o))["ok"]);
    };
    // Set before the editor opens, so that it shows these values from the start.
    set ("filter_type", "lp");
    set ("cutoff_hz", 1800.0);
    set ("resonance", 0.45);
    set ("filter_env", 0.6);
    set ("lfo_sync", true);
    set ("lfo_rate_beats", 0.5);
    set ("lfo_amount", 0.55);
    set ("lfo_target", "cutoff");
    set ("lfo_shape", "triangle");
    set ("loop_on", true);

    // A taller lower band, so that the cards show their graphs whole.
    w->setSize (1600, 1000);
    w->mixerHeight = 440;
    auto& v = openEditor();
    // Ticked by hand, so that the picture does not depend on when the timer next fires.
    v.timerTick();
    const auto whole = w->createComponentSnapshot (w->getLocalBounds());
    // Only checks that the editor's area is not one flat colour; the saved image is for the eye
    // and is compared with nothing.
    EXPECT_TRUE (qtest::x11::holdsMoreThanOneColour (whole, v.getBounds()));
    EXPECT_TRUE (qtest::x11::saveScreenshotImage (whole, "sampler-editor-1.png"));
}

TEST_F (AppSamplerEditorWindow, APadsSamplerIsEditedByItsNote)
{
    auto command = [this] (const char* key, juce::DynamicObject* args)
    {
        const auto reply = w->invokeCommand (dawcmd::idForKey (key), juce::var (args));
        EXPECT_TRUE ((bool) reply["ok"]) << key << ": " << reply["error"].toString();
    };
    // Puts the track in first and returns a bare object; the juce::var made from it by the caller
    // takes over its ownership.
    auto args = [] (std::initializer_list<std::pair<const char*, juce::var>> pairs)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("track", "Keys");
        for (auto& [k, v] : pairs)
            o->setProperty (k, v);
        return o;
    };

    const auto snare = home().getChildFile ("snare.wav");
    ASSERT_TRUE (qtest::audio::write (snare, qtest::audio::sine (330.0, 0.5f, 0.5, 48000.0, 2), 48000.0, 24));
    command ("track.set_instrument", args ({ { "instrument", "drums" } }));
    command ("sampler.add_sound", args ({ { "note", 38 }, { "path", snare.getFullPathName() } }));
    command ("drum_rack.promote", args ({}));
    // From here on the pad's sampler is the one edited, not the fixture's `sampler`.
    auto* pad = dawsession::padSimpler (*keys, 38);
    ASSERT_NE (pad, nullptr);
    ASSERT_TRUE (qtest::pumpUntil ([pad] { return pad->hasSample(); }, 5000));

    w->openSimplerEditor (keys, pad, 38);
    ASSERT_NE (w->samplerEditor, nullptr);
    auto& v = *w->samplerEditor;
    EXPECT_EQ (w->samplerEditorPadNote, 38);
    EXPECT_EQ (w->samplerEditorPadName, "Keys");
    EXPECT_EQ (v.getSampler(), pad);
    EXPECT_EQ (v.title, juce::String::fromUTF8 ("Sampler \xc2\xb7 snare"));

    // The note in the arguments is what sends the change to the pad and not to a sampler of the
    // track itself.
    v.onCommit = [this, &args] (const juce::String& param, const juce::var& value)
    {
        w->invokeChecked (dawcmd::idForKey ("sampler.set"), juce::var (args ({ { "note", 38 }, { "param", param.toRawUTF8() }, { "value", value } })));
    };
    // With an empty history, one undo that leaves nothing to undo proves that the whole drag was a
    // single step.
    edit().getUndoManager().clearUndoHistory();
    seen.clear();
    auto& release = v.envKnobs[3]->slider;
    const auto before = (double) pad->getSamplerVar()["release_ms"];
    for (double ms : { 400.0, 900.0, 1600.0 })
        release.setValue (ms, juce::sendNotificationSync);
    release.onDragEnd();
    EXPECT_EQ (samplerSets(), 1);
    EXPECT_NEAR ((double) pad->getSamplerVar()["release_ms"], 1600.0, 1.0);
    undo().undo();
    EXPECT_NEAR ((double) pad->getSamplerVar()["release_ms"], before, 1e-3);
    EXPECT_FALSE (undo().canUndo()) << "the drag was one step";
}

TEST_F (AppSamplerEditorWindow, AnotherEditorInTheBandHidesIt)
{
    auto& v = openEditor();
    ASSERT_TRUE (v.isVisible());
    auto* clip = insertOnKeys();
    ASSERT_NE (clip, nullptr);
    ASSERT_NE (w->pianoRoll, nullptr);
    // Hidden and deleted both pass. After the clip is inserted the editor is read through the
    // window and not through `v`, which would dangle if it had been deleted.
    EXPECT_FALSE (w->samplerEditor != nullptr && w->samplerEditor->isVisible()) << "the piano roll holds the band";
    w->closePianoRoll();
    // If the window kept the editor, closing the piano roll has to show it again.
    if (w->samplerEditor != nullptr)
        EXPECT_TRUE (w->samplerEditor->isVisible());
}
