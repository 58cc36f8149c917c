// A project left alone after eight stems were dropped on it: the session window on the
// stand-in brain of the source tree (the program's default brain), the stems made so that the
// readout stays unsure of their tempo and key (noise beds), dropped, registered and read out.
// Once that has settled, the CPU time of the window's process and of the brain's together
// over 10 s of wall time, as a share of one core, and the requests the brain received in
// that time (none are owed: nothing changed).
#include "bench/BenchMessageLoop.h"
#include "bench/Compare.h"
#include "daw/agent/SharedBrain.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "tests/support/ChildRun.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestPaths.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace idle_after_drop_bench
{
    namespace te = tracktion::engine;

    // stemCount has to agree with the range(8) in the script below, which does not read it.
    constexpr int stemCount = 8, settleMs = 3000, measureMs = 10000;
    // Defined above the registration at the end of this namespace, which copies it during static
    // initialisation.
    const std::string name = "idle_after_drop_8_stems_cpu_share";

    // Takes the folder of the signals module and the output folder as arguments. The names "Bed
    // 1.wav" to "Bed 8.wav" are the ones setUp drops. Each stem has its own seed, so the stems
    // differ from one another.
    const char* const makeStems = R"(
import sys, os
sys.path.insert(0, sys.argv[1])
import signals as S
for k in range(8):
    S.write(os.path.join(sys.argv[2], "Bed %d.wav" % (k + 1)), S.pinkish(20, seed=k + 1) * 0.2)
)";

    struct Session
    {
        std::unique_ptr<qtest::ScopedTempHome> home;
        std::unique_ptr<qtest::ScopedEnv> brainPath, recordPath;
        std::unique_ptr<DawComponent> w;
        juce::File record;
        int requestsInTurn = 0;
    };

    // One session for all the callbacks, which are plain functions or capture nothing.
    Session& session()
    {
        static Session s;
        return s;
    }

    /** CPU time in ms of this process (every thread) and of the brain's. */
    double cpuMs()
    {
        // RUSAGE_SELF leaves out other processes, so the brain's time has to be read from /proc
        // and added.
        rusage u {};
        ::getrusage (RUSAGE_SELF, &u);
        double ms = (double) (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (double) (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;

        if (auto* process = SharedBrain::instance().getProcess(); process != nullptr && process->getPid() > 0)
        {
            // utime and stime are the 14th and 15th fields, after the name in parentheses.
            const auto stat = juce::File ("/proc/" + juce::String (process->getPid()) + "/stat").loadFileAsString();
            // The name may itself hold spaces or parentheses, so the split starts after the last
            // ")". Field 3 is then index 0, which puts utime at 11 and stime at 12. The space
            // after the parenthesis would give an empty first entry and shift both by one, hence
            // the removal.
            juce::StringArray fields;
            fields.addTokens (stat.fromLastOccurrenceOf (")", false, false), " ", {});
            fields.removeEmptyStrings();

            // Without a readable stat file there are too few fields and nothing is added. The
            // values are clock ticks: at 100 per second, 30 ticks are 300 ms.
            if (fields.size() > 12)
                ms += (fields[11].getDoubleValue() + fields[12].getDoubleValue()) * 1000.0 / (double) ::sysconf (_SC_CLK_TCK);
        }

        return ms;
    }

    // Counts the whole record since setUp, taking only lines with a "method". measure uses the
    // difference of two counts.
    int requestsSoFar()
    {
        int n = 0;

        for (const auto& line : qtest::standInReceived (session().record))
            n += line.hasProperty ("method") ? 1 : 0;

        return n;
    }

    void setUp()
    {
        auto& s = session();
        s.home = std::make_unique<qtest::ScopedTempHome>();
        // Any brain already there is dropped, and both variables are set before the window exists,
        // so that a brain started for it inherits them.
        SharedBrain::instance().discard();
        s.record = s.home->home().getChildFile ("received.jsonl");
        s.brainPath = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_BRAIN", qtest::standInBrain().getFullPathName());
        s.recordPath = std::make_unique<qtest::ScopedEnv> ("PELVARON_STANDIN_RECORD", s.record.getFullPathName());

        const auto sounds = s.home->home().getChildFile ("sounds");
        sounds.createDirectory();
        const auto made = qtest::ChildRun::run ("/usr/bin/python3", { "-c", makeStems,
                                                qtest::sourceDir().getChildFile ("tools/brain/tests").getFullPathName().toStdString(),
                                                sounds.getFullPathName().toStdString() }, {}, 300000);

        if (made.exitCode != 0)
            throw std::runtime_error ("the stems could not be made: " + made.err);

        auto folder = s.home->home().getChildFile ("Idle");
        folder.createDirectory();
        s.w = std::make_unique<DawComponent> (folder);

        // Waits out the readout of the empty project, so that it cannot be mistaken for the one
        // the drop causes.
        if (! qtest::pumpUntil ([&s] { return s.w->getEdit() != nullptr && s.w->autoReadoutTicks < 0 && ! s.w->runThread.isThreadRunning(); },
                                120000))
            throw std::runtime_error ("the window's first readout did not come");

        for (int k = 0; k < stemCount; ++k)
            s.w->dropAudioClip (sounds.getChildFile ("Bed " + juce::String (k + 1) + ".wav"), {}, 2.0 * k, false, false, nullptr);

        // The queue is read under its lock. An empty queue and an idle thread would also be true
        // before the work began, so the eight import requests must have been received as well.
        const auto settled = [&s]
        {
            const juce::ScopedLock sl (s.w->registerLock);
            return s.w->registerQueue.isEmpty() && ! s.w->runThread.isThreadRunning() && s.w->autoReadoutTicks < 0
                && qtest::standInRequests (s.record, "import").size() >= stemCount;
        };

        if (! qtest::pumpUntil (settled, 300000))
            throw std::runtime_error ("the drop's registrations and readout did not end");

        benchloop::runLoopFor (settleMs);
    }

    std::pair<double, double> measure()
    {
        // The record is read before the first CPU reading and again after the last, which keeps
        // the cost of parsing it out of the measured share.
        const auto requests0 = requestsSoFar();
        const auto cpu0 = cpuMs(), wall0 = benchloop::wallMs();
        benchloop::runLoopFor (measureMs);
        const auto cpu = cpuMs() - cpu0, wall = benchloop::wallMs() - wall0;
        session().requestsInTurn = requestsSoFar() - requests0;
        return { cpu, wall };
    }

    // The window is retired before the brain it uses is discarded, and the home goes last because
    // the record and the project lie in it. The window is null if setUp failed early.
    void tearDown()
    {
        auto& s = session();

        if (s.w != nullptr)
            DawComponent::retire (s.w);

        SharedBrain::instance().discard();
        s.recordPath.reset();
        s.brainPath.reset();
        s.home.reset();
    }

    benchcmp::Comparison comparison()
    {
        // Both timed bodies are empty: the CPU and wall times come from measure instead.
        benchcmp::Comparison c { name, setUp, [] {}, [] {}, 1 };
        c.turnsInSlices = measure;
        c.tearDown = tearDown;
        c.budgetOnly = "the window's and the brain's CPU time against the wall time (one core), goal under 0.03";
        c.sameResult = []
        {
            auto& s = session();
            auto r = benchcmp::SameResult::agree();
            r.figure ("tracks", (double) te::getAudioTracks (*s.w->getEdit()).size());
            r.figure ("imports", (double) qtest::standInRequests (s.record, "import").size());

            // With no brain, cpuMs would count the window alone and the share would look too low.
            if (SharedBrain::instance().getProcess() == nullptr)
                r.differ ("the window has no brain");

            return r;
        };
        c.figures = [] (double processMs, double wall)
        {
            // The share is CPU time over wall time: 300 ms in 10000 ms gives 0.03, the goal's
            // limit.
            std::printf ("%s %.4f\n%s.brain_requests %d\n", name.c_str(), processMs / wall, name.c_str(), session().requestsInTurn);
            std::fflush (stdout);
        };
        return c;
    }

    const bool registered = benchcmp::add (comparison());
}
