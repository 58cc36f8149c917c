// The lower band's panels and the steps of the window that hand them state: which open panel
// holds the band, what an edit switch and the teardown release and in which order, the
// device views' flush, rebuild and glow repaint, and the theme on the note editors.
#include "tests/app/AppNoteEditorWindowFixture.h"
#include "tests/support/AudioGen.h"
#include "tests/support/X11.h"

#include "daw/agent/AgentGlow.h"
#include "daw/clipeditor/AudioClipView.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/DawMonitorHost.h"
#include "daw/devices/DeviceZoomFollowUp.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/chainview/DeviceBox.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/instruments/drumedit/DrumRackView.h"
#include "daw/instruments/sampleredit/SimplerEditorView.h"
#include "daw/look/PelPalette.h"
#include "daw/noteeditors/PianoRollView.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "daw/noteeditors/StepGridView.h"
#include "daw/plugins/FxWindow.h"
#include "daw/session/DawLibrary.h"

#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/StepClip.h"
#include "engine/model/projects/Project.h"

#include <functional>
#include <map>
#include <vector>

namespace te = tracktion::engine;

namespace app_window_overlay_steps
{
    /** The six panels of the lower band, in the order they claim it. */
    enum Panel { rollPanel, gridPanel, samplerPanel, drumRackPanel, clipPanel, zoomPanel, panelCount };
    // Indexed by `Panel`, so both lists must keep the same order. A new panel needs a name here
    // and a case in `panel()`.
    const char* const panelNames[] { "piano roll", "step grid", "sampler editor", "drum rack editor", "audio clip editor", "zoomed device" };

    /** Notes which watched panel is deleted, in order, with what it and the window were then. */
    struct DeletionLog : juce::ComponentListener
    {
        // What was true at the moment of one deletion. The last three flags come from the probes
        // below and are false where a test sets none.
        struct Seen
        {
            int panel = -1;
            bool visible = false;
            juce::Rectangle<int> bounds;
            bool editAlive = false, clipsHeld = false, previewHeld = false;
        };

        // The panels still waiting to be deleted, looked up by address; an entry goes as soon as
        // its panel does.
        std::map<juce::Component*, int> watched;
        std::vector<Seen> seen;
        /** What the window holds at each deletion (read through a raw pointer: the teardown
            runs while the owner's pointer is already null). */
        std::function<bool()> editAlive, clipsHeld, previewHeld;

        // The panel keeps the log as a listener until it is deleted, so the log has to outlive the
        // panels it watches.
        void watch (juce::Component* c, int panel)
        {
            ASSERT_NE (c, nullptr) << panelNames[panel];
            watched[c] = panel;
            c->addComponentListener (this);
        }

        // JUCE calls this from the destructor of the `Component` base, when the derived view is
        // already destroyed. Only what the base holds, such as visibility and bounds, may be read
        // here.
        void componentBeingDeleted (juce::Component& c) override
        {
            const auto found = watched.find (&c);
            if (found == watched.end())
                return;
            // Calling an empty `std::function` would throw, so a probe that is not set counts as
            // false.
            seen.push_back ({ found->second, c.isVisible(), c.getBounds(), editAlive != nullptr && editAlive(),
                              clipsHeld != nullptr && clipsHeld(), previewHeld != nullptr && previewHeld() });
            // The address becomes invalid after this call and could be given to a later component.
            watched.erase (found);
        }

        // The panel numbers in the order of their deletion. Comparing the whole list also shows
        // that no watched panel was missed.
        std::vector<int> order() const
        {
            std::vector<int> panels;
            for (const auto& s : seen)
                panels.push_back (s.panel);
            return panels;
        }
    };
}

using namespace app_window_overlay_steps;

// Gives every panel something to edit: Keys carries the sampler, the MIDI clip and the step clip,
// Vox the audio clip and the compressors for the zoomed view.
class AppWindowOverlaySteps : public AppNoteEditorWindowTest
{
protected:
    // These plain pointers keep nothing alive. After an edit switch or the teardown they dangle,
    // so the tests then ask weak references taken beforehand.
    te::SimplerPlugin* samplerPlugin = nullptr;
    te::MidiClip* midiClip = nullptr;
    te::StepClip* stepClip = nullptr;
    te::AudioClipBase* audioClip = nullptr;

