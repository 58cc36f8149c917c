/*
 * Checks the answers DawEngineBehaviour gives the engine: which plug-ins load, how many cores
 * render, what happens to muted tracks and sends, and whether automation follows a tempo change.
 * The fixture builds an engine that owns the behaviour and keeps a plain pointer to it, so a test
 * can set its flags and then ask it directly. Preferences are shared by the whole process through
 * dawprefs::live(), so they are saved before a test and put back after it. Most tests are tables:
 * each row sets the state its answer depends on, then compares one answer.
 */
#include "daw/app/Prefs.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawEngineBehaviour.h"
#include "daw/session/DawUIBehaviour.h"
#include "daw/session/EngineSettings.h"

#include "engine/model/PluginManager.h"
#include "engine/model/PluginCache.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include "tests/support/EditFixture.h"

namespace te = tracktion::engine;

/** A small edit whose engine has the workstation's policy object. */
class DawEngineSetupPolicy : public qtest::EditTest
{
protected:
    // Steps past EditTest's own set-up to that of TempHomeTest, because the engine and the edit
    // are made here with the workstation's behaviour, settings and UI behaviour. The temporary
    // home has to exist first, since the edit file is placed under it.
    void SetUp() override
    {
        qtest::TempHomeTest::SetUp();
        savedPrefs = dawprefs::live();

        // The plain pointer must be taken before the unique_ptr is moved into the engine. From
        // then on the engine owns the object, so the pointer is good only as long as the engine
        // lives.
        auto b = std::make_unique<dawsession::DawEngineBehaviour>();
        behaviour = b.get();
        engine = std::make_unique<te::Engine> (std::make_unique<dawsession::EngineSettings> ("QuorvelTests"),
                                               std::make_unique<dawsession::DawUIBehaviour>(), std::move (b));
        // Registers the chain plug-in's type, which the send trim test needs before it can create
        // one by its xmlTypeName.
        engine->getPluginManager().createBuiltInType<te::DeviceChainPlugin>();
        editFile = home().getChildFile ("songs/session.tracktionedit");
        edit = te::createEmptyEdit (*engine, editFile);
        edit->ensureNumberOfAudioTracks (3);
    }

    void TearDown() override
    {
        // live() hands out the shared object itself, so without this assignment one test's
        // preferences would carry over into the next.
        dawprefs::live() = savedPrefs;
        qtest::EditTest::TearDown();
    }

    // Creates a plug-in by type name and appends it; the index -1 means the end of the list. The
    // order of calls is therefore the order of processing, which the send trim test depends on.
    // The list holds the reference that keeps the returned pointer valid.
    te::Plugin* add (te::PluginList& list, const char* type)
    {
        return list.insertPlugin (edit->getPluginCache().createNewPlugin (juce::Identifier (type), {}), -1).get();
    }

    // Also removes the plug-ins a new track starts with, such as its volume plug-in, so that a
    // layout built afterwards is the whole list.
    void clearPlugins (te::Track& t)
    {
        for (auto* p : t.pluginList.getPlugins())
            p->removeFromParent();
    }

    // A send and a return belong together when their bus numbers are equal; the muted send test
    // varies the return's number against this one.
    te::AuxSendPlugin* addSend (te::Track& t, int bus)
    {
        auto* send = dynamic_cast<te::AuxSendPlugin*> (add (t.pluginList, te::AuxSendPlugin::xmlTypeName));
        send->setBusNumber (bus);
        return send;
    }

    // Adds a one-second clip for each flag, with starts two seconds apart: { true, false } gives
    // an absolute clip at 0 to 1 s and a beat-following one at 2 to 3 s. A later call passes a
    // larger `from` to stay clear of the clips already there.
    void addClips (te::AudioTrack& t, std::initializer_list<bool> absolute, double from = 0.0)
    {
        double at = from;
        for (auto abs : absolute)
        {
            auto clip = t.insertMIDIClip ("c", { te::TimePosition::fromSeconds (at), te::TimePosition::fromSeconds (at + 1.0) });
            clip->setSyncType (abs ? te::Clip::syncAbsolute : te::Clip::syncBarsBeats);
            at += 2.0;
        }
    }

