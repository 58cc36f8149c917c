// The session's track core with no window: channel lookups by exact name, the group a track
// plays into as the edit holds it, the names an empty track may not take, lane names the
// brain's stems hold, the tracks' chain nodes, live sends and return levels, the quarantine of
// a plug-in and the track signatures an undo compares.
#include "daw/app/StoredIds.h"
#include "daw/core/HostedPlugins.h"
#include "daw/core/RoutingOps.h"
#include "daw/core/Session.h"
#include "daw/core/TrackStructure.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawRoutingRead.h"
#include "daw/session/DawTrackNames.h"
#include "daw/session/DawTrackRouting.h"
#include "tests/engine/HostedPluginTestSupport.h"

#include "engine/model/PluginCache.h"
#include "engine/model/PluginList.h"
#include "engine/model/TrackOutput.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"

#include <functional>

#include "tests/support/CoreClipFixture.h"

namespace core_track_core_detail
{
    namespace te = tracktion::engine;

    /** Two audio tracks, "Audio 1" and "Audio 2". */
    class CoreTrackCore : public qtest::ClipSessionTest
    {
    protected:
        // Goes straight to the edit and past the session's own name check, so the tests can make
        // "bus:" and "return:" lanes that addBlankTrack on the session refuses.
        te::AudioTrack& addNamed (const juce::String& name)
        {
            auto* track = dawsession::addBlankAudioTrack (edit(), name, nullptr);
            EXPECT_NE (track, nullptr);
            return *track;
        }

        /** A return lane "return:<id>" listening on the bus. */
        te::AudioTrack& addReturn (const juce::String& id, int bus)
        {
            auto& track = addNamed ("return:" + id);
            auto plugin = edit().getPluginCache().createNewPlugin (te::AuxReturnPlugin::xmlTypeName, {});
            // The cast to a reference throws if the cache made some other kind of plugin, so a
            // lane without a bus number is never handed back.
            dynamic_cast<te::AuxReturnPlugin&> (*plugin).setBusNumber (bus);
            track.pluginList.insertPlugin (plugin, 0);
            return track;
        }

        // Counts sends to whatever bus, so it tells a send that was changed in place (still 1)
        // from a second one added beside it (2).
        static int sendCount (te::AudioTrack& track)
        {
            int n = 0;
            for (auto* p : track.pluginList)
                n += dynamic_cast<te::AuxSendPlugin*> (p) != nullptr ? 1 : 0;
            return n;
        }

        // Matches a whole recorded text, letter case included: a different gain or parameter order
        // counts as not sent.
        bool sentToBrain (const juce::String& coedit) const { return host.coedits.contains (coedit); }
    };
}

using namespace core_track_core_detail;

//==============================================================================
TEST_F (CoreTrackCore, ChannelByIdFindsRoutingLanesByExactName)
{
    auto& bus = addNamed ("bus:1");
    auto& tracks = session->tracks();
    // The plain track lookup leaves routing lanes out even when the full name is given; only the
    // channel lookup answers for both kinds.
    EXPECT_EQ (tracks.trackById ("bus:1"), nullptr);
    EXPECT_EQ (tracks.channelById ("bus:1"), &bus);
    EXPECT_EQ (tracks.channelById ("Audio 1"), &track (0));
    EXPECT_EQ (tracks.channelById ("bus:2"), nullptr);
    EXPECT_EQ (tracks.channelById ("audio 1"), nullptr);
}

TEST_F (CoreTrackCore, ReservedNamesAddNothingAndDeckChannelsTakeTheirOwnStep)
{
    const int before = te::getAudioTracks (edit()).size();
    // A refused name comes back as an empty string, while a track that was added returns the name
    // it got, as "Pads" does below.
    EXPECT_EQ (session->addBlankTrack ("return:1", false), juce::String());
    EXPECT_TRUE (host.saw ("\"return:1\" is a reserved name (bus: / return: are the routing lanes)")) << host.statusText();
    EXPECT_EQ (te::getAudioTracks (edit()).size(), before);

    EXPECT_EQ (session->addBlankTrack ("Pads", true), "Pads");
    EXPECT_EQ (host.lines[host.lines.size() - 1], "added \"Pads\" to the Rizu Vuva");
    EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "add Rizu Vuva channel");
}

