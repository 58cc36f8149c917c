// The transport bar and the audio clip editor against their 33.3 ms tick at 30 Hz: one bar
// tick while playing (the readouts change on every tick) with the bar's repaint into a
// 900 x 32 image, one tick while stopped, the panel's refresh when only the playhead moves,
// and the wave pane's full paint of 4096 buckets x 2 channels at 1000 x 200. Then the peak
// pool on a 10-minute stereo file: one job's time, and a simulated trim (60 range changes at
// 30 Hz) without and with the stopping of superseded jobs, side by side, with the same last
// picture on both sides.
#include "bench/Compare.h"
#include "daw/clipeditor/AudioClipView.h"
#include "daw/transport/TransportBar.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/AudioGen.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TempHome.h"

#include <cstdio>
#include <stdexcept>

namespace transport_clip_editor_bench
{
    namespace te = tracktion::engine;

    constexpr double periodMs = 1000.0 / 30.0;
    // 300 ticks stand for 10 seconds at 30 Hz, and 60 trim steps for 2 seconds.
    constexpr int ticksPerRun = 300, trimSteps = 60;

    // The order of the members matters on destruction: panel and bar go before the edit they refer
    // to, the edit before its engine, and the home folder with the files last.
    struct State
    {
        std::unique_ptr<qtest::ScopedTempHome> home;
        std::unique_ptr<te::Engine> engine;
        std::unique_ptr<te::Edit> edit;
        std::unique_ptr<TransportBar> bar;
        std::unique_ptr<AudioClipView> panel;
        juce::File shortFile, longFile;
        // The images are made once and painted over again and again, so their allocation stays out
        // of the timings.
        juce::Image barImage { juce::Image::ARGB, 900, 32, true }, paneImage { juce::Image::ARGB, 1000, 200, true };
        // The trim: time until the last picture, jobs run to the end, the last picture's buckets.
        struct Trim { double lastPictureMs = 0; int finished = 0; juce::Array<float> lastMaxs; };
        // Each side of the trim comparison leaves its outcome here, for the picture check and the
        // printed figures to read afterwards.
        Trim withMend, withoutMend;
        // Set by the peak job comparison and read by the trim figures; it stays 0 when that job
        // has not been timed.
        double oneJobMs = 0;
    };

    State& state()
    {
        static State s;
        return s;
    }

    // Prepares every comparison of this bench. The engine, edit, bar and panel are made anew each
    // time, while the two audio files are written on the first call and then kept, as tearDown()
    // leaves the home folder alone.
    void setUp()
    {
        auto& s = state();

        if (s.home == nullptr)
        {
            s.home = std::make_unique<qtest::ScopedTempHome>();
            s.shortFile = s.home->home().getChildFile ("clip2s.wav");
            s.longFile = s.home->home().getChildFile ("ten-minutes.wav");

            if (! qtest::audio::write (s.shortFile, qtest::audio::sine (220.0, 0.5f, 2.0, 48000.0), 48000.0)
                 || ! qtest::audio::write (s.longFile, qtest::audio::noise (0.5f, 600.0, 48000.0), 48000.0))
                throw std::runtime_error ("the bench files could not be written");
        }

        s.engine = std::make_unique<te::Engine> ("QuorvelBench");
        s.edit = te::createEmptyEdit (*s.engine, s.home->home().getChildFile ("bench/bench.tracktionedit"));
        s.edit->ensureNumberOfAudioTracks (1);
        auto clip = te::getAudioTracks (*s.edit)[0]->insertWaveClip ("Tone", s.shortFile, { { te::TimePosition(), te::TimePosition::fromSeconds (2.0) },
                                                                                           te::TimeDuration() }, te::DeleteExistingClips::no);

        if (clip == nullptr)
            throw std::runtime_error ("no clip was made");

        s.bar = std::make_unique<TransportBar> (*s.edit);
        s.bar->setBounds (0, 0, 900, 32);
        s.panel = std::make_unique<AudioClipView> (*s.edit, *dynamic_cast<te::AudioClipBase*> (clip.get()));
        s.panel->setSize (1300, 260);
        // Sized after the panel, so that the pane matches paneImage whatever size the panel's own
        // layout gave it.
        s.panel->wavePane->setSize (1000, 200);

        // Peaks arrive while the message loop runs, so it is pumped for up to 20 seconds here.
        // Without the wait the paint timings could cover a pane that is still loading.
        if (! qtest::pumpUntil ([&s] { return ! s.panel->wavePane->loading; }, 20000))
            throw std::runtime_error ("the panel's peaks did not arrive");
    }

