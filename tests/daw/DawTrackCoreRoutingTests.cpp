// Track outputs and the null sink, send positions and solo-safe returns, and channel
// delays, asserted on the edit and on rendered samples.
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/export/DawDetachedRender.h"
#include "daw/export/DawLatencyRules.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawChannelDelays.h"
#include "daw/session/DawNativeNodes.h"
#include "daw/session/DawTrackNames.h"
#include "daw/session/DawTrackRouting.h"

#include "engine/model/EditTracks.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginList.h"
#include "engine/model/TrackOutput.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/LevelMeterPlugin.h"
#include "tests/engine/RenderGraphTestSupport.h"
#include "tests/support/EditFixture.h"

namespace
{
    namespace te = tracktion::engine;

    // Checks where tracks send their sound and when it arrives, both in the edit's state and in
    // rendered samples. SetUp removes the tracks the edit starts with, and each test builds its
    // own with lane or returnLane. Output targets and delays work in two stages: a setter stores
    // the wish on a track, then reconcileTrackOutputs or applyTrackDelays goes over the whole edit
    // and puts it into effect. Tests that look at outputs or applied delays must therefore run
    // that second call first.
    class DawTrackCoreRouting : public qtest::EditTest
    {
    protected:
        void SetUp() override
        {
            qtest::EditTest::SetUp();
            dawsession::registerNativeNodes (*engine);

            // Start from no tracks: every lane of a case is made by the case.
            while (! te::getAudioTracks (*edit).isEmpty())
                edit->deleteTrack (te::getAudioTracks (*edit).getFirst());
        }

        te::AudioTrack& lane (const juce::String& name)
        {
            auto* t = dawsession::addBlankAudioTrack (*edit, name, nullptr);
            EXPECT_NE (t, nullptr);
            return *t;
        }

        te::Plugin::Ptr make (const char* type)
        {
            return edit->getPluginCache().createNewPlugin (type, {});
        }

        te::AudioTrack& returnLane (const juce::String& id, int bus)
        {
            // A return is an ordinary blank track with the "return:" prefix in its name and a
            // return plug-in at index 0, before its chain. Sends with the same bus number feed it.
            auto& t = lane ("return:" + id);
            auto p = make (te::AuxReturnPlugin::xmlTypeName);
            dynamic_cast<te::AuxReturnPlugin&> (*p).setBusNumber (bus);
            t.pluginList.insertPlugin (p, 0);
            return t;
        }

        te::AuxSendPlugin& addSend (te::AudioTrack& t, int bus, float db, int index)
        {
            auto p = make (te::AuxSendPlugin::xmlTypeName);
            auto& send = dynamic_cast<te::AuxSendPlugin&> (*p);
            send.setBusNumber (bus);
            send.setGainDb (db);
            // A negative index puts the send at the end, behind the volume plug-in, so the fader
            // affects it.
            t.pluginList.insertPlugin (p, index < 0 ? t.pluginList.size() : index);
            return send;
        }

        static te::DeviceChainPlugin& chainOf (te::AudioTrack& t)
        {
            // Dereferences the result directly, so the track must still have its chain when this
            // is called.
            return *t.pluginList.findFirstPluginOfType<te::DeviceChainPlugin>();
        }

        /** The plug-in list as letters: c chain, s send, v volume, m meter, x other. */
        static juce::String layout (te::AudioTrack& t)
        {
            juce::String s;
            for (auto* p : t.pluginList)
                s << (dynamic_cast<te::DeviceChainPlugin*> (p) ? "c" : dynamic_cast<te::AuxSendPlugin*> (p) ? "s"
                      : dynamic_cast<te::VolumeAndPanPlugin*> (p) ? "v" : dynamic_cast<te::LevelMeterPlugin*> (p) ? "m" : "x");
            return s;
        }

        juce::File clickFile (const juce::String& name, float height)
        {
            // One click, one second into a two-second source. At the 48000 samples per second the
            // delay test counts on, it sits at sample 48000.
            return render_graph_test::writeSource (home(), name,
                                                   qtest::audio::clicks ({ (juce::int64) render_graph_test::rate }, height,
                                                                         (juce::int64) (render_graph_test::rate * 2)));
        }

