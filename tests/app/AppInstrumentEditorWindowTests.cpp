/*
 * Opens the synth and arpeggiator editors from the session window and checks their windows, their
 * undo steps and their painted look. The fixture puts a synth, and where needed an arpeggiator
 * ahead of it, on the "Keys" track, then opens editors by track and chain index. The window keeps
 * a record for each open editor, and the tests find a record by its plug-in and reach the view
 * through the window's content. Closing by callback or by removing the plug-in happens later, so
 * those checks run the message loop until the record is gone.
 */
#include "tests/app/AppInstrumentCommandsSupport.h"

#include "daw/instruments/ArpPattern.h"
#include "daw/instruments/ArpPlugin.h"
#include "daw/instruments/SynthPresets.h"
#include "daw/instruments/arpedit/ArpEditorView.h"
#include "daw/instruments/synthedit/VessomEditorView.h"
#include "daw/session/DawTrackKinds.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/plugins/FourOscPlugin.h"
#include "daw/look/PelPalette.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TestPaths.h"
#include "tests/support/X11.h"

namespace instrument_editor_windows_test
{
    namespace te = tracktion::engine;

    class AppInstrumentEditorWindows : public instrument_commands_tests::InstrumentCommandsFixture
    {
    protected:
        // The command names no instrument, so this relies on the synth being what a MIDI track
        // gets by default.
        te::FourOscPlugin& synthOnKeys()
        {
            runOk ("track.set_instrument", R"({"track": "Keys"})");
            auto* synth = dynamic_cast<te::FourOscPlugin*> (dawsession::trackInstrument (*keys));
            EXPECT_NE (synth, nullptr);
            return *synth;
        }

        // Index 0 puts the arpeggiator ahead of the synth, so notes pass through it first. It also
        // moves the synth one place down the chain.
        te::ArpPlugin& arpAtHead()
        {
            auto state = juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::ArpPlugin::xmlTypeName, nullptr);
            auto* arp = dynamic_cast<te::ArpPlugin*> (keys->pluginList.insertPlugin (state, 0).get());
            EXPECT_NE (arp, nullptr);
            return *arp;
        }

        // Asked afresh at each opening, because inserting or removing a plug-in shifts the
        // positions of those after it.
        int indexOf (te::Plugin& p)   { return keys->pluginList.indexOf (&p); }

        DawComponent::EditorWindow* windowOf (te::Plugin& p)   { return w->findEditorWindow (&p); }

        // Null when the plug-in has no open window and also when its window holds another kind of
        // view, so one ASSERT_NE covers both.
        template <typename View>
        View* viewOf (te::Plugin& p)
        {
            auto* record = windowOf (p);
            return record != nullptr ? dynamic_cast<View*> (record->window->getContentComponent()) : nullptr;
        }

        // Editors go first, while the window, its edit and the plug-ins they show still exist; the
        // base class then destroys the window.
        void TearDown() override
        {
            w->editorWindows.clear();
            instrument_commands_tests::InstrumentCommandsFixture::TearDown();
        }
    };

    int oscShape (te::FourOscPlugin& s, int i)   { return s.oscParams[(size_t) i]->waveShapeValue.get(); }
}

using namespace instrument_editor_windows_test;

TEST_F (AppInstrumentEditorWindows, OpenEachEditorOnceInAWindowOfItsOwn)
{
    auto& synth = synthOnKeys();
    auto& arp = arpAtHead();

    w->openPluginEditor (keys, indexOf (synth));
    auto* first = windowOf (synth);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->window->getName(), juce::String::fromUTF8 ("VESSOM \xc2\xb7 4OSC"));
    // The size is that of the content, not of the window, whose frame and title bar may add to it.
    EXPECT_EQ (first->window->getContentComponent()->getBounds().getWidth(), 1240);
    EXPECT_EQ (first->window->getContentComponent()->getBounds().getHeight(), 894);
    EXPECT_FALSE (first->ownEditor) << "the synth's editor is no native view: its shots are component snapshots";
    EXPECT_EQ (first->name, "Synth (4OSC)");

    w->openPluginEditor (keys, indexOf (synth));
    EXPECT_EQ (w->editorWindows.size(), 1u) << "asking again raises the open window";

    w->openPluginEditor (keys, indexOf (arp));
    auto* second = windowOf (arp);
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (w->editorWindows.size(), 2u);
    EXPECT_EQ (second->window->getName(), juce::String::fromUTF8 ("ARPEGGIATOR \xc2\xb7 MIDI FX"));
    EXPECT_EQ (second->window->getContentComponent()->getWidth(), 980);
    EXPECT_EQ (second->window->getContentComponent()->getHeight(), 434);

    // An unshown component of the same size, centred in the same way, gives the spot the second
    // window would have had. The window must lie 28 pixels right of it and 28 below, so that it
    // doesn't cover the first.
    juce::Component probe;
    probe.centreWithSize (second->window->getWidth(), second->window->getHeight());
    EXPECT_EQ (second->window->getPosition(), probe.getPosition() + juce::Point<int> (28, 28));

    // An index past the end of the chain and a missing track are both ignored: no window opens and
    // the open ones stay.
    w->openPluginEditor (keys, 99);
    w->openPluginEditor (nullptr, 0);
    EXPECT_EQ (w->editorWindows.size(), 2u);

    // The closing function closes its own window on the message thread.
    auto* view = viewOf<ArpEditorView> (arp);
    ASSERT_NE (view, nullptr);
    view->closeCallback();
    EXPECT_TRUE (qtest::pumpUntil ([this, &arp] { return windowOf (arp) == nullptr; }, 5000));
    // Only the arpeggiator's window went; the synth's must outlast the closing of its neighbour.
    EXPECT_NE (windowOf (synth), nullptr);

    // Taking the synth off its track closes its window within a tick.
    synth.removeFromParent();
    EXPECT_TRUE (qtest::pumpUntil ([this] { return w->editorWindows.empty(); }, 5000));
}