    void SetUp() override
    {
        AppNoteEditorWindowTest::SetUp();
        // A fatal assertion in the base's `SetUp` returns from that function alone, so it has to
        // be asked for here before `w` and the tracks are used.
        if (HasFatalFailure())
            return;

        // With the timer stopped a test runs the steps itself; the glow test, for one, counts the
        // repaints of its own `tickAgentGlow()` call.
        w->stopSessionTimer();
        const auto file = home().getChildFile ("tone.wav");
        ASSERT_TRUE (qtest::audio::write (file, qtest::audio::sine (330.0, 0.3f, 1.0, 44100.0, 2), 44100.0, 16));

        // Reference-counted: the `juce::var` built from it below takes it over, so it is not
        // deleted here.
        auto* args = new juce::DynamicObject();
        args->setProperty ("track", "Keys");
        args->setProperty ("path", file.getFullPathName());
        const auto loaded = w->invokeCommand (dawcmd::idForKey ("instrument.load_sample"), juce::var (args));
        ASSERT_TRUE ((bool) loaded["ok"]) << juce::JSON::toString (loaded);
        samplerPlugin = keys->pluginList.findFirstPluginOfType<te::SimplerPlugin>();
        ASSERT_NE (samplerPlugin, nullptr);

        // The returned smart pointer ends with this statement and the track keeps the clip alive.
        // The notes take 0 to 2 s and the steps 2 to 4 s, so the two clips do not overlap on Keys.
        midiClip = keys->insertMIDIClip ("Notes", { te::TimePosition(), te::TimePosition::fromSeconds (2.0) }).get();
        // The call returns a general clip. The cast gives null for any other kind, which the
        // assertion below reports.
        stepClip = dynamic_cast<te::StepClip*> (keys->insertNewClip (te::TrackItem::Type::step, "Steps",
                                                                    { te::TimePosition::fromSeconds (2.0), te::TimePosition::fromSeconds (4.0) }));
        const te::ClipPosition where { { te::TimePosition(), te::TimePosition::fromSeconds (1.0) }, {} };
        audioClip = vox->insertWaveClip ("Tone", file, where, te::DeleteExistingClips::no).get();
        ASSERT_NE (midiClip, nullptr);
        ASSERT_NE (stepClip, nullptr);
        ASSERT_NE (audioClip, nullptr);

        // Vox's chain holds two compressors and an EQ band: a zoomed view of its compressors
        // has boxes to show (one with nothing to show closes itself).
        w->registerTrackNode (vox);
        auto* node = w->nodeForTrack ("Vox");
        ASSERT_NE (node, nullptr);
        // The two compressors have the same type on purpose: they are told apart by their
        // occurrence, as `comp#0` and `comp#1`.
        node->setChain (juce::JSON::parse (R"({"entries": [{"type": "comp"}, {"type": "comp"}, {"type": "eq", "freq_hz": 400.0}]})"));
        node->commitChainUndoable();
        // The clips and the chain are groundwork, and with the history cleared no undo in a test
        // can take them away.
        edit().getUndoManager().clearUndoHistory();
    }

    /** The zoomed view of Vox's compressors. */
    DeviceChainView* openZoomOnVox()
    {
        // This gives a view with both compressors and without the EQ, which the expected counts of
        // the glow test rely on.
        w->openDeviceZoom ("comp", -1, "Vox");
        auto* zoomed = dawsession::deviceZoomView (*w);
        // A missing view is reported here but null is still returned, so callers assert on the
        // result before using it.
        EXPECT_NE (zoomed, nullptr);
        return zoomed;
    }

    // Reads the window's slot afresh on each call, because the slots change during a test. Null
    // means that the panel is closed or the number names none.
    juce::Component* panel (int which) const
    {
        switch (which)
        {
            case rollPanel:      return w->pianoRoll.get();
            case gridPanel:      return w->stepGrid.get();
            case samplerPanel:   return w->samplerEditor.get();
            case drumRackPanel:  return w->drumRackEditor.get();
            case clipPanel:      return w->audioClipEditor.get();
            case zoomPanel:      return w->dockOverlay.get();
            default:        return nullptr;
        }
    }

