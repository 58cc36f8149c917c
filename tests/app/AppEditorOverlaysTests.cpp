// The session window's editors: a plug-in's window opened once and raised, the kit's panel
// toggling, the overlays of the lower band closing each other in their order, the mixer
// against them (the pad sampler found through one promotion is a core test:
// tests/core/CoreInstrumentEditorOpsTests.cpp), the window's answer about the
// open editor and the snapshot's open synth editors.
#include "tests/app/AppDrumRackEditorFixture.h"
#include "tests/app/AppPluginGuardSupport.h"

#include "daw/clipeditor/AudioClipView.h"
#include "daw/instruments/ArpPlugin.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/instruments/drumedit/DrumRackView.h"
#include "daw/instruments/sampleredit/SimplerEditorView.h"
#include "daw/noteeditors/PianoRollView.h"
#include "daw/noteeditors/StepGridView.h"
#include "daw/plugins/FxWindow.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawStepClips.h"
#include "daw/session/DawTrackKinds.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/StepClip.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/FourOscPlugin.h"
#include "engine/plugins/SamplerPlugin.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/X11.h"

#include <map>
#include <vector>

namespace editor_overlays_test
{
    namespace te = tracktion::engine;

    /** Which overlay components go, in the order they go. */
    struct OverlayDeaths : juce::ComponentListener
    {
        // Keyed by address only. By the time componentBeingDeleted runs, the derived part of the
        // overlay is already destroyed, so its kind could no longer be asked of the component
        // itself.
        std::map<juce::Component*, juce::String> names;
        std::vector<juce::String> order;

        void watch (juce::Component* c, const juce::String& name)
        {
            // An overlay that is missing is skipped without failing here; its name is then absent
            // from order, and the comparison in the test shows it.
            if (c == nullptr)
                return;
            names[c] = name;
            c->addComponentListener (this);
        }

        void componentBeingDeleted (juce::Component& c) override
        {
            // The call comes from the destructor of juce::Component, so order records real
            // destruction, not hiding or removal from the parent. An overlay replaced by a new one
            // of its kind counts too.
            order.push_back (names[&c]);
            c.removeComponentListener (this);
        }
    };

    // Properties print in the order they were set, so a comparison with this text also fixes the
    // order of the keys.
    juce::String oneLine (const juce::var& v)   { return juce::JSON::toString (v, true); }

    class AppEditorOverlays : public AppDrumRackEditorTest
    {
    protected:
        // The edit owns the clips; these are plain pointers. SetUp fills wave, while midi and
        // steps stay null until a test or openEveryOverlay makes them, and are then reused by
        // later rounds.
        te::AudioClipBase* wave = nullptr;
        te::MidiClip* midi = nullptr;
        te::StepClip* steps = nullptr;
        OverlayDeaths deaths;

        void SetUp() override
        {
            AppDrumRackEditorTest::SetUp();
            const auto file = home().getChildFile ("tone.wav");
            ASSERT_TRUE (qtest::audio::write (file, qtest::audio::sine (220.0, 0.4f, 1.0, 48000.0, 2), 48000.0, 24));
            // Start 0 s, end 1 s, no offset into the file.
            const te::ClipPosition where { { te::TimePosition(), te::TimePosition::fromSeconds (1.0) }, te::TimeDuration() };
            wave = dynamic_cast<te::AudioClipBase*> (vox->insertWaveClip ("Tone", file, where, te::DeleteExistingClips::no).get());
            ASSERT_NE (wave, nullptr);
            // The clip just inserted is part of the setting, so the test starts with an empty undo
            // history.
            edit().getUndoManager().clearUndoHistory();
        }

        void TearDown() override
        {
            // The windows refer to plug-ins of the edit, so they go before the base fixture is
            // taken down.
            w->editorWindows.clear();
            AppDrumRackEditorTest::TearDown();
        }

        /** The sampler of the snare pad; the kit becomes a drum rack for it. */
        te::SimplerPlugin* snarePad()
        {
            te::SimplerPlugin* pad = nullptr;
            // padSamplerFor answers with an error text, empty on success, and hands the sampler
            // out through pad. On failure pad may still be null, which is why callers check it.
            EXPECT_EQ (w->padSamplerFor (*keys, 38, pad), "");
            return pad;
        }