TEST_F (CoreTrackCore, BusOfTrackReadsTheEdit)
{
    auto& kick = addNamed ("Kick");
    EXPECT_EQ (dawsession::busOfTrack (edit(), "Kick"), "") << "no bus";

    addNamed ("bus:Empty");
    auto& drums = addNamed ("bus:Drums");
    auto& vox = addNamed ("Vox");
    kick.getOutput().setOutputToTrack (&drums);
    addNamed ("Snare").getOutput().setOutputToTrack (&drums);
    // Kick itself plays into Drums, so an answer of "" for Vox shows that only the direct
    // destination is read and the routing is not followed further.
    vox.getOutput().setOutputToTrack (&kick);        // into a track that is no bus

    // The answer drops the "bus:" prefix. A name in the wrong letter case, an empty name and a bus
    // that plays into no other bus all give an empty string.
    const struct { const char* stem; const char* bus; } cases[] = {
        { "Kick", "Drums" }, { "Snare", "Drums" }, { "kick", "" }, { "Vox", "" }, { "", "" }, { "bus:Empty", "" },
    };

    for (auto& c : cases)
        EXPECT_EQ (dawsession::busOfTrack (edit(), c.stem), juce::String (c.bus)) << c.stem;
}

TEST_F (CoreTrackCore, StemNamesFollowTheLaneRule)
{
    addNamed ("bus:Drums");
    // Names held only by the mix results, with no track in the edit, must count as taken too.
    session->mixResults().takenOutStems.add ("Gone");
    session->mixResults().stemExcluded["Muted"] = true;

    // A colon turns into a dash, so a stem can't pass for a routing lane, and a blank name falls
    // back to "Audio". A taken name gets " 2" appended whole: "Audio 1" becomes "Audio 1 2", since
    // its own digits are not counted up.
    const struct { const char* asked; const char* expected; } cases[] = {
        { "Kick:Top", "Kick-Top" },
        { "   ", "Audio" },
        { "Master", "Master 2" },
        { "Drums", "Drums 2" },
        { "Gone", "Gone 2" },
        { "Muted", "Muted 2" },
        { "Audio 1", "Audio 1 2" },
        { "Vox", "Vox" },
    };

    for (auto& c : cases)
        EXPECT_EQ (dawcore::trackstructure::uniqueStemName (*session, c.asked), juce::String (c.expected)) << c.asked;

    // The bare name is taken because the group "bus:Drums" holds it; the check respects letter
    // case, so "drums" stays free.
    EXPECT_TRUE (dawcore::trackstructure::stemNameTaken (*session, "Drums"));
    EXPECT_FALSE (dawcore::trackstructure::stemNameTaken (*session, "drums"));
}

TEST_F (CoreTrackCore, DefaultLaneNamesAreAudioOrMidiWithDigits)
{
    // Digits are optional, but when present they follow exactly one space and end the name. A
    // trailing space, a doubled space or a letter after the digits makes it a name of the user's
    // own.
    const struct { const char* name; bool isDefault; } cases[] = {
        { "Audio 12", true }, { "MIDI", true }, { "Audio", true }, { "MIDI 3", true },
        { "Audio ", false }, { "audio 1", false }, { "Audio 1a", false }, { "Audio  1", false },
    };

    for (auto& c : cases)
        EXPECT_EQ (dawsession::isDefaultLaneName (c.name), c.isDefault) << c.name;
}

TEST_F (CoreTrackCore, RegisterTrackNodeEntersTheFirstChainOnly)
{
    auto& plain = track (0);
    auto& nodes = session->mixResults().chainNodes;
    // The entry is dropped first, so the one found below can only come from registerChainNode.
    nodes.erase ("Audio 1");
    plain.pluginList.insertPlugin (edit().getPluginCache().createNewPlugin (te::DeviceChainPlugin::xmlTypeName, {}), 5);
    EXPECT_TRUE (dawcore::trackstructure::registerChainNode (*session, &plain));
    // With an extra chain in the list, the map must hold the first in plugin order, not the one
    // inserted last.
    EXPECT_EQ (nodes["Audio 1"], plain.pluginList.findFirstPluginOfType<te::DeviceChainPlugin>());
    // The count is a field of its own beside the map and has to be kept equal to its size.
    EXPECT_EQ (session->mixResults().chainNodeCount, (int) nodes.size());
    EXPECT_FALSE (dawcore::trackstructure::registerChainNode (*session, nullptr));
}