    /** Every panel of the band open at once, each on the clip or device it edits and the clip
        overlays holding their clips, as the window's slots hold them (the openers would close
        the others). */
    void openAllPanels()
    {
        // This has to come first: it uses the real opener, which would close the panels that are
        // put into their slots below.
        ASSERT_NE (openZoomOnVox(), nullptr);

        auto& e = edit();
        // A view and its clip sit in separate slots and must be set together. The teardown test
        // checks that the clip is still held when its view goes.
        w->pianoRoll = std::make_unique<PianoRollView> (e, *midiClip);
        w->pianoRollClip = midiClip;
        w->stepGrid = std::make_unique<StepGridView> (e, *keys, *stepClip);
        w->stepGridClip = stepClip;
        w->samplerEditor = std::make_unique<SimplerEditorView> (e, *keys, *samplerPlugin);
        // The sampler and drum rack editors are paired with the id of their track, not with a
        // clip.
        w->samplerEditorTrackId = keys->itemID.toString();
        w->drumRackEditor = std::make_unique<DrumRackView> (e, *keys);
        w->drumRackEditorTrackId = keys->itemID.toString();
        w->audioClipEditor = std::make_unique<AudioClipView> (e, *audioClip);
        w->audioClipEditorClip = audioClip;

        // Stops before the zoomed device, which its opener has already added. The others are added
        // hidden, and `updateView()` then decides which one shows.
        for (int p = rollPanel; p < zoomPanel; ++p)
            w->addChildComponent (panel (p));

        w->updateView();
    }

    /** An editor window for the sampler and a preview mount holding it, as the plug-in
        windows make them. */
    void openEditorWindowAndPreview()
    {
        auto* content = new juce::Component();
        content->setSize (320, 200);
        w->showEditorWindow ("Sampler test", content, samplerPlugin, {}, false, false, 320, 200, nullptr);
        // The tests take `front()` of this list, which needs at least one window in it.
        ASSERT_EQ (w->editorWindows.size(), 1u);
        // The sampler is now in use by its track, the editor window and the preview. A weak
        // reference to it turns null only after the last owner has let go.
        w->previewPlugin = samplerPlugin;
        w->previewMount = std::make_unique<DawComponent::PreviewMount> (std::make_unique<juce::Component>());
    }

    /** Opens a gesture on the view whose closing action counts into `closed`. */
    static void openGesture (DeviceChainView& view, int& closed)
    {
        // The action refers to `closed` itself, so the counter must live until the gesture has
        // been flushed. A count of 0 means that no flush came, and 2 that the action ran twice.
        view.noteGesture ("p:comp#0.threshold_db", false, [&closed] { ++closed; }, {}, 0);
    }

    te::ProjectItem::Ptr newLibraryEdit (const juce::String& name)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("name", name);
        const auto made = w->invokeCommand (dawcmd::idForKey ("edit.new"), juce::var (o));
        EXPECT_TRUE ((bool) made["ok"]) << juce::JSON::toString (made);
        // The reply names the new edit by its id, and the item itself comes from the library. The
        // result is null when the window has no library.
        return w->library != nullptr ? w->library->getProjectItemForID (te::ProjectItemID (made["id"].toString())) : nullptr;
    }
};

