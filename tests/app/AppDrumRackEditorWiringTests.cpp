// The window's side of the drum kit panel: loads, clears and pad settings as one catalogue
// command each, read through the window's command hook and the edit's undo history; the kit's
// power, auditions, the posted close, the opener's toggle, pad editors opened from the kit and
// closed back to it; and the screenshot.
#include "tests/app/AppDrumRackEditorFixture.h"
#include "tests/support/X11.h"

#include "daw/instruments/SamplerOperations.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/instruments/sampleredit/SimplerEditorView.h"
#include "daw/noteeditors/PianoRollView.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/PluginList.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/plugins/SamplerPlugin.h"

namespace te = tracktion::engine;
using namespace drum_rack_editor_test;

class AppDrumRackEditorWiring : public AppDrumRackEditorTest
{
protected:
    bool closed()   { return qtest::pumpUntil ([this] { return w->drumRackEditor == nullptr; }, 3000); }

    /** Waits until every call posted so far has run (posted calls run in order). */
    static bool drained()
    {
        auto done = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([done] { *done = true; });
        return qtest::pumpUntil ([done] { return *done; }, 3000);
    }
};

TEST_F (AppDrumRackEditorWiring, ALoadIsASwapOrAnAddAsTheKitIsWhenTheCallRuns)
{
    auto& v = open();
    v.filesDropped ({ hat.getFullPathName() }, (int) padCentre (v, 38).x, (int) padCentre (v, 38).y);
    v.filesDropped ({ hat.getFullPathName() }, (int) padCentre (v, 42).x, (int) padCentre (v, 42).y);
    EXPECT_TRUE (sent.empty()) << "posted";
    // Before the posted calls run, a pad appears at 42: the second drop swaps it.
    ASSERT_TRUE (ok ("sampler.add_sound", { { "track", "Keys" }, { "note", 42 }, { "path", snare.getFullPathName() } }));
    sent.clear();
    ASSERT_TRUE (qtest::pumpUntil ([this] { return sent.size() >= 2; }, 3000));
    EXPECT_EQ (sent[0].first, "sampler.replace_sound");
    EXPECT_EQ (sent[0].second, juce::JSON::toString (args ({ { "track", "Keys" }, { "note", 38 }, { "path", hat.getFullPathName() } }), true));
    EXPECT_EQ (sent[1].first, "sampler.replace_sound");

    sent.clear();
    v.filesDropped ({ hat.getFullPathName() }, (int) padCentre (v, 45).x, (int) padCentre (v, 45).y);
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! sent.empty(); }, 3000));
    EXPECT_EQ (sent[0].first, "sampler.add_sound");
    ASSERT_TRUE (qtest::pumpUntil ([&v] { v.refreshNow(); return v.padExists (45); }, 3000));

    // Drops that are refused: a text file, two files, a browser drag of a text file.
    const auto text = home().getChildFile ("notes.txt");
    text.replaceWithText ("x");
    EXPECT_FALSE (v.isInterestedInFileDrag ({ text.getFullPathName() }));
    EXPECT_FALSE (v.isInterestedInFileDrag ({ hat.getFullPathName(), snare.getFullPathName() }));
    EXPECT_TRUE (v.isInterestedInFileDrag ({ home().getChildFile ("LOUD.AIFF").getFullPathName() }));
    juce::DragAndDropTarget::SourceDetails browser (juce::var ("pelbrowser:file:" + hat.getFullPathName()), nullptr, padCentre (v, 40).toInt());
    juce::DragAndDropTarget::SourceDetails browserText (juce::var ("pelbrowser:file:" + text.getFullPathName()), nullptr, {});
    EXPECT_TRUE (v.isInterestedInDragSource (browser));
    EXPECT_FALSE (v.isInterestedInDragSource (browserText));
    v.itemDragMove (browser);
    EXPECT_EQ (v.dropNote, 40);
    sent.clear();
    v.itemDropped (browser);
    EXPECT_EQ (v.dropNote, -1);
    EXPECT_EQ (v.selectedNote, 36) << "a drop does not move the selection";
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! sent.empty(); }, 3000));
    EXPECT_EQ (sent[0].first, "sampler.add_sound");

    // Clearing, posted too.
    sent.clear();
    v.onClearPad (45);
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! sent.empty(); }, 3000));
    EXPECT_EQ (sent[0].first, "sampler.remove_sound");
    EXPECT_EQ (sent[0].second, R"({"track": "Keys", "note": 45})");

    // The chooser goes through the window's seam; a cancel sends nothing.
    std::vector<DawComponent::FileChooserRequest> asked;
    juce::File answer;
    w->chooserSeam = [&] (const DawComponent::FileChooserRequest& r, std::function<void (const juce::File&)> done)
    {
        asked.push_back (r);
        done (answer);
    };
    sent.clear();
    v.launchLoadChooser (36);
    ASSERT_TRUE (drained());
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].title, "Load a sample onto C1");
    EXPECT_TRUE (sent.empty()) << "a cancel";
    answer = hat;
    v.launchLoadChooser (36);
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! sent.empty(); }, 3000));
    EXPECT_EQ (sent[0].first, "sampler.add_sound");
}