    // Takes things down against the order in which setUp() built them: the two components hold on
    // to the edit, and the edit to the engine.
    void tearDown()
    {
        auto& s = state();
        s.panel.reset();
        s.bar.reset();
        s.edit.reset();
        s.engine.reset();
    }

    void barTicks (bool moving)
    {
        auto& s = state();
        auto& transport = s.edit->getTransport();

        for (int i = 0; i < ticksPerRun; ++i)
        {
            // Playback is not started; moving the position by hand makes the readouts change. Each
            // step is 33.4 ms, so the 300 ticks run from 0 to about 9.99 s.
            if (moving)
                transport.setPosition (te::TimePosition::fromSeconds (0.0334 * (i % 600)));

            // The bar is not on screen, so no paint would follow by itself. The counter shows
            // whether the tick asked for a repaint, and only then is the paint added to the cost.
            const int before = s.bar->repaintsAsked;
            s.bar->tick();

            if (s.bar->repaintsAsked != before)
            {
                juce::Graphics g (s.barImage);
                s.bar->paintEntireComponent (g, false);
            }
        }
    }

    void panelRefreshes()
    {
        auto& s = state();

        for (int i = 0; i < ticksPerRun; ++i)
        {
            // Steps of 5 ms take the playhead from 0 to 1.495 s, inside the two-second clip, while
            // the clip itself stays unchanged.
            s.edit->getTransport().setPosition (te::TimePosition::fromSeconds (0.005 * (i % 400)));
            s.panel->refreshFromClip();
        }
    }

    void panePaints()
    {
        auto& s = state();

        // This count must equal the units given to addBudget() for this work, or the time per
        // paint comes out wrong.
        for (int i = 0; i < 30; ++i)
        {
            juce::Graphics g (s.paneImage);
            s.panel->wavePane->paint (g);
        }
    }

    /** 60 range changes 33 ms apart, then the wait for the last picture. */
    State::Trim trim (bool mend)
    {
        auto& s = state();
        auto& pane = *s.panel->wavePane;
        // The flag is static and so holds for every pane. It has to be set before the first
        // request, and is put back to true at the end.
        AudioClipView::WavePane::stopSupersededJobs = mend;
        // New counters for each run, so that the wait for 60 ended jobs below does not count those
        // of an earlier run.
        pane.jobCounts = std::make_shared<AudioClipView::WavePane::JobCounts>();
        double lastChange = 0;

        for (int i = 0; i < trimSteps; ++i)
        {
            // The end of the range moves from 540 to 599 s, so every request differs from the one
            // before and stays within the 600 s file.
            pane.requestPeaks (s.longFile, 0.0, 540.0 + i, false);
            lastChange = juce::Time::getMillisecondCounterHiRes();
            const auto due = lastChange + periodMs;
            // Waiting by pumping rather than sleeping lets messages be handled between two
            // changes, as they would be in a running program.
            qtest::pumpUntil ([due] { return juce::Time::getMillisecondCounterHiRes() >= due; }, 1000);
        }

        // The limit is ten minutes because, without stopping, the last request may have to wait
        // for many earlier jobs that each read most of the file.
        if (! qtest::pumpUntil ([&pane] { return ! pane.loading; }, 600000))
            throw std::runtime_error ("the last picture did not arrive");

        State::Trim t;
        // Counted from the last request and including that step's own 33.3 ms wait, so the figure
        // starts at about 33 ms even for a picture that came sooner.
        t.lastPictureMs = juce::Time::getMillisecondCounterHiRes() - lastChange;
        // The last picture can be there while older jobs still run. Waiting until finished and
        // stopped add up to 60 keeps them from slowing the next run, and makes the finished count
        // final.
        qtest::pumpUntil ([&pane] { return pane.jobCounts->finished + pane.jobCounts->stopped >= trimSteps; }, 600000);
        t.finished = pane.jobCounts->finished.load();
        t.lastMaxs = pane.peaks.maxs[0];
        AudioClipView::WavePane::stopSupersededJobs = true;
        return t;
    }

