// The channel work the session timer and the bounce command add: the timer's routing pass
// of a session window, with the return-solo step, on an edit at the track limit against
// the 33.3 ms of the 30 Hz tick it runs in; and track.bounce's render of a 60 s stereo track
// into a new track against a bare render of the same track and range.
#include "bench/Compare.h"
#include "bench/EngineBenchMix.h"
#include "bench/TrackRoutingEdit.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawBounce.h"
#include "daw/session/DawNativeNodes.h"
#include "daw/window/DawComponent.h"

#include "engine/devices/DeviceManager.h"
#include "engine/graph/Renderer.h"
#include "engine/model/EditTracks.h"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace channel_bench
{
    namespace te = tracktion::engine;

    // A run makes 30 x 15 = 450 ticks, of which 30 do the routing work. The same 30 sizes the
    // sleep on the other side and divides the total in the printed figure.
    constexpr int passesPerRun = 30, ticksPerPass = 15;

    // The window's folder lies inside the temporary home. Members are destroyed in reverse order,
    // so the window goes before the home, the order the tear-down also follows.
    struct Window
    {
        std::unique_ptr<qtest::ScopedTempHome> home;
        std::unique_ptr<DawComponent> w;
    };

    Window& window()
    {
        static Window s;
        return s;
    }

    void openWindow()
    {
        auto& s = window();
        s.home = std::make_unique<qtest::ScopedTempHome>();
        auto folder = s.home->home().getChildFile ("Bench");
        folder.createDirectory();
        s.w = std::make_unique<DawComponent> (folder);
        auto& edit = *s.w->getEdit();

        // The track list is fetched again on each turn because every deletion changes it. The loop
        // ends with no audio track left, so fillEdit alone decides how many tracks are timed.
        while (! te::getAudioTracks (edit).isEmpty())
            edit.deleteTrack (te::getAudioTracks (edit).getFirst());

        track_routing_bench::fillEdit (edit);

        // The first pass settles delays, outputs and solo safety; the timed ones find nothing.
        for (int i = 0; i < ticksPerPass; ++i)
            s.w->tickSlowBlock();

        // Filling the edit and the settling pass may both have marked it as changed. The mark is
        // cleared only after them, or the check in onePass would throw on the first timed pass.
        edit.resetChangedStatus();
    }

    /** One routing pass of the timer: fifteen ticks, the last doing the work. */
    void onePass()
    {
        auto& s = window();

        for (int i = 0; i < ticksPerPass; ++i)
            s.w->tickSlowBlock();

        // Guards what is being timed: a pass over a settled edit must leave no return-solo
        // signature and write nothing to the edit. Throwing ends the run instead of reporting the
        // time of a pass that did other work.
        if (s.w->getSession().channels().returnSoloSig.isNotEmpty() || s.w->getEdit()->hasChangedSinceSaved())
            throw std::runtime_error ("the pass changed an unchanged edit");
    }

    const bool timerRegistered = []
    {
        // The other side only sleeps: 33333 x 30 = 999990 microseconds, about the second that 30
        // ticks of a 30 Hz timer take. It yields nothing to compare, so no same-result check is
        // set.
        benchcmp::Comparison c { "timer_routing_pass_with_return_solo_400_tracks_x30_vs_30_ticks",
                                 [] { openWindow(); },
                                 [] { for (int i = 0; i < passesPerRun; ++i) onePass(); },
                                 [] { std::this_thread::sleep_for (std::chrono::microseconds (33333 * passesPerRun)); },
                                 5 };
        c.tearDown = [] { window().w.reset(); window().home.reset(); };
        c.budgetOnly = "against the 30 Hz session tick the pass runs in";
        c.figures = [] (double quorvelMs, double)
        {
            // The time covers all 30 passes, so 60 ms in total prints as 2.0000 ms for each, to be
            // held against a tick's 33.3 ms.
            std::printf ("timer_routing_pass_with_return_solo.ms_per_pass %.4f\n", quorvelMs / passesPerRun);
        };
        return benchcmp::add (std::move (c));
    }();

    //==============================================================================
    using engine_bench_mix::rate;
    using engine_bench_mix::seconds;

    // The edit is built on the engine and is declared after it, so it is destroyed first. `source`
    // is a plain pointer to a track in that edit and is good only while the edit lives.
    struct Bounce
    {
        std::unique_ptr<te::Engine> engine;
        std::unique_ptr<te::Edit> edit;
        te::AudioTrack* source = nullptr;
        juce::File folder, bounced, bare;
    };

    Bounce& bounce()
    {
        static Bounce b;
        return b;
    }

    void makeBounceEdit()
    {
        // Has to come first: the clip's wave file and the folder used below are both taken from
        // the mix this prepares.
        engine_bench_mix::makeSources();
        auto& b = bounce();
        b.engine = std::make_unique<te::Engine> ("QuorvelBounceBench");
        dawsession::registerNativeNodes (*b.engine);
        b.edit = te::Edit::createEdit ({ *b.engine, te::Edit::createEmptyEditState ({ 1, 1 }), { 1, 1 } });
        b.source = dawsession::addBlankAudioTrack (*b.edit, "Lead", nullptr);
        const te::ClipPosition where { { te::TimePosition(), te::TimePosition::fromSeconds (seconds) }, {} };
        b.source->insertWaveClip ("Lead", engine_bench_mix::mix().sources.front(), where, te::DeleteExistingClips::no);
        // bounceOnce deletes this folder whole on every run. The bare render is therefore kept
        // beside it, not in it, and is still there when the samples are compared.
        b.folder = engine_bench_mix::mix().folder.getChildFile ("bounces");
        b.bare = engine_bench_mix::mix().folder.getChildFile ("bare.wav");
    }

    /** Takes the last bounce's track and file away, then bounces again. */
    void bounceOnce()
    {
        auto& b = bounce();

        // Deleting inside the loop is fine because getAudioTracks returns a list of its own.
        // Without this step each run would leave one more track, and later runs would bounce from
        // a larger edit than earlier ones.
        for (auto* track : te::getAudioTracks (*b.edit))
            if (track != b.source)
                b.edit->deleteTrack (track);

        b.folder.deleteRecursively();
        juce::String error;
        auto* made = dawsession::bounceRangeToNewTrack (*b.edit, *b.source, 0.0, seconds, b.folder, nullptr, {}, &error);

        // Failure comes back as a null track with the reason in `error`; it becomes an exception
        // so that a failed bounce is never timed as a quick one.
        if (made == nullptr)
            throw std::runtime_error ("the bounce failed: " + error.toStdString());

        b.bounced = b.folder.getChildFile ("Lead bounce.wav");
    }

    void renderBare()
    {
        auto& b = bounce();
        te::Renderer::Parameters p (*b.edit);
        p.destFile = b.bare;
        p.bitDepth = 32;
        // A device rate under 44100, zero included, is raised to 44100, while 48000 stays as it
        // is. The rate sets the length: 60 s is 2646000 samples a channel at 44100 and 2880000 at
        // 48000, and sameSamples rejects unequal lengths.
        p.sampleRateForAudio = std::max (b.engine->getDeviceManager().getSampleRate(), 44100.0);
        p.time = { te::TimePosition(), te::TimePosition::fromSeconds (seconds) };
        p.tracksToDo.clear();
        // The bit is the track's place among all tracks, not among the audio tracks. An edit also
        // holds tracks of other kinds, so an index from getAudioTracks could pick the wrong one.
        p.tracksToDo.setBit (te::getAllTracks (*b.edit).indexOf (b.source));
        p.useMasterPlugins = false;

        if (! te::Renderer::renderToFile ("Bench", p).existsAsFile())
            throw std::runtime_error ("the bare render failed");
    }

    benchcmp::SameResult sameSamples()
    {
        auto& b = bounce();
        const auto x = qtest::audio::read (b.bounced), y = qtest::audio::read (b.bare);

        // Zero length is refused too; otherwise two empty reads would agree without one sample
        // having been compared.
        if (x.getNumSamples() != y.getNumSamples() || x.getNumSamples() == 0)
            return benchcmp::SameResult().differ ("the bounce and the bare render differ in length");

        double largest = 0.0;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < x.getNumSamples(); ++i)
                largest = std::max (largest, (double) std::abs (x.getSample (ch, i) - y.getSample (ch, i)));

        // There is no tolerance: one sample of 0.500 against 0.499 gives a largest difference of
        // about 0.001 and fails. The figure is attached either way, so a failure also shows its
        // size.
        auto result = largest == 0.0 ? benchcmp::SameResult::agree() : benchcmp::SameResult().differ ("the samples differ");
        return result.figure ("largest_difference", largest);
    }

    const bool bounceRegistered = []
    {
        benchcmp::Comparison c { "track_bounce_60s_stereo_vs_bare_render", makeBounceEdit, bounceOnce, renderBare, 9 };
        c.sameResult = sameSamples;
        // The edit refers to its engine, so it has to go first.
        c.tearDown = [] { bounce().edit.reset(); bounce().engine.reset(); };
        return benchcmp::add (std::move (c));
    }();
}
