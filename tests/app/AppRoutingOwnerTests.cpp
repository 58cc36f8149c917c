// The edit owns its routing through the window, end to end: a brain killed with its state gone
// loses no routing while the song plays through the device. (The same on a headless session,
// heard in a render, and what a request carries, what an answer may remove, a request with no
// brain to start and a brain that cannot save its state: tests/core/CoreBrainRoutingTests.cpp.)
#include "tests/app/AppMixResultFixture.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/SharedBrainKill.h"

#include "daw/commands/catalogue/CommandCatalogue.h"

#include "engine/devices/DeviceManager.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/TrackOutput.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/AuxSendPlugin.h"


namespace app_routing_owner
{
    namespace te = tracktion::engine;

    class AppRoutingOwner : public AppMixResultStemsTest
    {
    protected:
        juce::var run (const char* key, const juce::String& args)
        {
            return w->invokeCommand (dawcmd::idForKey (key), juce::JSON::parse (args));
        }

        bool idle()
        {
            return ! w->runThread.isThreadRunning() && w->queuedCoedits().isEmpty() && ! w->coeditFlushInFlight.load();
        }

        juce::StringArray routingTracks()
        {
            juce::StringArray names;

            for (auto* t : te::getAudioTracks (*w->getEdit()))
                if (t->getName().startsWith ("bus:") || t->getName().startsWith ("return:"))
                    names.add (t->getName());

            return names;
        }

        juce::String destinationOf (const juce::String& name)
        {
            auto* into = track (name).getOutput().getDestinationTrack();
            return into != nullptr ? into->getName() : juce::String ("master");
        }

        /** The brain's state folder, as the brain the window starts finds it. */
        juce::File brainStateFolder()
        {
            const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_STATE_HOME", {});
            const auto base = juce::File::isAbsolutePath (xdg) ? juce::File (xdg) : home().getChildFile (".local/state");
            return base.getChildFile ("Quorvel/brain");
        }
    };

    float rmsOf (const std::vector<float>& samples, size_t from, size_t to)
    {
        double sum = 0.0;
        to = juce::jmin (to, samples.size());

        for (auto i = from; i < to; ++i)
            sum += (double) samples[i] * samples[i];

        return to > from ? (float) std::sqrt (sum / (double) (to - from)) : 0.0f;
    }
}

using namespace app_routing_owner;

//==============================================================================
// The whole way through the window with the shipped brain, playing on the fake device: a
// reverb return and a drum bus, the brain killed with its state folder gone, and a delay
// return made after it came back.
TEST_F (AppRoutingOwner, ALostBrainStateAndABrainKilledLoseNoRoutingAndOneUndoTakesBackOnlyTheDelay)
{
    ASSERT_TRUE (script.replaceWithText ("{}"));        // the brain as it ships
    openWith ({ "kick", "snare", "vox" });
    w->stopSessionTimer();
    qtest::FakeAudioDeviceOptions o;
    o.numInputChannels = 0;
    o.sampleRate = rate;
    auto* fake = qtest::openFakeAudioDevice (w->getEngine().getDeviceManager().deviceManager, o);
    ASSERT_NE (fake, nullptr);

    auto step = [&] (const char* key, const char* args, std::function<bool()> done)
    {
        ASSERT_TRUE ((bool) run (key, args)["ok"]) << key;
        ASSERT_TRUE (qtest::pumpUntil ([&] { return idle() && done(); }, 60000)) << key << "; status: " << w->statusText;
    };
    auto has = [this] (const char* name) { return [this, name] { return w->trackByExactName (name) != nullptr; }; };

    step ("return.add", R"({"kind": "reverb"})", has ("return:reverb"));
    step ("group.create", R"({"stems": ["kick", "snare"]})", has ("bus:Bus"));
    step ("bus.rename", R"({"id": "Bus", "new_name": "Drums"})", has ("bus:Drums"));
    step ("send.set", R"({"source": "vox", "return": "reverb", "gain_db": 0})",
          [this] { return w->stripSendLevel ("vox", "reverb") > -1.0f; });

    // The brain loses its state folder and dies.
    ASSERT_TRUE (brainStateFolder().isDirectory());
    ASSERT_TRUE (brainStateFolder().deleteRecursively());
    const int pid = qtest::killSharedBrain();
    ASSERT_GT (pid, 0);
    const auto undoSteps = w->getEdit()->getUndoManager().getUndoDescriptions().size();

    step ("return.add", R"({"kind": "delay"})", has ("return:delay"));
    EXPECT_NE (SharedBrain::instance().getProcess()->getPid(), pid) << "a brain started again";

    EXPECT_EQ (routingTracks().joinIntoString (","), "return:reverb,bus:Drums,return:delay");
    EXPECT_EQ (destinationOf ("kick"), "bus:Drums");
    EXPECT_EQ (destinationOf ("snare"), "bus:Drums");
    EXPECT_GT (w->stripSendLevel ("vox", "reverb"), -1.0f);
    EXPECT_EQ (w->getEdit()->getUndoManager().getUndoDescriptions().size(), undoSteps + 1) << "the delay is one step";

    // The sends into the reverb are heard: a tail after the stems end (1 s), where the song
    // with the reverb return muted is silent.
    auto play = [&] (bool reverbMuted)
    {
        if (track ("return:reverb").isMuted (false) != reverbMuted)
            track ("return:reverb").setMute (reverbMuted);
        auto& transport = w->getEdit()->getTransport();
        transport.stop (false, true);
        transport.ensureContextAllocated (true);
        transport.setPosition (te::TimePosition());
        transport.play (false);
        qtest::pumpFor (20);   // lets the started play's posted steps run; the blocks below are pulled until enough is heard
        std::vector<float> heard;

        while (heard.size() < (size_t) (rate * 1.6))
        {
            fake->processBlock();
            const auto& out = fake->getOutputBuffer();
            for (int i = 0; i < fake->getCurrentBufferSizeSamples(); ++i)
                heard.push_back (out.getSample (0, i));
        }

        transport.stop (false, true);
        return heard;
    };

    auto tailOf = [&] (const std::vector<float>& heard)
    {
        return juce::Decibels::gainToDecibels (rmsOf (heard, (size_t) (rate * 1.1), (size_t) (rate * 1.5)), -150.0f);
    };

    const auto wet = tailOf (play (false));
    EXPECT_GT (wet, -70.0f) << "the reverb is not heard after the stems end";

    // One undo takes back the delay and nothing else.
    step ("edit.undo", "{}", [this] { return w->trackByExactName ("return:delay") == nullptr; });
    EXPECT_EQ (routingTracks().joinIntoString (","), "return:reverb,bus:Drums");
    EXPECT_EQ (destinationOf ("kick"), "bus:Drums");
    EXPECT_GT (w->stripSendLevel ("vox", "reverb"), -1.0f);
    EXPECT_GT (tailOf (play (false)), -70.0f) << "the reverb is still heard after the undo";

    // The tail is the reverb's: with its return muted the song ends silent.
    const auto dry = tailOf (play (true));
    EXPECT_GT (wet, dry + 20.0f) << "the reverb return adds no tail (muted: " << dry << " dBFS)";

    w->getEngine().getDeviceManager().deviceManager.closeAudioDevice();
}