TEST_F (AppWindowOverlaySteps, TheFirstOpenPanelInBandOrderHoldsTheBandAndTheOthersWaitHidden)
{
    openAllPanels();
    // An assertion inside the helper returns from the helper alone; without this check the test
    // would go on with empty slots.
    ASSERT_FALSE (HasFatalFailure());
    // An editor in the band displaces the mixer and switches its toggle off, while `mixerShown`
    // keeps what the user chose for the time afterwards.
    EXPECT_TRUE (w->bottomEditorOpen());
    EXPECT_FALSE (w->mixerStripsShown());
    EXPECT_FALSE (w->mixerViewport.isVisible());
    EXPECT_FALSE (w->mixerToggle.getToggleState());
    const auto band = panel (rollPanel)->getBounds();
    // Keeps the comparisons below meaningful, since two empty rectangles would be equal as well.
    ASSERT_GT (band.getHeight(), 150);
    ASSERT_GT (band.getWidth(), 300);

    auto picture = w->createComponentSnapshot (w->getLocalBounds());
    EXPECT_TRUE (qtest::x11::saveScreenshotImage (picture, "AppWindowOverlaySteps_band.png"));

    // Closing the front panel hands the band to the next one present, down to the zoomed
    // device; the band then goes back to the mixer.
    for (int front = rollPanel; front < panelCount; ++front)
    {
        // With the sampler editor in front, for example, the piano roll and the step grid are
        // gone, the sampler editor is visible at the band's bounds, and the drum rack, audio clip
        // and zoom panels exist but are hidden.
        for (int p = rollPanel; p < panelCount; ++p)
        {
            ASSERT_EQ (panel (p) != nullptr, p >= front) << panelNames[p];
            if (p < front)
                continue;
            EXPECT_EQ (panel (p)->isVisible(), p == front) << panelNames[p] << " with the " << panelNames[front] << " in front";
            if (p == front)
                EXPECT_EQ (panel (p)->getBounds(), band) << panelNames[p];
        }
        // `bottomArea` is the mixer's share and stays empty as long as an editor holds the band.
        EXPECT_TRUE (w->bottomArea.isEmpty()) << panelNames[front];

        // Empties the slot directly instead of calling the window's own closer, so the handover
        // checked in the next round is the work of `updateView()`.
        switch (front)
        {
            case rollPanel:      w->pianoRoll.reset(); break;
            case gridPanel:      w->stepGrid.reset(); break;
            case samplerPanel:   w->samplerEditor.reset(); break;
            case drumRackPanel:  w->drumRackEditor.reset(); break;
            case clipPanel:      w->audioClipEditor.reset(); break;
            default:        w->dockOverlay.reset(); break;
        }
        w->updateView();
    }

    EXPECT_FALSE (w->bottomEditorOpen());
    EXPECT_EQ (w->mixerStripsShown(), w->mixerShown);
    EXPECT_EQ (w->mixerToggle.getToggleState(), w->mixerShown);
    // The mixer gets back the very rectangle the editors had, so the band does not change size
    // when the last one closes.
    EXPECT_EQ (w->bottomArea, band);
}

TEST_F (AppWindowOverlaySteps, TheBandGoesToThePianoRollWhileTheZoomedDeviceIsOpenToo)
{
    ASSERT_NE (openZoomOnVox(), nullptr);
    // Measured with the zoomed device alone, so the piano roll is compared with a rectangle it had
    // no part in.
    const auto band = w->dockOverlay->getBounds();
    ASSERT_GT (band.getHeight(), 150);

    w->pianoRoll = std::make_unique<PianoRollView> (edit(), *midiClip);
    w->pianoRollClip = midiClip;
    // Added hidden, so both changes are left to `updateView()`: the piano roll has to appear, and
    // the zoomed device has to disappear while staying open.
    w->addChildComponent (*w->pianoRoll);
    w->updateView();
    EXPECT_EQ (w->pianoRoll->getBounds(), band);
    EXPECT_TRUE (w->pianoRoll->isVisible());
    EXPECT_FALSE (w->dockOverlay->isVisible());

    // The piano roll closed, the zoomed device shows again in the band.
    w->closePianoRoll();
    EXPECT_TRUE (w->dockOverlay->isVisible());
    EXPECT_EQ (w->dockOverlay->getBounds(), band);
}