TEST_F (AppInstrumentEditorWindows, AnEditorGestureIsAnUndoStepOfItsOwn)
{
    auto& synth = synthOnKeys();
    w->openPluginEditor (keys, indexOf (synth));
    auto* view = viewOf<VessomEditorView> (synth);
    ASSERT_NE (view, nullptr);
    // The undo check below needs a known start: shape 0 before the click, 3 after it and 0 again
    // once undone.
    ASSERT_EQ (oscShape (synth, 1), 0);

    // This command makes an undo step just before the click. If the click joined it, the single
    // undo below would take the filter setting back as well.
    runOk ("instrument.set_patch", R"({"track": "Keys", "knobs": {"filterFreq": 90}})");
    EXPECT_EQ (undoName(), "set synth patch");
    auto& wave = view->osc[1].wave;
    // The view acts on the release, so no press is sent. The point is halfway along the strip and
    // 5 pixels down, which picks the saw.
    wave.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { (float) wave.getWidth() / 2.0f, 5.0f }, {},
                                    1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &wave, &wave, juce::Time::getCurrentTime(),
                                    { (float) wave.getWidth() / 2.0f, 5.0f }, juce::Time::getCurrentTime(), 1, false));
    EXPECT_EQ (oscShape (synth, 1), 3) << "SAW";
    edit().getUndoManager().undo();
    EXPECT_EQ (oscShape (synth, 1), 0);
    // One undo took back the click alone: the filter still stands at the 90 set by the command.
    EXPECT_NEAR (synth.filterFreq->getCurrentValue(), 90.0f, 1e-3f) << "the command's patch stays";

    // With an agent turn open the click joins the turn's transaction.
    edit().getUndoManager().beginNewTransaction ("the turn");
    // Set by hand in place of a real turn; the fixture's TearDown lowers it again.
    dawsession::agentTurnActiveFlag() = true;
    // The pick is made without the mouse, on an oscillator not touched so far. Picker positions
    // lie one below the stored shapes: position 2 gives shape 3.
    view->osc[2].wave.onPick (2);
    EXPECT_EQ (oscShape (synth, 2), 3);
    // The name is unchanged, so the pick began no transaction of its own and one undo would take
    // it back with the rest of the turn.
    EXPECT_EQ (undoName(), "the turn");
}

TEST_F (AppInstrumentEditorWindows, ScreenshotsOfBothEditors)
{
    auto& synth = synthOnKeys();
    auto& arp = arpAtHead();
    arp.setStyleIndex (arppat::updown);
    arp.setRateBeats (0.25);
    arp.setOctaves (2);

    juce::String error;
    auto ref = vessompresets::find ("SOFT KEYS", error);
    // An unknown preset is told through the error text, so it is checked before the result is
    // applied; apply() likewise gives an empty text on success.
    ASSERT_TRUE (error.isEmpty()) << error;
    EXPECT_EQ (vessompresets::apply (synth, ref, &edit().getUndoManager()), "");

    // Each window is opened and shot in turn, so that none lies over the other in its picture.
    struct Shot { te::Plugin* plugin; const char* file; };
    for (auto shot : { Shot { &synth, "synth-editor-1.png" }, Shot { &arp, "arp-editor.png" } })
    {
        w->openPluginEditor (keys, indexOf (*shot.plugin));
        auto* record = windowOf (*shot.plugin);
        ASSERT_NE (record, nullptr);
        // The picture is taken from the native window, so there must be a peer to give its handle.
        auto* peer = record->window->getPeer();
        ASSERT_NE (peer, nullptr);
        // A point of the background between two modules tells that the window is painted.
        juce::Point<int> gap;
        // For the synth the point lies 4 pixels right of the first oscillator module, at half its
        // height; for the arpeggiator it is 4 pixels below the lanes, at x = 400.
        if (auto* synthView = dynamic_cast<VessomEditorView*> (record->window->getContentComponent()))
            gap = { synthView->oscArea[0].getRight() + 4, synthView->oscArea[0].getCentreY() };
        else if (auto* arpView = dynamic_cast<ArpEditorView*> (record->window->getContentComponent()))
            gap = { 400, arpView->laneArea.getBottom() + 4 };

        auto file = qtest::buildDir().getChildFile ("screenshots").getChildFile (shot.file);
        auto id = (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle();
        juce::Image picture;
        EXPECT_TRUE (qtest::pumpUntil ([&]
        {
            // Each try takes a new picture, as painting goes on while messages run. The size is
            // tested before the pixel is read, so the point is inside the picture. The background
            // colour shows that the view has painted, and a second colour rules out a window
            // merely filled with it. Alpha is set to full first, so that only red, green and blue
            // count.
            picture = qtest::x11::captureWindow (id);
            return picture.isValid() && picture.getWidth() > gap.x && picture.getHeight() > gap.y
                && picture.getPixelAt (gap.x, gap.y).withAlpha (1.0f) == PelPalette::bg
                && qtest::x11::holdsMoreThanOneColour (picture, picture.getBounds());
        }, 15000)) << shot.file;
        // Saving goes by the window's handle and not by the picture just checked, so the window
        // must still be open here.
        EXPECT_TRUE (qtest::x11::saveWindowPng ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle(), file)) << shot.file;
    }
}