    // Borrowed from the engine and null until SetUp has run.
    dawsession::DawEngineBehaviour* behaviour = nullptr;
    dawprefs::Prefs savedPrefs;
};

TEST_F (DawEngineSetupPolicy, QuarantinedPluginsAreRefusedInAnyLetterCase)
{
    // The list is written before `fresh` is constructed, because the constructor is what reads it
    // here. The fixture's own behaviour was made in SetUp, before this file existed, so it can't
    // serve for this test.
    auto guard = dawguard::defaultPaths();
    guard.guardDir.createDirectory();
    ASSERT_TRUE (dawguard::quarantineFile (guard).replaceWithText ("[\"BadVerb\"]"));

    dawsession::DawEngineBehaviour fresh;
    // Only the name is filled in, so the decision can rest on nothing else in the description.
    auto loads = [&] (dawsession::DawEngineBehaviour& b, const char* name)
    {
        juce::PluginDescription d;
        d.name = name;
        return b.shouldLoadPlugin (d);
    };

    EXPECT_FALSE (loads (fresh, "BadVerb"));
    EXPECT_FALSE (loads (fresh, "badverb"));
    EXPECT_FALSE (loads (fresh, "BADVERB"));
    EXPECT_TRUE (loads (fresh, "GoodVerb"));

    dawguard::GuardPaths other { home().getChildFile ("other-guard"), home().getChildFile ("logs") };
    other.guardDir.createDirectory();
    ASSERT_TRUE (dawguard::quarantineFile (other).replaceWithText ("[\"GoodVerb\"]"));
    // A refresh replaces the list and does not add to it: BadVerb, refused a moment ago, loads
    // again, while GoodVerb is now refused, even when asked for in lower case.
    fresh.refreshQuarantine (other);
    EXPECT_TRUE (loads (fresh, "BadVerb"));
    EXPECT_FALSE (loads (fresh, "goodverb"));

    // This folder is never created. Refreshing from it must leave an empty list and not keep the
    // names of the previous one.
    fresh.refreshQuarantine ({ home().getChildFile ("no-guard"), home().getChildFile ("logs") });
    EXPECT_TRUE (fresh.quarantined.isEmpty());
    EXPECT_TRUE (loads (fresh, "GoodVerb"));
}

// Zero and negative preferences mean every core, and a larger number is held to what the machine
// has. With 8 cores the rows give 8, 8, 8, 2 and 1. The expected values are worked out from the
// core count so that the table also holds on a machine with a single core.
TEST_F (DawEngineSetupPolicy, CoresFollowTheAudioThreadsPreference)
{
    const int cores = std::max (1, juce::SystemStats::getNumCpus());
    struct Case { int pref; int expected; };
    const Case cases[] = {
        { 0,  cores },
        { -3, cores },
        { 64, cores <= 64 ? cores : 64 },
        { 2,  cores >= 2 ? 2 : cores },
        { 1,  1 },
    };

    for (const auto& c : cases)
    {
        // The behaviour was built before this assignment, so the test also shows that the
        // preference is read at the time of the call and not stored at construction.
        dawprefs::live().audioThreads = c.pref;
        EXPECT_EQ (behaviour->getNumberOfCPUsToUseForAudio(), c.expected) << "audioThreads " << c.pref;
    }
}

TEST_F (DawEngineSetupPolicy, ClipDefaultsAndFadesFollowThePreferences)
{
    // The values 1 and 2 pick their own quality, while 7 ends at sincBest and -1 at lagrange, so a
    // number outside the known choices still gives a usable quality.
    struct Case { int pref; te::ResamplingQuality expected; };
    const Case cases[] = {
        { 7,  te::ResamplingQuality::sincBest },
        { -1, te::ResamplingQuality::lagrange },
        { 1,  te::ResamplingQuality::sincFast },
        { 2,  te::ResamplingQuality::sincMedium },
    };

    for (const auto& c : cases)
    {
        dawprefs::live().resamplingQuality = c.pref;
        auto d = behaviour->getClipDefaults();
        EXPECT_EQ (d.resamplingQuality, c.expected) << "resamplingQuality " << c.pref;
        // Proxy files stay on whatever the resampling preference is.
        EXPECT_TRUE (d.useProxyFile);
    }

    for (bool fades : { true, false })
    {
        dawprefs::live().clipEdgeFades = fades;
        EXPECT_EQ (behaviour->autoAddClipEdgeFades(), fades);
    }
}

