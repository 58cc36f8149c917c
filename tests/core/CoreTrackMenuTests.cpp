// The track menu's own runs on a headless session: the "Drum Kit track" choice makes a MIDI
// track with no instrument, then sets the drum kit on it, through the runner it is given; a
// refused track makes nothing else run.
#include "daw/commands/checks/CommandChecks.h"
#include "daw/core/TrackMenuChoices.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/Plugin.h"

#include "tests/support/CoreSessionFixture.h"

namespace core_track_menu_detail
{
    class CoreTrackMenu : public qtest::SessionTest {};
}

using namespace core_track_menu_detail;

TEST_F (CoreTrackMenu, TheDrumKitChoiceMakesAMidiTrackAndSetsTheKitOnIt)
{
    juce::StringArray ran;
    const auto runner = [this, &ran] (const juce::String& key, const juce::var& args)
    {
        ran.add (key + " " + juce::JSON::toString (args, true));
        return session->run (key, args);
    };

    const auto made = dawcore::trackmenu::addDrumKitTrack (runner);
    ASSERT_TRUE (made.isNotEmpty());
    ASSERT_EQ (ran.size(), 2) << ran.joinIntoString ("\n");
    EXPECT_EQ (ran[0], R"(track.add_midi {"instrument": "none"})");
    EXPECT_EQ (ran[1], "track.set_instrument {\"track\": \"" + made + "\", \"instrument\": \"drums\"}");

    auto* track = session->tracks().trackById (made);
    ASSERT_NE (track, nullptr);
    EXPECT_TRUE (dawsession::isMidiTrack (*track));
    auto* instrument = dawsession::trackInstrument (*track);
    ASSERT_NE (instrument, nullptr) << "the kit is on the new track";
    EXPECT_EQ (instrument->getPluginType(), juce::String ("sampler")) << instrument->getPluginType();

    // No track made: the kit is not asked for.
    ran.clear();
    const auto none = dawcore::trackmenu::addDrumKitTrack ([&ran] (const juce::String& key, const juce::var&)
    {
        ran.add (key);
        return dawcmd::failReply ("refused");
    });
    EXPECT_TRUE (none.isEmpty());
    EXPECT_EQ (ran.joinIntoString (","), "track.add_midi");
    EXPECT_TRUE (dawcore::trackmenu::addDrumKitTrack (nullptr).isEmpty());
}
