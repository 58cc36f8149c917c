// The arrow keys on the launcher deck, on a headless session of three channels ("Drums",
// "Bass", "Empty"): while a pad is selected, arrange.playhead_left / _right walk the channel's
// loops and nav.up / nav.down walk the channels, the reply saying moved: deck_selection, and
// the playhead stays; with no pad selected, or a deck the host has but does not show, the
// arrows are the view's again.
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/core/DeckArrows.h"
#include "daw/core/RemoteGuards.h"
#include "daw/core/TrackSelection.h"

#include "engine/model/launcher/SceneList.h"
#include "engine/playback/TransportControl.h"

#include "tests/support/CoreSessionFixture.h"
#include "tests/support/LauncherTestSupport.h"

namespace core_deck_arrows_detail
{
    namespace te = tracktion::engine;

    /** A host that may show a deck (none: it shows the session nowhere), keeps how often the
        deck's selection was shown again, and answers the view commands it is handed. */
    struct DeckArrowsHost : qtest::KeepingHost
    {
        std::optional<bool> deckPanel;
        bool deckOnScreen = true;
        int deckShows = 0;
        juce::StringArray viewed;

        std::optional<bool> hasDeckPanel() const override { return deckPanel; }
        bool deckShown() const override                   { return deckOnScreen; }
        void deckSelectionChanged() override              { ++deckShows; }

        juce::var viewCommand (int commandId, const juce::var&) override
        {
            viewed.add (dawcmd::keyForId (commandId));
            auto* reply = new juce::DynamicObject();
            reply->setProperty ("ok", true);
            return juce::var (reply);
        }
    };

    class CoreDeckArrows : public qtest::SessionTestWith<DeckArrowsHost>
    {
    protected:
        void SetUp() override
        {
            qtest::SessionTestWith<DeckArrowsHost>::SetUp();

            if (HasFatalFailure())
                return;

            setTrackCount (3);
            const char* names[] = { "Drums", "Bass", "Empty" };

            for (int i = 0; i < 3; ++i)
                track (i).setName (names[i]);

            edit().getSceneList().ensureNumberOfScenes (6);

            for (int scene : { 0, 2, 5 })
                launcher_test_support::fillPad (track (0), scene, "drums " + juce::String (scene));

            launcher_test_support::fillPad (track (1), 2, "bass");
            edit().getTransport().setPosition (te::TimePosition::fromSeconds (4.0));
        }

        te::AudioTrack& track (int i)   { return *te::getAudioTracks (edit())[i]; }
        double playhead()               { return edit().getTransport().getPosition().inSeconds(); }

        /** "track scene" of the deck's selection. */
        juce::String selected()
        {
            const auto& s = session->deckSelection();
            return s.channel + " " + juce::String (s.slot);
        }
    };
}

using namespace core_deck_arrows_detail;

TEST_F (CoreDeckArrows, WithAPadSelectedTheArrowsWalkTheDeckAndThePlayheadStays)
{
    ok ("slot.select", R"({"track": "Drums", "scene": 0})");
    const int showsBefore = host.deckShows;

    // Each arrow from where the last one left the selection.
    struct Case { const char* key; const char* after; const char* focus; };
    const Case cases[] {
        { "arrange.playhead_right", "Drums 2", "Drums" },
        { "arrange.playhead_right", "Drums 5", "Drums" },
        { "arrange.playhead_right", "Drums 5", "Drums" },   // the last loop keeps it
        { "arrange.playhead_left",  "Drums 2", "Drums" },
        { "nav.down",               "Bass 2",  "Bass" },    // the pad is filled there too
        { "nav.up",                 "Drums 2", "Drums" },
        { "nav.up",                 "Drums 2", "Drums" },   // the first channel keeps it
        { "arrange.playhead_left",  "Drums 0", "Drums" },
        { "nav.down",               "Bass 2",  "Bass" },    // pad 0 is empty there: its first loop
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key) + " to " + c.after);
        const auto reply = ok (c.key);
        EXPECT_EQ (reply["moved"].toString(), "deck_selection");
        EXPECT_EQ (juce::JSON::toString (reply["deck_selection"], true),
                   juce::JSON::toString (session->deckSelection().toVar(), true));
        EXPECT_EQ (selected(), c.after);
        EXPECT_EQ (session->selection().focused, c.focus) << "the selection's track is selected with it";
        EXPECT_FALSE (reply.hasProperty ("position_s"));
    }

    EXPECT_EQ (host.deckShows - showsBefore, (int) std::size (cases));
    EXPECT_DOUBLE_EQ (playhead(), 4.0) << "the arrows never moved the playhead";
    EXPECT_TRUE (host.viewed.isEmpty()) << host.viewed.joinIntoString (", ");

    // Down to a channel with no loop: it is selected alone, and the arrows are the view's again.
    EXPECT_EQ (ok ("nav.down")["deck_selection"]["track"].toString(), "Empty");
    EXPECT_EQ (selected(), "Empty -1");
    ok ("arrange.playhead_right");
    EXPECT_EQ (host.viewed.joinIntoString (", "), "arrange.playhead_right");
    EXPECT_EQ (selected(), "Empty -1");
}

