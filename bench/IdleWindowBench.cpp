// The session window left alone: a project of 32 tracks (four MIDI clips on each, every track
// with its device chain) opened as the program opens it, on the desktop in a document window
// with every panel open (the Engineer, the browser, the launcher, the mixer and the device
// dock) and its audio device running (a JACK dummy server when jackd is installed), stopped
// and untouched. Once it has settled, the process's CPU time on all its
// threads over 10 s of wall time while the message loop runs as the program's does, as a share
// of one core; beside it, the message thread's own share, and the window's paints and the
// area they covered in that time.
#include "bench/BenchDisplay.h"
#include "bench/BenchMessageLoop.h"
#include "bench/BenchProjectEdit.h"
#include "bench/Compare.h"
#include "daw/app/LostFileMapGuard.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/session/DawNativeNodes.h"
#include "daw/window/DawComponent.h"
#include "engine/devices/DeviceManager.h"
#include "engine/model/AudioTrack.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/JackServer.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"
#include "tests/support/TempHome.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <stdexcept>

namespace idle_window_bench
{
    namespace te = tracktion::engine;

    constexpr int trackCount = 32, clipsPerTrack = 4;
    constexpr int settleMs = 4000, measureMs = 10000;
    const std::string name = "idle_window_32_tracks_cpu_share";

    /** The document window the program shows its session window in; it counts its paints
        and the area they covered (the bounds of each paint's clip). */
    class CountingWindow final : public juce::DocumentWindow
    {
    public:
        explicit CountingWindow (juce::Component& content)
            : DocumentWindow ("Quorvel", juce::Colours::black, DocumentWindow::allButtons, true)
        {
            setUsingNativeTitleBar (true);
            setContentNonOwned (&content, true);
            setResizable (true, false);
        }

        void paintOverChildren (juce::Graphics& g) override
        {
            ++paints;
            area += (double) g.getClipBounds().getWidth() * (double) g.getClipBounds().getHeight();
        }

        long long paints = 0;
        double area = 0.0;
    };

    struct Session
    {
        std::unique_ptr<qtest::ScopedTempHome> home;
        std::unique_ptr<qtest::ScopedEnv> noBrain, noAutoBrain;
        std::unique_ptr<qtest::JackServer> jack;
        std::unique_ptr<DawComponent> w;
        std::unique_ptr<CountingWindow> window;
        long long paints = 0;
        double paintedArea = 0.0, messageThreadMs = 0.0;
        std::map<juce::String, std::pair<double, double>> threadMs; // by thread name: ms and sleeps over the measured turn
    };

    Session& session()
    {
        static Session s;
        return s;
    }