// These answers depend on no preference or flag. The recording pattern and the edit limits are
// pinned to exact values, so changing one in the behaviour means changing it here too.
TEST_F (DawEngineSetupPolicy, FixedAnswers)
{
    EXPECT_TRUE (behaviour->canScanPluginsOutOfProcess());
    EXPECT_FALSE (behaviour->autoInitialiseDeviceManager());
    EXPECT_TRUE (behaviour->shouldPlayMidiGuideNotes());
    EXPECT_FALSE (behaviour->newClipsFollowKeyFromTheirRootNote());
    EXPECT_EQ (behaviour->getDefaultAudioRecordingFilePattern(), "%projectdir%/recordings/%track%_%take%");

    auto limits = behaviour->getEditLimits();
    EXPECT_EQ (limits.maxNumTracks, 400);
    EXPECT_EQ (limits.maxClipsInTrack, 1500);
    EXPECT_EQ (limits.maxPluginsOnClip, 16);
    EXPECT_EQ (limits.maxPluginsOnTrack, 128);
    EXPECT_EQ (limits.maxNumMasterPlugins, 128);

    auto s = behaviour->getDesiredControlSurfaces();
    const bool flags[] = { s.mackieMCU, s.mackieC4, s.iconProG2, s.tranzport, s.alphaTrack, s.remoteSL, s.remoteSLCompact, s.automap };
    const bool expected[] = { true, false, true, true, true, true, true, false };   // all but the 2nd and the 8th
    // The 8 must equal the length of both arrays, and the two must list the surfaces in the same
    // order, since they are matched by index alone.
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ (flags[i], expected[i]) << "surface flag " << i + 1;
}

// The answer is true when return solo is active or when the count of detached renders is zero. So
// { false, 1 } gives false, but { true, 3 } gives true, because return solo outweighs the renders.
TEST_F (DawEngineSetupPolicy, MutedTracksAreProcessedUnderReturnSoloOrWithoutDetachedRenders)
{
    struct Case { bool returnSolo; int detached; bool expected; };
    const Case cases[] = {
        { false, 0, true },
        { false, 1, false },
        { false, 2, false },
        { true,  0, true },
        { true,  3, true },
    };

    for (const auto& c : cases)
    {
        behaviour->returnSoloActive = c.returnSolo;
        behaviour->detachedRenders = c.detached;
        EXPECT_EQ (behaviour->shouldProcessMutedTracks(), c.expected) << c.returnSolo << " " << c.detached;
        EXPECT_EQ (track (0).processAudioNodesWhileMuted(), c.expected) << "the track asks the engine's behaviour";
    }
}

