// Instruments put on a track from the chain view (the status line, the focus, the dock and
// the editors they open, also when the dock's add menu is chosen from in the window) and the
// reference card's bands handed to the chain views' EQ pictures, including a view that builds
// its EQ bank box later.
#include "tests/app/AppNoteEditorWindowFixture.h"

#include "daw/agent/panel/ReferenceCard.h"
#include "daw/devices/DeviceChain.h"
#include "daw/devices/chainview/DeviceBox.h"
#include "daw/devices/chainview/EqBankBox.h"
#include "daw/instruments/drumedit/DrumRackView.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/instruments/sampleredit/SimplerEditorView.h"
#include "daw/session/DawTrackKinds.h"
#include "tests/support/ChainViewRecordingHost.h"
#include "tests/support/PeerMouse.h"
#include "tests/support/StatusLines.h"

namespace chainview_instruments_test
{
    // One line of text per list lets a single comparison check names, edges, deltas and order
    // together. A band named bass with lo 60, hi 150 and deltaDb -2.5 is compared as "bass 60-150
    // -2.5", and bands are joined with a comma and a space. An empty list gives empty text.
    juce::String bandsText (const std::vector<devicegraphs::EqGraph::RefBand>& bands)
    {
        juce::StringArray out;

        for (const auto& b : bands)
            out.add (b.name + " " + juce::String (b.lo) + "-" + juce::String (b.hi) + " " + juce::String (b.deltaDb));

        return out.joinIntoString (", ");
    }

    // The EQ bank box's picture holds its bands in a juce::Array and the chain view in a
    // std::vector. Copying into a vector sends both through the same formatting, so the same
    // expected text fits either.
    juce::String bandsText (const juce::Array<devicegraphs::EqGraph::RefBand>& bands)
    {
        return bandsText (std::vector<devicegraphs::EqGraph::RefBand> (bands.begin(), bands.end()));
    }

    /** The component under c whose accessible title is the text (a menu's item), or null. */
    juce::Component* titledIn (juce::Component& c, const juce::String& title)
    {
        // The title must match in full, and a hidden component never matches. A component returned
        // from here has an accessibility handler, which the add menu test relies on when it
        // presses the item without a null check.
        if (auto* handler = c.getAccessibilityHandler(); handler != nullptr && c.isShowing() && handler->getTitle() == title)
            return &c;

        for (auto* child : c.getChildren())
            if (auto* found = titledIn (*child, title))
                return found;

        return nullptr;
    }

    /** The item of that text in a popup menu on the desktop, or null. */
    juce::Component* shownMenuItem (const juce::String& text)
    {
        auto& desktop = juce::Desktop::getInstance();

        // Runs from the last desktop component down, so windows in front are searched before those
        // behind. Any showing top-level component is searched, not just menus, so the text should
        // be one that no other visible component has as its title.
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* c = desktop.getComponent (i); c != nullptr && c->isShowing())
                if (auto* item = titledIn (*c, text))
                    return item;

        return nullptr;
    }
}

class AppChainViewInstruments : public AppNoteEditorWindowTest
{
protected:
    /** The dock's rebuilds once the looks posted ahead (and what they posted) ran. */
    int rebuildsSettled()
    {
        // An empty call that has run shows that the messages queued before it ran too. One round
        // is not enough, because those messages may post others behind it; the further rounds
        // cover such follow-ups. Without this, a late rebuild could be counted as the effect of
        // the step under test.
        for (int round = 0; round < 3; ++round)
            EXPECT_TRUE (qtest::runOnMessageThread ([] {}));

        return w->deviceView->rebuilds;
    }
};