        static int firstAbove (const juce::AudioBuffer<float>& b, float level, int from = 0)
        {
            // Looks at the first channel only and takes the absolute value, so a negative peak
            // counts too. The result is -1 when nothing is louder than level.
            for (int i = from; i < b.getNumSamples(); ++i)
                if (std::abs (b.getSample (0, i)) > level)
                    return i;
            return -1;
        }
    };
}

//==============================================================================
TEST_F (DawTrackCoreRouting, UniqueTrackNamesNumberClashesAndNeverReserve)
{
    lane ("Bass");
    lane ("Bass 2");
    const juce::String seventy = juce::String::repeatedString ("abcdefghij", 7);

    // The length limit is 64 and the suffix is kept whole: 62 characters of the base plus the two
    // of " 2".
    EXPECT_EQ (dawsession::fitTrackName (seventy, " 2"), seventy.substring (0, 62) + " 2");
    // When the suffix alone is over the limit, one character of the base still remains, so this
    // result is 71 long.
    EXPECT_EQ (dawsession::fitTrackName ("abc", juce::String::repeatedString ("s", 70)),
               "a" + juce::String::repeatedString ("s", 70));

    // Clashes between tracks are case-sensitive: "bass" is free beside "Bass", which itself skips
    // the taken "Bass 2". The reserved word is matched in any case, so "MASTER" gets a number as
    // well.
    const struct { const char* base; const char* expected; } cases[] = {
        { "Bass", "Bass 3" }, { "bass", "bass" }, { "Master", "Master 2" }, { "MASTER", "MASTER 2" },
        { "a:b", "a-b" }, { "return:1", "return-1" }, { "Keys", "Keys" },
    };

    for (auto& c : cases)
        EXPECT_EQ (dawsession::uniqueTrackName (*edit, c.base), juce::String (c.expected)) << c.base;

    EXPECT_TRUE (dawsession::isReservedTrackName ("master"));
    EXPECT_TRUE (dawsession::isReservedTrackName ("sink:null"));
    // Only the whole word is reserved, not names that begin with it.
    EXPECT_FALSE (dawsession::isReservedTrackName ("Masters"));
}

TEST_F (DawTrackCoreRouting, BlankTracksCarryTheirKindAndChainFirst)
{
    te::DeviceChainPlugin* chain = nullptr;
    auto* t = dawsession::addBlankAudioTrack (*edit, "Vox", &chain);
    ASSERT_NE (t, nullptr);
    EXPECT_EQ (t->getName(), "Vox");
    // The stored key is spelled out here, so changing the name under which edits save it makes
    // this fail.
    EXPECT_EQ (t->state["qorTrackKind"].toString(), "audio");
    EXPECT_EQ (t->pluginList[0], chain);
    EXPECT_EQ (layout (*t).substring (0, 1), "c");
}

//==============================================================================
TEST_F (DawTrackCoreRouting, SendsOnlyTracksShareOneNullSinkAtTheEnd)
{
    auto& a = lane ("A");
    auto& b = lane ("B");
    lane ("C");
    // Only stores the wish as text; the output itself changes in the reconcile below.
    dawsession::setTrackOutputTarget (a, "sends_only", &edit->getUndoManager());
    dawsession::setTrackOutputTarget (b, "sends_only", &edit->getUndoManager());

    // The result counts the tracks that needed a change. C has no target and is not counted.
    EXPECT_EQ (dawsession::reconcileTrackOutputs (*edit), 2);
    // Fetched after the reconcile, because that is the call that creates the sink.
    auto tracks = te::getAudioTracks (*edit);
    // With false the call only looks, so asking for the sink cannot create it.
    auto* sink = dawsession::findOrCreateNullSink (*edit, false);
    ASSERT_NE (sink, nullptr);
    EXPECT_EQ (tracks.getLast(), sink);
    // Checked among all tracks and not just the audio tracks, so nothing of another kind stands
    // behind the sink.
    EXPECT_EQ (te::getAllTracks (*edit).getLast(), sink);

    int sinks = 0;
    for (auto* t : tracks)
        sinks += t->getName() == "sink:null" ? 1 : 0;
    EXPECT_EQ (sinks, 1);
    EXPECT_EQ (a.getOutput().getDestinationTrack(), sink);
    EXPECT_EQ (b.getOutput().getDestinationTrack(), sink);
    EXPECT_EQ (dawsession::reconcileTrackOutputs (*edit), 0) << "an unchanged edit needs nothing";

    // The saved edit keeps the stored text on both tracks.
    EXPECT_TRUE (edit->state.toXmlString().contains ("qorOutputTarget=\"sends_only\""));

    // One "sends_only" left keeps the sink; none removes it.
    dawsession::setTrackOutputTarget (a, {}, nullptr);
    dawsession::pruneNullSink (*edit);
    EXPECT_NE (dawsession::findOrCreateNullSink (*edit, false), nullptr);
    dawsession::setTrackOutputTarget (b, {}, nullptr);
    dawsession::pruneNullSink (*edit);
    EXPECT_EQ (dawsession::findOrCreateNullSink (*edit, false), nullptr);
}

