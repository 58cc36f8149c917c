// Finishing a sample pack of 100 files with its archive through the window's pack.finish, as
// the user meets it: the message thread's longest stall (in 60 Hz frames) while the pack is
// finished, the archive being written off the message thread, against the old path that
// wrote it on the message thread (samplepacks::finishPack called there). Both archives must
// hold the same entries with the same bytes (pack.json but for its finishing time).
#include "bench/BenchPackSounds.h"
#include "bench/Compare.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/content/SamplePackFinish.h"
#include "daw/content/SamplePacks.h"
#include "daw/window/DawComponent.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TempHome.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <map>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace pack_finish_stall_bench
{
    constexpr double frameMs = 1000.0 / 60.0;
    constexpr int fileCount = 100, seconds = 2, channels = 2;
    const char* const name = "pack_finish_100_files_message_thread_frames";

    struct Setup
    {
        std::unique_ptr<qtest::ScopedTempHome> home;
        std::unique_ptr<DawComponent> window;
        juce::File pack, oldArchive, windowArchive;
        double windowStallMs = 0.0, oldStallMs = 0.0;
    };

    Setup& setup()
    {
        static Setup s;
        return s;
    }

    void makePack()
    {
        auto& s = setup();
        s.home = std::make_unique<qtest::ScopedTempHome>();
        s.pack = benchpacks::createPack ("P");
        s.oldArchive = samplepacks::userRoot().getChildFile ("old.zip");
        s.windowArchive = samplepacks::userRoot().getChildFile ("window.zip");
        juce::Array<juce::var> sounds;

        for (int i = 0; i < fileCount; ++i)
        {
            const auto path = "One Shots/Perc/Perc_" + juce::String (i) + ".wav";
            benchpacks::writeSound (s.pack.getChildFile (path), i, seconds * 44100, channels);
            auto* entry = new juce::DynamicObject();
            entry->setProperty ("name", "Perc " + juce::String (i));
            entry->setProperty ("kind", "perc");
            entry->setProperty ("file", path);
            entry->setProperty ("loop", false);
            entry->setProperty ("length_s", (double) seconds);
            entry->setProperty ("channels", channels);
            sounds.add (juce::var (entry));
        }

        benchpacks::setSounds (s.pack, sounds);

        const auto song = s.home->home().getChildFile ("Song");
        song.createDirectory();
        s.window = std::make_unique<DawComponent> (song);

        if (! qtest::pumpUntil ([] { return setup().window->armed; }, 60000))
            throw std::runtime_error ("the window's start-up did not settle");
    }

    /** Runs `start` on the message thread and the loop until `finished`, and answers the
        longest time the message thread was away from its loop meanwhile: the longest gap
        between the beats of a 1 ms timer, less the timer's own interval. */
    double longestStallMs (std::function<void()> start, std::function<bool()> finished)
    {
        struct Beat : juce::Timer
        {
            double last = juce::Time::getMillisecondCounterHiRes(), longest = 0.0;

            void timerCallback() override
            {
                const double now = juce::Time::getMillisecondCounterHiRes();
                longest = std::max (longest, now - last);
                last = now;
            }
        } beat;

        beat.startTimer (1);
        qtest::pumpFor (20);
        beat.longest = 0.0;
        juce::MessageManager::callAsync (std::move (start));

        if (! qtest::pumpUntil (finished, 600000))
            throw std::runtime_error ("the pack was not finished in time");

        qtest::pumpFor (5);
        beat.stopTimer();
        return std::max (0.0, beat.longest - 1.0);
    }

    /** The window's pack.finish with its archive, as the assistant asks it: answered when the
        archive is in place. */
    void finishThroughTheWindow()
    {
        auto& s = setup();
        auto done = std::make_shared<bool> (false);
        auto answer = std::make_shared<juce::var>();

        const double stall = longestStallMs ([&s, done, answer]
        {
            const auto first = s.window->invokeCommand (dawcmd::idForKey ("pack.finish"), juce::JSON::parse (R"({"pack": "P", "zip": true})"));

            if (first["deferred"] != juce::var ("sound"))
            {
                *answer = first;
                *done = true;
                return;
            }

            s.window->soundWaiters[(int) first["ticket"]] = [done, answer] (const juce::var& reply) { *answer = reply; *done = true; };
        },
        [done] { return *done; });

        if (! (bool) (*answer)["ok"] || (*answer)["zip"].toString().isEmpty())
            throw std::runtime_error ("pack.finish failed: " + juce::JSON::toString (*answer, true).toStdString());

        s.windowStallMs = std::max (s.windowStallMs, stall);
        samplepacks::archiveOf (s.pack).moveFileTo (s.windowArchive);
    }

    /** The old path: the whole finish, archive and all, on the message thread. */
    void finishOnTheMessageThread()
    {
        auto& s = setup();
        auto done = std::make_shared<bool> (false);
        auto error = std::make_shared<juce::String>();

        const double stall = longestStallMs ([&s, done, error]
        {
            juce::var reply;
            *error = samplepacks::finishPack (s.pack, true, reply);
            *done = true;
        },
        [done] { return *done; });

        if (error->isNotEmpty())
            throw std::runtime_error (error->toStdString());

        s.oldStallMs = std::max (s.oldStallMs, stall);
        samplepacks::archiveOf (s.pack).moveFileTo (s.oldArchive);
    }

    /** The entries of an archive and their bytes; pack.json without its finishing time. */
    std::map<juce::String, juce::MemoryBlock> contentsOf (const juce::File& archive)
    {
        std::map<juce::String, juce::MemoryBlock> out;
        juce::ZipFile zip (archive);

        for (int i = 0; i < zip.getNumEntries(); ++i)
        {
            const auto* entry = zip.getEntry (i);
            std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
            juce::MemoryBlock bytes;

            if (in != nullptr)
                in->readIntoMemoryBlock (bytes);

            if (entry->filename.endsWith ("/pack.json"))
            {
                auto manifest = juce::JSON::parse (bytes.toString());
                if (auto* finished = manifest["finished"].getDynamicObject())
                    finished->removeProperty ("at");
                const auto text = juce::JSON::toString (manifest);
                bytes = juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
            }

            out[entry->filename] = bytes;
        }

        return out;
    }

    const bool registered = benchcmp::add ({
        name,
        makePack,
        finishThroughTheWindow,
        finishOnTheMessageThread,
        3,
        []
        {
            auto& s = setup();
            s.window.reset();
            s.home.reset();
        },
        []
        {
            auto& s = setup();
            const auto ours = contentsOf (s.windowArchive), old = contentsOf (s.oldArchive);
            auto result = ours == old && ours.size() == (size_t) fileCount + 2
                              ? benchcmp::SameResult::agree()
                              : benchcmp::SameResult().differ ("the archives hold different entries or bytes");
            result.figure ("entries", (double) ours.size());
            return result;
        },
        {},
        [] (double, double)
        {
            const auto& s = setup();
            std::printf ("%s %.2f\n", name, s.windowStallMs / frameMs);
            std::printf ("%s.goal_below 1\n", name);
            std::printf ("%s.old_path_frames %.1f\n", name, s.oldStallMs / frameMs);
            std::printf ("%s.longest_stall_ms %.2f\n", name, s.windowStallMs);
        },
    });
}