        /** Every overlay of the band open at once (the openers never leave them so; the
            order of the closes shows only this way), each watched as it goes. */
        void openEveryOverlay()
        {
            // This comes before any view is made: it may turn the kit into a drum rack, and the
            // sampler and rack views below are built on the result. Later rounds ask again and get
            // the pad of the rack already there.
            auto* pad = snarePad();
            ASSERT_NE (pad, nullptr);
            if (midi == nullptr)
                midi = insertOnKeys();
            ASSERT_NE (midi, nullptr);
            if (steps == nullptr)
                steps = dawsession::ensureStepClip (*keys, 16);
            ASSERT_NE (steps, nullptr);

            auto& d = *w;
            // The roll goes through its real opener, which closes the other overlays, so it has to
            // come before the fields below are filled by hand. Moved further down, it would empty
            // the band again.
            if (d.pianoRoll == nullptr)
                d.openPianoRoll (*midi);
            // The window keeps the clip beside its view, so both are set together; the tests later
            // check that closing the grid clears this pointer.
            d.stepGridClip = steps;
            d.stepGrid = std::make_unique<StepGridView> (edit(), *keys, *steps);
            d.dockOverlay = std::make_unique<juce::Component>();
            d.samplerEditor = std::make_unique<SimplerEditorView> (edit(), *keys, *pad);
            // The window's answer about the open editor is built from these fields: the track's
            // name is looked up from the id, and the pad note 38 becomes "note".
            d.samplerEditorTrackId = keys->itemID.toString();
            d.samplerEditorPadNote = 38;
            d.samplerEditorPadName = keys->getName();
            d.drumRackEditor = std::make_unique<DrumRackView> (edit(), *keys);
            d.drumRackEditorTrackId = keys->itemID.toString();
            d.audioClipEditorClip = wave;
            d.audioClipEditor = std::make_unique<AudioClipView> (edit(), *wave);

            // The casts give the braced list a single element type, since the views are different
            // classes. The roll is not in the list because its opener has already dealt with it.
            for (juce::Component* c : { (juce::Component*) d.stepGrid.get(), d.dockOverlay.get(), (juce::Component*) d.samplerEditor.get(),
                                        (juce::Component*) d.drumRackEditor.get(), (juce::Component*) d.audioClipEditor.get() })
                d.addAndMakeVisible (*c);
            d.updateView();

            // Cleared only after everything is open. An overlay left from the previous round, such
            // as the one sampler after the first case, is destroyed above and must not count in
            // this round's order.
            deaths = {};
            deaths.watch (d.pianoRoll.get(), "piano_roll");
            deaths.watch (d.stepGrid.get(), "step_grid");
            deaths.watch (d.dockOverlay.get(), "device_zoom");
            deaths.watch (d.samplerEditor.get(), "sampler");
            deaths.watch (d.drumRackEditor.get(), "drum_rack");
            deaths.watch (d.audioClipEditor.get(), "audio_clip");
        }

        std::vector<juce::String> stillOpen() const
        {
            std::vector<juce::String> open;
            // The order here is fixed and unrelated to the order of opening or closing; a test
            // that expects several names has to list them in this order.
            const std::pair<bool, const char*> slots[] {
                { w->pianoRoll != nullptr, "piano_roll" }, { w->stepGrid != nullptr, "step_grid" },
                { w->samplerEditor != nullptr, "sampler" }, { w->drumRackEditor != nullptr, "drum_rack" },
                { w->audioClipEditor != nullptr, "audio_clip" }, { w->dockOverlay != nullptr, "device_zoom" },
            };
            for (auto& [isOpen, name] : slots)
                if (isOpen)
                    open.push_back (name);
            return open;
        }

        te::Plugin* insertOn (te::AudioTrack& track, const char* type, int at)
        {
            // The state is a loose tree until it is inserted, so its type is set without an undo
            // manager. The track's list owns the plug-in; the pointer returned is null if none
            // could be made, and an index of -1 appends.
            auto state = juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, type, nullptr);
            return track.pluginList.insertPlugin (state, at).get();
        }

