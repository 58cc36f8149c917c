// The window's track core on a live session: adding empty lanes with their chain nodes and the
// window's selection, and the timer's routing pass (lookups, reserved names, groups, stem names,
// chain nodes, live sends and the track signatures are tested headless:
// tests/core/CoreTrackCoreTests.cpp).
#include "AppClipFixture.h"
#include "daw/session/DawRoutingRead.h"

#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawTrackNames.h"
#include "daw/session/DawTrackRouting.h"

#include "engine/model/PluginList.h"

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