TEST_F (DawTrackCoreRouting, SendsOnlyIsSilentOnTheMasterWhileItsSendStillSounds)
{
    auto& a = lane ("A");
    auto& ret = returnLane ("R", 1);
    render_graph_test::addClip (a, render_graph_test::writeSource (home(), "dc", render_graph_test::dc (0.5f, 48000)), 0.0, 1.0);
    render_graph_test::makeUnity (a.getVolumePlugin());
    render_graph_test::makeUnity (ret.getVolumePlugin());

    const auto heard = render_graph_test::render (*edit, 24000);
    // Makes sure there was sound to lose; without it the silence below could come from a clip that
    // never played.
    ASSERT_GT (qtest::audio::peak (heard), 0.1f) << "the track plays before it is routed away";

    dawsession::setTrackOutputTarget (a, "sends_only", nullptr);
    dawsession::reconcileTrackOutputs (*edit);
    const auto silent = render_graph_test::render (*edit, 24000);
    // gainToDecibels goes no lower than -100 by default, so full silence gives exactly -100 and
    // passes.
    EXPECT_LE (juce::Decibels::gainToDecibels (qtest::audio::peak (silent)), -100.0f);

    // Uses bus 1, the same as the return. The return keeps its default output, so its sound still
    // reaches the master.
    addSend (a, 1, 0.0f, -1);     // post-fader, at the end
    const auto viaReturn = render_graph_test::render (*edit, 24000);
    EXPECT_GT (qtest::audio::peak (viaReturn), 0.1f) << "the send still reaches its return";
}

// Two tracks aimed at each other would form a loop. The first keeps its target, and the second
// goes back to the default output and loses its stored text, so the next reconcile does not meet
// the same clash.
TEST_F (DawTrackCoreRouting, TrackTargetsIntoEachOtherLetTheFirstWin)
{
    auto& a = lane ("A");
    auto& b = lane ("B");
    dawsession::setTrackOutputTarget (a, "track:B", nullptr);
    dawsession::setTrackOutputTarget (b, "track:A", nullptr);

    // Both tracks count: A for its new output and B for the target taken away.
    EXPECT_EQ (dawsession::reconcileTrackOutputs (*edit), 2);
    EXPECT_EQ (a.getOutput().getDestinationTrack(), &b);
    EXPECT_EQ (b.getOutput().getDestinationTrack(), nullptr);
    EXPECT_TRUE (b.getOutput().usesDefaultAudioOut());
    EXPECT_FALSE (b.state.hasProperty ("qorOutputTarget"));

    dawsession::setTrackOutputTarget (a, "track:Gone", nullptr);
    dawsession::reconcileTrackOutputs (*edit);
    EXPECT_TRUE (a.getOutput().usesDefaultAudioOut()) << "a missing destination falls back to the master";
}