TEST_F (AppWindowOverlaySteps, AnEditSwitchClosesEveryPanelInOrderAndTheOldEditsClipsGoWithIt)
{
    openAllPanels();
    openEditorWindowAndPreview();
    ASSERT_FALSE (HasFatalFailure());
    auto* zoomed = dawsession::deviceZoomView (*w);
    ASSERT_NE (zoomed, nullptr);
    ASSERT_NE (w->deviceView, nullptr);
    const auto band = panel (rollPanel)->getBounds();

    // Both device views hold a gesture the brain has not heard yet.
    int dockClosed = 0, zoomClosed = 0;
    // Two counters, so that a flush which reaches just one of the views is noticed.
    openGesture (*w->deviceView, dockClosed);
    openGesture (*zoomed, zoomClosed);

    DeletionLog log;
    for (int p = rollPanel; p < panelCount; ++p)
        log.watch (panel (p), p);

    // A weak reference turns null when its object is deleted. Any owner that still holds on to the
    // old edit's objects therefore shows up as a non-null reference below.
    const te::Selectable::WeakRef midiRef (midiClip), stepRef (stepClip), audioRef (audioClip), samplerRef (samplerPlugin);
    auto* oldMaster = w->nodeForTrack ("master");
    ASSERT_NE (oldMaster, nullptr);
    const te::Selectable::WeakRef oldMasterRef (oldMaster);
    auto* editorWindow = w->editorWindows.front()->window.get();
    juce::Component::SafePointer<juce::Component> editorWindowAlive (editorWindow);

    auto b = newLibraryEdit ("B");
    ASSERT_NE (b, nullptr);
    const auto reply = w->openEditItem (b);
    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
    // The message loop runs until the run thread has stopped, for ten seconds at most, before the
    // window's state is compared.
    qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 10000);

    // The device views flushed before anything was let go.
    EXPECT_EQ (dockClosed, 1);
    EXPECT_EQ (zoomClosed, 1);

    // Every panel went, in band order, each laid out in the band after the one before it
    // closed.
    EXPECT_EQ (log.order(), (std::vector<int> { rollPanel, gridPanel, samplerPanel, drumRackPanel, clipPanel, zoomPanel }));
    // The step grid, for one, was hidden when the switch began. Finding it visible at the band's
    // bounds on its deletion shows that the window was laid out between closing the piano roll and
    // closing the grid.
    for (const auto& s : log.seen)
    {
        EXPECT_TRUE (s.visible) << panelNames[s.panel];
        EXPECT_EQ (s.bounds, band) << panelNames[s.panel];
    }

    for (int p = rollPanel; p < panelCount; ++p)
        EXPECT_EQ (panel (p), nullptr) << panelNames[p];

    // Checked apart from the views, because a clip left in one of these slots would keep an object
    // of the old edit alive.
    EXPECT_EQ (w->pianoRollClip, nullptr);
    EXPECT_EQ (w->stepGridClip, nullptr);
    EXPECT_EQ (w->audioClipEditorClip, nullptr);
    EXPECT_TRUE (w->samplerEditorTrackId.isEmpty());
    EXPECT_TRUE (w->drumRackEditorTrackId.isEmpty());
    EXPECT_TRUE (w->dockOverlayNode.isEmpty());
    EXPECT_TRUE (w->editorWindows.empty());
    EXPECT_EQ (editorWindowAlive.getComponent(), nullptr);
    EXPECT_EQ (w->previewMount, nullptr);
    EXPECT_EQ (w->previewPlugin, nullptr);
    EXPECT_EQ (w->mixerStripsShown(), w->mixerShown);

    // Nothing of the old edit is held any more: its clips, its sampler and its master's chain
    // went with it, and the dock's host took the new master's chain.
    EXPECT_EQ (midiRef.get(), nullptr);
    EXPECT_EQ (stepRef.get(), nullptr);
    EXPECT_EQ (audioRef.get(), nullptr);
    // The editor window and the preview used the sampler too, so null here covers them as well as
    // the track.
    EXPECT_EQ (samplerRef.get(), nullptr);
    EXPECT_EQ (oldMasterRef.get(), nullptr);
    EXPECT_EQ (w->dockHost.getNode(), w->nodeForTrack ("master"));
    // The dock's view still has the same host object after the switch; what changed is the node
    // that this host points to.
    EXPECT_EQ (&w->deviceView->getHost(), static_cast<MonitorHost*> (&w->dockHost));
}