TEST_F (CoreTrackCore, LiveSendsSetMakeAndRemoveAndTellTheBrain)
{
    namespace routing = dawcore::routingops;
    addReturn ("B", 1);
    auto& vox = addNamed ("Vox");
    // addWave takes a place among the edit's audio tracks, so the new track's index is looked up
    // rather than assumed.
    addWave ((int) te::getAudioTracks (edit()).indexOf (&vox), 0.0, 1.0);

    // Just above the -60 dB floor a send is still made; the next call changes that same send
    // instead of adding another.
    EXPECT_TRUE (routing::setSendLive (*session, "Vox", "B", -59.99));
    EXPECT_EQ (sendCount (vox), 1);
    EXPECT_TRUE (routing::setSendLive (*session, "Vox", "B", -12.5));
    EXPECT_EQ (sendCount (vox), 1);
    EXPECT_NEAR (vox.pluginList.findFirstPluginOfType<te::AuxSendPlugin>()->getGainDb(), -12.5f, 0.01f);

    // Cleared so that the text looked for below can only come from the removal.
    host.coedits.clear();
    EXPECT_TRUE (routing::setSendLive (*session, "Vox", "B", -80.0));
    EXPECT_EQ (sendCount (vox), 0);
    // The level asked for was -80, but the brain is told -60: values under the floor are sent as
    // the floor.
    EXPECT_TRUE (sentToBrain (dawsession::coeditText (dawsession::sendCoedit ("Vox", "B", -60.0))))
        << host.coedits.joinIntoString ("\n");

    // No send is left at this point, so this also shows that removing a missing one succeeds and
    // adds nothing.
    EXPECT_TRUE (routing::setSendLive (*session, "Vox", "B", -60.0));
    EXPECT_EQ (sendCount (vox), 0) << "exactly -60 dB removes";
    EXPECT_FALSE (routing::setSendLive (*session, "Vox", "Nowhere", -6.0));
}

TEST_F (CoreTrackCore, MidiTracksKeepTheirSendsToThemselves)
{
    addReturn ("B", 1);
    auto& keys = addNamed ("Keys");
    keys.state.setProperty ("qorTrackKind", "midi", nullptr);
    // Counted after the setup, so only a message caused by the send itself would change the
    // number.
    const auto before = host.coedits.size();
    EXPECT_TRUE (dawcore::routingops::setSendLive (*session, "Keys", "B", -6.0));
    EXPECT_EQ (sendCount (keys), 1);
    EXPECT_EQ (host.coedits.size(), before);
}

TEST_F (CoreTrackCore, ReturnsSendOnlyToHigherBuses)
{
    namespace routing = dawcore::routingops;
    addReturn ("A", 1);
    addReturn ("B", 2);
    addReturn ("C", 3);
    // B listens on bus 2 and A on bus 1, so this is refused, while C on bus 3 is accepted. As bus
    // numbers can only rise along a path of returns, no feedback loop can form.
    EXPECT_FALSE (routing::setSendLive (*session, "return:B", "A", -6.0));
    EXPECT_TRUE (routing::setSendLive (*session, "return:B", "C", -6.0));
    // The count of 1 also proves that the refused send to A left nothing behind.
    EXPECT_EQ (sendCount (*session->tracks().channelById ("return:B")), 1);
    EXPECT_EQ (routing::returnBusNumber (*session, "B"), 2);
    // An unknown return answers 0, which is why the lanes here are numbered from 1.
    EXPECT_EQ (routing::returnBusNumber (*session, "Z"), 0);
}