TEST_F (DawTrackCoreRouting, WireTextsBecomeStoredTextsAndDevicesApplyOnce)
{
    // Only the "ext:" prefix is rewritten, to "device:"; track targets and "sends_only" are stored
    // as they come.
    EXPECT_EQ (dawsession::storedTargetFromWire ("ext:out 3+4"), "device:out 3+4");
    EXPECT_EQ (dawsession::storedTargetFromWire ("track:Bass"), "track:Bass");
    EXPECT_EQ (dawsession::storedTargetFromWire ("sends_only"), "sends_only");

    auto& a = lane ("A");
    dawsession::setTrackOutputTarget (a, "device:out 3+4", nullptr);
    EXPECT_EQ (dawsession::reconcileTrackOutputs (*edit), 1);
    EXPECT_EQ (a.getOutput().getOutputName(), "out 3+4");
    // The second run finds the output already set and reports no change, so reconciling repeatedly
    // does not keep altering the edit.
    EXPECT_EQ (dawsession::reconcileTrackOutputs (*edit), 0);
}

//==============================================================================
TEST_F (DawTrackCoreRouting, PreFaderSendsStandBetweenChainAndFader)
{
    auto& withChainAfterVolume = lane ("A");       // c v m
    auto& chainFirst = lane ("B");
    auto* volume = withChainAfterVolume.getVolumePlugin();
    ASSERT_NE (volume, nullptr);
    // Moves the chain behind the volume plug-in: c v m becomes v m, then v c m. The volume's index
    // is read after the removal, since it has moved up by one.
    chainOf (withChainAfterVolume).removeFromParent();
    withChainAfterVolume.pluginList.insertPlugin (make (te::DeviceChainPlugin::xmlTypeName),
                                                  withChainAfterVolume.pluginList.indexOf (volume) + 1);
    const auto chainIndex = withChainAfterVolume.pluginList.indexOf (&chainOf (withChainAfterVolume));
    // The chain decides before the fader does: in v c m the send goes to 2, behind the chain,
    // although the volume stands at 0.
    EXPECT_EQ (dawsession::sendInsertIndex (withChainAfterVolume, true), chainIndex + 1);

    EXPECT_EQ (dawsession::sendInsertIndex (chainFirst, true), chainFirst.pluginList.indexOf (chainFirst.getVolumePlugin()));
    EXPECT_EQ (dawsession::sendInsertIndex (chainFirst, false), chainFirst.pluginList.size());

    auto& bare = lane ("C");
    chainOf (bare).removeFromParent();
    // Without a chain the volume plug-in is the mark, and the send goes right before it.
    EXPECT_EQ (dawsession::sendInsertIndex (bare, true), bare.pluginList.indexOf (bare.getVolumePlugin()));
    for (auto* p : bare.pluginList.getPlugins())
        p->removeFromParent();
    EXPECT_EQ (dawsession::sendInsertIndex (bare, true), 0);
    bare.pluginList.insertPlugin (make (te::AuxSendPlugin::xmlTypeName), 0);
    EXPECT_EQ (dawsession::sendInsertIndex (bare, true), 1) << "neither: the end";
}

TEST_F (DawTrackCoreRouting, SendTargetTextsNameTheirReturn)
{
    // The part after "send:" is trimmed and an optional "return:" is dropped, so " return:A " and
    // "A" name the same return. An empty result covers both a send without a name and a target
    // that is no send.
    const struct { const char* target; const char* id; } cases[] = {
        { "send:", "" }, { "send: return:A ", "A" }, { "send:B", "B" }, { "send:return:", "" }, { "volume", "" },
    };

    for (auto& c : cases)
        EXPECT_EQ (dawsession::sendTargetReturn (c.target), juce::String (c.id)) << c.target;

    EXPECT_TRUE (dawsession::isSendTarget ("send:A"));
    EXPECT_FALSE (dawsession::isSendTarget ("sends"));
    EXPECT_TRUE (dawsession::isInstrumentTarget ("instrument.cutoff"));
    // The dot is needed; the bare word names no parameter.
    EXPECT_FALSE (dawsession::isInstrumentTarget ("instrument"));
}

