// The hosted plug-in and recording commands against the engine calls under them.
// 1. plugin.add of QTestGain through the interpreter against making the same instance with
//    juce::AudioPluginFormatManager::createPluginInstance (goal: ratio below 1.5).
// 2. A one-second take on two armed inputs started and stopped with transport.record (the
//    take check included) against TransportControl::record and stop on the same edit, on
//    the fake audio device (goal: ratio below 1.2).
#include "tests/support/TestPaths.h"
#include "bench/Compare.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/window/DawComponent.h"
#include "engine/devices/DeviceManager.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginManager.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/ExternalPlugin.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TempHome.h"

#include <iostream>

namespace plugin_record_commands_bench
{
    namespace te = tracktion::engine;

    juce::var invoke (DawComponent& w, const char* key, const juce::String& args)
    {
        return w.invokeCommand (dawcmd::idForKey (key), juce::JSON::parse (args));
    }

    std::unique_ptr<DawComponent> openWindow (const juce::String& name)
    {
        auto w = std::make_unique<DawComponent> (qtest::makeTempFolder (name));
        qtest::pumpFor (30);
        return w;
    }

    //==============================================================================
    const char* const kAddName = "plugin_add_vs_create";

    struct AddRig
    {
        std::unique_ptr<DawComponent> w;
        juce::PluginDescription gain;
        juce::AudioPluginFormatManager formats;
        std::vector<std::unique_ptr<juce::AudioPluginInstance>> kept;
        juce::AudioPluginInstance* made = nullptr;
        juce::String addedName;
        int addedParams = 0;
    };

    std::unique_ptr<AddRig>& addRig()
    {
        static std::unique_ptr<AddRig> r;
        return r;
    }

    benchcmp::Comparison addComparison()
    {
        benchcmp::Comparison c;
        c.name = kAddName;
        c.repeats = 9;
        c.setUp = []
        {
            auto r = std::make_unique<AddRig>();
            r->w = openWindow ("PluginAddBench");
            r->formats.addDefaultFormats();
            juce::OwnedArray<juce::PluginDescription> found;
            const auto file = qtest::testPluginsDir().getChildFile ("QTestGain.vst3").getFullPathName();

            for (auto* format : r->formats.getFormats())
                if (format->getName() == "VST3")
                    format->findAllTypesForFile (found, file);

            if (found.isEmpty())
                throw std::runtime_error ("QTestGain was not found");

            r->gain = *found.getFirst();
            r->w->getEngine().getPluginManager().knownPluginList.addType (r->gain);
            r->w->getEdit()->ensureNumberOfAudioTracks (1);
            te::getAudioTracks (*r->w->getEdit())[0]->setName ("Bench");
            addRig() = std::move (r);
        };
        c.quorvel = []
        {
            auto& r = *addRig();
            auto reply = invoke (*r.w, "plugin.add", R"({"track":"Bench","name":"QTestGain"})");
            auto* track = te::getAudioTracks (*r.w->getEdit())[0];

            if (auto* hosted = dynamic_cast<te::ExternalPlugin*> (track->pluginList[(int) reply["plugin"]]))
                if (auto* instance = hosted->getAudioPluginInstance())
                {
                    r.addedName = instance->getName();
                    r.addedParams = instance->getParameters().size();
                }
        };
        c.peer = []
        {
            auto& r = *addRig();
            juce::String error;
            // Kept, as the command keeps its plug-in: neither side pays for a teardown.
            r.kept.push_back (r.formats.createPluginInstance (r.gain, 48000.0, 512, error));
            r.made = r.kept.back().get();
        };
        c.sameResult = []
        {
            auto& r = *addRig();
            auto result = benchcmp::SameResult::agree();
            result.figure ("params", r.addedParams);

            if (r.made == nullptr || r.addedName != r.made->getName() || r.addedParams != r.made->getParameters().size())
                result.differ ("the command's instance and the peer's are not the same plug-in");

            return result;
        };
        c.tearDown = []
        {
            if (auto& r = addRig(); r != nullptr)
                r->kept.clear();

            addRig().reset();
        };
        return c;
    }

    //==============================================================================
    const char* const kRecordName = "record_command_vs_transport";
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 480;

    struct RecordRig
    {
        std::unique_ptr<DawComponent> w;
        qtest::FakeAudioIODevice* fake = nullptr;
        int takesBefore = 0, commandTakes = 0, transportTakes = 0;
    };

