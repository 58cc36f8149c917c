// The memory a project holds after it is saved and opened again, against the same project
// built in place: 200 tracks (100 audio tracks of 10 audio clips, 100 MIDI tracks with the
// synth, of 10 MIDI clips of 8 notes) built by commands through the session window's
// interpreter, in a session window shown on the display. Each side runs in a fresh process
// of this program ("--child project_reopen_rss build|open <folder>"), so that neither meets
// the other's heap: the build side builds the project, measures, and saves it; the open
// side opens the saved folder as the program does and measures once the window has painted
// and settled. Both measure the resident size after malloc_trim, so that heap freed but
// cached by the allocator counts on neither side. Both must hold the same edit (tracks,
// clips, notes). Beside the ratio: the open side's first paint (window made to its pixels
// on the display) and first play (Play to the first block the device pulls), and the same
// two on the build side's window as it opened its empty project; and the longest sweep of
// the meter drain in the first half second of play.
#include "bench/BenchDisplay.h"
#include "bench/Compare.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/ChainMeterFeed.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/AudioGen.h"
#include "tests/support/ChildRun.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TempHome.h"
#include "tests/support/X11.h"

#include <chrono>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include <malloc.h>
#include <unistd.h>

namespace project_reopen_rss_bench
{
    namespace te = tracktion::engine;
    constexpr int trackCount = 200, clipsPerTrack = 10, notesPerClip = 8, sourceFiles = 8;
    constexpr const char* childName = "project_reopen_rss";

    using Clock = std::chrono::steady_clock;
    double msSince (Clock::time_point t0)   { return std::chrono::duration<double, std::milli> (Clock::now() - t0).count(); }

    /** The resident size in MiB once the allocator has given back what it holds free. */
    double residentMb()
    {
        malloc_trim (0);
        long pages = 0, resident = 0;
        if (auto* f = std::fopen ("/proc/self/statm", "r"))
        {
            if (std::fscanf (f, "%ld %ld", &pages, &resident) != 2)
                resident = 0;
            std::fclose (f);
        }
        return (double) resident * (double) ::sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
    }

    /** What one side measured, as its child prints it and the parent reads it back. */
    struct Figures
    {
        double rssMb = 0, firstPaintMs = 0, firstPlayMs = 0, longestMeterSweepMs = 0;
        int tracks = 0, clips = 0, notes = 0;

        std::string line() const
        {
            char text[256];
            std::snprintf (text, sizeof (text), "figures %.3f %.3f %.3f %.3f %d %d %d", rssMb, firstPaintMs, firstPlayMs, longestMeterSweepMs, tracks, clips, notes);
            return text;
        }

        static Figures parse (const std::string& output)
        {
            const auto at = output.rfind ("figures ");
            if (at == std::string::npos)
                throw std::runtime_error ("the child printed no figures");
            std::istringstream in (output.substr (at + 8));
            Figures f;
            in >> f.rssMb >> f.firstPaintMs >> f.firstPlayMs >> f.longestMeterSweepMs >> f.tracks >> f.clips >> f.notes;
            if (! in)
                throw std::runtime_error ("the child's figures do not read");
            return f;
        }
    };

    /** The session window in a desktop window of the program's size, shown; answers the
        time from the window's construction to its first paint on the display. */
    struct ShownWindow
    {
        std::unique_ptr<DawComponent> w;
        std::unique_ptr<juce::DocumentWindow> frame;
        double firstPaintMs = 0, longestMeterSweepMs = 0;

        explicit ShownWindow (const juce::File& folder)
        {
            benchdisplay::tolerateBareXServer();
            const auto t0 = Clock::now();
            w = std::make_unique<DawComponent> (folder);
            frame = std::make_unique<juce::DocumentWindow> ("Quorvel", juce::Colours::black, juce::DocumentWindow::allButtons);
            frame->setUsingNativeTitleBar (true);
            frame->setContentNonOwned (w.get(), false);
            frame->setBounds (0, 0, 1600, 1000);
            frame->setVisible (true);

            if (! qtest::x11::waitUntilShown (*w))
                throw std::runtime_error ("the session window never showed on the display");
            firstPaintMs = msSince (t0);

            if (! qtest::pumpUntil ([this] { return w->armed; }, 120000))
                throw std::runtime_error ("the window's start-up did not settle");
        }

        ~ShownWindow()
        {
            if (w != nullptr)
            {
                w->getEdit()->getTransport().stop (false, true);
                w->getEngine().getDeviceManager().deviceManager.closeAudioDevice();
            }
            frame->clearContentComponent();
            frame.reset();
            w.reset();
        }