// With no return soloed, the send's answer is the opposite of whether muted tracks are processed:
// no detached renders gives false, one gives true. Once a track whose name starts with "return:"
// is soloed, the bus decides instead, and a muted source is refused even when the bus matches.
TEST_F (DawEngineSetupPolicy, MutedSendsFollowTheSoloedReturns)
{
    auto& source = track (0);
    auto& ret = track (1);
    source.setName ("drums");
    auto* send = addSend (source, 1);

    struct Case { juce::String returnName; bool soloed; int returnBus; bool sourceMuted; int detached; bool expected; const char* why; };
    const Case cases[] = {
        { "return:fx", false, 1,  false, 0, false, "no return soloed, muted source keeps running: send off" },
        { "return:fx", false, 1,  false, 1, true,  "no return soloed, muted source skipped: send on" },
        { "return:fx", true,  2,  false, 0, false, "soloed return of another bus" },
        { "return:fx", true,  1,  false, 0, true,  "soloed return of the send's bus" },
        { "return:fx", true,  1,  true,  0, false, "matching return, but the source is muted" },
        { "return:fx", true,  -1, false, 1, false, "soloed return without a return plug-in matches nothing" },
        { "fx",        true,  2,  false, 1, true,  "a soloed track not named as a return does not count" },
    };

    for (const auto& c : cases)
    {
        // Takes away the return left by the previous row; otherwise the row with bus -1, which
        // stands for no return plug-in, would still find one.
        clearPlugins (ret);
        ret.setName (c.returnName);
        if (c.returnBus >= 0)
            dynamic_cast<te::AuxReturnPlugin*> (add (ret.pluginList, te::AuxReturnPlugin::xmlTypeName))->setBusNumber (c.returnBus);
        ret.setSolo (c.soloed);
        source.setMute (c.sourceMuted);
        behaviour->detachedRenders = c.detached;

        EXPECT_EQ (behaviour->shouldProcessAuxSendWhenTrackIsMuted (*send), c.expected) << c.why;
    }

    // A send in the master list has no audio track whose mute or solo could be asked about, so the
    // answer is true whatever state the last row left behind.
    auto* masterSend = dynamic_cast<te::AuxSendPlugin*> (add (edit->getMasterPluginList(), te::AuxSendPlugin::xmlTypeName));
    ASSERT_NE (masterSend, nullptr);
    EXPECT_TRUE (behaviour->shouldProcessAuxSendWhenTrackIsMuted (*masterSend)) << "a send outside an audio track";
}

TEST_F (DawEngineSetupPolicy, SendTrimComesFromTheLastEnabledChainBeforeTheSend)
{
    // A trim is given only when the last chain before the send is enabled and no volume plug-in
    // comes before the send, on either side of the chain. With two enabled chains the later one
    // wins, so the answer is 0.25. A disabled chain after an enabled one gives no trim and does
    // not fall back to the earlier 0.5.
    struct Case { std::vector<const char*> layout; std::optional<float> expected; };
    // "chain" has trim 0.5, "chain2" 0.25, "off" is a disabled chain with trim 0.75.
    const Case cases[] = {
        { { "chain", "send" },                0.5f },
        { { "chain", "chain2", "send" },      0.25f },
        { { "send", "chain" },                std::nullopt },
        { { "chain", "volume", "send" },      std::nullopt },
        { { "volume", "chain", "send" },      std::nullopt },
        { { "off", "send" },                  std::nullopt },
        { { "chain", "off", "send" },         std::nullopt },
        { { "send" },                         std::nullopt },
    };

    auto& t = track (0);

    for (const auto& c : cases)
    {
        clearPlugins (t);
        te::AuxSendPlugin* send = nullptr;
        juce::String description;

        for (auto* item : c.layout)
        {
            description << item << " ";
            juce::String kind (item);

            if (kind == "send")
                send = addSend (t, 0);
            else if (kind == "volume")
                add (t.pluginList, te::VolumeAndPanPlugin::xmlTypeName);
            else
            {
                auto* chain = dynamic_cast<te::DeviceChainPlugin*> (add (t.pluginList, te::DeviceChainPlugin::xmlTypeName));
                ASSERT_NE (chain, nullptr);
                // The trim is stored by hand, so no audio has to be rendered before the behaviour
                // can read it.
                chain->sendGainTrim->store (kind == "chain" ? 0.5f : kind == "chain2" ? 0.25f : 0.75f);
                chain->setEnabled (kind != "off");
            }
        }

        ASSERT_NE (send, nullptr);
        EXPECT_EQ (behaviour->getAuxSendGainTrim (*send), c.expected) << description;
    }
}