    // The work is timed as a whole, so the budget is scaled to match: 300 ticks are set against
    // 300 periods, or 10 seconds. units must be the number of repetitions the work really does.
    void addBudget (const char* name, std::function<void()> work, int units, const char* unit)
    {
        benchcmp::Comparison c { name, setUp, std::move (work), {}, 5 };
        c.peerReportedMs = [units] { return periodMs * units; };
        c.tearDown = tearDown;
        c.budgetOnly = "against the 33.3 ms period of the 30 Hz tick";
        // name and unit are captured as bare pointers and read long after this call, so they must
        // be string literals or live as long.
        c.figures = [name, units, unit] (double ms, double)
        {
            // For example, 6 ms over 300 ticks prints 0.02000 ms per tick and 0.00060 of the
            // period.
            std::printf ("%s.ms_per_%s %.5f\n", name, unit, ms / units);
            std::printf ("%s.of_period %.5f\n", name, ms / units / periodMs);
        };
        benchcmp::add (std::move (c));
    }

    const bool registered = []
    {
        addBudget ("transport_bar_tick_playing_with_paint_900x32", [] { barTicks (true); }, ticksPerRun, "tick");
        addBudget ("transport_bar_tick_stopped", [] { barTicks (false); }, ticksPerRun, "tick");
        addBudget ("clip_editor_refresh_playhead_only", panelRefreshes, ticksPerRun, "refresh");
        addBudget ("clip_editor_wave_paint_4096x2_1000x200", panePaints, 30, "paint");

        benchcmp::Comparison job { "clip_editor_peak_job_10min_stereo", setUp,
                                   []
                                   {
                                       auto& s = state();
                                       AudioClipView::WavePane::Peaks peaks;
                                       double rate = 0;
                                       int channels = 0;
                                       // The job also times itself, because the trim figures need
                                       // its length later. With three repeats the last one's time
                                       // is what remains.
                                       const auto started = juce::Time::getMillisecondCounterHiRes();
                                       // Called directly on the bench's thread, so the figure is
                                       // the reading alone, without any wait for a pool thread or
                                       // for message delivery.
                                       AudioClipView::WavePane::readPeaks (s.longFile, 0.0, 600.0, false, peaks, rate, channels, {});
                                       s.oneJobMs = juce::Time::getMillisecondCounterHiRes() - started;
                                   },
                                   {}, 3 };
        job.peerReportedMs = [] { return periodMs; };
        job.tearDown = tearDown;
        job.budgetOnly = "one job against one 33.3 ms tick: it runs off the message thread, the figure says how many ticks a picture takes";
        benchcmp::add (std::move (job));

        // One repeat is enough work: each side spends at least 2 seconds on its 60 paced changes
        // before the wait for the picture.
        benchcmp::Comparison trimCompare { "clip_editor_trim_60_changes_with_vs_without_stopping_superseded", setUp,
                                           [] { state().withMend = trim (true); },
                                           [] { state().withoutMend = trim (false); }, 1 };
        trimCompare.sameResult = []
        {
            auto& s = state();
            auto r = benchcmp::SameResult::agree();
            r.figure ("buckets", (double) s.withMend.lastMaxs.size());

            // The floats are compared exactly, since both sides end on the same range of the same
            // file. The size check keeps two empty pictures from passing as equal.
            if (s.withMend.lastMaxs != s.withoutMend.lastMaxs || s.withMend.lastMaxs.size() != AudioClipView::WavePane::bucketCount)
                r.differ ("the last pictures differ");

            return r;
        };
        // The two measured times are ignored because both include the fixed pacing of the changes;
        // the telling numbers are those kept by trim().
        trimCompare.figures = [] (double, double)
        {
            auto& s = state();
            const char* n = "clip_editor_trim_60_changes";
            std::printf ("%s.one_job_ms %.2f\n", n, s.oneJobMs);
            std::printf ("%s.with_stopping.jobs_run_to_end %d\n", n, s.withMend.finished);
            std::printf ("%s.with_stopping.last_picture_ms %.1f\n", n, s.withMend.lastPictureMs);
            std::printf ("%s.without_stopping.jobs_run_to_end %d\n", n, s.withoutMend.finished);
            std::printf ("%s.without_stopping.last_picture_ms %.1f\n", n, s.withoutMend.lastPictureMs);

            // Guards the division when no job time was recorded. A last picture after 90 ms with a
            // job of 45 ms prints 2.00.
            if (s.oneJobMs > 0)
                std::printf ("%s.with_stopping.last_picture_in_job_times %.2f\n", n, s.withMend.lastPictureMs / s.oneJobMs);
        };
        trimCompare.tearDown = tearDown;
        benchcmp::add (std::move (trimCompare));
        return true;
    }();
}
