// The window's side of the sampler editor: each callback one catalogue command with the
// command target first, read through the window's command hook and the edit's undo history;
// the sample chooser through the window's chooser seam; the posted close and the return to a
// pad's track; the gestures that write live and commit once; and the screenshot.
#include "tests/app/AppNoteEditorWindowFixture.h"
#include "tests/support/SamplerEditorFixture.h"
#include "tests/support/AudioGen.h"
#include "tests/support/X11.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/instruments/SamplerOperations.h"
#include "daw/instruments/SimplerPlugin.h"

namespace te = tracktion::engine;
using namespace sampler_editor_test;

// Drives the sampler editor's callbacks and mouse gestures with the window's own handlers left in
// place, and checks which catalogue commands come out. A hook records the key and the JSON
// arguments of the commands run, in order, and another records the status texts. Tests open either
// the track's own sampler or a promoted drum pad, clear the record after their set-up, act, and
// then compare the text sent, the plug-in's state and the undo history. Closing is posted, so
// tests that close the editor wait for it to vanish before they look at the result.
class AppSamplerEditorWiring : public AppNoteEditorWindowTest
{
protected:
    te::SimplerPlugin* sampler = nullptr;
    juce::File chord, snare;
    /** Every command the window ran: its key and its arguments as one-line JSON. */
    std::vector<std::pair<juce::String, juce::String>> sent;
    // Texts in the order shown and not cleared by the tests, so back() is the latest.
    std::vector<juce::String> statuses;

    void SetUp() override
    {
        AppNoteEditorWindowTest::SetUp();
        chord = home().getChildFile ("chord.wav");
        ASSERT_TRUE (qtest::audio::write (chord, qtest::audio::sine (220.0, 0.25f, 1.0, 48000.0, 2), 48000.0, 24));
        snare = home().getChildFile ("snare.wav");
        ASSERT_TRUE (qtest::audio::write (snare, qtest::audio::sine (330.0, 0.5f, 0.5, 48000.0, 2), 48000.0, 24));

        ASSERT_TRUE (ok ("instrument.load_sample", { { "track", "Keys" }, { "path", chord.getFullPathName() } }));
        sampler = keys->pluginList.findFirstPluginOfType<te::SimplerPlugin>();
        ASSERT_NE (sampler, nullptr);
        ASSERT_TRUE (qtest::pumpUntil ([this] { return sampler->hasSample(); }, 5000));
        // Loading the chord is not to be a step that a test could undo by mistake.
        edit().getUndoManager().clearUndoHistory();

        w->onCommandSeen = [this] (const juce::String& key, const juce::var& args)
        {
            // The one-line form keeps the properties in the order they were added, which is what
            // lets tests check that the target comes first.
            sent.push_back ({ key, juce::JSON::toString (args, true) });
        };
        w->statusShownForTest = [this] (const juce::String& text) { statuses.push_back (text); };
    }

    // Property order follows the list, and comparisons of the JSON text depend on it: write the
    // pairs in the order the window sends them.
    static juce::var args (std::initializer_list<std::pair<const char*, juce::var>> pairs)
    {
        auto* o = new juce::DynamicObject();
        for (auto& [k, v] : pairs)
            o->setProperty (k, v);
        return juce::var (o);
    }

    // Reports the command's own error text, and also returns the result so that a caller can stop
    // with ASSERT_TRUE.
    bool ok (const char* key, std::initializer_list<std::pair<const char*, juce::var>> pairs)
    {
        const auto reply = w->invokeCommand (dawcmd::idForKey (key), args (pairs));
        EXPECT_TRUE ((bool) reply["ok"]) << key << ": " << reply["error"].toString();
        return (bool) reply["ok"];
    }

    // Leaves the callbacks that the window set, unlike a test that puts in its own. The tick
    // brings the view up to date without waiting for its timer.
    SimplerEditorView& openOwn()
    {
        w->openSimplerEditor (keys, sampler, -1);
        auto& v = *w->samplerEditor;
        v.timerTick();
        return v;
    }