    /** CPU time in ms: of the whole process (every thread), or of the calling thread. */
    double cpuMs (int who = RUSAGE_SELF)
    {
        rusage u {};
        ::getrusage (who, &u);
        return (double) (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (double) (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
    }

    /** Every thread's CPU time so far (ms, from the scheduler's own count) and the times it
        went to sleep, by thread id, with its name ("message" for the message thread): where the
        process's time went and how often each thread woke. A thread that ends within the turn
        is missing, which the remainder printed beside them shows. */
    struct ThreadTime
    {
        juce::String name;
        double ms = 0.0, sleeps = 0.0;
    };

    std::map<juce::String, ThreadTime> threadTimes()
    {
        std::map<juce::String, ThreadTime> times;
        const auto self = juce::String ((int) ::getpid());

        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        {
            const auto ns = task.getChildFile ("schedstat").loadFileAsString().upToFirstOccurrenceOf (" ", false, false);

            if (ns.isEmpty())
                continue;

            auto& t = times[task.getFileName()];
            t.name = task.getFileName() == self ? juce::String ("message") : task.getChildFile ("comm").loadFileAsString().trim();
            t.ms = ns.getDoubleValue() / 1.0e6;

            for (const auto& line : juce::StringArray::fromLines (task.getChildFile ("status").loadFileAsString()))
                if (line.startsWith ("voluntary_ctxt_switches:"))
                    t.sleeps = line.fromFirstOccurrenceOf (":", false, false).trim().getDoubleValue();
        }

        return times;
    }

    using benchloop::wallMs;
    using benchloop::runLoopFor;

    void run (const char* key, const char* args)
    {
        auto& s = session();
        const auto reply = s.w->invokeCommand (dawcmd::idForKey (key), juce::JSON::parse (args));

        if (! (bool) reply["ok"])
            throw std::runtime_error (std::string (key) + " failed: " + juce::JSON::toString (reply, true).toStdString());
    }

    void setUp()
    {
        auto& s = session();
        s.home = std::make_unique<qtest::ScopedTempHome>();
        s.noBrain = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_BRAIN", s.home->home().getChildFile ("none").getFullPathName());
        s.noAutoBrain = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_NO_AUTOBRAIN", "1");
        auto folder = s.home->home().getChildFile ("Idle");
        folder.createDirectory();

        {
            te::Engine engine ("QuorvelIdleWindowBench");
            dawsession::registerNativeNodes (engine);
            benchprojects::saveProjectEdit (engine, folder.getChildFile ("session.tracktionedit"), trackCount, clipsPerTrack);
        }

        if (qtest::JackServer::isInstalled())
        {
            s.jack = std::make_unique<qtest::JackServer>();

            if (! s.jack->start())
                throw std::runtime_error ("the JACK dummy server did not start: " + s.jack->getError().toStdString());
        }

        // As in the program: the crash reporter's scanner of the process's file mappings.
        crashreport::startMapNameScanner();
        benchdisplay::tolerateBareXServer();
        s.w = std::make_unique<DawComponent> (folder);

        if (! qtest::pumpUntil ([&s] { return s.w->armed; }, 120000))
            throw std::runtime_error ("the window's start-up did not settle");

        if (te::getAudioTracks (*s.w->getEdit()).size() != trackCount)
            throw std::runtime_error ("the window did not open the 32 tracks");

        s.window = std::make_unique<CountingWindow> (*s.w);
        s.window->setBounds (0, 0, 1920, 1080);
        s.window->setVisible (true);

        for (auto* key : { "view.toggle_engineer", "view.toggle_browser", "view.toggle_launcher", "view.toggle_mixer", "view.toggle_dock" })
            run (key, R"({"on":true})");

        s.w->getEdit()->getTransport().stop (false, true);

        // The first paints, the panels' first fills and the meters' fall; then nobody touches it.
        runLoopFor (settleMs);
    }

    /** One measured turn: the process's CPU time and the wall time over the 10 s. */
    std::pair<double, double> measure()
    {
        auto& s = session();
        const auto paintsBefore = s.window->paints;
        const auto areaBefore = s.window->area;
        const auto threads0 = threadTimes();
        const auto cpu0 = cpuMs(), own0 = cpuMs (RUSAGE_THREAD), wall0 = wallMs();
        runLoopFor (measureMs);
        const auto cpu = cpuMs() - cpu0, wall = wallMs() - wall0;
        s.threadMs.clear();

        for (const auto& [id, thread] : threadTimes())
        {
            const auto before = threads0.find (id);
            auto& [ms, sleeps] = s.threadMs[thread.name];
            ms += thread.ms - (before != threads0.end() ? before->second.ms : 0.0);
            sleeps += thread.sleeps - (before != threads0.end() ? before->second.sleeps : 0.0);
        }

        s.messageThreadMs = cpuMs (RUSAGE_THREAD) - own0;
        s.paints = s.window->paints - paintsBefore;
        s.paintedArea = s.window->area - areaBefore;
        return { cpu, wall };
    }

    void tearDown()
    {
        auto& s = session();

        if (s.window != nullptr)
            s.window->clearContentComponent();

        s.window.reset();

        if (s.w != nullptr)
            DawComponent::retire (s.w);

        s.jack.reset();
        crashreport::stopMapNameScanner();
        s.noAutoBrain.reset();
        s.noBrain.reset();
        s.home.reset();
    }

    benchcmp::Comparison comparison()
    {
        benchcmp::Comparison c { name, setUp, [] {}, [] {}, 1 };
        c.turnsInSlices = measure;
        c.tearDown = tearDown;
        c.budgetOnly = "the process's CPU time against the wall time it ran (one core)";
        c.sameResult = []
        {
            auto& s = session();
            auto r = benchcmp::SameResult::agree();
            r.figure ("tracks", (double) te::getAudioTracks (*s.w->getEdit()).size());
            auto* device = s.w->getEngine().getDeviceManager().deviceManager.getCurrentAudioDevice();
            r.figure ("device_running", device != nullptr && device->isPlaying() ? 1.0 : 0.0);
            r.figure ("device_block", device != nullptr ? (double) device->getCurrentBufferSizeSamples() : 0.0);
            r.figure ("device_rate", device != nullptr ? device->getCurrentSampleRate() : 0.0);

            if (s.jack != nullptr && (device == nullptr || ! device->isPlaying()))
                r.differ ("the window's audio device does not run");

            if (! s.w->isShowing())
                r.differ ("the session window is not on the desktop");

            if (s.w->getEdit()->getTransport().isPlaying())
                r.differ ("the transport plays");

            return r;
        };
        c.figures = [] (double processMs, double wall)
        {
            auto& s = session();
            const double windowArea = 1920.0 * 1080.0;
            std::printf ("%s.cpu_ms %.1f\n%s.wall_ms %.1f\n", name.c_str(), processMs, name.c_str(), wall);
            std::printf ("%s.message_thread_share %.4f\n", name.c_str(), s.messageThreadMs / wall);
            double named = 0.0;

            for (const auto& [thread, cost] : s.threadMs)
            {
                named += cost.first;

                if (cost.first / wall >= 0.0005)
                    std::printf ("%s.thread.%s share %.4f wakes_per_s %.0f\n", name.c_str(), thread.replaceCharacter (' ', '_').toRawUTF8(),
                                 cost.first / wall, cost.second * 1000.0 / wall);
            }

            std::printf ("%s.threads_ended_or_small_share %.4f\n", name.c_str(), juce::jmax (0.0, processMs - named) / wall);
            std::printf ("%s.paints_per_s %.2f\n", name.c_str(), (double) s.paints * 1000.0 / wall);
            std::printf ("%s.painted_windows_per_s %.4f\n", name.c_str(), s.paintedArea / windowArea * 1000.0 / wall);
            std::fflush (stdout);
        };
        return c;
    }

    const bool registered = benchcmp::add (comparison());
}