TEST_F (AppChainViewInstruments, AnInstrumentFocusesTheTrackOpensTheDockAndNamesItself)
{
    ASSERT_NE (w->deviceView, nullptr);
    // The dash is outside ASCII, so its bytes have to go through fromUTF8; juce::String's plain
    // constructor from a char pointer expects ASCII.
    const auto emDash = juce::String::fromUTF8 ("\xe2\x80\x94");

    struct Case
    {
        const char* kind;
        juce::String status;
        bool samplerEditor, drumRack;
    };

    for (const auto& c : { Case { "synth", "Keys: Synth (4OSC)", false, false },
                           Case { "drums", "Keys: Drum Kit", false, true } })
    {
        SCOPED_TRACE (c.kind);
        // Focus goes to Vox and the dock is hidden before each case, so the checks below can only
        // pass if the call itself moves the focus to Keys and shows the dock. Otherwise the drum
        // case would inherit both from the synth case.
        ASSERT_TRUE ((bool) run ("track.select", R"({"track":"Vox"})")["ok"]);
        w->dockShown = false;
        const int before = rebuildsSettled();
        w->setInstrumentOnTrack ("Keys", c.kind);

        // Status, dock, focus and editors are read straight after the call, with no pumping, so
        // they must be set before it returns. Only the dock's rebuild may come later and is waited
        // for.
        EXPECT_EQ (status(), c.status);
        EXPECT_TRUE (w->dockShown);
        EXPECT_EQ (w->focusedNode, "Keys");
        EXPECT_EQ (w->selectedTrackNames, juce::StringArray ("Keys"));
        EXPECT_EQ (w->samplerEditor != nullptr, c.samplerEditor);
        EXPECT_EQ (w->drumRackEditor != nullptr, c.drumRack);
        qtest::pumpUntil ([&] { return w->deviceView->rebuilds > before; }, 5000);
        EXPECT_GT (w->deviceView->rebuilds, before);
        // The sampler part below expects no drum rack editor, so the one opened by the drum case
        // must be gone by then.
        w->closeDrumRack();
    }

    // The sampler: the status line asks for a sample, and the sampler's editor opens only when
    // the track's instrument is the sampler plug-in itself.
    w->dockShown = false;
    w->setInstrumentOnTrack ("Keys", "sampler");
    EXPECT_EQ (status(), "Keys: Sampler " + emDash + " drop a sample onto it");
    EXPECT_TRUE (w->dockShown);
    EXPECT_EQ (w->focusedNode, "Keys");
    EXPECT_EQ (w->drumRackEditor, nullptr);
    // Either kind of instrument is accepted here; what must hold is that the editor is open
    // exactly when the cast succeeds. A track with no instrument gives a null cast and so expects
    // no editor.
    const bool isSamplerPlugin = dynamic_cast<tracktion::engine::SimplerPlugin*> (dawsession::trackInstrument (*keys)) != nullptr;
    EXPECT_EQ (w->samplerEditor != nullptr, isSamplerPlugin);
}