    /** Keys turned into a drum kit with a snare pad at 38, promoted, and its pad's editor opened. */
    SimplerEditorView& openPad (te::SimplerPlugin*& pad)
    {
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method must
        // return a reference. That is why callers check `pad` again.
        EXPECT_TRUE (ok ("track.set_instrument", { { "track", "Keys" }, { "instrument", "drums" } }));
        EXPECT_TRUE (ok ("sampler.add_sound", { { "track", "Keys" }, { "note", 38 }, { "path", snare.getFullPathName() } }));
        EXPECT_TRUE (ok ("drum_rack.promote", { { "track", "Keys" } }));
        pad = dawsession::padSimpler (*keys, 38);
        EXPECT_NE (pad, nullptr);
        // The null test inside the lambda keeps a missing pad from crashing here; it ends as a
        // timeout.
        EXPECT_TRUE (qtest::pumpUntil ([pad] { return pad != nullptr && pad->hasSample(); }, 5000));
        w->openSimplerEditor (keys, pad, 38);
        // The kit's set-up commands go from both the history and the record, so that sent[0] is
        // the first thing a test does.
        edit().getUndoManager().clearUndoHistory();
        sent.clear();
        return *w->samplerEditor;
    }

    juce::UndoManager& undo()   { return edit().getUndoManager(); }

    // The argument names in the order sent. Text that does not parse to an object gives an empty
    // list.
    static juce::StringArray keysOf (const juce::String& json)
    {
        juce::StringArray out;
        const auto parsed = juce::JSON::parse (json);
        if (auto* o = parsed.getDynamicObject())
            for (auto& p : o->getProperties())
                out.add (p.name.toString());
        return out;
    }

    // Asks the editor for its sampler, so the same drag serves the track's sampler and a pad's.
    // Two moves before the release tell one commit per gesture from one per move.
    void attackDrag (SimplerEditorView& v)
    {
        const auto plot = SimplerEditorView::plotOf (v.ampArea);
        auto* s = v.getSampler();
        const auto node = SimplerEditorView::envNodes (plot, SimplerEditorView::ampEnv (s->getSamplerVar()))[0];
        Gesture { v, node }.press().drag (node.translated (20.0f, 0.0f)).drag (node.translated (40.0f, 0.0f)).release();
    }

    /** Waits for the posted close to have run. */
    bool closed()   { return qtest::pumpUntil ([this] { return w->samplerEditor == nullptr; }, 3000); }
};

