// The window's track core on a live session: lane names the brain's stems hold, adding empty
// lanes with their chain nodes, live sends, the timer's routing pass and the window's track
// signatures (lookups, reserved names and groups are tested headless:
// tests/core/CoreTrackCoreTests.cpp).
#include "AppClipFixture.h"
#include "daw/session/DawRoutingRead.h"
#include "tests/engine/HostedPluginTestSupport.h"

#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawTrackNames.h"
#include "daw/session/DawTrackRouting.h"

#include "engine/model/PluginCache.h"
#include "engine/model/PluginList.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"

namespace
{
    class AppTrackCoreWindow : public AppClipFixture
    {
    protected:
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
            dynamic_cast<te::AuxReturnPlugin&> (*plugin).setBusNumber (bus);
            track.pluginList.insertPlugin (plugin, 0);
            return track;
        }

        static int sendCount (te::AudioTrack& track)
        {
            int n = 0;
            for (auto* p : track.pluginList)
                n += dynamic_cast<te::AuxSendPlugin*> (p) != nullptr ? 1 : 0;
            return n;
        }

        juce::XmlElement savedEdit()
        {
            EXPECT_TRUE (w->saveSession());
            auto xml = juce::parseXML (folderInHome ("Song").getChildFile ("session.tracktionedit"));
            EXPECT_NE (xml, nullptr);
            return xml != nullptr ? *xml : juce::XmlElement ("NONE");
        }

        static juce::XmlElement* savedTrackNamed (juce::XmlElement& root, const juce::String& name)
        {
            for (auto* e : root.getChildWithTagNameIterator ("TRACK"))
                if (e->getStringAttribute ("name") == name)
                    return e;
            return nullptr;
        }
    };
}

TEST_F (AppTrackCoreWindow, StemNamesFollowTheLaneRule)
{
    addNamed ("bus:Drums");
    w->takenOutStems.add ("Gone");
    w->stemExcluded["Muted"] = true;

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
        EXPECT_EQ (w->uniqueStemName (c.asked), juce::String (c.expected)) << c.asked;

    EXPECT_TRUE (w->stemNameTaken ("Drums"));
    EXPECT_FALSE (w->stemNameTaken ("drums"));
}

TEST_F (AppTrackCoreWindow, DefaultLaneNamesAreAudioOrMidiWithDigits)
{
    const struct { const char* name; bool isDefault; } cases[] = {
        { "Audio 12", true }, { "MIDI", true }, { "Audio", true }, { "MIDI 3", true },
        { "Audio ", false }, { "audio 1", false }, { "Audio 1a", false }, { "Audio  1", false },
    };

    for (auto& c : cases)
        EXPECT_EQ (DawComponent::isDefaultLaneName (c.name), c.isDefault) << c.name;
}

TEST_F (AppTrackCoreWindow, BlankTrackTakesTheFirstFreeDefaultNameAsOneStep)
{
    track (1).setName ("Audio 3");
    edit().getUndoManager().clearUndoHistory();

    EXPECT_EQ (w->addBlankTrack ({}, false), "Audio 2");
    EXPECT_EQ (w->statusText, juce::String::fromUTF8 ("added empty track \"Audio 2\" \xe2\x80\x94 drop audio onto it to fill it"));
    EXPECT_EQ (edit().getUndoManager().getUndoDescriptions(), juce::StringArray ("add track"));

    auto* added = w->trackByExactName ("Audio 2");
    ASSERT_NE (added, nullptr);
    EXPECT_EQ (w->trackedNodes["Audio 2"], added->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>());
    EXPECT_EQ (w->chainNodeCount, (int) w->trackedNodes.size());
    EXPECT_EQ (w->selectedTrackNames, juce::StringArray ("Audio 2"));

    auto saved = savedEdit();
    auto* t = savedTrackNamed (saved, "Audio 2");
    ASSERT_NE (t, nullptr);
    EXPECT_EQ (t->getStringAttribute ("qorTrackKind"), "audio");
    auto* firstPlugin = t->getChildByName ("PLUGIN");
    ASSERT_NE (firstPlugin, nullptr);
    EXPECT_EQ (firstPlugin->getStringAttribute ("type"), "pelvaronChain");
}