TEST_F (AppChainViewInstruments, TheDocksAddMenuPutsAnInstrumentOnTheTrackAsEveryInstrumentPathDoes)
{
    ASSERT_NE (w->deviceView, nullptr);
    const auto emDash = juce::String::fromUTF8 ("\xe2\x80\x94");
    w->setBounds (0, 0, 1400, 900);
    // The window needs a native peer before PeerMouse is made on it, and it must really be
    // showing, because the tile and menu lookups below test isShowing.
    w->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    w->setVisible (true);
    w->dockShown = true;
    w->updateView();
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->isShowing() && w->deviceView->isShowing(); }, 10000));
    qtest::PeerMouse mouse (*w);

    struct Case
    {
        const char* item;
        const char* track;
        juce::String status;
        bool drumRack;
    };

    // Each row has a track of its own, so no row starts with the instrument that an earlier one
    // added. A track that does not exist yet is appended in the loop.
    for (const auto& c : { Case { "Synth (4OSC)", "Keys", "Keys: Synth (4OSC)", false },
                           Case { "Drum Kit", "Beat", "Beat: Drum Kit", true },
                           Case { "Sampler", "Pads", "Pads: Sampler " + emDash + " drop a sample onto it", false } })
    {
        SCOPED_TRACE (c.item);
        auto* track = w->trackById (c.track);
        if (track == nullptr)
        {
            track = dawsession::appendNamedTrack (edit(), c.track, "midi");
            w->buildTrackUI();
        }
        ASSERT_NE (track, nullptr);

        // Two tracks selected, the dock on the one without an instrument.
        ASSERT_TRUE ((bool) run ("track.select", "{\"track\":\"" + juce::String (c.track) + "\"}")["ok"]);
        // The second name is written directly into the selection, after the command has selected
        // the case's track. Starting from two names is what gives the later check for a single
        // selected track its meaning.
        w->selectedTrackNames = juce::StringArray ("Vox", c.track);
        w->deviceView->lastSignature = {};
        w->deviceView->syncFromChain();
        qtest::pumpUntil ([this] { return w->deviceView->addTile.isShowing(); }, 5000);
        ASSERT_TRUE (w->deviceView->addTile.isShowing());
        // Made before the click, so that a status line set while the menu is being pumped is not
        // missed.
        qtest::StatusLines lines (*w);

        mouse.click (w->deviceView->addTile, w->deviceView->addTile.getLocalBounds().getCentre());
        juce::Component* item = nullptr;
        // The lambda stores the item as it finds it, so the pointer used below comes from the
        // successful try. The menu opens asynchronously, hence the wait.
        ASSERT_TRUE (qtest::pumpUntil ([&] { return (item = chainview_instruments_test::shownMenuItem (c.item)) != nullptr; }, 10000))
            << "the add menu has no " << c.item;
        item->getAccessibilityHandler()->getActions().invoke (juce::AccessibilityActionType::press);

        // The choice may be handled after the press returns. Waiting for the status line is what
        // makes it sensible to read the track, focus, selection and editors below.
        ASSERT_TRUE (lines.waitFor (c.status, 10000)) << lines.settled().joinIntoString ("|");
        EXPECT_TRUE (dawsession::trackInstrument (*track) != nullptr);
        EXPECT_EQ (w->focusedNode, c.track);
        EXPECT_EQ (w->selectedTrackNames, juce::StringArray (c.track)) << "the track becomes the only selected one";
        EXPECT_TRUE (w->dockShown);
        EXPECT_EQ (w->drumRackEditor != nullptr, c.drumRack);
        const bool samplerPlugin = dynamic_cast<tracktion::engine::SimplerPlugin*> (dawsession::trackInstrument (*track)) != nullptr;
        EXPECT_EQ (w->samplerEditor != nullptr, samplerPlugin);
        w->closeDrumRack();
        w->closeSamplerEditor();
        ASSERT_TRUE (qtest::runOnMessageThread ([] {})) << "the closes' posted work ran before the next case";
    }

    juce::PopupMenu::dismissAllActiveMenus();
    w->removeFromDesktop();
}

// No track is called Nowhere, so the call has nothing to put the instrument on. Focus, dock and
// editors must stay as they were, yet the dock's view is still rebuilt, even while hidden.
TEST_F (AppChainViewInstruments, ARefusedInstrumentOnlyRebuildsTheMainView)
{
    ASSERT_TRUE ((bool) run ("track.select", R"({"track":"Vox"})")["ok"]);
    w->dockShown = false;
    const int before = rebuildsSettled();

    w->setInstrumentOnTrack ("Nowhere", "synth");

    // Successful calls report a line starting with the track's name and a colon. Only that form is
    // ruled out, so the wording of the refusal can change freely.
    EXPECT_FALSE (status().startsWith ("Nowhere: "));
    EXPECT_FALSE (w->dockShown);
    EXPECT_EQ (w->focusedNode, "Vox");
    EXPECT_EQ (w->samplerEditor, nullptr);
    EXPECT_EQ (w->drumRackEditor, nullptr);
    qtest::pumpUntil ([&] { return w->deviceView->rebuilds > before; }, 5000);
    EXPECT_GT (w->deviceView->rebuilds, before);
}