TEST_F (AppDrumRackEditorWiring, ACellDragIsOneSetSoundUndoneInOneStepForBothKitForms)
{
    for (const bool promoted : { false, true })
    {
        SCOPED_TRACE (promoted ? "drum rack" : "engine sampler kit");
        if (promoted)
            ASSERT_TRUE (ok ("drum_rack.promote", { { "track", "Keys" } }));
        ASSERT_TRUE (ok ("sampler.set_sound", { { "track", "Keys" }, { "note", 38 }, { "gain_db", -3.0 } }));
        const auto before = padValues (38);
        const auto stepBefore = undo().getUndoDescription();

        auto& v = open();
        v.selectedNote = 38;
        v.syncStrip();
        dragBy (v.well, cellCentre (v.well, 0), { -10.0f, -25.0f, -40.0f });
        ASSERT_EQ (sent.size(), 1u);
        EXPECT_EQ (sent[0].first, "sampler.set_sound");
        EXPECT_EQ (keysOf (sent[0].second), juce::StringArray::fromTokens ("track note gain_db pan choke tune", false));
        EXPECT_NEAR (padValues (38)[0], 5.0, 0.05);
        EXPECT_EQ (undo().getUndoDescription(), "balance kit sound");

        undo().undo();
        const auto undone = padValues (38);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR (undone[(size_t) i], before[(size_t) i], 1e-3) << i;
        EXPECT_EQ (undo().getUndoDescription(), stepBefore) << "the step before is intact";

        // The one-shot chip: "open_ended" alone.
        sent.clear();
        v.refreshNow();
        v.syncStrip();
        v.oneShotChip.mouseDown (mouseAt (v.oneShotChip, { 4.0f, 4.0f }));
        ASSERT_EQ (sent.size(), 1u);
        EXPECT_EQ (keysOf (sent[0].second), juce::StringArray::fromTokens ("track note open_ended", false));
    }
}

TEST_F (AppDrumRackEditorWiring, PowerAuditionAndTheOpenerToggle)
{
    auto& v = open();
    auto* kit = dawsession::trackInstrument (*keys);
    ASSERT_NE (dynamic_cast<te::SamplerPlugin*> (kit), nullptr);
    v.powerButton.triggerClick();
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! sent.empty(); }, 10000));
    EXPECT_EQ (sent[0].first, "plugin.enable");
    EXPECT_EQ (sent[0].second, juce::JSON::toString (args ({ { "track", "Keys" }, { "plugin", keys->pluginList.indexOf (kit) },
                                                              { "on", false } }), true));
    EXPECT_FALSE (kit->isEnabled());
    v.refreshNow();
    EXPECT_FALSE (v.powerButton.getToggleState()) << "the button follows the kit";

    // An audition plays a guide note through the track and sends nothing.
    sent.clear();
    keys->turnOffGuideNotes();
    te::MidiMessageArray drained;
    keys->takeLiveMidiMessages (drained);
    v.onAudition (38);
    te::MidiMessageArray live;
    keys->takeLiveMidiMessages (live);
    int played = -1, velocity = -1;
    for (auto& m : live.messages)
        if (m.message.isNoteOn())
        {
            played = m.message.getNoteNumber();
            velocity = m.message.getVelocity();
        }
    EXPECT_EQ (played, 38);
    EXPECT_EQ (velocity, 110);
    EXPECT_TRUE (sent.empty());

    // The opener toggles the panel for the same track.
    const int index = keys->pluginList.indexOf (kit);
    w->openPluginEditor (keys, index);
    EXPECT_EQ (w->drumRackEditor, nullptr) << "asked again for the same track: closed";
    EXPECT_FALSE (w->bottomEditorOpen());
    w->openPluginEditor (keys, index);
    ASSERT_NE (w->drumRackEditor, nullptr);
    EXPECT_TRUE (w->bottomEditorOpen());
    EXPECT_EQ (w->drumRackEditorTrackId, keys->itemID.toString());

    // The close button: the panel goes only after the click has been handled.
    w->drumRackEditor->closeButton.triggerClick();
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->drumRackEditor == nullptr; }, 3000));
    EXPECT_EQ (w->drumRackEditor, nullptr);
    w->openDrumRack (*keys);
    w->drumRackEditor->onClose();
    EXPECT_NE (w->drumRackEditor, nullptr) << "still there while the click is handled";
    EXPECT_TRUE (closed());
}