TEST_F (AppSamplerEditorWiring, EachEditIsOneCommandWithTheTargetFirst)
{
    auto& v = openOwn();
    const auto attackBefore = (double) sampler->getSamplerVar()["attack_ms"];
    attackDrag (v);
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].first, "sampler.set");
    EXPECT_EQ (keysOf (sent[0].second), juce::StringArray ({ "track", "param", "value" }));
    // Only the start of the text is fixed, since the value depends on the plot's size in pixels.
    // It is parsed out below and compared with what the sampler holds.
    EXPECT_TRUE (sent[0].second.startsWith (R"({"track": "Keys", "param": "attack_ms", "value": )"));
    const auto attack = (double) juce::JSON::parse (sent[0].second)["value"];
    EXPECT_NEAR ((double) sampler->getSamplerVar()["attack_ms"], attack, 1e-3);
    undo().undo();
    EXPECT_NEAR ((double) sampler->getSamplerVar()["attack_ms"], attackBefore, 1e-3) << "the command's own step";
    undo().redo();

    // A WAV on C3 adds a layer on that key; the remove item of the second layer removes it.
    sent.clear();
    // A fixed size makes the drop point independent of the window's layout: x 245 of 490 falls on
    // note 60.
    v.keyStrip->setSize (490, 28);
    v.keyStrip->filesDropped ({ snare.getFullPathName() }, 245, 14);
    v.keyStrip->filesDropped ({ chord.getFullPathName() }, 245, 14);
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (sent[0].first, "sampler.add_layer");
    EXPECT_EQ (sent[0].second, juce::JSON::toString (args ({ { "track", "Keys" }, { "path", snare.getFullPathName() },
                                                              { "lo_note", 60 }, { "hi_note", 60 }, { "root_note", 60 } }), true));
    // The chord loaded in SetUp is not counted: the list holds just the two dropped files, the
    // snare at index 0 and the chord at 1.
    ASSERT_EQ (sampler->getLayersVar().size(), 2);

    sent.clear();
    const auto menu = v.keyStrip->buildMenu (60);
    // The item is found by its text, as its ID is the strip's own affair. Menu item IDs are never
    // 0, so 0 can stand for "not found".
    int removeSecond = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
        if (it.getItem().text == "Remove layer 2")
            removeSecond = it.getItem().itemID;
    ASSERT_NE (removeSecond, 0);
    v.keyStrip->menuAction (removeSecond, 60);
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].first, "sampler.remove_layer");
    // The menu counts layers from 1 and the command from 0, so "Remove layer 2" sends index 1.
    EXPECT_EQ (sent[0].second, R"({"track": "Keys", "index": 1})");
    EXPECT_EQ (sampler->getLayersVar().size(), 1);

    // The other slots, one command each.
    struct Case { const char* name; std::function<void()> call; const char* key; const char* json; };
    // What is checked is the command sent, not its outcome, so a command that is refused can pass
    // here too. The layer case names index 0, the one layer left after the removal.
    const Case cases[] {
        { "slice", [&v] { v.onSlice(); }, "sampler.slice", R"({"track": "Keys"})" },
        { "slice with", [&v] { v.onSliceWith (juce::JSON::parse (R"({"sensitivity": 0.25})")); }, "sampler.slice", R"({"track": "Keys", "sensitivity": 0.25})" },
        { "to MIDI", [&v] { v.onSlicesToMidi(); }, "sampler.slice_to_midi", R"({"track": "Keys"})" },
        { "crop", [&v] { v.onCrop(); }, "sampler.crop", R"({"track": "Keys"})" },
        { "layer set", [&v] { v.onLayerEdit ("set", juce::JSON::parse (R"({"index": 0, "key_fade": 4})")); }, "sampler.set_layer",
          R"({"track": "Keys", "index": 0, "key_fade": 4})" },
    };
    for (const auto& c : cases)
    {
        sent.clear();
        c.call();
        // Stops before sent[0] is read from an empty list. Commands that follow the first are
        // allowed.
        ASSERT_FALSE (sent.empty()) << c.name;
        EXPECT_EQ (sent[0].first, c.key) << c.name;
        EXPECT_EQ (sent[0].second, c.json) << c.name;
    }
}

TEST_F (AppSamplerEditorWiring, APadsEditorAddsItsNoteAndClosesBackToItsTrack)
{
    te::SimplerPlugin* pad = nullptr;
    auto& v = openPad (pad);
    ASSERT_NE (pad, nullptr);
    attackDrag (v);
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].first, "sampler.set");
    // The note comes straight after the track: together they name the target, before what is
    // changed.
    EXPECT_EQ (keysOf (sent[0].second), juce::StringArray ({ "track", "note", "param", "value" }));
    EXPECT_TRUE (sent[0].second.startsWith (R"({"track": "Keys", "note": 38, "param": "attack_ms", "value": )")) << sent[0].second;

    // Power: the pad's sampler is not in the track's list, so "enabled", and only for a change.
    sent.clear();
    // The pad is enabled already, so asking for the same state must send nothing and leave no
    // empty step.
    v.onPower (true);
    EXPECT_TRUE (sent.empty()) << "already on";
    v.onPower (false);
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].second, R"({"track": "Keys", "note": 38, "param": "enabled", "value": false})");
    EXPECT_FALSE (pad->isEnabled());

    // A drop replaces the pad's sound.
    sent.clear();
    // For a pad the drop becomes a replacement at its note; on a track's own editor the same drop
    // loads a sample.
    v.wavePane->filesDropped ({ chord.getFullPathName() }, 10, 10);
    ASSERT_FALSE (sent.empty());
    EXPECT_EQ (sent[0].first, "sampler.replace_sound");
    EXPECT_EQ (sent[0].second, juce::JSON::toString (args ({ { "track", "Keys" }, { "note", 38 }, { "path", chord.getFullPathName() } }), true));

    // Closing returns to the track; it is deleted only after the click.
    std::vector<te::AudioTrack*> returned;
    w->onPadEditorClosed = [&returned] (te::AudioTrack& t) { returned.push_back (&t); };
    v.onClose();
    // onClose is called from the editor's own button, so deleting the editor at once would destroy
    // the object whose code is still running.
    EXPECT_NE (w->samplerEditor, nullptr) << "still there while the click is handled";
    // After this `v` refers to a deleted editor and must not be used.
    ASSERT_TRUE (closed());
    ASSERT_EQ (returned.size(), 1u);
    EXPECT_EQ (returned[0], keys);
}