TEST_F (AppChainViewInstruments, TheCardsKnownBandsGetTheirEdgesAndAFailedMatchKeepsThemWithoutAName)
{
    ASSERT_NE (w->referenceCard, nullptr);
    ASSERT_NE (w->deviceView, nullptr);
    auto& card = *w->referenceCard;

    // Three bands go in and two come out: warmth has no edges in the table and is dropped, along
    // with its delta of 3, while bass and air keep their order.
    card.setMatch (juce::JSON::parse (R"({"ok": true, "name": "Ref Song", "bands": [{"band": "bass", "delta_db": -2.5},
                                          {"band": "warmth", "delta_db": 3}, {"band": "air", "delta_db": 1.5}]})"));
    w->pushReferenceToEq();
    EXPECT_EQ (chainview_instruments_test::bandsText (w->deviceView->referenceBands), "bass 60-150 -2.5, air 8000-20000 1.5");
    EXPECT_EQ (w->deviceView->referenceName, "Ref Song");

    // Every edge of the table, in the card's order.
    card.setMatch (juce::JSON::parse (R"({"ok": true, "name": "All", "bands": [{"band": "air", "delta_db": 1},
        {"band": "sub", "delta_db": 2}, {"band": "low_mid", "delta_db": 3}, {"band": "mid", "delta_db": 4},
        {"band": "high_mid", "delta_db": 5}, {"band": "presence", "delta_db": 6}, {"band": "brilliance", "delta_db": 7}]})"));
    w->pushReferenceToEq();
    EXPECT_EQ (chainview_instruments_test::bandsText (w->deviceView->referenceBands),
               "air 8000-20000 1, sub 20-60 2, low_mid 150-400 3, mid 400-1000 4, high_mid 1000-2000 5, "
               "presence 2000-4000 6, brilliance 4000-8000 7");

    // A failed match keeps the card's bands: the views take them, with no name.
    card.setMatch (juce::JSON::parse (R"({"ok": false, "error": "unreadable"})"));
    w->pushReferenceToEq();
    // The seven bands are those of the previous match, since the failed one brings none. The name
    // "All" must not survive with them.
    EXPECT_EQ (w->deviceView->referenceBands.size(), 7u);
    EXPECT_EQ (w->deviceView->referenceName, "");

    // No card: every view is cleared.
    w->referenceCard.reset();
    w->pushReferenceToEq();
    EXPECT_TRUE (w->deviceView->referenceBands.empty());
    EXPECT_EQ (w->deviceView->referenceName, "");
}

//==============================================================================
TEST (AppChainViewInstrumentsView, TheBandsReachTheEqBankBoxNowOrWhenItIsBuiltLater)
{
    chainview_test::RecordingHost host;
    DeviceChainView view (host);
    view.nodeId = "Vox";
    view.setSize (1200, 260);

    devicegraphs::EqGraph::RefBand band;
    band.lo = 60.0;
    band.hi = 150.0;
    band.deltaDb = -2.0;
    band.name = "bass";

    // Without an EQ bank the view keeps them.
    host.setChainJson (R"({"entries": [{"type": "comp"}]})");
    // The order matters: the host's chain is set, then applied to the monitor, and only then does
    // the view sync from it. With a compressor alone no EQ box is built, so eqBox stays null.
    host.monitor.applyDeviceChain (host.chain, true);
    view.syncFromChain();
    ASSERT_EQ (view.eqBox, nullptr);
    view.setReferenceBands ({ band }, "Ref");
    EXPECT_EQ (chainview_instruments_test::bandsText (view.referenceBands), "bass 60-150 -2");

    // The box built later starts with them.
    host.setChainJson (R"({"entries": [{"type": "comp"}, {"type": "eq"}]})");
    host.monitor.applyDeviceChain (host.chain, true);
    view.syncFromChain();
    ASSERT_NE (view.eqBox, nullptr);
    EXPECT_EQ (chainview_instruments_test::bandsText (view.eqBox->face.refBands), "bass 60-150 -2");

    // A standing box takes new bands at once, and an empty list clears it.
    band.name = "air";
    band.lo = 8000.0;
    band.hi = 20000.0;
    // There is no sync between this call and the check, so the bands must reach the existing box
    // directly. deltaDb is left from before, which is why the expected text still ends in -2.
    view.setReferenceBands ({ band }, {});
    EXPECT_EQ (chainview_instruments_test::bandsText (view.eqBox->face.refBands), "air 8000-20000 -2");
    view.setReferenceBands ({}, {});
    EXPECT_TRUE (view.eqBox->face.refBands.isEmpty());
    // The view's own list must be emptied as well as the box's, or a box built later would start
    // with the old bands.
    EXPECT_TRUE (view.referenceBands.empty());
}
