// What hosting costs: a 512-sample block through ExternalPlugin::applyToBuffer (MIDI turned
// into the instance's buffer, one automated parameter handed over, channels copied) against
// the same instance's processBlock called directly on the same buffers. And what scanning in
// a child costs: the three test plug-ins scanned through the child against in process.
#include "tests/support/TestPaths.h"
#include "bench/Compare.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginManager.h"
#include "engine/plugins/ExternalPlugin.h"
#include "tests/support/ChildRun.h"
#include "tests/support/TempHome.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace hosted_plugin_bench
{
    namespace te = tracktion::engine;

    constexpr double rate = 48000.0;
    constexpr int block = 512;
    // At 48 kHz, 200 blocks of 512 samples are 102400 samples, a little over two seconds of audio.
    // The overhead figure divides by this count, so the hosted and the direct loop must both run
    // exactly this many blocks.
    constexpr int blocksPerRun = 200;

    /** A hosted plug-in ready to run, with its block of input and MIDI in both forms. */
    struct Rig
    {
        // Throws when the plug-in or its parameter is missing. The destructor does not run for a
        // half-built Rig, so the members' own destructors clean up in that case.
        Rig (const juce::String& format, const juce::String& fileOrId, const juce::String& automatedParam, bool withNotes)
        {
            home = std::make_unique<qtest::ScopedTempHome>();
            engine = std::make_unique<te::Engine> ("QuorvelHostedBench");
            edit = te::Edit::createEdit ({ *engine, {}, te::ProjectItemID (1, 1) });
            auto track = edit->insertNewAudioTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr, true);

            juce::OwnedArray<juce::PluginDescription> found;
            // A format the engine does not have leaves the list empty, so it ends in the same
            // "cannot find" error as a missing file.
            if (auto* f = engine->getPluginManager().findFormat (format))
                f->findAllTypesForFile (found, fileOrId);
            if (found.isEmpty())
                throw std::runtime_error ("cannot find " + fileOrId.toStdString());

            // The track's plug-in list keeps the plug-in alive once p goes out of scope. The
            // plugin and automated members are plain pointers into it, valid only while the edit
            // lives.
            auto p = edit->getPluginCache().createNewPlugin (te::ExternalPlugin::xmlTypeName, *found.getFirst());
            track->pluginList.insertPlugin (p, 0);
            plugin = dynamic_cast<te::ExternalPlugin*> (p.get());
            if (plugin == nullptr || plugin->getAudioPluginInstance() == nullptr)
                throw std::runtime_error ("cannot load " + fileOrId.toStdString());

            // The name must match exactly. There is no break, so if two parameters share the name
            // the last one is taken.
            for (auto* param : plugin->getAutomatableParameters())
                if (param->getParameterName() == automatedParam)
                    automated = param;
            if (automated == nullptr)
                throw std::runtime_error ("no parameter " + automatedParam.toStdString());

            // Paired with baseClassDeinitialise in the destructor. directBlock prepares nothing
            // itself: it runs the instance as this call leaves it, with the same rate and block
            // size.
            plugin->baseClassInitialise ({ te::TimePosition(), rate, block });
            auto* instance = plugin->getAudioPluginInstance();
            // processBlock works in place, so its buffer needs the larger of the input and output
            // counts. The floor of 2 is there because checkSameSamples reads channels 0 and 1: one
            // in and one out still gives 2, four in and two out gives 4.
            channels = std::max ({ 2, instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels() });

            input.setSize (2, block);
            // A sine of 0.05 radians per sample, about 382 Hz at this rate, peaking at 0.25. The
            // second channel is one radian ahead, so swapped channels would show up as a
            // difference.
            for (int i = 0; i < block; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    input.setSample (ch, i, 0.25f * (float) std::sin (0.05 * i + ch));
            hostedBuffer.setSize (2, block);
            directBuffer.setSize (channels, block);
            // The notes come to 16 events at most. Space is reserved here so that filling the
            // buffers need not allocate inside a timed block.
            midi.reserve (64);
            direct.ensureSize (4096);
            directEvents.ensureSize (4096);

            // Eight notes sounding: each block releases them at its start and strikes them
            // again, so a block's output depends on that block only.
            if (withNotes)
                for (int n = 0; n < 8; ++n)
                {
                    // The releases go in before the strikes because note 60 has both at sample 0:
                    // in the other order the new note would be cut off at once.
                    midi.addMidiMessage (juce::MidiMessage::noteOff (1, 60 + n), 0.0);
                    directEvents.addEvent (juce::MidiMessage::noteOff (1, 60 + n), 0);
                }
            if (withNotes)
                for (int n = 0; n < 8; ++n)
                {
                    // The same moment in two units: the engine's array takes seconds, JUCE's
                    // buffer takes a sample position. For n = 3 that is 180 / 48000 = 0.00375 s
                    // against sample 180. The last strike falls at sample 420, inside the block of
                    // 512.
                    midi.addMidiMessage (juce::MidiMessage::noteOn (1, 60 + n, (juce::uint8) 100), n * 60 / rate);
                    directEvents.addEvent (juce::MidiMessage::noteOn (1, 60 + n, (juce::uint8) 100), n * 60);
                }
        }

        // The plug-in is deinitialised while the edit still holds it, then the edit goes before
        // the engine it was created on.
        ~Rig()
        {
            plugin->baseClassDeinitialise();
            plugin = nullptr;
            edit.reset();
            engine.reset();
        }

        /** The automated value of a block: moving for the test plug-ins, steady for a plug-in
            that glides to new values (its output would depend on earlier blocks). */
        float valueFor (int b) const    { return steadyAutomation ? 0.65f : (b % 2 == 0 ? 0.8f : 0.7f); }

        // The input is copied afresh because applyToBuffer writes its result over the buffer it is
        // given. The context only points at this Rig's buffers, so it can be built anew for each
        // block.
        void hostedBlock (int b)
        {
            automated->setValueFromAutomation (valueFor (b));
            hostedBuffer.makeCopyOf (input, true);
            te::PluginRenderContext rc;
            rc.destBuffer = &hostedBuffer;
            rc.bufferNumSamples = block;
            rc.bufferForMidiMessages = &midi;
            plugin->applyToBuffer (rc);
        }

        // The same work without the engine's layer: the value goes straight to the hosted
        // parameter, and the instance is called on buffers filled by hand.
        void directBlock (int b)
        {
            auto* instance = plugin->getAudioPluginInstance();
            auto* hosted = dynamic_cast<te::ExternalAutomatableParameter*> (automated)->getHostedParameter();
            hosted->setValue (valueFor (b));
            // The input goes to the first two channels if the instance has inputs at all. Other
            // channels are cleared, since they still hold the output of the block before.
            for (int ch = 0; ch < channels; ++ch)
                if (ch < 2 && instance->getTotalNumInputChannels() > 0)
                    directBuffer.copyFrom (ch, 0, input, ch, 0, block);
                else
                    directBuffer.clear (ch, 0, block);
            // The instance takes its MIDI buffer over (for its output): fill it every block.
            direct.clear();
            // A length of -1 takes all events from sample 0 on, and the last 0 leaves their
            // positions unshifted.
            direct.addEvents (directEvents, 0, -1, 0);
            instance->processBlock (directBuffer, direct);
        }

        // Declared in the order they depend on each other. Members are destroyed in reverse, so
        // when the constructor throws, the edit still goes before the engine and the engine before
        // the home.
        std::unique_ptr<qtest::ScopedTempHome> home;
        std::unique_ptr<te::Engine> engine;
        std::unique_ptr<te::Edit> edit;
        te::ExternalPlugin* plugin = nullptr;
        te::AutomatableParameter* automated = nullptr;
        // Read by valueFor on every block, so it has to be set before the first block is run.
        bool steadyAutomation = false;
        int channels = 2;
        juce::AudioBuffer<float> input, hostedBuffer, directBuffer;
        te::MidiMessageArray midi;
        juce::MidiBuffer direct, directEvents;
    };

    // The one Rig in use, shared by the set-up and both timed loops. It must be emptied before the
    // program's end, or the engine would be destroyed with the statics.
    static std::unique_ptr<Rig>& rig()
    {
        static std::unique_ptr<Rig> r;
        return r;
    }

    /** Both paths must give the same samples before any time is reported. */
    static void checkSameSamples (Rig& r, const std::string& name)
    {
        // Both paths drive one instance in turn, so what one leaves behind reaches the other.
        // These four pairs let the start-up state pass and are not compared. Within a pair the
        // hosted block meets a new value first: at b = 5 it goes from 0.8 to 0.7, and the direct
        // block finds 0.7 already set.
        for (int b = 0; b < 4; ++b)
        {
            r.hostedBlock (b);
            r.directBlock (b);
        }

        float worst = 0.0f;
        for (int b = 4; b < 8; ++b)
        {
            r.hostedBlock (b);
            r.directBlock (b);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                    worst = std::max (worst, std::abs (r.hostedBuffer.getSample (ch, i) - r.directBuffer.getSample (ch, i)));
        }

        // An absolute limit on a sample, roughly 108 dB below the input's peak of 0.25.
        if (worst > 1.0e-6f)
            throw std::runtime_error ("the hosted and direct blocks differ by " + std::to_string (worst));

        std::printf ("%s.same_samples yes (largest difference %.2g)\n", name.c_str(), (double) worst);

        // The overhead in microseconds per block, from a timing of its own.
        auto hostedMs = benchcmp::medianMs ([&r] { for (int b = 0; b < blocksPerRun; ++b) r.hostedBlock (b); }, 5);
        auto directMs = benchcmp::medianMs ([&r] { for (int b = 0; b < blocksPerRun; ++b) r.directBlock (b); }, 5);
        // Milliseconds per run become microseconds per block: a run 1 ms slower over 200 blocks
        // gives 5 us. Noise can make the figure negative when the two are close.
        std::printf ("%s.overhead_us_per_block %.3f\n", name.c_str(), (hostedMs - directMs) * 1000.0 / blocksPerRun);
    }

    // make is stored and called in the set-up, so registering a comparison loads no plug-in.
    static void addBlockComparison (const std::string& name, std::function<std::unique_ptr<Rig>()> make)
    {
        constexpr int repeats = 7;
        // Shared by all block comparisons and set back to zero by each set-up, so they must run
        // one after another. With 7 repeats and a warm-up, the eighth peer run frees the Rig.
        static int peerRuns = 0;

        benchcmp::add ({ name,
                         [name, make]
                         {
                             auto& check = benchcmp::setUpCheck (name, "the hosted and direct blocks' samples");
                             // Cleared first, so that a set-up that throws cannot leave an earlier
                             // pass standing.
                             check.reset();
                             peerRuns = 0;
                             rig() = make();
                             // After a failure the peer run that would free the Rig is not
                             // reached, so it is freed here before the error goes on.
                             try { checkSameSamples (*rig(), name); }
                             catch (...) { rig().reset(); throw; }
                             check.passed();
                         },
                         [] { for (int b = 0; b < blocksPerRun; ++b) rig()->hostedBlock (b); },
                         []
                         {
                             for (int b = 0; b < blocksPerRun; ++b)
                                 rig()->directBlock (b);
                             // The peer runs last (a warm-up and the repeats): the engine goes
                             // while JUCE is still up.
                             if (++peerRuns == repeats + 1)
                                 rig().reset();
                         },
                         repeats, {}, benchcmp::setUpCheck (name, "the hosted and direct blocks' samples").result() });
    }

    static juce::String testPlugin (const char* name)
    {
        return qtest::testPluginsDir().getChildFile (juce::String (name) + ".vst3").getFullPathName();
    }

    //==============================================================================
    struct OutOfProcess : public te::EngineBehaviour
    {
        bool canScanPluginsOutOfProcess() override      { return outOfProcess; }
        bool outOfProcess = true;
    };

    /** Scans the test plug-ins' folder from a fresh list; answers the descriptions found. */
    static juce::StringArray scanTestPlugins (bool outOfProcess)
    {
        // A new home for each scan, so no plug-in list is carried over from the one before. Being
        // declared first, it outlasts the engine and the scanner.
        qtest::ScopedTempHome home;
        auto behaviour = std::make_unique<OutOfProcess>();
        // Set before the engine is built, because the move leaves this pointer empty.
        behaviour->outOfProcess = outOfProcess;
        te::Engine engine (std::make_unique<te::PropertyStorage> ("QuorvelScanBench"), nullptr, std::move (behaviour));
        auto& pm = engine.getPluginManager();
        pm.setScannerExecutable (juce::File (qtest::appPath()));

        juce::PluginDirectoryScanner scanner (pm.knownPluginList, *pm.findFormat ("VST3"),
                                              juce::FileSearchPath (qtest::testPluginsDir().getFullPathName()), true,
                                              home.home().getChildFile ("pedal"), false);
        juce::String name;
        // Each call scans one file and returns false when none is left. The name is only an output
        // the call requires.
        while (scanner.scanNextFile (true, name)) {}

        juce::StringArray found;
        for (auto& d : pm.knownPluginList.getTypes())
            found.add (d.createIdentifierString() + (d.isInstrument ? " instrument" : " effect") + " " + d.manufacturerName);
        // Sorted so that the two scans compare equal whatever order they found the files in.
        found.sort (false);
        return found;
    }

    // Runs during static initialisation and only registers the comparisons.
    const bool registered = [] {
        addBlockComparison ("hosted_block_vs_direct_synth", []
        {
            return std::make_unique<Rig> ("VST3", testPlugin ("QTestSynth"), "Osc 1 Level", true);
        });
        addBlockComparison ("hosted_block_vs_direct_gain", []
        {
            return std::make_unique<Rig> ("VST3", testPlugin ("QTestGain"), "Gain", false);
        });
        addBlockComparison ("hosted_block_vs_direct_lv2balance", []
        {
            if (! juce::File ("/usr/lib/lv2/balance.lv2").isDirectory())
                throw std::runtime_error ("x42-plugins is not installed: skipped");
            auto r = std::make_unique<Rig> ("LV2", "http://gareus.org/oss/lv2/balance", "Trim/Gain [dB]", false);
            // Set before the Rig is handed over, so the sample check already runs at the steady
            // 0.65.
            r->steadyAutomation = true;
            return r;
        });

        benchcmp::add ({ "scan_child_vs_in_process",
                         []
                         {
                             auto& check = benchcmp::setUpCheck ("scan_child_vs_in_process", "the descriptions both scans found");
                             check.reset();
                             auto child = scanTestPlugins (true);
                             auto inProcess = scanTestPlugins (false);
                             // The count is checked as well, because two scans that both found
                             // nothing would be equal.
                             if (child != inProcess || child.size() != 3)
                                 throw std::runtime_error ("the child found " + child.joinIntoString ("; ").toStdString()
                                                           + ", in process " + inProcess.joinIntoString ("; ").toStdString());
                             check.passed();
                             std::printf ("scan_child_vs_in_process.same_descriptions yes (%d)\n", child.size());

                             auto childMs = benchcmp::medianMs ([] { scanTestPlugins (true); }, 3);
                             auto inMs = benchcmp::medianMs ([] { scanTestPlugins (false); }, 3);
                             // Divided by the three files the check above has made sure of: 900 ms
                             // against 300 ms would be 200 ms per file. Building the engine is in
                             // both times and cancels out.
                             std::printf ("scan_child_vs_in_process.child_cost_ms_per_file %.3f\n", (childMs - inMs) / 3.0);
                         },
                         [] { scanTestPlugins (true); },
                         [] { scanTestPlugins (false); },
                         3, {}, benchcmp::setUpCheck ("scan_child_vs_in_process", "the descriptions both scans found").result() });
        return true;
    }();
}