// Four things must hold together for a true answer: return solo is active, the source is not
// muted, it feeds a track, and that track is silenced by a solo elsewhere. Each false row breaks
// just one of them.
TEST_F (DawEngineSetupPolicy, TracksFeedSilencedDestinationsOnlyUnderReturnSolo)
{
    auto& source = track (0);
    auto& bus = track (1);
    auto& other = track (2);
    bus.setName ("bus:drums");

    struct Case { bool returnSolo; bool sourceMuted; bool routed; bool otherSoloed; bool expected; const char* why; };
    const Case cases[] = {
        { false, false, true,  true,  false, "no return solo" },
        { true,  false, true,  true,  true,  "destination silenced by another solo" },
        { true,  true,  true,  true,  false, "the source is muted" },
        { true,  false, true,  false, false, "the destination is audible" },
        { true,  false, false, true,  false, "the source feeds no track" },
    };

    for (const auto& c : cases)
    {
        behaviour->returnSoloActive = c.returnSolo;
        source.setMute (c.sourceMuted);
        if (c.routed)
            source.getOutput().setOutputToTrack (&bus);
        else
            source.getOutput().setOutputToDefaultDevice (false);
        other.setSolo (c.otherSoloed);
        // Solo on one track changes whether the others are audible, so the statuses are worked out
        // again after the mute, the routing and the solo are set and before the question is asked.
        edit->updateMuteSoloStatuses();

        EXPECT_EQ (behaviour->shouldTrackFeedDestinationTrackWhenSilenced (source), c.expected) << c.why;
    }
}

TEST_F (DawEngineSetupPolicy, AutomationRemapsUnlessTheTracksClipsAreAllInAbsoluteTime)
{
    // The plug-in's own track decides if it has clips; otherwise the clips of the whole edit do.
    // An edit with no clips at all remaps, so "all absolute" does not count as true for an empty
    // set.
    struct Case { std::initializer_list<bool> own, others; bool expected; const char* why; };
    // true = a clip locked to absolute time
    const Case cases[] = {
        { { true, true },  { false }, false, "every clip of the plug-in's track is absolute" },
        { { true, false }, { true },  true,  "one clip of the track follows the beats" },
        { {},              { true },  false, "no clips: the whole edit, all absolute" },
        { {},              { false }, true,  "no clips: the whole edit, one follows the beats" },
        { {},              {},        true,  "no clips anywhere" },
    };

    for (const auto& c : cases)
    {
        // A new edit for each row keeps the clips of one row from deciding the next.
        edit = te::createEmptyEdit (*engine, editFile);
        edit->ensureNumberOfAudioTracks (2);
        addClips (track (0), c.own);
        addClips (track (1), c.others);
        auto* plugin = track (0).getVolumePlugin();
        ASSERT_NE (plugin, nullptr);
        EXPECT_EQ (behaviour->remapsAutomationOnTempoChange (*plugin), c.expected) << c.why;
    }
}

// Three tracks are set up so that each possible rule gives itself away: the first host follows the
// beats, the second host is absolute, and the third track follows the beats but does not host the
// rack. Going by the first host or by the whole edit would give true, so false can come only from
// the second host.
TEST_F (DawEngineSetupPolicy, PluginInARackFollowsTheLastTrackHostingTheRack)
{
    auto rack = edit->getRackList().addNewRackType();
    auto inside = edit->getPluginCache().createNewPlugin (te::VolumeAndPanPlugin::xmlTypeName, {});
    ASSERT_TRUE (rack->addPlugin (inside, { 0.5f, 0.5f }, false));
    ASSERT_TRUE (inside->isInRack());

    addClips (track (0), { false });
    addClips (track (1), { true });
    addClips (track (2), { false });
    track (0).pluginList.insertPlugin (te::RackInstance::create (*rack), 0);
    track (1).pluginList.insertPlugin (te::RackInstance::create (*rack), 0);

    EXPECT_FALSE (behaviour->remapsAutomationOnTempoChange (*inside)) << "the second track is the last host and all its clips are absolute";

    // Starts at 10 s, clear of the clip at 0 to 1 s. One beat-following clip on the deciding track
    // is enough to turn the answer round.
    addClips (track (1), { false }, 10.0);
    EXPECT_TRUE (behaviour->remapsAutomationOnTempoChange (*inside));

    EXPECT_TRUE (behaviour->remapsAutomationOnTempoChange (*rack)) << "a rack type is no plug-in";
}