TEST_F (AppWindowOverlaySteps, TeardownWithEveryPanelOpenReleasesThemWhileTheEditIsThereAndTheClipsLast)
{
    openAllPanels();
    openEditorWindowAndPreview();
    ASSERT_FALSE (HasFatalFailure());

    DeletionLog log;
    for (int p = rollPanel; p < panelCount; ++p)
        log.watch (panel (p), p);

    DawComponent* window = w.get();
    log.editAlive = [window] { return window->getEdit() != nullptr; };
    // True only while all three clips are held, so letting go of one too early fails the check for
    // each panel deleted after it.
    log.clipsHeld = [window]
    {
        return window->pianoRollClip != nullptr && window->stepGridClip != nullptr && window->audioClipEditorClip != nullptr;
    };
    // True while either of the two is left, so both must be gone before the first panel is
    // deleted.
    log.previewHeld = [window] { return window->previewPlugin != nullptr || window->previewMount != nullptr; };

    const te::Selectable::WeakRef midiRef (midiClip), stepRef (stepClip), audioRef (audioClip), samplerRef (samplerPlugin);
    juce::Component::SafePointer<juce::Component> editorWindowAlive (w->editorWindows.front()->window.get());

    w.reset();

    // Unlike in an edit switch, the sampler and drum rack editors go first and the others follow
    // in band order. A reordered teardown must still release the panels after the preview and
    // before the clips and the edit.
    EXPECT_EQ (log.order(), (std::vector<int> { samplerPanel, drumRackPanel, rollPanel, gridPanel, clipPanel, zoomPanel }));
    for (const auto& s : log.seen)
    {
        EXPECT_TRUE (s.editAlive) << panelNames[s.panel] << " goes before the edit";
        EXPECT_TRUE (s.clipsHeld) << panelNames[s.panel] << " goes before the clips are let go";
        EXPECT_FALSE (s.previewHeld) << panelNames[s.panel] << " goes after the preview and its plug-in";
    }

    EXPECT_EQ (editorWindowAlive.getComponent(), nullptr);
    EXPECT_EQ (midiRef.get(), nullptr);
    EXPECT_EQ (stepRef.get(), nullptr);
    EXPECT_EQ (audioRef.get(), nullptr);
    EXPECT_EQ (samplerRef.get(), nullptr);
}

TEST_F (AppWindowOverlaySteps, AStructuralUndoFlushesBothDeviceViews)
{
    auto* zoomed = openZoomOnVox();
    ASSERT_NE (zoomed, nullptr);
    ASSERT_NE (w->deviceView, nullptr);

    int dockClosed = 0, zoomClosed = 0;
    openGesture (*w->deviceView, dockClosed);
    openGesture (*zoomed, zoomClosed);
    w->healAfterStructuralUndo();
    // The gesture must also leave `openGestures`, checked below; if it stayed, a later flush could
    // run its action again.
    EXPECT_EQ (dockClosed, 1);
    EXPECT_EQ (zoomClosed, 1);
    EXPECT_TRUE (w->deviceView->openGestures.empty());
    EXPECT_TRUE (zoomed->openGestures.empty());
}

TEST_F (AppWindowOverlaySteps, AThemeChangeRebuildsBothDeviceViewsAndRecoloursTheNoteEditors)
{
    auto* zoomed = openZoomOnVox();
    ASSERT_NE (zoomed, nullptr);
    // Neither editor is added to the window as a child, so the new colours have to reach them
    // through their slots.
    w->pianoRoll = std::make_unique<PianoRollView> (edit(), *midiClip);
    w->pianoRollClip = midiClip;
    w->stepGrid = std::make_unique<StepGridView> (edit(), *keys, *stepClip);
    w->stepGridClip = stepClip;
    qtest::pumpUntil ([&] { return dawsession::deviceZoomView (*w) == zoomed; }, 5000);
    ASSERT_EQ (dawsession::deviceZoomView (*w), zoomed);

    // The palette is static and shared by every window and test in the process, so the old accent
    // is kept for putting back.
    const auto savedAccent = PelPalette::accent;
    const auto accent = juce::Colour (0xff3a9be8);
    // With equal colours the checks below would pass without any recolouring.
    ASSERT_NE (savedAccent, accent);
    PelPalette::accent = accent;

    const int dockBefore = w->deviceView->rebuilds, zoomBefore = zoomed->rebuilds;
    w->refreshTheme();
    // The rebuilds may come after `refreshTheme()` has returned, so the loop runs until both
    // counters have moved. On failure the two differences tell which view was left out.
    EXPECT_TRUE (qtest::pumpUntil ([&] { return w->deviceView->rebuilds > dockBefore && zoomed->rebuilds > zoomBefore; }, 3000))
        << "dock " << w->deviceView->rebuilds - dockBefore << ", zoom " << zoomed->rebuilds - zoomBefore;

    EXPECT_EQ (w->pianoRoll->namesButton.findColour (juce::TextButton::buttonOnColourId), accent);
    EXPECT_EQ (w->pianoRoll->auditionToggle.findColour (juce::TextButton::buttonOnColourId), accent);
    // The step buttons carry the accent at 35 percent opacity, unlike the two piano roll buttons,
    // which take it in full.
    for (auto* button : { &w->stepGrid->steps8Button, &w->stepGrid->steps16Button, &w->stepGrid->steps32Button })
        EXPECT_EQ (button->findColour (juce::TextButton::buttonOnColourId), accent.withAlpha (0.35f));

    // The checks since the change are all EXPECTs, so this runs even after a failure. An ASSERT
    // added in between could return early and leave the new accent to later tests.
    PelPalette::accent = savedAccent;
    w->refreshTheme();
}

