// The meters at 128 tracks in the built program itself, with its window on a display of the
// bench's own, playing on the bench's JACK dummy server at 256 frames: what the meter feed
// thread takes with every track's head meter shown and the mixer's strips on top, beside the
// share of the threads that make the sound (the server's process thread and the graph's
// helpers). The program builds its project by its own means: 128 "track.add" commands over
// its OSC remote (switched on in its settings), each a track playing a tone clip with the
// default chain; the remote then plays it and shows the mixer. Each figure is the threads' CPU
// time over 10 s of wall time, read from /proc, as a share of one core; the load is printed.
#include "bench/Compare.h"
#include "daw/devices/ChainMeterFeed.h"
#include "engine/graph/GraphWorkers.h"
#include "tests/support/AudioGen.h"
#include "tests/support/ChildRun.h"
#include "tests/support/FreePorts.h"
#include "tests/support/JackServer.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TempHome.h"
#include "tests/support/ThreadCpu.h"
#include "tests/support/X11.h"

#include <juce_osc/juce_osc.h>

#include <csignal>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace live_jack_window_bench
{
    namespace te = tracktion::engine;

    constexpr double rate = 48000.0;
    constexpr int period = 256, numTracks = 128;
    constexpr double measureSeconds = 10.0, settleSeconds = 2.0, toneSeconds = 120.0;

    /** CPU seconds so far of the program's threads: the meter feed, the sound (the graph's
        helpers and the unnamed threads beside the main one, the server's process thread among
        them) and all of them. */
    struct Cpu
    {
        double meter = 0.0, audio = 0.0, all = 0.0;

        static Cpu of (int pid)
        {
            Cpu c;

            for (const auto& task : qtest::threadFolders (pid))
            {
                const auto name = task.getChildFile ("comm").loadFileAsString().trim();
                const auto seconds = qtest::threadFolderCpuSeconds (task);
                c.all += seconds;

                if (name == te::ChainMeterDrain::threadName)
                    c.meter += seconds;
                else if (name == te::GraphWorkers::threadName || (name == "Quorvel" && task.getFileName().getIntValue() != pid))
                    c.audio += seconds;
            }

            return c;
        }
    };

    struct Shares
    {
        double meter = 0.0, audio = 0.0, all = 0.0;
    };

    struct Figures
    {
        Shares hidden, shown;
        int tracks = 0;
        std::string load;
        bool ran = false;
    };

    std::string loadAverage()
    {
        return juce::File ("/proc/loadavg").loadFileAsString().upToFirstOccurrenceOf (" ", false, false).toStdString();
    }

    /** Whether something has bound the UDP port on 127.0.0.1 (a plain bind, which shares
        the port with no one). */
    bool portTaken (int port)
    {
        const int fd = ::socket (AF_INET, SOCK_DGRAM, 0);
        if (fd < 0)
            return false;
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons ((uint16_t) port);
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        const bool taken = ::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0;
        ::close (fd);
        return taken;
    }

    /** The tone clips the saved edit holds: one on each track the commands added. */
    int tracksIn (const juce::File& editFile)
    {
        const auto text = editFile.loadFileAsString();
        int n = 0;

        for (int at = text.indexOf ("<AUDIOCLIP "); at >= 0; at = text.indexOf (at + 1, "<AUDIOCLIP "))
            ++n;

        return n;
    }

    Figures run()
    {
        qtest::ScopedTempHome home;
        qtest::x11::VirtualDisplay display;
        if (! display.isRunning())
            throw std::runtime_error ("Xvfb did not start");
        qtest::x11::useDisplay (display.getName());

        qtest::JackServer jack (rate, period);
        if (! jack.start())
            throw std::runtime_error ("the JACK dummy server did not start: " + jack.getError().toStdString());

        // The OSC remote on, at a port of its own.
        const int port = qtest::freeUdpPort();
        if (port < 0)
            throw std::runtime_error ("no free UDP port");
        const auto settingsDir = juce::File (juce::String (home.variables().at ("QUORVEL_ENGINE_SETTINGS_DIR")));
        settingsDir.createDirectory();
        if (! settingsDir.getChildFile ("Settings.xml").replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                                                         "  <VALUE name=\"externOscInputPort_enabled\" val=\"1\"/>\n"
                                                                         "  <VALUE name=\"externOscInputPort_port\" val=\"" + juce::String (port) + "\"/>\n"
                                                                         "</PROPERTIES>\n"))
            throw std::runtime_error ("cannot write the settings");

        const auto folder = home.home().getChildFile ("Live128");
        folder.createDirectory();
        const auto tone = folder.getChildFile ("tone.wav");
        if (! qtest::audio::write (tone, qtest::audio::sine (220.0, 0.25f, toneSeconds, rate, 2), rate, 16))
            throw std::runtime_error ("cannot write the tone");

        qtest::ChildRun::Environment env;
        for (const auto& [k, v] : home.variables())
            env[k] = v;
        env["DISPLAY"] = display.getName().toStdString();
        env["PELVARON_DAW_BRAIN"] = home.home().getChildFile ("no-brain").getFullPathName().toStdString();
        env["PELVARON_DAW_NO_AUTOBRAIN"] = "1";

        qtest::ChildRun app;
        if (! app.start (qtest::appPath(), { folder.getFullPathName().toStdString() }, env))
            throw std::runtime_error ("the program did not start");

        struct Ender
        {
            qtest::ChildRun& app;
            ~Ender()
            {
                if (app.isRunning())
                {
                    app.signal (SIGTERM);
                    app.wait (20000);
                }
            }
        } ender { app };

        if (qtest::x11::waitForWindow (folder.getFileName(), 60000) == 0)
            throw std::runtime_error ("the program's window did not show: " + app.outputSoFar());
        if (! qtest::sleepUntil ([port] { return portTaken (port); }, 30000))
            throw std::runtime_error ("the program's OSC remote did not listen");

        juce::OSCSender osc;
        if (! osc.connect ("127.0.0.1", port))
            throw std::runtime_error ("cannot reach the OSC remote");

        // The program may open the folder's tone as a track of its own: the commands add the rest.
        const auto editFile = folder.getChildFile ("session.tracktionedit");
        Figures f;
        auto savedTracks = [&]
        {
            const auto before = editFile.getLastModificationTime();
            osc.send ("/cmd/session.save");
            qtest::sleepUntil ([&] { return editFile.getLastModificationTime() != before; }, 10000);
            return tracksIn (editFile);
        };
        const int opened = savedTracks();

        const auto add = "{\"path\": " + juce::JSON::toString (tone.getFullPathName()) + ", \"register\": false}";
        for (int t = opened; t < numTracks; ++t)
        {
            osc.send ("/cmd/track.add", add);
            // The remote's thread reads one datagram at a time: the commands are not sent
            // faster than a socket's buffer holds them.
            juce::Thread::sleep (5);
        }

        // Saved again until the edit on disk holds every track.
        qtest::sleepUntil ([&]
        {
            f.tracks = savedTracks();
            return f.tracks >= numTracks;
        }, 120000);

        if (f.tracks != numTracks)
            return f;

        auto measure = [&]
        {
            juce::Thread::sleep ((int) (settleSeconds * 1000.0));
            const auto before = Cpu::of (app.pid());
            const auto wallBefore = juce::Time::getMillisecondCounterHiRes();
            juce::Thread::sleep ((int) (measureSeconds * 1000.0));
            const auto after = Cpu::of (app.pid());
            const auto wall = (juce::Time::getMillisecondCounterHiRes() - wallBefore) / 1000.0;
            return Shares { (after.meter - before.meter) / wall, (after.audio - before.audio) / wall, (after.all - before.all) / wall };
        };

        osc.send ("/transport/seek", 0.0f);
        osc.send ("/transport/play");
        f.hidden = measure();
        osc.send ("/cmd/view.toggle_mixer");
        f.shown = measure();
        f.load = loadAverage();
        f.ran = true;
        return f;
    }

    Figures& figures()
    {
        static Figures f;
        return f;
    }

    void add (const std::string& name, std::function<std::pair<double, double> (const Figures&)> pick)
    {
        benchcmp::Comparison c { name, [] { if (! figures().ran) figures() = run(); }, [] {}, [] {}, 1 };
        c.sameResult = []
        {
            const auto& f = figures();
            auto r = benchcmp::SameResult::agree().figure ("tracks", f.tracks).figure ("load", f.load.empty() ? -1.0 : std::stod (f.load))
                                                  .figure ("process_share_mixer_shown", f.shown.all)
                                                  .figure ("process_share_mixer_hidden", f.hidden.all)
                                                  .figure ("meter_share_mixer_hidden", f.hidden.meter);
            if (! f.ran || f.tracks != numTracks)
                r.differ ("the program did not build its 128 tracks");
            else if (f.shown.audio <= 0.0)
                r.differ ("the program's audio threads did no work: it did not play");
            return r;
        };
        c.measured = [pick] { return pick (figures()); };
        c.unit = "cores";
        c.skipReason = []
        {
            if (! qtest::JackServer::isInstalled())
                return std::string ("jackd is not installed");
            if (! juce::File (qtest::appPath()).existsAsFile())
                return std::string ("the program is not built");
            return std::string();
        };
        benchcmp::add (std::move (c));
    }

    // The meter feed thread beside the sound's threads, with the mixer shown (the goal: under a
    // tenth of a core) and with only the arrangement's track heads showing meters.
    const bool registered = (add ("live_jack_128_tracks_period256_window_meter_share",
                                  [] (const Figures& f) { return std::make_pair (f.shown.meter, f.shown.audio); }),
                             add ("live_jack_128_tracks_period256_window_meter_share_mixer_hidden",
                                  [] (const Figures& f) { return std::make_pair (f.hidden.meter, f.hidden.audio); }),
                             true);
}