        te::Edit& edit()   { return *w->getEdit(); }

        juce::var run (const juce::String& key, const juce::var& args)
        {
            auto reply = w->invokeCommand (dawcmd::idForKey (key), args);
            if (! (bool) reply["ok"])
                throw std::runtime_error ((key + " failed: " + juce::JSON::toString (reply, true)).toStdString());
            return reply;
        }

        /** Idle: what the window's posted work and timers do once nothing changes, then the
            resident size. */
        double settledResidentMb()
        {
            qtest::pumpFor (3000);
            return residentMb();
        }

        /** Play from the start on a fake device: the time to the first block pulled with the
            graph of the edit. */
        double firstPlayMs()
        {
            w->stopSessionTimer();   // the device is driven here: the stall watch would reopen it
            qtest::FakeAudioDeviceOptions o;
            o.numInputChannels = 0;
            auto* fake = qtest::openFakeAudioDevice (w->getEngine().getDeviceManager().deviceManager, o);
            if (fake == nullptr)
                throw std::runtime_error ("no fake device");
            qtest::pumpFor (50);

            auto& transport = edit().getTransport();
            const auto t0 = Clock::now();
            transport.ensureContextAllocated();
            transport.setPosition (te::TimePosition());
            transport.play (false);
            qtest::pumpUntil ([&transport]
                              {
                                  auto* c = transport.getCurrentPlaybackContext();
                                  return c != nullptr && ! c->isRestartPending();
                              }, 60000);
            fake->processBlock();
            const auto ms = msSince (t0);

            // Half a second more of play, for the meters: the longest sweep of the meter drain
            // (where a meter that first hears a sound makes its rings) while it is drained.
            for (int b = 0; b < 48; ++b)
                fake->processBlock();
            const auto drain = te::ChainMeterDrain::acquire();
            const int sweepsBefore = drain->sweepCount();
            qtest::sleepUntil ([&drain, sweepsBefore] { return drain->sweepCount() >= sweepsBefore + 3; }, 60000);
            longestMeterSweepMs = drain->longestSweepMs();

            transport.stop (false, true);
            return ms;
        }

        Figures count()
        {
            Figures f;
            for (auto* t : te::getAudioTracks (edit()))
            {
                ++f.tracks;
                for (auto* c : t->getClips())
                {
                    ++f.clips;
                    if (auto* m = dynamic_cast<te::MidiClip*> (c))
                        f.notes += m->getSequence().getNumNotes();
                }
            }
            return f;
        }
    };

    juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        auto* o = new juce::DynamicObject();
        for (auto& [name, value] : properties)
            o->setProperty (name, value);
        return juce::var (o);
    }

    /** The project built by commands, as a musician or the Engineer would build it. */
    void build (ShownWindow& s, const juce::File& sounds)
    {
        // The new project's own tracks go first: the project holds the 200 built here.
        for (auto* t : te::getAudioTracks (s.edit()))
            s.run ("track.delete", object ({ { "track", t->getName() } }));

        juce::StringArray paths;
        sounds.createDirectory();
        for (int i = 0; i < sourceFiles; ++i)
        {
            auto f = sounds.getChildFile ("sound" + juce::String (i + 1) + ".wav");
            if (! qtest::audio::write (f, qtest::audio::sine (110.0 * (i + 1), 0.25f, 2.0, 48000.0, 2), 48000.0))
                throw std::runtime_error ("cannot write a sound");
            paths.add (f.getFullPathName());
        }

        for (int i = 0; i < trackCount; ++i)
        {
            const bool audio = i % 2 == 0;
            const auto name = (audio ? "Audio " : "Keys ") + juce::String (i + 1);
            const auto track = s.run (audio ? "track.add_blank" : "track.add_midi", object ({ { "name", name } }))["track"];

            for (int k = 0; k < clipsPerTrack; ++k)
            {
                const double start = k * 3.0;

                if (audio)
                {
                    s.run ("clip.add", object ({ { "track", track }, { "path", paths[(i + k) % sourceFiles] }, { "start_s", start } }));
                    continue;
                }

                const auto clip = s.run ("midi.add_clip", object ({ { "track", track }, { "start_s", start }, { "length_s", 2.0 } }))["clip"];
                juce::Array<juce::var> notes;
                for (int n = 0; n < notesPerClip; ++n)
                    notes.add (object ({ { "pitch", 48 + (i + n * 5) % 36 }, { "start_beat", n * 0.5 }, { "length_beats", 0.5 }, { "velocity", 90 } }));
                s.run ("midi.add_notes", object ({ { "track", track }, { "clip", clip }, { "notes", notes } }));
            }

            qtest::pumpFor (1);   // the window's posted work after the commands, as between a user's edits
        }
    }

    int child (const std::vector<std::string>& args)
    {
        if (args.size() != 2)
            throw std::runtime_error ("usage: --child project_reopen_rss build|open <folder>");

        const juce::File folder { juce::String (args[1]) };
        Figures f;
        {
            ShownWindow s (folder);

            if (args[0] == "build")
            {
                build (s, folder.getParentDirectory().getChildFile ("Sounds"));
                f = s.count();
                f.rssMb = s.settledResidentMb();

                if (! s.w->saveSession())
                    throw std::runtime_error ("the project was not saved");
            }
            else
            {
                f = s.count();
                f.rssMb = s.settledResidentMb();
            }

            f.firstPaintMs = s.firstPaintMs;
            f.firstPlayMs = s.firstPlayMs();
            f.longestMeterSweepMs = s.longestMeterSweepMs;
        }
        std::printf ("%s\n", f.line().c_str());
        std::fflush (stdout);
        return 0;
    }

    struct State
    {
        std::unique_ptr<qtest::ScopedTempHome> home;
        Figures built, reopened;
    };

    State& state()
    {
        static State s;
        return s;
    }

    Figures runChild (const std::string& mode, const juce::File& folder)
    {
        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
        qtest::ChildRun::Environment env;
        env["PELVARON_DAW_BRAIN"] = state().home->home().getChildFile ("no-brain").getFullPathName().toStdString();
        env["PELVARON_DAW_NO_AUTOBRAIN"] = "1";
        auto r = qtest::ChildRun::run (self, { "--child", childName, mode, folder.getFullPathName().toStdString() }, env, 1200000);

        if (r.exitCode != 0)
            throw std::runtime_error ("the " + mode + " run failed (" + std::to_string (r.exitCode) + "): " + r.err.substr (r.err.size() > 2000 ? r.err.size() - 2000 : 0));
        return Figures::parse (r.out);
    }

    void setUp()
    {
        auto& s = state();
        s.home = std::make_unique<qtest::ScopedTempHome>();
        auto folder = s.home->home().getChildFile ("Projects").getChildFile ("Big");
        folder.createDirectory();
        s.built = runChild ("build", folder);
        s.reopened = runChild ("open", folder);
    }

    benchcmp::Comparison comparison()
    {
        benchcmp::Comparison c;
        c.name = "project_reopen_200x2000_rss_vs_build_rss";
        c.setUp = setUp;
        c.quorvel = [] {};
        c.peer = [] {};
        c.unit = "mb";
        c.measured = [] { return std::make_pair (state().reopened.rssMb, state().built.rssMb); };
        c.sameResult = []
        {
            const auto& b = state().built;
            const auto& o = state().reopened;
            auto r = benchcmp::SameResult::agree();
            r.figure ("tracks", o.tracks).figure ("clips", o.clips).figure ("notes", o.notes);

            if (b.tracks != trackCount || b.clips != trackCount * clipsPerTrack
                || b.notes != trackCount / 2 * clipsPerTrack * notesPerClip)
                r.differ ("the build made " + std::to_string (b.tracks) + " tracks, " + std::to_string (b.clips) + " clips, "
                          + std::to_string (b.notes) + " notes");
            if (o.tracks != b.tracks || o.clips != b.clips || o.notes != b.notes)
                r.differ ("the reopened project holds " + std::to_string (o.tracks) + " tracks, " + std::to_string (o.clips)
                          + " clips, " + std::to_string (o.notes) + " notes");
            return r;
        };
        c.figures = [] (double reopenMb, double buildMb)
        {
            const auto& s = state();
            std::printf ("project_reopen_200x2000.build_rss_mb %.1f\n"
                         "project_reopen_200x2000.reopen_rss_mb %.1f\n"
                         "project_reopen_200x2000.reopen_first_paint_ms %.1f\n"
                         "project_reopen_200x2000.reopen_first_play_ms %.1f\n"
                         "project_reopen_200x2000.build_side_first_play_ms %.1f\n"
                         "project_reopen_200x2000.reopen_first_play_longest_meter_sweep_ms %.1f\n"
                         "project_reopen_200x2000.goal_ratio_at_most 1.2\n",
                         buildMb, reopenMb, s.reopened.firstPaintMs, s.reopened.firstPlayMs, s.built.firstPlayMs,
                         s.reopened.longestMeterSweepMs);
        };
        c.tearDown = [] { state().home.reset(); };
        return c;
    }

    const bool registered = benchcmp::add (comparison()) && benchcmp::addChild (childName, child);
}