TEST_F (AppSamplerEditorWiring, ATracksOwnEditorPowersThePlugInAndClosesToNothing)
{
    auto& v = openOwn();
    v.onPower (false);
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].first, "plugin.enable");
    // The track's own sampler is in the plug-in list, so it is switched by its index there and not
    // by a sampler parameter.
    EXPECT_EQ (sent[0].second, juce::JSON::toString (args ({ { "track", "Keys" }, { "plugin", keys->pluginList.indexOf (sampler) },
                                                              { "on", false } }), true));
    EXPECT_FALSE (sampler->isEnabled());

    sent.clear();
    v.wavePane->filesDropped ({ snare.getFullPathName() }, 10, 10);
    ASSERT_FALSE (sent.empty());
    EXPECT_EQ (sent[0].first, "instrument.load_sample");

    int returned = 0;
    w->onPadEditorClosed = [&returned] (te::AudioTrack&) { ++returned; };
    w->samplerEditor->onClose();
    ASSERT_TRUE (closed());
    // No pad was being edited, so there is no track to return to and the callback must stay
    // silent.
    EXPECT_EQ (returned, 0);
}

TEST_F (AppSamplerEditorWiring, TheChooserLoadsThePickedFileAndACancelSendsNothing)
{
    std::vector<DawComponent::FileChooserRequest> asked;
    juce::File answer;
    // Stands in for the file dialog and answers at once. `answer` is captured by reference, so
    // each call gives the value set just before it.
    w->chooserSeam = [&] (const DawComponent::FileChooserRequest& r, std::function<void (const juce::File&)> done)
    {
        asked.push_back (r);
        done (answer);
    };

    te::SimplerPlugin* pad = nullptr;
    auto& v = openPad (pad);
    answer = chord;
    v.onChooseSample();
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].title, "Choose a sample");
    EXPECT_EQ (asked[0].patterns, "*.wav;*.aiff;*.aif;*.flac;*.mp3;*.ogg");
    ASSERT_FALSE (sent.empty());
    EXPECT_EQ (sent[0].first, "sampler.replace_sound");
    // The note follows the path here, while a drop on the wave sends it before the path. The text
    // is compared as it is, so the two orders are not interchangeable.
    EXPECT_EQ (sent[0].second, juce::JSON::toString (args ({ { "track", "Keys" }, { "path", chord.getFullPathName() }, { "note", 38 } }), true));

    sent.clear();
    // An empty File is how the chooser reports a cancel.
    answer = juce::File();
    v.onChooseSample();
    EXPECT_TRUE (sent.empty()) << "a cancel";
    answer = home().getChildFile ("nowhere.wav");
    v.onChooseSample();
    EXPECT_TRUE (sent.empty()) << "a file that is not there";
}

TEST_F (AppSamplerEditorWiring, AFailedCommandSaysWhyInTheStatusLine)
{
    auto& v = openOwn();
    v.onCrop(); // the region is the whole sample: refused
    // The hook records the refused command as well, so one entry here does not mean that it
    // worked.
    EXPECT_EQ (sent.size(), 1u);
    // The text may be shown later than the call, so wait for it.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! statuses.empty(); }, 3000));
    EXPECT_TRUE (statuses.back().containsIgnoreCase ("region")) << statuses.back();
}

//==============================================================================
// Gestures that write live: one undo takes the gesture back and keeps the step before.

