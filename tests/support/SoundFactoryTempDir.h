#pragma once

// What the sound factory's tests share with or without a window: TMPDIR in the test's home
// (the factory keeps its own engine's settings under it), the agent-turn flag cleared,
// waiting for the messages posted so far to have run, the factory's render files, the MIDI clips and hosted plug-in
// states the plans read, and planning a request as sound.render and a pack job do.
#include "daw/content/SamplePacks.h"
#include "daw/content/SoundFactory.h"
#include "daw/content/SoundPlans.h"
#include "daw/session/DawTurnState.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/plugins/ExternalPlugin.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qtest
{
    class SoundFactoryTempDirTest : public TempHomeTest
    {
    protected:
        void SetUp() override
        {
            TempHomeTest::SetUp();
            tempFolder = folderInHome ("tmp");

            if (const char* old = std::getenv ("TMPDIR"))
                savedTmp = std::string (old);

            ::setenv ("TMPDIR", tempFolder.getFullPathName().toRawUTF8(), 1);
            dawsession::agentTurnActiveFlag() = false;
        }

        void TearDown() override
        {
            dawsession::agentTurnActiveFlag() = false;

            if (savedTmp.has_value())
                ::setenv ("TMPDIR", savedTmp->c_str(), 1);
            else
                ::unsetenv ("TMPDIR");

            TempHomeTest::TearDown();
        }

        /** Runs the message loop until a message posted now has run, so that every message
            posted before it has run too; false when it did not run in time. */
        static bool postedMessagesRun (int timeoutMs = 10000)
        {
            auto ran = std::make_shared<bool> (false);
            juce::MessageManager::callAsync ([ran] { *ran = true; });
            return pumpUntil ([ran] { return *ran; }, timeoutMs);
        }

        /** The render files in the folder: the names the factory gives. */
        static juce::Array<juce::File> renderFiles (const juce::File& folder)
        {
            juce::Array<juce::File> files;

            for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
                if (soundfactory::isRenderName (file.getFileName()))
                    files.add (file);

            return files;
        }

        /** A MIDI clip on the track from start to end seconds with one note at its start. */
        static tracktion::engine::MidiClip* addClip (tracktion::engine::AudioTrack& track, double start, double end, int pitch = 60)
        {
            namespace te = tracktion::engine;
            auto clip = track.insertMIDIClip ("part", { te::TimePosition::fromSeconds (start), te::TimePosition::fromSeconds (end) });

            if (clip != nullptr)
                clip->getSequence().addNote (pitch, te::BeatPosition(), te::BeatDuration::fromBeats (1.0), 100, 0, nullptr);

            return clip.get();
        }

        /** The state of a hosted VST3 plug-in of that name and file (which need not exist). */
        static juce::ValueTree hostedState (const juce::String& name, const juce::String& file)
        {
            namespace te = tracktion::engine;
            return juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::ExternalPlugin::xmlTypeName, nullptr)
                                                    .setProperty (te::IDs::filename, file, nullptr)
                                                    .setProperty (te::IDs::name, name, nullptr)
                                                    .setProperty (te::IDs::pluginFormat, "VST3", nullptr);
        }

        /** The plan context the interpreter fills for a pack job: 120 BPM under a fixed stamp,
            on the factory given, finding tracks with `findTrack`. */
        static soundfactory::PlanContext packPlanContext (tracktion::engine::Edit* edit, soundfactory::Factory& factory,
                                                          std::function<tracktion::engine::AudioTrack* (const juce::String&)> findTrack)
        {
            soundfactory::PlanContext context;
            context.edit = edit;
            context.factory = &factory;
            context.bpm = 120.0;
            context.findTrack = std::move (findTrack);
            context.rendersFolder = soundfactory::rendersDir();
            context.stamp = "pack-20261220-063000-1";
            return context;
        }

        /** Plans a sound.render request the way the command does, at 100 BPM under a fixed
            stamp, on the factory given, finding tracks with `findTrack`. */
        static juce::String planAsRender (tracktion::engine::Edit* edit, soundfactory::Factory& factory,
                                          std::function<tracktion::engine::AudioTrack* (const juce::String&)> findTrack,
                                          const juce::String& args, std::vector<soundfactory::Plan>& plans)
        {
            auto context = packPlanContext (edit, factory, std::move (findTrack));
            context.bpm = 100.0;
            context.stamp = "20261220-041500-7";
            context.kindOf = [] (const juce::String& text)
            {
                const auto* kind = samplepacks::kindNamed (text);
                return kind != nullptr ? juce::String (kind->word) : juce::String();
            };
            context.kinds = samplepacks::kindList();
            return soundfactory::planFromArgs (juce::JSON::parse (args), context, plans);
        }

        juce::File tempFolder;
        std::optional<std::string> savedTmp;
    };
}