TEST_F (DawTrackCoreRouting, ReturnsAreSoloSafeWithoutLookingChanged)
{
    auto& a = lane ("A");
    auto& r = returnLane ("R", 1);
    // Clears the changed flag first, so the check below shows that making returns solo-safe does
    // not mark the edit as needing a save.
    edit->resetChangedStatus();
    dawsession::makeReturnsSoloSafe (*edit);
    EXPECT_TRUE (r.isSoloIsolate (false));
    EXPECT_FALSE (a.isSoloIsolate (false));
    EXPECT_FALSE (edit->hasChangedSinceSaved());

    EXPECT_EQ (dawsession::returnSoloSignature (*edit), juce::String());
    a.setSolo (true);
    EXPECT_EQ (dawsession::returnSoloSignature (*edit), juce::String()) << "only a soloed return counts";
    // With a return soloed the signature lists the soloed returns, then a bar, then the other
    // soloed tracks, with a comma after each id. As long as no return is soloed it stays empty,
    // whatever else is.
    r.setSolo (true);
    const auto signature = dawsession::returnSoloSignature (*edit);
    EXPECT_TRUE (signature.startsWith (r.itemID.toString() + ",|")) << signature;
    EXPECT_TRUE (signature.endsWith ("|" + a.itemID.toString() + ",")) << signature;
    r.setSolo (false);
    EXPECT_EQ (dawsession::returnSoloSignature (*edit), juce::String());
    // The track's own solo is untouched by the return's going on and off.
    EXPECT_TRUE (a.isSolo (false));
}

TEST_F (DawTrackCoreRouting, PluginRoomFollowsTheEngineLimit)
{
    auto& a = lane ("A");
    EXPECT_TRUE (dawsession::trackHasPluginRoom (a));
    // Fills up to the limit the list itself reports, so the test holds if the engine's number
    // changes. Room ends exactly at that number.
    while (a.pluginList.size() < a.pluginList.getMaximumNumberOfPlugins())
        a.pluginList.insertPlugin (make (te::AuxSendPlugin::xmlTypeName), 0);
    EXPECT_FALSE (dawsession::trackHasPluginRoom (a));
}

//==============================================================================
TEST_F (DawTrackCoreRouting, NegativeDelaysPlayEarlyByDelayingTheOthers)
{
    auto& first = lane ("A");
    auto& second = lane ("B");
    render_graph_test::addClip (first, clickFile ("loud", 0.5f), 0.0, 2.0);
    render_graph_test::addClip (second, clickFile ("soft", 0.25f), 0.0, 2.0);
    render_graph_test::makeUnity (first.getVolumePlugin());
    render_graph_test::makeUnity (second.getVolumePlugin());

    // Nothing can play before its time, so the earliest track stays at 0 and the others wait: -10
    // on A becomes 0 on A and 10 on B.
    chainOf (first).setTrackDelayMs (-10.0, nullptr);
    dawsession::applyTrackDelays (*edit);
    EXPECT_DOUBLE_EQ (chainOf (first).getAppliedDelayMs(), 0.0);
    EXPECT_DOUBLE_EQ (chainOf (second).getAppliedDelayMs(), 10.0);

    const auto out = render_graph_test::render (*edit, 96000);
    // Two heights tell the clicks apart: only the loud one passes 0.4, and the soft one is sought
    // from the next sample on. If both fell on the same sample, the second search would find
    // nothing and give -1.
    const int loud = firstAbove (out, 0.4f);
    const int soft = firstAbove (out, 0.2f, loud + 1);
    EXPECT_EQ (loud, 48000);
    // 10 ms at 48000 samples per second is 480 samples.
    EXPECT_EQ (soft - loud, 480);
    EXPECT_NEAR (out.getSample (0, soft), 0.25f, 0.01f);
}

