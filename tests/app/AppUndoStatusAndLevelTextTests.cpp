// What the window says after an undo or a redo (what was taken back or brought back, not what
// was done before it), the faders' level texts, which sign a level above 0 dB, and a pan
// typed into a strip.
#include "tests/app/AppLivePlaybackFixture.h"

#include "daw/look/KnobBehaviour.h"
#include "daw/mixer/ChannelStrip.h"
#include "daw/mixer/MixerLooks.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include "engine/model/clips/AudioClipBase.h"

// Each test adds its own "Vox" track to the fixture's window and then builds or lays out the views
// it needs, because the track's row, strip and clip box exist only after that.
class AppUndoStatusAndLevelText : public AppLivePlayback {};

TEST_F (AppUndoStatusAndLevelText, TheStatusLineFollowsUndoAndRedo)
{
    addAudioTrack ("Vox");
    runOk ("clip.add", R"({"track": "Vox", "path": ")" + path (tone) + R"(", "start_s": 0})");
    w->buildTrackUI();
    auto* vox = w->trackByExactName ("Vox");
    ASSERT_NE (vox, nullptr);
    auto& v = *w->arrangeView;
    // The clip's box appears while the message loop runs, so the test waits for one before it
    // selects the first.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! w->arrangeView->clipBoxes.isEmpty(); }, 10000));
    w->arrangeView->selectClipBox (w->arrangeView->clipBoxes.getFirst());

    ASSERT_TRUE (v.deleteSelectionOrClip());
    ASSERT_TRUE (vox->getClips().isEmpty());
    EXPECT_TRUE (qtest::pumpUntil ([&] { return w->statusText.contains ("to undo"); }, 5000)) << w->statusText;

    // The dash is spelled as UTF-8 bytes and decoded explicitly, since juce::String's plain char
    // constructor expects ASCII.
    const auto dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");
    struct Case { const char* key; int clips; juce::String status; };
    // The steps run in this order on one deleted clip, so the clip count goes 1, 0, 1. The third
    // step shows that a redo leaves the delete undoable again. Only the undo's text carries the
    // key hint.
    const Case cases[] = {
        { "edit.undo", 1, "undid delete clip" + dash + "Ctrl+Shift+Z to redo" },
        { "edit.redo", 0, "redid delete clip" },
        { "edit.undo", 1, "undid delete clip" + dash + "Ctrl+Shift+Z to redo" },
    };

    for (const auto& c : cases)
    {
        runOk (c.key, "{}");
        EXPECT_EQ (vox->getClips().size(), c.clips) << c.key;
        // The clip count is checked straight after the command, while the text gets up to five
        // seconds and must match whole.
        EXPECT_TRUE (qtest::pumpUntil ([&] { return w->statusText == c.status; }, 5000)) << c.key << ": " << w->statusText;
    }
}

TEST_F (AppUndoStatusAndLevelText, ALevelAboveZeroDecibelsIsSigned)
{
    struct Case { double db; const char* text; };
    // The sign follows the rounded figure: 0.05 shows as "+0.1", while 0.04 rounds to zero and
    // gets no plus, and -0.04 must not become "-0.0".
    const Case cases[] = { { 6.0, "+6.0" }, { 3.24, "+3.2" }, { 0.05, "+0.1" }, { 0.04, "0.0" }, { 0.0, "0.0" },
                           { -0.04, "0.0" }, { -3.0, "-3.0" }, { -60.0, "-60.0" } };

    for (const auto& c : cases)
        EXPECT_EQ (mixerlooks::levelText (c.db), c.text) << c.db;

    // The header's level cell writes it so.
    addAudioTrack ("Vox");
    w->buildTrackUI();
    ASSERT_NE (w->trackHeads, nullptr);
    ASSERT_FALSE (w->trackHeads->rows.isEmpty());
    EXPECT_EQ (w->trackHeads->rows.getFirst()->gain.getTextFromValue (3.0), "+3.0");
    EXPECT_EQ (w->trackHeads->rows.getFirst()->gain.getTextFromValue (-3.0), "-3.0");
}

TEST_F (AppUndoStatusAndLevelText, TheStripsPanTakesATypedValue)
{
    addAudioTrack ("Vox");
    w->mixerShown = true;
    w->updateView();
    w->setBounds (0, 0, 1600, 1000);
    w->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    w->setVisible (true);
    // A strip counts as showing only once its window is on the desktop, and the mouse below needs
    // it there.
    ASSERT_TRUE (qtest::pumpUntil ([this] { auto* s = w->stripFor ("Vox"); return s != nullptr && s->pan.isShowing(); }, 20000));
    auto& strip = *w->stripFor ("Vox");

    struct Case { const char* typed; double pan; };
    // Fifty is a full side, so "20L" gives -20 / 50 = -0.4 and a bare "-10" gives -0.2. Each value
    // differs from the one before it, so ignored typing would fail.
    const Case cases[] = { { "20L", -0.4 }, { "50 R", 1.0 }, { "c", 0.0 }, { "-10", -0.2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        qtest::PeerMouse mouse (*w);
        mouse.doubleClick (strip.pan, strip.pan.getLocalBounds().getCentre());

        hw::KnobTypeInContent* typeIn = nullptr;
        // Walks the whole component tree. It sets typeIn on a match but never clears it, so the
        // wait for closing has to null it before every search.
        std::function<void (juce::Component&)> find = [&] (juce::Component& at)
        {
            if (auto* t = dynamic_cast<hw::KnobTypeInContent*> (&at))
                typeIn = t;
            for (auto* child : at.getChildren())
                find (*child);
        };
        ASSERT_TRUE (qtest::pumpUntil ([&] { find (*w); return typeIn != nullptr; }, 3000)) << "a double-click opens the type-in";

        typeIn->getEditor().setText (c.typed);
        typeIn->getEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_TRUE (qtest::pumpUntil ([&] { typeIn = nullptr; find (*w); return typeIn == nullptr; }, 3000)) << "the type-in closes";
        // One typed unit is 0.02 of pan, so the tolerance of 0.011 still tells "20L" from "21L" at
        // -0.42.
        EXPECT_NEAR (strip.pan.getValue(), c.pan, 0.011);
        EXPECT_NEAR (w->trackByExactName ("Vox")->getVolumePlugin()->getPan(), (float) c.pan, 0.011f) << "the track plays at it";
    }

    w->removeFromDesktop();
}