TEST_F (CoreTrackCore, ReturnLevelGoesToItsChainAndTheBrain)
{
    auto& ret = addReturn ("A", 1);
    dawcore::trackstructure::registerChainNode (*session, &ret);
    // -7.25 is exact in binary, so the chain's gain and the text sent to the brain can both be
    // compared without rounding.
    dawcore::routingops::setReturnLevelLive (*session, "A", -7.25f);
    EXPECT_FLOAT_EQ (ret.pluginList.findFirstPluginOfType<te::DeviceChainPlugin>()->getStemGainDb(), -7.25f);
    EXPECT_TRUE (sentToBrain ("/api/set_return_level?return=A&gain_db=-7.25")) << host.coedits.joinIntoString ("\n");
}

TEST_F (CoreTrackCore, QuarantineSwitchesOffOnlyEnabledPluginsOfThatName)
{
    auto description = hosted_test::describeTestPlugin (edit().engine, "QTestGain");
    // Stops the test here, as the description is dereferenced on the next lines.
    ASSERT_TRUE (description.has_value());
    auto* on = hosted_test::host (edit(), track (0), *description, 1);
    auto* off = hosted_test::host (edit(), track (1), *description, 1);
    ASSERT_NE (on, nullptr);
    ASSERT_NE (off, nullptr);
    off->setEnabled (false);

    // The upper-case name shows that plug-ins are matched without regard to letter case, unlike
    // track names.
    dawcore::hostedplugins::quarantineInEdit (edit(), on->getName().toUpperCase(), &edit().getUndoManager());
    EXPECT_FALSE (on->isEnabled());
    // The mark is stored in the plug-in's state, which sets one switched off by the quarantine
    // apart from one that was off before.
    EXPECT_TRUE ((bool) on->state.getProperty (storedids::quarantineOff, false));
    EXPECT_FALSE (off->state.hasProperty (storedids::quarantineOff)) << "already off: no mark";
}

TEST_F (CoreTrackCore, TheStructureSignatureChangesExactlyWithTheTracks)
{
    const auto sig = [this] { return dawcore::trackstructure::structureSig (edit()); };
    const auto start = sig();
    // Each track adds its item ID, a colon, its name and a semicolon, so renaming, adding, moving
    // or removing one alters the text.
    EXPECT_TRUE (start.contains (track (0).itemID.toString() + ":Audio 1;"));
    EXPECT_EQ (sig(), start) << "nothing changed";

    // Things other than the tracks' names, order and number leave it alone.
    track (0).setMute (true);
    track (0).setColour (juce::Colours::red);
    EXPECT_EQ (sig(), start);

    // The changes run in this order on the same edit and build on each other: the reorder puts the
    // first track behind the last, and the remove then deletes that moved track.
    const struct { const char* what; std::function<void()> change; } cases[] = {
        { "rename", [&] { track (1).setName ("Renamed"); } },
        { "add", [&] { addNamed ("bus:Drums"); } },
        { "reorder", [&] { edit().moveTrack (&track (0), te::TrackInsertPoint (nullptr, te::getAudioTracks (edit()).getLast())); } },
        { "remove", [&] { edit().deleteTrack (te::getAudioTracks (edit()).getLast()); } },
    };

    for (auto& c : cases)
    {
        const auto before = sig();
        c.change();
        EXPECT_NE (sig(), before) << c.what;
    }
}

TEST_F (CoreTrackCore, StemTrackNamesLeaveOutTheRoutingLanes)
{
    addNamed ("bus:Drums");
    addReturn ("A", 1);
    dawsession::findOrCreateNullSink (edit(), true);
    // Begins with "bus" but has no colon, so it must be kept as an ordinary track.
    auto& bussy = addNamed ("busy");

    // The whole map is compared, so a bus, return or sink that slipped in would fail the test just
    // as a missing track would.
    const std::map<juce::String, juce::String> expected {
        { track (0).itemID.toString(), "Audio 1" },
        { track (1).itemID.toString(), "Audio 2" },
        { bussy.itemID.toString(), "busy" },
    };
    EXPECT_EQ (dawcore::trackstructure::stemTrackNames (edit()), expected);
}