TEST_F (AppTrackCoreWindow, RegisterTrackNodeEntersTheFirstChainOnly)
{
    auto& plain = track (0);
    w->trackedNodes.erase ("Audio 1");
    plain.pluginList.insertPlugin (edit().getPluginCache().createNewPlugin (te::DeviceChainPlugin::xmlTypeName, {}), 5);
    w->registerTrackNode (&plain);
    EXPECT_EQ (w->trackedNodes["Audio 1"], plain.pluginList.findFirstPluginOfType<te::DeviceChainPlugin>());
    w->registerTrackNode (nullptr);
}

TEST_F (AppTrackCoreWindow, LiveSendsSetMakeAndRemoveAndTellTheBrain)
{
    addReturn ("B", 1);
    auto& vox = addNamed ("Vox");
    addWave ((int) te::getAudioTracks (edit()).indexOf (&vox), 0.0, 1.0);

    EXPECT_TRUE (w->setSendLive ("Vox", "B", -59.99));
    EXPECT_EQ (sendCount (vox), 1);
    EXPECT_TRUE (w->setSendLive ("Vox", "B", -12.5));
    EXPECT_EQ (sendCount (vox), 1);
    EXPECT_NEAR (vox.pluginList.findFirstPluginOfType<te::AuxSendPlugin>()->getGainDb(), -12.5f, 0.01f);

    w->queuedCoedits();
    EXPECT_TRUE (w->setSendLive ("Vox", "B", -80.0));
    EXPECT_EQ (sendCount (vox), 0);
    EXPECT_TRUE (w->queuedCoedits().contains (dawsession::coeditText (dawsession::sendCoedit ("Vox", "B", -60.0))))
        << w->queuedCoedits().joinIntoString ("\n");

    EXPECT_TRUE (w->setSendLive ("Vox", "B", -60.0));
    EXPECT_EQ (sendCount (vox), 0) << "exactly -60 dB removes";
    EXPECT_FALSE (w->setSendLive ("Vox", "Nowhere", -6.0));
}

TEST_F (AppTrackCoreWindow, MidiTracksKeepTheirSendsToThemselves)
{
    addReturn ("B", 1);
    auto& keys = addNamed ("Keys");
    keys.state.setProperty ("qorTrackKind", "midi", nullptr);
    const auto before = w->queuedCoedits().size();
    EXPECT_TRUE (w->setSendLive ("Keys", "B", -6.0));
    EXPECT_EQ (sendCount (keys), 1);
    EXPECT_EQ (w->queuedCoedits().size(), before);
}

TEST_F (AppTrackCoreWindow, ReturnsSendOnlyToHigherBuses)
{
    addReturn ("A", 1);
    addReturn ("B", 2);
    addReturn ("C", 3);
    EXPECT_FALSE (w->setSendLive ("return:B", "A", -6.0));
    EXPECT_TRUE (w->setSendLive ("return:B", "C", -6.0));
    EXPECT_EQ (sendCount (*w->channelById ("return:B")), 1);
    EXPECT_EQ (w->returnBusNumber ("B"), 2);
    EXPECT_EQ (w->returnBusNumber ("Z"), 0);
}

TEST_F (AppTrackCoreWindow, ReturnLevelGoesToItsChainAndTheBrain)
{
    auto& ret = addReturn ("A", 1);
    w->registerTrackNode (&ret);
    w->setReturnLevelLive ("A", -7.25f);
    EXPECT_FLOAT_EQ (ret.pluginList.findFirstPluginOfType<te::DeviceChainPlugin>()->getStemGainDb(), -7.25f);
    EXPECT_TRUE (w->queuedCoedits().contains ("/api/set_return_level?return=A&gain_db=-7.25"));
}

TEST_F (AppTrackCoreWindow, TheTimerPassRoutesStoredOutputsAndLeavesAStillEditAlone)
{
    dawsession::setTrackOutputTarget (track (0), "sends_only", nullptr);
    for (int i = 0; i < 20; ++i)
        w->tickSlowBlock();

    ASSERT_NE (dawsession::findOrCreateNullSink (edit(), false), nullptr);
    EXPECT_EQ (track (0).getOutput().getDestinationTrack(), dawsession::findOrCreateNullSink (edit(), false));

    edit().resetChangedStatus();
    const int restarts = edit().getNumPlaybackRestarts();
    const auto routes = [&] { juce::StringArray out; for (auto* t : te::getAudioTracks (edit())) out.add (t->getOutput().getOutputName()); return out; };
    const auto routedBefore = routes();
    for (int i = 0; i < 45; ++i)
        w->tickSlowBlock();

    EXPECT_FALSE (edit().hasChangedSinceSaved());
    EXPECT_EQ (edit().getNumPlaybackRestarts(), restarts) << "no playback restart";
    EXPECT_EQ (routes(), routedBefore);
    EXPECT_EQ (dawsession::reconcileTrackOutputs (edit()), 0);
}