        juce::var viewState()
        {
            // The var shares the object by reference count, so what appendViewState adds is seen
            // in the returned value. Reading a property that was not added gives a void var.
            juce::var snapshot (new juce::DynamicObject());
            w->appendViewState (snapshot);
            return snapshot;
        }
    };
}

using namespace editor_overlays_test;
using Names = std::vector<juce::String>;

TEST_F (AppEditorOverlays, OpeningOneOverlayClosesTheOthersInTheirOrder)
{
    // closed lists the deaths from first to last, including the old overlay of the kind being
    // opened, which goes last when the new one replaces it. With six open, the sampler case
    // records six deaths and still leaves one sampler, the new one.
    struct Case { const char* what; std::function<void()> open; Names closed; Names left; };
    te::SimplerPlugin* pad = nullptr;
    // Only the mixer case, the last one, passes this out, so the starting text would remain if
    // setMixerShown did not write it.
    juce::String closedName = "untouched";
    const Case cases[] = {
        { "the sampler editor", [&] { w->openSimplerEditor (keys, pad, 38); },
          { "device_zoom", "piano_roll", "step_grid", "drum_rack", "audio_clip", "sampler" }, { "sampler" } },
        { "the drum rack", [&] { w->openDrumRack (*keys); },
          { "device_zoom", "piano_roll", "step_grid", "sampler", "audio_clip", "drum_rack" }, { "drum_rack" } },
        { "the audio clip editor", [&] { w->openAudioClipEditor (*wave); },
          { "device_zoom", "piano_roll", "step_grid", "sampler", "drum_rack", "audio_clip" }, { "audio_clip" } },
        { "the mixer", [&] { w->setMixerShown ({}, &closedName); },
          { "piano_roll", "step_grid", "sampler", "drum_rack", "audio_clip", "device_zoom" }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        openEveryOverlay();
        // The table's lambda holds pad by reference and it is still null when the table is built,
        // so it must be filled before c.open() runs.
        pad = snarePad();
        ASSERT_EQ (stillOpen().size(), 6u);
        c.open();
        EXPECT_EQ (deaths.order, c.closed);
        EXPECT_EQ (stillOpen(), c.left);
        EXPECT_EQ (w->pianoRollClip, nullptr) << "the closed roll let its clip go";
        EXPECT_EQ (w->stepGridClip, nullptr);
        EXPECT_TRUE (w->dockOverlayNode.isEmpty());
    }
    // Six overlays closed, but a single name is reported: the first to go in the mixer's order.
    EXPECT_EQ (closedName, "piano_roll");
    EXPECT_TRUE (w->mixerShown);
}

TEST_F (AppEditorOverlays, ANoteEditorTakesTheBandAlone)
{
    struct Case { const char* what; std::function<void()> open; Names closed; const char* kind; };
    // The lambdas capture this, not the clips, because midi and steps are still null here; they
    // are read when open() runs, after openEveryOverlay has made them.
    const Case cases[] = {
        { "the piano roll", [this] { w->openPianoRoll (*midi); },
          { "device_zoom", "step_grid", "sampler", "drum_rack", "audio_clip", "piano_roll" }, "piano_roll" },
        { "the step grid", [this] { w->openStepGrid (*steps); },
          { "device_zoom", "piano_roll", "sampler", "drum_rack", "audio_clip", "step_grid" }, "step_grid" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        openEveryOverlay();
        ASSERT_EQ (stillOpen().size(), 6u);
        c.open();
        EXPECT_EQ (deaths.order, c.closed);
        EXPECT_EQ (stillOpen(), Names ({ c.kind }));
        EXPECT_EQ (viewState()["editor_open"]["kind"].toString(), c.kind);
    }
}

TEST_F (AppEditorOverlays, TheMixerAgainstThePianoRoll)
{
    midi = insertOnKeys();
    ASSERT_NE (midi, nullptr);

    // ask has three states: no value toggles, true shows, false hides. mixerBefore and mixerAfter
    // are the window's wish for the mixer, which can be true while an editor covers it.
    struct Case { const char* what; bool rollOpen, mixerBefore; std::optional<bool> ask; bool rollAfter, mixerAfter; const char* closed; };
    // A toggle looks at the roll before the flag. In the first row the flag is already true, yet
    // the toggle does not turn it off: it closes the roll and the mixer is seen. Only with nothing
    // over it does a toggle flip the flag, as in the last two rows.
    const Case cases[] = {
        { "toggle over the roll: it closes, the mixer stays", true, true, std::nullopt, false, true, "piano_roll" },
        { "toggle over the roll with the mixer hidden", true, false, std::nullopt, false, true, "piano_roll" },
        { "show over the roll", true, false, true, false, true, "piano_roll" },
        { "hide: the roll stays", true, true, false, true, false, "" },
        { "toggle with the mixer alone hides it", false, true, std::nullopt, false, false, "" },
        { "toggle while hidden shows it", false, false, std::nullopt, false, true, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.rollOpen && w->pianoRoll == nullptr)
            w->openPianoRoll (*midi);
        // Needed for the fifth row, since the fourth leaves the roll open; in the sixth the roll
        // is already closed and the call must do no harm.
        if (! c.rollOpen)
            w->closePianoRoll();
        // Set directly, because setMixerShown would itself close the roll that was just prepared.
        w->mixerShown = c.mixerBefore;
        // Cleared after the roll is opened or closed, so that a true value below can only come
        // from setMixerShown.
        w->freshSnapshotOwed = false;

        juce::String closed;
        w->setMixerShown (c.ask, &closed);
        EXPECT_EQ (w->pianoRoll != nullptr, c.rollAfter);
        EXPECT_EQ (w->mixerShown, c.mixerAfter);
        EXPECT_EQ (closed, c.closed);
        EXPECT_TRUE (w->freshSnapshotOwed.load()) << "the snapshot reports the band again";
        EXPECT_EQ (w->mixerStripsShown(), c.mixerAfter && ! c.rollAfter);
    }
}

TEST_F (AppEditorOverlays, AKitsPanelTogglesForItsTrack)
{
    struct Case { const char* what; bool promote; };
    // The order matters: snarePad turns the kit into a drum rack for the rest of the test, so the
    // plain kit has to be tried first.
    for (auto c : { Case { "a kit in the engine's sampler", false }, Case { "a drum rack", true } })
    {
        SCOPED_TRACE (c.what);
        if (c.promote)
            ASSERT_NE (snarePad(), nullptr);

        te::Plugin* kit = c.promote ? (te::Plugin*) dawsession::drumRackInstance (*keys) : dawsession::trackInstrument (*keys);
        ASSERT_NE (kit, nullptr);
        // Looked up after the promotion, which may have changed the list.
        const int index = keys->pluginList.indexOf (kit);

        w->openPluginEditor (keys, index);
        ASSERT_NE (w->drumRackEditor, nullptr);
        EXPECT_EQ (w->drumRackEditorTrackId, keys->itemID.toString());
        w->openPluginEditor (keys, index);
        EXPECT_EQ (w->drumRackEditor, nullptr) << "asked again for the same track, it closes";
        // The kit's panel is an overlay of the band, so neither call may leave a separate plug-in
        // window.
        EXPECT_TRUE (w->editorWindows.empty());
    }

    // Nothing for a missing track or an index outside the list.
    w->openPluginEditor (nullptr, 0);
    w->openPluginEditor (keys, keys->pluginList.size());
    w->openPluginEditor (keys, -1);
    EXPECT_EQ (stillOpen(), Names {});
    EXPECT_TRUE (w->editorWindows.empty());
}

TEST_F (AppEditorOverlays, TheOpenEditorIsAnsweredInItsOrder)
{
    EXPECT_TRUE (w->editorOpenVar().isVoid());
    openEveryOverlay();

    // Both clips lie on the same track, so their indices are looked up instead of written into the
    // expected text.
    const auto clipOnKeys = [this] (te::Clip* clip) { return juce::String (keys->getClips().indexOf (clip)); };
    struct Step { const char* what; std::function<void()> then; juce::String answer; };
    // The steps build on each other: each closes the editor just answered, and the next in rank
    // shows through. The table is made after openEveryOverlay because clipOnKeys needs both clips
    // to exist.
    const Step order[] = {
        { "a pad's sampler first", [] {}, R"({"kind": "sampler", "track": "Keys", "note": 38})" },
        { "then the drum rack", [this] { w->closeSamplerEditor(); }, R"({"kind": "drum_rack", "track": "Keys"})" },
        { "then the audio clip", [this] { w->closeDrumRack(); }, R"({"kind": "audio_clip", "track": "Vox", "clip": 0})" },
        { "then the piano roll", [this] { w->closeAudioClipEditor(); }, R"({"kind": "piano_roll", "track": "Keys", "clip": )" + clipOnKeys (midi) + "}" },
        { "then the step grid", [this] { w->closePianoRoll(); }, R"({"kind": "step_grid", "track": "Keys", "clip": )" + clipOnKeys (this->steps) + "}" },
    };
    for (const auto& s : order)
    {
        s.then();
        EXPECT_EQ (oneLine (w->editorOpenVar()), s.answer) << s.what;
    }

    w->closeStepGrid();
    EXPECT_TRUE (w->editorOpenVar().isVoid()) << "the zoomed device is not an editor";

    // The track's own sampler has no note; a track that is gone leaves "track" empty.
    w->openSimplerEditor (keys, snarePad(), -1);
    EXPECT_EQ (oneLine (w->editorOpenVar()), R"({"kind": "sampler", "track": "Keys"})");
    auto* gone = dawsession::appendNamedTrack (edit(), "Gone", "midi");
    ASSERT_NE (gone, nullptr);
    // The id is copied out before the track is deleted, since gone must not be used afterwards. It
    // is a well-formed id that no longer leads to a track.
    const auto goneId = gone->itemID.toString();
    edit().deleteTrack (gone);
    w->samplerEditorTrackId = goneId;
    EXPECT_EQ (oneLine (w->editorOpenVar()), R"({"kind": "sampler", "track": ""})");
    w->closeSamplerEditor();

    // And in the snapshot, only while an editor is open.
    EXPECT_FALSE (viewState().hasProperty ("editor_open"));
    w->openDrumRack (*keys);
    EXPECT_EQ (oneLine (viewState()["editor_open"]), R"({"kind": "drum_rack", "track": "Keys"})");
}

TEST_F (AppEditorOverlays, EditorWindowsOpenOnceAndOnlyHostedOnesFollowTheirInstance)
{
    auto* arp = insertOn (*keys, te::ArpPlugin::xmlTypeName, 0);
    auto* synth = insertOn (*vox, te::FourOscPlugin::xmlTypeName, -1);
    auto* gain = plugin_guard_tests::hostTestPlugin (edit(), *vox, "QTestGain");
    ASSERT_NE (arp, nullptr);
    ASSERT_NE (synth, nullptr);
    ASSERT_NE (gain, nullptr);
    ASSERT_NE (gain->getAudioPluginInstance(), nullptr);

    struct Case { const char* what; te::AudioTrack* track; te::Plugin* plugin; juce::String title, name; bool hosted; };
    // The two bytes \xc2\xb7 are a middle dot in UTF-8, hence fromUTF8; the plain String
    // constructor expects ASCII.
    const Case cases[] = {
        { "the arpeggiator", keys, arp, juce::String::fromUTF8 ("ARPEGGIATOR \xc2\xb7 MIDI FX"), "", false },
        { "the synth", vox, synth, juce::String::fromUTF8 ("VESSOM \xc2\xb7 4OSC"), "Synth (4OSC)", false },
        { "a hosted plug-in", vox, gain, "QTestGain", "QTestGain", true },
    };

    size_t open = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const int index = c.track->pluginList.indexOf (c.plugin);
        w->openPluginEditor (c.track, index);
        // The windows add up over the cases, to 1, 2 and 3, as none is closed between them. The
        // macro evaluates ++open once.
        ASSERT_EQ (w->editorWindows.size(), ++open);
        auto* record = w->findEditorWindow (c.plugin);
        ASSERT_NE (record, nullptr);
        EXPECT_EQ (record->window->getName(), c.title);
        EXPECT_EQ (record->name, c.name);
        EXPECT_EQ (record->hosted, c.hosted);
        EXPECT_EQ (record->processor != nullptr, c.hosted);
        // Kept to compare addresses: the same count alone would not show whether the window was
        // raised or replaced by a new one.
        auto* window = record->window.get();

        w->openPluginEditor (c.track, index);
        EXPECT_EQ (w->editorWindows.size(), open) << "the open window is raised, no second one";
        EXPECT_EQ (w->findEditorWindow (c.plugin)->window.get(), window);
    }

    // Three windows are open, two of them for plug-ins on Vox, but only the 4OSC one counts: the
    // entry goes below once that closes, with the hosted window still open.
    EXPECT_EQ (oneLine (viewState()["synth_editors_open"]), R"(["Vox"])");
    w->closeEditorWindow (9999);
    EXPECT_EQ (w->editorWindows.size(), 3u) << "an unknown id closes nothing";
    w->closeEditorWindow (w->findEditorWindow (synth)->id);
    EXPECT_EQ (w->editorWindows.size(), 2u);
    EXPECT_FALSE (viewState().hasProperty ("synth_editors_open"));

    // A new instance of the hosted plug-in: its window goes on the next pass; the arpeggiator's stays.
    gain->forceFullReinitialise();
    w->closePluginEditorIfOrphaned();
    // The close may come later from the message loop, so the test waits for it for up to five
    // seconds. Of three windows, one was closed by id and one goes here, which leaves the
    // arpeggiator's.
    EXPECT_TRUE (qtest::pumpUntil ([this, gain] { return w->findEditorWindow (gain) == nullptr; }, 5000));
    ASSERT_EQ (w->editorWindows.size(), 1u);
    EXPECT_EQ (w->editorWindows.front()->plugin.get(), arp);
}

TEST_F (AppEditorOverlays, TheKitsPanelTakesTheBandInPlaceOfTheMixer)
{
    w->setSize (1600, 1000);
    w->mixerShown = true;
    // The flag was set by hand, so the layout has to be brought up to date before the strips can
    // be seen.
    w->updateView();
    ASSERT_TRUE (w->mixerStripsShown());
    ASSERT_TRUE (w->mixerViewport.isVisible());

    w->openPluginEditor (keys, keys->pluginList.indexOf (dawsession::trackInstrument (*keys)));
    ASSERT_NE (w->drumRackEditor, nullptr);
    // Brings the panel up to date now, so that the picture taken below shows its contents.
    w->drumRackEditor->refreshNow();
    EXPECT_TRUE (w->mixerShown) << "still wanted";
    EXPECT_FALSE (w->mixerStripsShown());
    EXPECT_FALSE (w->mixerViewport.isVisible());
    ASSERT_TRUE (w->drumRackEditor->isVisible());
    const auto band = w->drumRackEditor->getBounds();
    EXPECT_GT (band.getHeight(), 100);
    // The window is 1000 high, so the panel's lower edge must lie below 500.
    EXPECT_GT (band.getBottom(), w->getHeight() / 2) << "in the lower band";

    const auto whole = w->createComponentSnapshot (w->getLocalBounds());
    // The panel's bounds are relative to the window and the picture covers the whole window at
    // scale 1, so band can be used on it as it is. A panel that painted nothing would show one
    // colour.
    EXPECT_TRUE (qtest::x11::holdsMoreThanOneColour (whole, band));
    EXPECT_TRUE (qtest::x11::saveScreenshotImage (whole, "editor-overlays-drum-rack.png"));

    juce::String closed;
    // No value means toggle. mixerShown is true already, but the rack covers the band, so the
    // toggle closes the rack instead of hiding the mixer.
    w->setMixerShown ({}, &closed);
    EXPECT_EQ (closed, "drum_rack");
    EXPECT_EQ (w->drumRackEditor, nullptr);
    EXPECT_TRUE (w->mixerViewport.isVisible()) << "the mixer has the band back";
}
