// Finishing a sample pack with its zip, on the message thread: pack.finish over a generated
// pack of about 200 MB of 24-bit stereo WAV files (its file check, manifest, README.txt and
// the archive at level 6) against `zip -6 -r` of the same folder. Both archives must list the
// same files; then the times, their ratio, the finish as a count of 60 Hz frames (the stall
// of the window) and the peak memory the archive build holds above what the process held.
#include "bench/BenchPackSounds.h"
#include "bench/Compare.h"
#include "daw/content/SamplePackFinish.h"
#include "daw/content/SamplePacks.h"
#include "tests/support/ChildRun.h"
#include "tests/support/TempHome.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace packs_jobs_archive_bench
{
    constexpr double frameMs = 1000.0 / 60.0;
    // At 24 bits a sound is 4 x 44100 x 2 x 3 = 1,058,400 bytes, so 190 of them come to about 201
    // MB. The bpm and beats written in makePack depend on seconds too.
    constexpr int soundCount = 190, seconds = 4, channels = 2;
    constexpr int samplesPerSound = seconds * 44100;

    // Holds what the set-up makes and the later steps need. The temporary home is owned here and
    // lasts until tear-down resets the pointer; pack and peerZip are just paths inside it.
    struct Setup
    {
        std::unique_ptr<qtest::ScopedTempHome> home;
        juce::File pack, peerZip;
    };

    Setup& setup()
    {
        static Setup s;
        return s;
    }

    // Finds the line that starts with the field and a colon, such as "VmRSS:   204800 kB". stod
    // skips the spaces and stops at the unit, and dividing by 1024 gives 200.0. Returns -1 if no
    // line matches or the file can't be opened.
    double statusMb (const char* field)
    {
        std::ifstream status ("/proc/self/status");
        std::string line;
        const std::string key = std::string (field) + ":";
        while (std::getline (status, line))
            if (line.rfind (key, 0) == 0)
                return std::stod (line.substr (key.size())) / 1024.0;
        return -1.0;
    }

    void makePack()
    {
        auto& s = setup();
        // The temporary home has to be in place before the pack is created and userRoot is asked
        // for, so that both land inside it.
        s.home = std::make_unique<qtest::ScopedTempHome>();
        s.pack = benchpacks::createPack ("P");
        s.peerZip = samplepacks::userRoot().getChildFile ("peer.zip");
        juce::Array<juce::var> sounds;
        s.pack.getChildFile ("Presets").createDirectory();

        for (int i = 0; i < soundCount; ++i)
        {
            // Odd numbers become loops and even ones kicks, 95 of each. The same path goes to the
            // file and to its manifest entry, so the two can't drift apart.
            const bool loop = i % 2 == 1;
            const auto path = loop ? "Loops/Drums/Drum_Loop_" + juce::String (i) + "_120bpm.wav"
                                   : "One Shots/Kicks/Kick_" + juce::String (i) + ".wav";
            benchpacks::writeSound (s.pack.getChildFile (path), i, samplesPerSound, channels);
            s.pack.getChildFile ("Presets/Sound_" + juce::String (i) + ".vessom").replaceWithText ("{\"quorvel\": \"vessom-preset\"}");

            auto* entry = new juce::DynamicObject();
            entry->setProperty ("name", "Sound " + juce::String (i));
            entry->setProperty ("kind", loop ? "drums" : "kick");
            entry->setProperty ("file", path);
            entry->setProperty ("loop", loop);
            if (loop)
            {
                // 8 beats at 120 BPM last 4 s, which matches the constant seconds.
                entry->setProperty ("bpm", 120);
                entry->setProperty ("beats", 8);
            }
            entry->setProperty ("length_s", (double) seconds);
            entry->setProperty ("channels", channels);
            sounds.add (juce::var (entry));
        }

        benchpacks::setSounds (s.pack, sounds);
    }

    // Used for the timed runs and once more for the memory figure.
    void finishWithZip()
    {
        juce::var reply;
        // A finish that gave up early would look fast. Throwing on an error text, or on a reply
        // that isn't ok, keeps such a run out of the results.
        if (auto error = samplepacks::finishPack (setup().pack, true, reply); error.isNotEmpty() || ! (bool) reply["ok"])
            throw std::runtime_error ("pack.finish failed: " + error.toStdString() + " " + juce::JSON::toString (reply, true).toStdString());
    }

    /** The files an archive lists (its folder entries left out: zip writes them, the pack's
        archive has none), sorted. */
    juce::StringArray fileEntries (const juce::File& zip)
    {
        juce::ChildProcess unzip;
        // The -Z1 option makes unzip print one entry name per line. If it can't be started the
        // list is empty, which the check below refuses.
        if (! unzip.start (juce::StringArray { "unzip", "-Z1", zip.getFullPathName() }))
            return {};
        juce::StringArray lines;
        lines.addLines (unzip.readAllProcessOutput());
        juce::StringArray files;
        for (const auto& line : lines)
            if (line.isNotEmpty() && ! line.endsWithChar ('/'))
                files.add (line);
        // Both lists pass through the same case-sensitive sort, so comparing them with == ignores
        // the order in which each archive stored its files.
        files.sort (false);
        return files;
    }

    // The fields are filled by position: name, set-up, timed run, peer, repeats, tear-down, check,
    // one left empty, and figures. A change to the order of Comparison's members must be followed
    // here.
    const bool registered = benchcmp::add ({
        "packs-jobs.finish_zip",
        makePack,
        finishWithZip,
        []
        {
            auto& s = setup();
            s.peerZip.deleteFile(); // zip would otherwise update the archive it finds
            // Run from the packs' root with the relative name P, so the entries start with "P/". A
            // full path would give other entry names and the lists would no longer match.
            const auto run = qtest::ChildRun::run ("/usr/bin/zip", { "-6", "-r", "-q", "peer.zip", "P" }, {}, 600000,
                                                   samplepacks::userRoot().getFullPathName().toStdString());
            if (run.exitCode != 0)
                throw std::runtime_error ("zip failed: " + run.err);
        },
        3,
        []
        {
            setup().home.reset();
        },
        []
        {
            const auto& s = setup();
            const auto ours = fileEntries (s.pack.getSiblingFile ("P.zip")), theirs = fileEntries (s.peerZip);
            // Two lists that both failed to load would be equal, so an empty one doesn't count as
            // agreement.
            auto result = ours == theirs && ! ours.isEmpty() ? benchcmp::SameResult::agree()
                                                             : benchcmp::SameResult().differ ("the archives list different files");
            result.figure ("entries", ours.size());
            juce::int64 bytes = 0;
            // Sums the files inside the pack folder, at all depths. Both archives lie beside that
            // folder, so they aren't counted. The size is in millions of bytes.
            for (const auto& entry : juce::RangedDirectoryIterator (s.pack, true, "*", juce::File::findFiles))
                bytes += entry.getFileSize();
            result.figure ("pack_mb", (double) bytes / 1.0e6);
            std::printf ("packs-jobs.finish_zip.same_entries %s\n", ours == theirs ? "yes: both archives list the same files"
                                                                                    : "no");
            return result;
        },
        {},
        [] (double quorvelMs, double)
        {
            std::printf ("packs-jobs.finish_zip.frames_60hz %.1f\n", quorvelMs / frameMs);
            const double before = statusMb ("VmRSS");
            // On Linux, writing 5 here resets the peak (VmHWM) to the present resident size, so
            // the peak read afterwards belongs to the extra finish below and not to the timed
            // runs. The unnamed stream closes at the end of the statement, which puts the write
            // through before the finish starts.
            std::ofstream ("/proc/self/clear_refs") << "5";
            finishWithZip();
            const double peak = statusMb ("VmHWM");
            std::printf ("packs-jobs.finish_zip.peak_memory_mb %.1f\n", peak);
            std::printf ("packs-jobs.finish_zip.peak_above_start_mb %.1f\n", peak - before);
        },
    });
}