TEST_F (AppDrumRackEditorWiring, AnAuditionFlashesThePianoRollRowOfTheSameTrack)
{
    auto& v = open();
    v.onAudition (38); // no piano roll: nothing else happens
    // The panel's audition as it was wired, kept past the panel: the band holds one editor
    // at a time, so the piano roll closes the panel as it opens.
    const auto audition = v.onAudition;
    auto* clip = insertOnKeys();
    ASSERT_NE (clip, nullptr);
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->pianoRoll != nullptr; }, 3000));
    EXPECT_EQ (w->drumRackEditor, nullptr) << "one editor in the band at a time";
    audition (38);
    EXPECT_EQ (w->pianoRoll->flashPitch, 38);
}

TEST_F (AppDrumRackEditorWiring, EditPadPromotesTheKitOpensThePadsEditorAndClosesBackToTheKit)
{
    auto& v = open();
    v.onEditPad (90);
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! statuses.empty(); }, 3000));
    EXPECT_EQ (statuses.back(), "can't edit that pad: no pad at note 90");

    v.onEditPad (38);
    EXPECT_NE (w->drumRackEditor, nullptr) << "posted";
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->samplerEditor != nullptr; }, 3000));
    EXPECT_EQ (w->drumRackEditor, nullptr) << "the pad's editor takes the panel's place";
    EXPECT_EQ (w->samplerEditorPadNote, 38);
    auto* rack = dawsession::drumRackInstance (*keys);
    ASSERT_NE (rack, nullptr);
    EXPECT_EQ (undo().getUndoDescription(), "promote drum kit");

    // The drum rack's own opener shows the kit panel in the sampler editor's place and toggles.
    w->openPluginEditor (keys, keys->pluginList.indexOf (rack));
    ASSERT_NE (w->drumRackEditor, nullptr);
    EXPECT_EQ (w->samplerEditor, nullptr);
    w->openPluginEditor (keys, keys->pluginList.indexOf (rack));
    EXPECT_EQ (w->drumRackEditor, nullptr);
    w->openPadEditor (*keys, 38);
    ASSERT_NE (w->samplerEditor, nullptr);

    // Closing the pad's editor goes back to the kit, now a drum rack.
    w->samplerEditor->onClose();
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->drumRackEditor != nullptr; }, 3000));
    EXPECT_EQ (w->samplerEditor, nullptr);
    EXPECT_EQ (w->drumRackEditorTrackId, keys->itemID.toString());

    // A renamed track with another track under its old name: closing opens neither.
    w->drumRackEditor->onEditPad (38);
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->samplerEditor != nullptr; }, 3000));
    ASSERT_TRUE (ok ("track.rename", { { "track", "Keys" }, { "name", "Kit 2" } }));
    ASSERT_TRUE (ok ("track.rename", { { "track", "Vox" }, { "name", "Keys" } }));
    w->samplerEditor->onClose();
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->samplerEditor == nullptr; }, 3000));
    ASSERT_TRUE (drained());
    EXPECT_EQ (w->drumRackEditor, nullptr);

    // The panel's edit-pad call made before a rename opens nothing either.
    w->openDrumRack (*keys);
    w->drumRackEditor->onEditPad (38);
    ASSERT_TRUE (ok ("track.rename", { { "track", "Kit 2" }, { "name", "Kit 3" } }));
    ASSERT_TRUE (drained());
    EXPECT_EQ (w->samplerEditor, nullptr);
}

TEST_F (AppDrumRackEditorWiring, Screenshot)
{
    ASSERT_TRUE (ok ("track.set_instrument", { { "track", "Keys" }, { "instrument", "drums" }, { "kit", "gm" } }));
    ASSERT_TRUE (ok ("drum_rack.promote", { { "track", "Keys" } }));
    ASSERT_NE (dawsession::drumRackInstance (*keys), nullptr);
    ASSERT_TRUE (ok ("sampler.set_sound", { { "track", "Keys" }, { "note", 42 }, { "gain_db", -4.5 }, { "pan", 0.3 }, { "choke", 1 } }));

    w->setSize (1600, 1000);
    w->mixerHeight = 440;
    w->openDrumRack (*keys);
    auto& v = *w->drumRackEditor;
    v.refreshNow();
    click (v, padCentre (v, 42));
    v.refreshNow();
    v.syncStrip();
    EXPECT_EQ (v.selectedNote, 42);
    EXPECT_TRUE (v.well.isVisible());
    EXPECT_EQ (v.well.cells[0].value, -4.5);
    const auto whole = w->createComponentSnapshot (w->getLocalBounds());
    EXPECT_TRUE (qtest::x11::holdsMoreThanOneColour (whole, v.getBounds()));
    EXPECT_TRUE (qtest::x11::saveScreenshotImage (whole, "drum-rack.png"));
}