TEST_F (AppSamplerEditorWiring, ABandDragAndAMarkerDragAreOneStepEach)
{
    auto& v = openOwn();
    ASSERT_TRUE (ok ("sampler.add_layer", { { "track", "Keys" }, { "path", snare.getFullPathName() }, { "lo_note", 60 }, { "hi_note", 64 } }));
    // An unrelated step under the drag; if the drag joined it, the undo below would lose the -6 dB
    // too.
    ASSERT_TRUE (ok ("sampler.set", { { "track", "Keys" }, { "param", "gain_db" }, { "value", -6.0 } }));
    const auto before = undo().getUndoDescription();
    sent.clear();

    auto& k = *v.keyStrip;
    k.setSize (490, 28);
    // By the notes expected here and in the drop test, x 245 is key 60 and x 345 is key 70, ten
    // pixels a key. The press at 292 takes the upper edge of the band ending at key 64, and the
    // release at 345 leaves it at 70.
    Gesture { k, { 292.0f, 3.0f } }.press().drag ({ 320.0f, 3.0f }).drag ({ 345.0f, 3.0f }).release();
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].first, "sampler.set_layer");
    // Both ends of the range are sent, though only the upper one moved.
    EXPECT_EQ (sent[0].second, R"({"track": "Keys", "index": 0, "lo_note": 60, "hi_note": 70})");
    EXPECT_EQ ((int) sampler->getLayersVar()[0]["hi_note"], 70);
    undo().undo();
    EXPECT_EQ ((int) sampler->getLayersVar()[0]["hi_note"], 64) << "one undo: the old range";
    EXPECT_DOUBLE_EQ ((double) sampler->getSamplerVar()["gain_db"], -6.0) << "the step before is intact";
    EXPECT_EQ (undo().getUndoDescription(), before);

    // A slice marker.
    ASSERT_TRUE (ok ("sampler.slice", { { "track", "Keys" }, { "at", juce::Array<juce::var> { 0.0, 0.3, 0.6 } } }));
    const auto beforeSlices = undo().getUndoDescription();
    // A copy taken before the drag, to compare all the markers after the undo and not just the one
    // moved.
    const auto slices = sampler->getSlices();
    sent.clear();
    auto& p = *v.wavePane;
    // The size has to be set before xOf is used, as it turns a fraction of the sample into pixels
    // of the pane.
    p.setSize (1000, 200);
    // Takes the second marker from 0.3 through 0.4 to 0.45; index 1 is read below because the
    // first marker is at 0.0.
    Gesture { p, { p.xOf (0.3), 80.0f } }.press().drag ({ p.xOf (0.4), 80.0f }).drag ({ p.xOf (0.45), 80.0f }).release();
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].first, "sampler.slice");
    EXPECT_NEAR (sampler->getSlices()[1], 0.45, 1e-3);
    undo().undo();
    EXPECT_EQ (sampler->getSlices(), slices) << "one undo: the old markers";
    EXPECT_EQ (undo().getUndoDescription(), beforeSlices);
}

TEST_F (AppSamplerEditorWiring, AClickInSliceModeAuditionsItsSlice)
{
    auto& v = openOwn();
    ASSERT_TRUE (ok ("sampler.slice", { { "track", "Keys" }, { "at", juce::Array<juce::var> { 0.2, 0.6 } } }));
    sampler->setSlices ({ 0.2, 0.6 }); // no marker at the region's start
    auto& p = *v.wavePane;
    p.setSize (1000, 200);
    keys->turnOffGuideNotes();
    te::MidiMessageArray drained;
    // Empties the track's queue of live messages, so that the first click is not credited with an
    // earlier note.
    keys->takeLiveMidiMessages (drained);

    struct Case { double at; int note; };
    // The first slice plays note 36 and the next 37. With markers at 0.2 and 0.6, 0.3 is in the
    // first and 0.7 in the second; 0.1 lies before any marker and still plays the first.
    for (auto c : { Case { 0.1, 36 }, Case { 0.3, 36 }, Case { 0.7, 37 } })
    {
        Gesture { p, { p.xOf (c.at), 80.0f } }.press().release();
        te::MidiMessageArray live;
        keys->takeLiveMidiMessages (live);
        // -1 stays if nothing was played, and matches no expected note. Only note-ons count, as
        // the release may have queued a note-off in the same batch.
        int played = -1;
        for (auto& m : live.messages)
            if (m.message.isNoteOn())
                played = m.message.getNoteNumber();
        EXPECT_EQ (played, c.note) << "at " << c.at;
    }
}