    std::unique_ptr<RecordRig>& recordRig()
    {
        static std::unique_ptr<RecordRig> r;
        return r;
    }

    int takeCount (te::Edit& edit)
    {
        int n = 0;
        for (auto* track : te::getAudioTracks (edit))
            for (auto* clip : track->getClips())
                n += dynamic_cast<te::WaveAudioClip*> (clip) != nullptr ? 1 : 0;
        return n;
    }

    void rollOneSecond (RecordRig& r)
    {
        r.fake->processSamples ((int64_t) kRate);
    }

    benchcmp::Comparison recordComparison()
    {
        benchcmp::Comparison c;
        c.name = kRecordName;
        // The engine's set-up of each take (its recording buffers) varies several-fold with
        // the load of the machine, on both sides alike: a longer run steadies the medians.
        c.repeats = 15;
        c.setUp = []
        {
            auto r = std::make_unique<RecordRig>();
            r->w = openWindow ("RecordCommandBench");
            // The fake device runs only when a block is rolled: the session timer's audio
            // stream watch would take the pauses between takes for a stalled device and
            // reopen it without its inputs. Both sides are timed without the timer.
            r->w->stopSessionTimer();
            qtest::FakeAudioDeviceOptions o;
            o.sampleRate = kRate;
            o.blockSize = kBlock;
            o.numInputChannels = 4;
            r->fake = qtest::openFakeAudioDevice (r->w->getEngine().getDeviceManager().deviceManager, o);

            if (r->fake == nullptr)
                throw std::runtime_error ("the fake audio device did not open");

            auto& in = r->fake->getInputBuffer();
            for (int ch = 0; ch < in.getNumChannels(); ++ch)
                juce::FloatVectorOperations::fill (in.getWritePointer (ch), 0.25f, in.getNumSamples());

            auto& edit = *r->w->getEdit();
            edit.ensureNumberOfAudioTracks (2);
            te::getAudioTracks (edit)[0]->setName ("Left");
            te::getAudioTracks (edit)[1]->setName ("Right");
            edit.getTransport().ensureContextAllocated (true);
            r->w->inputsOpened = true;

            for (auto* name : { "Left", "Right" })
                if (! (bool) invoke (*r->w, "record.arm", R"({"track":")" + juce::String (name) + R"(","on":true})")["armed"])
                    throw std::runtime_error ("a track did not arm");

            // The first takes of a run pay for the recorders' first buffers and files: both
            // sides are timed in the steady state that follows.
            qtest::pumpFor (300);
            for (int i = 0; i < 3; ++i)
            {
                edit.getTransport().record (false, true);
                rollOneSecond (*r);
                edit.getTransport().stop (false, false);
            }

            // The first take through the command registers it with the brain, which starts
            // the brain: that start-up is no part of a take.
            invoke (*r->w, "transport.record", "{}");
            rollOneSecond (*r);
            invoke (*r->w, "transport.record", "{}");
            qtest::pumpUntil ([&r] { return ! r->w->runThread.isThreadRunning(); }, 20000);
            qtest::pumpFor (300);

            recordRig() = std::move (r);
        };
        c.quorvel = []
        {
            auto& r = *recordRig();
            const int before = takeCount (*r.w->getEdit());
            invoke (*r.w, "transport.record", "{}");
            rollOneSecond (r);
            invoke (*r.w, "transport.record", "{}");
            r.commandTakes = takeCount (*r.w->getEdit()) - before;
        };
        c.peer = []
        {
            auto& r = *recordRig();
            auto& transport = r.w->getEdit()->getTransport();
            const int before = takeCount (*r.w->getEdit());
            transport.record (false, true);
            rollOneSecond (r);
            transport.stop (false, false);
            r.transportTakes = takeCount (*r.w->getEdit()) - before;
        };
        c.sameResult = []
        {
            auto& r = *recordRig();
            auto result = benchcmp::SameResult::agree();
            result.figure ("takes_per_run", r.commandTakes);

            if (r.commandTakes != 2 || r.transportTakes != 2)
                result.differ ("a run did not make one take on each of the two armed tracks");

            return result;
        };
        c.tearDown = []
        {
            if (auto& r = recordRig(); r != nullptr)
                r->w->getEdit()->getTransport().stop (true, false);

            recordRig().reset();
        };
        return c;
    }

    const bool registeredAdd = benchcmp::add (addComparison());
    const bool registeredRecord = benchcmp::add (recordComparison());
}
