#pragma once

// What the opening and saving tests share, with a window or without: a temporary home with an
// engine of its own, folder listings to tell whether a run wrote anything, audio files to open
// and the tracks they became.
#include "daw/session/DawNativeNodes.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/Engine.h"
#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qtest::projectfolders
{
    /** Every entry below the folder with its size, sorted. */
    inline juce::StringArray listing (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& e : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
            names.add (e.getFile().getRelativePathFrom (folder) + ":" + juce::String (e.getFileSize()));
        names.sort (false);
        return names;
    }

    /** Writes a quarter second of a 220 Hz sine as a 16-bit WAV file at 44.1 kHz. */
    inline void writeSineWav (const juce::File& f)
    {
        ASSERT_TRUE (qtest::audio::write (f, qtest::audio::sine (220.0, 0.5f, 0.25, 44100.0), 44100.0, 16));
    }

    /** The edit's audio tracks' names, in order. */
    inline juce::StringArray audioTrackNames (tracktion::engine::Edit& edit)
    {
        juce::StringArray names;
        for (auto* t : tracktion::engine::getAudioTracks (edit))
            names.add (t->getName());
        return names;
    }

    /** A temporary home with an engine that knows the workstation's plug-in types. */
    class EngineHomeTest : public qtest::TempHomeTest
    {
    protected:
        void SetUp() override
        {
            TempHomeTest::SetUp();
            engine = std::make_unique<tracktion::engine::Engine> ("QuorvelProjectTests");
            dawsession::registerNativeNodes (*engine);
        }

        void TearDown() override
        {
            engine.reset();
            TempHomeTest::TearDown();
        }

        juce::File folder (const juce::String& name)  { return folderInHome (name); }

        std::unique_ptr<tracktion::engine::Engine> engine;
    };

    /** A child of this process (so of the same program name) that waits to be killed: a
        live copy that can hold a project's lock. */
    struct Twin
    {
        pid_t pid = ::fork();

        Twin()
        {
            if (pid == 0)
            {
                // Goes with the test process, however that ends.
                ::prctl (PR_SET_PDEATHSIG, SIGKILL);
                for (;;)
                    ::pause();
            }
        }

        ~Twin()
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
    };

    /** The time stamp of now plus the seconds, as kept files are named ("%Y%m%d-%H%M%S"). */
    inline juce::String stampIn (int plusSeconds)
    {
        return (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (plusSeconds)).formatted ("%Y%m%d-%H%M%S");
    }
}