TEST_F (AppTrackCoreWindow, QuarantineSwitchesOffOnlyEnabledPluginsOfThatName)
{
    auto description = hosted_test::describeTestPlugin (edit().engine, "QTestGain");
    ASSERT_TRUE (description.has_value());
    auto* on = hosted_test::host (edit(), track (0), *description, 1);
    auto* off = hosted_test::host (edit(), track (1), *description, 1);
    ASSERT_NE (on, nullptr);
    ASSERT_NE (off, nullptr);
    off->setEnabled (false);

    w->quarantineInThisEdit (on->getName().toUpperCase(), &edit().getUndoManager());
    EXPECT_FALSE (on->isEnabled());
    EXPECT_TRUE ((bool) on->state.getProperty (DawComponent::kQuarantineOff, false));
    EXPECT_FALSE (off->state.hasProperty (DawComponent::kQuarantineOff)) << "already off: no mark";
}

TEST_F (AppTrackCoreWindow, TheStructureSignatureChangesExactlyWithTheTracks)
{
    const auto start = w->trackStructureSig();
    EXPECT_TRUE (start.contains (track (0).itemID.toString() + ":Audio 1;"));
    EXPECT_EQ (w->trackStructureSig(), start) << "nothing changed";

    // Things other than the tracks' names, order and number leave it alone.
    track (0).setMute (true);
    track (0).setColour (juce::Colours::red);
    EXPECT_EQ (w->trackStructureSig(), start);

    const struct { const char* what; std::function<void()> change; } cases[] = {
        { "rename", [&] { track (1).setName ("Renamed"); } },
        { "add", [&] { addNamed ("bus:Drums"); } },
        { "reorder", [&] { edit().moveTrack (&track (0), te::TrackInsertPoint (nullptr, te::getAudioTracks (edit()).getLast())); } },
        { "remove", [&] { edit().deleteTrack (te::getAudioTracks (edit()).getLast()); } },
    };

    for (auto& c : cases)
    {
        const auto before = w->trackStructureSig();
        c.change();
        EXPECT_NE (w->trackStructureSig(), before) << c.what;
    }
}

TEST_F (AppTrackCoreWindow, StemTrackNamesLeaveOutTheRoutingLanes)
{
    addNamed ("bus:Drums");
    addReturn ("A", 1);
    dawsession::findOrCreateNullSink (edit(), true);
    auto& bussy = addNamed ("busy");

    const std::map<juce::String, juce::String> expected {
        { track (0).itemID.toString(), "Audio 1" },
        { track (1).itemID.toString(), "Audio 2" },
        { bussy.itemID.toString(), "busy" },
    };
    EXPECT_EQ (w->stemTrackNames(), expected);
}

TEST_F (AppTrackCoreWindow, AnOpenedEditIsRoutedAsItsTracksStoreWithoutACommand)
{
    addNamed ("bus:Drums");
    dawsession::setTrackOutputTarget (track (0), "sends_only", nullptr);
    dawsession::setTrackOutputTarget (track (1), "track:bus:Drums", nullptr);
    ASSERT_TRUE (w->saveSession());

    w.reset();
    w = std::make_unique<DawComponent> (folderInHome ("Song"));
    qtest::pumpFor (30);
    ASSERT_NE (w->getEdit(), nullptr);

    for (int i = 0; i < 15; ++i)
        w->tickSlowBlock();

    auto* sink = dawsession::findOrCreateNullSink (edit(), false);
    ASSERT_NE (sink, nullptr);
    EXPECT_EQ (track (0).getOutput().getDestinationTrack(), sink);
    EXPECT_EQ (track (1).getOutput().getDestinationTrack(), w->channelById ("bus:Drums"));
}