TEST_F (DawTrackCoreRouting, DelaysFollowBusesAndReturnsAsTheRulesSay)
{
    auto& bus = lane ("bus:Drums");
    auto& kick = lane ("Kick");
    auto& snare = lane ("Snare");
    kick.getOutput().setOutputToTrack (&bus);
    snare.getOutput().setOutputToTrack (&bus);
    // A delay on the bus is carried by the tracks that feed it: the bus applies 0 and kick and
    // snare 5 each.
    chainOf (bus).setTrackDelayMs (5.0, nullptr);

    auto& longReturn = returnLane ("L", 1);
    auto& earlyReturn = returnLane ("E", 2);
    // Written straight into the state to get past the setter's range. The applied value is held at
    // 800.
    chainOf (longReturn).state.setProperty ("trackDelayMs", 900.0, nullptr);   // beyond what the setter writes
    // A negative delay on a return becomes 0 and does not push the others back; otherwise kick and
    // snare would show 25.
    chainOf (earlyReturn).setTrackDelayMs (-20.0, nullptr);

    auto& plain = lane ("Plain");
    auto& feeder = lane ("Feeder");
    // Plain has a clip of its own, and its delay stays on it: Plain applies 5 and the track
    // feeding it 0, the reverse of the bus.
    render_graph_test::addClip (plain, clickFile ("p", 0.5f), 0.0, 1.0);
    feeder.getOutput().setOutputToTrack (&plain);
    chainOf (plain).setTrackDelayMs (5.0, nullptr);

    dawsession::applyTrackDelays (*edit);

    const struct { te::AudioTrack* track; double applied; } cases[] = {
        { &bus, 0.0 }, { &kick, 5.0 }, { &snare, 5.0 }, { &longReturn, 800.0 }, { &earlyReturn, 0.0 },
        { &plain, 5.0 }, { &feeder, 0.0 },
    };

    for (auto& c : cases)
        EXPECT_DOUBLE_EQ (chainOf (*c.track).getAppliedDelayMs(), c.applied) << c.track->getName();

    // A stored delay beyond what the setter writes (a hand-edited file) still meets the cap.
    chainOf (kick).state.setProperty ("trackDelayMs", 1000.0, nullptr);
    dawsession::applyTrackDelays (*edit);
    // The cap is on the sum along the path: 1000 of its own and 5 carried for the bus would make
    // 1005, and 800 is applied.
    EXPECT_DOUBLE_EQ (chainOf (kick).getAppliedDelayMs(), 800.0) << "a long path is capped";
}

TEST_F (DawTrackCoreRouting, TheSignatureNoticesDelaysAndLatencyChoices)
{
    auto& a = lane ("A");
    // Two calls on an unchanged edit must give the same text, since a difference is what signals a
    // change.
    const auto plain = dawsession::trackDelaySignature (*edit);
    EXPECT_EQ (plain, dawsession::trackDelaySignature (*edit));
    // The edit has just this one lane, so its entry ends the text and endsWith is enough to check
    // it.
    EXPECT_TRUE (plain.endsWith ("=0.00eK-")) << plain;

    dawsession::setTrackKeepsLatency (a, false, nullptr);
    EXPECT_TRUE (dawsession::trackDelaySignature (*edit).endsWith ("=0.00eR-"));
    dawsession::setTrackKeepsLatency (a, true, nullptr);
    // Keeping latency is the default and is stored by leaving the property out, so going back to
    // true leaves no trace in the state.
    EXPECT_FALSE (a.state.hasProperty ("keepLatency"));

    chainOf (a).setTrackDelayMs (2.5, nullptr);
    EXPECT_TRUE (dawsession::trackDelaySignature (*edit).endsWith ("=2.50eK-"));
}

TEST_F (DawTrackCoreRouting, PanPastUndoClampsAndSnaps)
{
    auto& a = lane ("A");
    auto* volume = a.getVolumePlugin();
    ASSERT_NE (volume, nullptr);
    // Making the lane may have left undo steps, and the last check needs an empty history to mean
    // anything.
    edit->getUndoManager().clearUndoHistory();

    // A value close to the centre snaps to 0, values beyond either side stop at 1 and -1, and -0.3
    // goes through unchanged.
    const struct { float asked, stored; } cases[] = { { 0.004f, 0.0f }, { 1.7f, 1.0f }, { -0.3f, -0.3f }, { -2.0f, -1.0f } };

    for (auto& c : cases)
    {
        dawsession::setPanPastUndo (*volume, c.asked);
        // Checks the stored state and the live value separately, because both have to follow even
        // though the write skips the undo history.
        EXPECT_FLOAT_EQ ((float) volume->state["pan"], c.stored) << c.asked;
        EXPECT_FLOAT_EQ (volume->getPan(), c.stored) << c.asked;
    }

    EXPECT_FALSE (edit->getUndoManager().canUndo());
}