TEST_F (CoreDeckArrows, TheArrowsAreTheDecksOnlyWhereTheUserSeesASelectedPad)
{
    struct Case { const char* name; std::optional<bool> panel; bool onScreen; bool padSelected; bool steers; };
    const Case cases[] {
        { "no deck shown anywhere, a pad selected", std::nullopt, true,  true,  true },
        { "a deck panel on the screen",             true,         true,  true,  true },
        { "a deck panel that is closed",            true,         false, true,  false },
        { "a host without a deck panel",            false,        true,  true,  false },
        { "no pad selected",                        std::nullopt, true,  false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        host.deckPanel = c.panel;
        host.deckOnScreen = c.onScreen;
        host.viewed.clear();
        session->deckSelection().select (edit(), "Drums", c.padSelected ? 2 : -1);

        EXPECT_EQ (dawcore::deckarrows::steersDeck (*session, dawcmd::idForKey ("arrange.playhead_left")), c.steers);
        EXPECT_EQ (dawcore::deckarrows::steersDeck (*session, dawcmd::idForKey ("nav.down")), c.steers);
        EXPECT_FALSE (dawcore::deckarrows::steersDeck (*session, dawcmd::idForKey ("arrange.playhead_bar_left")))
            << "a bar's step is always the playhead's";

        const auto reply = ok ("arrange.playhead_left");
        EXPECT_EQ (reply.hasProperty ("moved"), c.steers);
        EXPECT_EQ (host.viewed.size(), c.steers ? 0 : 1) << "the view runs the arrow it is not the deck's";
        EXPECT_EQ (session->deckSelection().slot, c.steers ? 0 : (c.padSelected ? 2 : -1));
    }
}

TEST_F (CoreDeckArrows, ATakeInProgressLetsTheArrowsSteerTheDeckButNotThePlayhead)
{
    host.taking = true;
    const auto takeRefusal = "stop recording first - moving the playhead ends the take in progress";
    EXPECT_EQ (dawcore::remoteguards::refusal (*session, "arrange.playhead_right", {}), takeRefusal);

    ok ("slot.select", R"({"track": "Drums", "scene": 0})");
    EXPECT_TRUE (dawcore::remoteguards::playheadKeySteersDeck (*session, dawcmd::idForKey ("arrange.playhead_right")));
    EXPECT_EQ (dawcore::remoteguards::refusal (*session, "arrange.playhead_right", {}), "");
    EXPECT_EQ (ok ("arrange.playhead_right")["moved"].toString(), "deck_selection");
    EXPECT_EQ (selected(), "Drums 2");

    // A bar's step still moves the playhead, so the take refuses it.
    EXPECT_EQ (dawcore::remoteguards::refusal (*session, "arrange.playhead_bar_right", {}), takeRefusal);
    EXPECT_DOUBLE_EQ (playhead(), 4.0);
}

TEST_F (CoreDeckArrows, SelectingAnotherChannelLetsThePadGoAndTheArrowsReturnToTheView)
{
    // The pad's own channel selected keeps the pad, as a walk onto it does.
    ok ("slot.select", R"({"track": "Drums", "scene": 2})");
    ok ("track.select", R"({"track": "Drums"})");
    EXPECT_EQ (selected(), "Drums 2");

    const int showsBefore = host.deckShows;
    ok ("track.select", R"({"track": "Bass"})");
    EXPECT_FALSE (session->deckSelection().hasPad()) << "the ring leaves a pad of another channel";
    EXPECT_EQ (host.deckShows - showsBefore, 1) << "the deck shows the ring gone";

    ok ("arrange.playhead_right");
    EXPECT_EQ (host.viewed.joinIntoString (", "), "arrange.playhead_right");

    // A selection of rows that moves the focus elsewhere lets it go too.
    ok ("slot.select", R"({"track": "Drums", "scene": 0})");
    dawcore::selectRows (*session, { "Bass", "Empty" });
    EXPECT_FALSE (session->deckSelection().hasPad());
}
