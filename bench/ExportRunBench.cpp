// The export run with stems of a 32-track edit against the same 33 renders made back to
// back through renderEditToFile (the run's own cost: borrow, isolation, level checks and
// read-back), with the longest hold of the message-manager lock by the export thread.
#include "bench/Compare.h"
#include "daw/export/DawRenderToFile.h"
#include "daw/export/ExportBorrow.h"
#include "daw/export/ExportLock.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "tests/support/AudioGen.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TempHome.h"

#include <stdexcept>

namespace export_run_bench
{
    namespace te = tracktion::engine;
    constexpr int tracks = 32;
    constexpr double rate = 44100.0;
    // One tick of a 30 Hz timer, 33.3 ms, used as the unit for the longest lock hold.
    constexpr double tickMs = 1000.0 / 30.0;

    // One instance serves both registered lengths, so each comparison has to set its own seconds
    // before setUp reads them.
    struct Bench
    {
        // Declared before the window so that it is destroyed after it: the window works in a
        // folder inside this home.
        std::unique_ptr<qtest::ScopedTempHome> home;
        std::unique_ptr<DawComponent> window;
        juce::File runFolder, peerFolder;
        double seconds = 20.0;
        int run = 0;
    };

    Bench& bench()
    {
        static Bench b;
        return b;
    }

    // Writes one sine file per track into a temporary home and places each as a clip from zero to
    // the full length, giving both sides the same edit to render.
    void setUp()
    {
        auto& b = bench();
        const auto seconds = b.seconds;
        b.home = std::make_unique<qtest::ScopedTempHome>();
        auto folder = b.home->home().getChildFile ("Bench");
        folder.createDirectory();
        b.window = std::make_unique<DawComponent> (folder);
        qtest::pumpFor (30);
        auto& edit = *b.window->getEdit();
        edit.ensureNumberOfAudioTracks (tracks);

        for (int i = 0; i < tracks; ++i)
        {
            auto source = b.home->home().getChildFile ("s" + juce::String (i) + ".wav");
            // The file is written before the clip that refers to it. The pitches differ from track
            // to track, 60 Hz for the first and 60 + 17 × 31 = 587 Hz for the last, so a swapped
            // or badly isolated stem shows up in the sample comparison.
            qtest::audio::write (source, qtest::audio::sine (60.0 + 17.0 * i, 0.02f, seconds, rate), rate);
            auto* t = te::getAudioTracks (edit)[i];
            // sameStems looks for the stems under these names, "Track 1.wav" to "Track 32.wav", so
            // the two must change together.
            t->setName ("Track " + juce::String (i + 1));
            t->insertWaveClip ("c", source, { { te::TimePosition(), te::TimePosition::fromSeconds (seconds) }, {} },
                               te::DeleteExistingClips::no);
        }

        b.runFolder = b.home->home().getChildFile ("runs");
        b.peerFolder = b.home->home().getChildFile ("peer");
    }

    void tearDown()
    {
        auto& b = bench();
        // The window goes first, while the folder it was opened on still exists.
        b.window.reset();
        b.home.reset();
    }

    /** The export run with stems, as the export panel starts it. */
    void exportRun()
    {
        auto& b = bench();
        auto& w = *b.window;
        // Clears the output of an earlier run, so the comparison cannot read old files.
        b.runFolder.deleteRecursively();
        w.requestFormat = "wav";
        w.requestStems = true;
        w.requestBitDepth = 24;
        w.requestSampleRate = rate;
        // The stems are expected beside this file in a folder called "mix stems", where sameStems
        // reads them.
        w.requestFile = b.runFolder.getChildFile ("mix.wav").getFullPathName();
        // Shared with the reply callback, which the window may still hold after this function has
        // left, for example when the wait fails.
        auto done = std::make_shared<bool> (false);
        w.exportReply = [done] (const juce::var&) { *done = true; };

        // Waits for both the reply and the end of the thread, so no export is still running when
        // the next step begins. Messages are pumped meanwhile, as the export thread needs the
        // message thread's cooperation. A refused start fails at once, without waiting.
        if (! w.startExportThread() || ! qtest::pumpUntil ([&] { return *done && ! w.exportThread.isThreadRunning(); }, 600000))
            throw std::runtime_error ("the export did not finish");
    }