TEST_F (AppWindowOverlaySteps, TheTimersGlowRepaintsTheGlowingBoxesOfBothDeviceViews)
{
    // The dock's view shows the chain of the selected track, here Vox with both compressors and
    // the EQ.
    w->selectNode ("Vox");
    auto* zoomed = openZoomOnVox();
    ASSERT_NE (zoomed, nullptr);
    ASSERT_NE (w->deviceView, nullptr);

    for (auto* view : { w->deviceView.get(), zoomed })
    {
        // With the stored signature emptied, the sync cannot take the chain for unchanged and has
        // to bring the boxes up to date.
        view->lastSignature = {};
        view->syncFromChain();
    }

    // `isShowing()` needs a window on the desktop with visible parents, and the tick passes over a
    // view that is not showing.
    w->addToDesktop (0);
    w->setVisible (true);
    ASSERT_TRUE (w->deviceView->isShowing());
    ASSERT_TRUE (zoomed->isShowing());
    ASSERT_EQ (w->deviceView->hostTrackId(), "Vox");
    ASSERT_EQ (zoomed->hostTrackId(), "Vox");

    auto& glow = agentglow::Registry::global();
    // The registry is global, so the window's address serves as the scope that keeps its glowing
    // keys apart.
    glow.setCurrentScope (w.get());

    struct Case
    {
        const char* what;
        // A key names the track, the device type and its occurrence counted from 0: `comp#1` on
        // Vox is the second compressor, and `comp#5` matches no box.
        juce::StringArray keys;
        int dockBoxes, zoomBoxes;
    };

    // The zoomed view shows the two compressors only.
    const Case cases[] {
        { "nothing glows", {}, 0, 0 },
        { "another channel's device", { "device:Keys:comp#0" }, 0, 0 },
        { "the second compressor", { "device:Vox:comp#1" }, 1, 1 },
        { "both compressors", { "device:Vox:comp#0", "device:Vox:comp#1" }, 2, 2 },
        { "an occurrence no box shows", { "device:Vox:comp#5" }, 0, 0 },
    };

    for (const auto& c : cases)
    {
        // Drops what the previous case touched, which would otherwise still glow and be counted
        // again. The scope is then made current once more for the touches below.
        glow.forgetScope (w.get());
        glow.setCurrentScope (w.get());
        for (const auto& key : c.keys)
            glow.touch (key, w.get());

        // The counters run on through all cases, so the difference across a single tick is
        // compared.
        const int dockBefore = w->deviceView->glowRepaints, zoomBefore = zoomed->glowRepaints;
        w->tickAgentGlow();
        EXPECT_EQ (w->deviceView->glowRepaints - dockBefore, c.dockBoxes) << c.what;
        EXPECT_EQ (zoomed->glowRepaints - zoomBefore, c.zoomBoxes) << c.what;
    }

    // A zoomed view not showing is left alone.
    glow.touch ("device:Vox:comp#0", w.get());
    // The touched `comp#0` has a box in this view and would be repainted if the view were showing,
    // so an unchanged count is due to its visibility.
    zoomed->setVisible (false);
    const int zoomBefore = zoomed->glowRepaints;
    w->tickAgentGlow();
    EXPECT_EQ (zoomed->glowRepaints, zoomBefore);

    // The registry outlives the window, so the scope is removed while the window's address is
    // still valid.
    glow.forgetScope (w.get());
    w->removeFromDesktop();
}