TEST_F (AppSamplerEditorWiring, APadEditorNeverReturnsToAnotherTrackOfItsOldName)
{
    te::SimplerPlugin* pad = nullptr;
    auto& v = openPad (pad);
    std::vector<te::AudioTrack*> returned;
    w->onPadEditorClosed = [&returned] (te::AudioTrack& t) { returned.push_back (&t); };

    // The track being edited gives up its name and another one takes it. The order matters, so
    // that "Keys" is free when Vox is renamed.
    ASSERT_TRUE (ok ("track.rename", { { "track", "Keys" }, { "name", "Keys 2" } }));
    ASSERT_TRUE (ok ("track.rename", { { "track", "Vox" }, { "name", "Keys" } }));
    v.onClose();
    ASSERT_TRUE (closed());
    EXPECT_TRUE (returned.empty()) << "neither the other track of that name nor the renamed one";
    // The ID and the name must belong to the same track. On the close, the ID led to a track now
    // called "Keys 2" and the old name to a different track, so neither was used; the ID with its
    // present name finds the track.
    EXPECT_EQ (w->padEditorReturnTrack (keys->itemID.toString(), "Keys 2"), keys);
}

TEST_F (AppSamplerEditorWiring, Screenshot)
{
    // A drum loop: a click every quarter of the sample, sliced there, with two layers.
    const auto loop = home().getChildFile ("drum-loop.wav");
    // 192000 samples at 48 kHz are four seconds, with a click every 24000, or half a second. As
    // fractions of the sample these are 0, 0.125, 0.25 and so on to 0.875, the slice points set
    // below.
    auto beats = qtest::audio::clicks ({ 0, 24000, 48000, 72000, 96000, 120000, 144000, 168000 }, 0.9f, 192000, 2);
    // Four seconds again: the loop below reads the noise at every index of the beats, so it must
    // not be shorter.
    auto body = qtest::audio::noise (0.08f, 4.0, 48000.0, 2);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < beats.getNumSamples(); ++i)
            beats.addSample (ch, i, body.getSample (ch, i) * std::exp (-(float) (i % 24000) / 3000.0f) * 10.0f);
    ASSERT_TRUE (qtest::audio::write (loop, beats, 48000.0, 24));
    ASSERT_TRUE (ok ("instrument.load_sample", { { "track", "Keys" }, { "path", loop.getFullPathName() } }));
    // The file name is tested as well, because hasSample() may still be true for the chord loaded
    // in SetUp.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return sampler->hasSample() && sampler->getSampleFile().getFileName() == "drum-loop.wav"; }, 5000));
    ASSERT_TRUE (ok ("sampler.slice", { { "track", "Keys" }, { "at", juce::Array<juce::var> { 0.0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875 } } }));
    ASSERT_TRUE (ok ("sampler.add_layer", { { "track", "Keys" }, { "path", chord.getFullPathName() }, { "lo_note", 36 }, { "hi_note", 47 } }));
    ASSERT_TRUE (ok ("sampler.add_layer", { { "track", "Keys" }, { "path", snare.getFullPathName() }, { "lo_note", 48 }, { "hi_note", 60 },
                                             { "key_fade", 2 } }));

    w->setSize (1600, 1000);
    // A taller lower band gives the editor's graphs more room; set before the editor is opened.
    w->mixerHeight = 440;
    auto& v = openOwn();
    v.timerTick();
    const auto whole = w->createComponentSnapshot (w->getLocalBounds());
    EXPECT_TRUE (qtest::x11::holdsMoreThanOneColour (whole, v.getBounds()));
    EXPECT_TRUE (qtest::x11::saveScreenshotImage (whole, "sampler-editor-2-wave.png"));
}