    /** The same 33 renders back to back: the mix, then each track alone (the others muted,
        no master devices), on a worker thread as the export renders. */
    void backToBack()
    {
        auto& b = bench();
        auto& w = *b.window;
        auto& edit = *w.getEdit();
        b.peerFolder.deleteRecursively();
        b.peerFolder.createDirectory();
        // Written on the worker and read by the waiting message thread, hence atomic.
        std::atomic<bool> ok { true }, finished { false };
        std::atomic<float> progress { 0.0f };
        std::atomic<bool> cancel { false };

        // Rendering happens off the message thread because that thread has to keep pumping to
        // carry out the mute changes posted below.
        juce::Thread::launch ([&]
        {
            dawsession::RenderOptions o;
            o.sampleRate = rate;
            o.progress = &progress;
            o.cancel = &cancel;
            // The mix comes first, while no track is muted and with the master devices left in.
            ok = dawsession::renderEditToFile (w.getEngine(), edit, b.peerFolder.getChildFile ("mix.wav"), o);
            auto all = te::getAudioTracks (edit);

            // Stops at the first failed render, so ok keeps that failure for the check after the
            // wait.
            for (int i = 0; ok && i < all.size(); ++i)
            {
                // Mute states are changed on the message thread, not on the worker. For i = 2
                // every track but the third is muted.
                juce::MessageManager::callAsync ([&edit, i]
                {
                    auto list = te::getAudioTracks (edit);
                    for (int k = 0; k < list.size(); ++k)
                        dawsession::setTrackMuteSolo (*list[k], k != i, false);
                    edit.updateMuteSoloStatuses();
                });
                juce::Thread::sleep (5);
                // A copy, so leaving out the master devices applies to stems only; rate, progress
                // and cancel carry over from the mix.
                auto stem = o;
                stem.noMasterDevices = true;
                ok = dawsession::renderEditToFile (w.getEngine(), edit, b.peerFolder.getChildFile ("Track " + juce::String (i + 1) + ".wav"), stem);
            }

            // Set last, so once the waiting side sees it, ok holds its final value.
            finished = true;
        });

        if (! qtest::pumpUntil ([&] { return finished.load(); }, 600000) || ! ok)
            throw std::runtime_error ("the back-to-back renders failed");

        // Puts every track back to unmuted, since the last stem left all but one silent and the
        // edit stays in use.
        for (auto* t : te::getAudioTracks (edit))
            dawsession::setTrackMuteSolo (*t, false, false);
        edit.updateMuteSoloStatuses();
    }

    // Compares all 33 pairs of files sample by sample and keeps the largest difference of any of
    // them, so a single bad stem decides the result.
    benchcmp::SameResult sameStems()
    {
        auto& b = bench();
        double largest = 0.0;

        for (int i = 0; i <= tracks; ++i)
        {
            const auto name = i == 0 ? juce::String ("mix.wav") : "Track " + juce::String (i) + ".wav";
            // The run keeps its stems in a folder of their own, while the peer puts the mix and
            // the tracks side by side. Index 0 is the mix.
            const auto ours = qtest::audio::read (i == 0 ? b.runFolder.getChildFile (name) : b.runFolder.getChildFile ("mix stems").getChildFile (name));
            const auto theirs = qtest::audio::read (b.peerFolder.getChildFile (name));

            // An empty file counts as a failure, otherwise two empty files would agree with each
            // other.
            if (ours.getNumSamples() == 0 || ours.getNumSamples() != theirs.getNumSamples())
                return benchcmp::SameResult().differ ("the files of " + name.toStdString() + " differ in length");

            for (int ch = 0; ch < ours.getNumChannels(); ++ch)
                for (int s = 0; s < ours.getNumSamples(); ++s)
                    largest = std::max (largest, (double) std::abs (ours.getSample (ch, s) - theirs.getSample (ch, s)));
        }

        // The tolerance is about eight steps of 24-bit audio, each 1 / 8388608, so rounding passes
        // while an audible difference does not. The figure is attached in either case.
        auto result = largest < 1.0e-6 ? benchcmp::SameResult::agree() : benchcmp::SameResult().differ ("the samples differ");
        return result.figure ("largest_difference", largest);
    }

    /** The comparison on tracks of that many seconds (the full figure is 300: about 5 GB
        of files are written on each side). */
    benchcmp::Comparison comparison (int seconds)
    {
        const auto name = "export_run_32_stems_" + std::to_string (seconds) + "s_vs_33_renders";
        // The length is stored when the comparison is set up, not when it is registered, because
        // both lengths share one Bench. The lock figure is zeroed here so that a hold from the
        // previous comparison is not reported again.
        benchcmp::Comparison c { name, [seconds] { bench().seconds = seconds; dawexport::WorkerLock::longestHoldMs() = 0.0; setUp(); },
                                 exportRun, backToBack, 1, tearDown };
        c.sameResult = sameStems;
        // Adds only the lock figures and leaves the two times unused. A hold of 50 ms prints as
        // 1.5 ticks.
        c.figures = [name] (double, double)
        {
            const auto longest = dawexport::WorkerLock::longestHoldMs().load();
            std::printf ("%s.longest_lock_hold_ms %.3f\n", name.c_str(), longest);
            std::printf ("%s.longest_lock_hold_ticks %.3f\n", name.c_str(), longest / tickMs);
        };
        return c;
    }

    // The 300 second comparison is added only if adding the 20 second one returned true.
    const bool registered = benchcmp::add (comparison (20)) && benchcmp::add (comparison (300));
}
