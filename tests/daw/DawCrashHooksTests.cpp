// The crash reporter's hooks into the engine: a bus error inside the engine's guarded read
// of a mapped file goes back to the read instead of ending the process, and the hosted
// plug-in running on the faulting thread can be named.
#include "daw/app/CrashReporter.h"
#include "daw/session/DawCrashHooks.h"
#include "engine/io/MappedReadGuard.h"
#include "engine/io/PluginMarks.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginManager.h"
#include "tests/support/GtestFixtures.h"

#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace te = tracktion::engine;

namespace crash_hooks_tests
{
    /** Two pages of a file mapped read-only, the second filled with 7; the file is then cut
        to its first page, so reading the second raises SIGBUS. */
    struct CutMapping
    {
        explicit CutMapping (const juce::File& f) : page ((size_t) ::sysconf (_SC_PAGESIZE))
        {
            juce::MemoryBlock bytes (2 * page, true);
            std::memset (static_cast<char*> (bytes.getData()) + page, 7, page);
            f.replaceWithData (bytes.getData(), bytes.getSize());
            auto fd = ::open (f.getFullPathName().toRawUTF8(), O_RDONLY);
            base = static_cast<const char*> (::mmap (nullptr, 2 * page, PROT_READ, MAP_SHARED, fd, 0));
            ::close (fd);
            cutOk = ::truncate (f.getFullPathName().toRawUTF8(), (off_t) page) == 0;
        }

        ~CutMapping()   { ::munmap (const_cast<char*> (base), 2 * page); }

        char read (int pageIndex) const { return *static_cast<const volatile char*> (base + (size_t) pageIndex * page); }

        size_t page;
        const char* base = nullptr;
        bool cutOk = false;
    };

    /** Runs in a child with the crash reporter installed as the SIGBUS handler; exits 0 when
        two guarded reads of the lost page each came back as failed reads and a guarded read
        of the kept page still works; exits 6 when the reads instead ran to their end and
        found zeros (the crash reporter's own lost-file-map guard answered them). */
    [[noreturn]] inline void childReadsTheLostPage (const juce::File& file, bool wired)
    {
        ::freopen ("/dev/null", "w", stderr);
        crashreport::install ("9.9.9", {});
        if (wired)
            dawsession::wireCrashHooks();
        else
            crashreport::g_jumpIfGuardedRead = nullptr;

        if (te::mapped_read_guard::isInstalled())
            ::_exit (3);    // the engine's own handler would answer first: not the path under test

        CutMapping mapping (file);
        if (! mapping.cutOk)
            ::_exit (4);

        char lost = 1, kept = 1;
        // The second fault on the thread shows that SIGBUS is not left blocked by the first jump.
        const bool first = te::mapped_read_guard::run ([&] { lost = mapping.read (1); });
        const bool second = te::mapped_read_guard::run ([&] { lost = mapping.read (1); });
        const bool keptRead = te::mapped_read_guard::run ([&] { kept = mapping.read (0); });
        if (first && second && keptRead && lost == 0 && kept == 0)
            ::_exit (6);
        ::_exit (! first && ! second && keptRead && lost == 1 && kept == 0 ? 0 : 5);
    }

    struct TestHostedPlugin : public te::Plugin, public te::PluginMarks
    {
        static constexpr const char* xmlTypeName = "qorTestCrashHooked";
        explicit TestHostedPlugin (te::PluginCreationInfo info) : te::Plugin (info), te::PluginMarks (static_cast<te::Plugin&> (*this)) {}
        juce::String getName() const override     { return state[te::IDs::name].toString(); }
        juce::String getPluginType() override     { return xmlTypeName; }
    };
}

using namespace crash_hooks_tests;

class DawCrashHooks : public qtest::TempHomeTest {};

TEST_F (DawCrashHooks, BusErrorInAGuardedReadReturnsToTheReadThroughTheCrashReporter)
{
    EXPECT_TRUE (dawsession::g_guardedReadJumpWired);
    EXPECT_NE (crashreport::g_jumpIfGuardedRead, nullptr) << "wired while statics were initialised";

    // Without the hook the read is not abandoned; the lost-file-map guard answers it with zeros.
    struct Case { bool wired; int exitCode; };
    for (auto c : { Case { true, 0 }, Case { false, 6 } })
    {
        auto file = home().getChildFile (c.wired ? "wired.bin" : "unwired.bin");
        auto reportsBefore = crashreport::reportDir().findChildFiles (juce::File::findFiles, false, "crash-*.log").size();

        auto pid = ::fork();
        ASSERT_GE (pid, 0);
        if (pid == 0)
            childReadsTheLostPage (file, c.wired);

        int status = 0;
        ::waitpid (pid, &status, 0);
        auto reports = crashreport::reportDir().findChildFiles (juce::File::findFiles, false, "crash-*.log").size();

        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == c.exitCode)
            << "exit " << (WIFEXITED (status) ? WEXITSTATUS (status) : -1) << ", signal " << (WIFSIGNALED (status) ? WTERMSIG (status) : 0);
        EXPECT_EQ (reports, reportsBefore) << "a lost mapped page is no crash";
    }
}

TEST_F (DawCrashHooks, HostedPluginHookNamesThePluginMarkedOnThisThread)
{
    EXPECT_TRUE (dawsession::g_hostedPluginOnThreadWired);
    ASSERT_NE (crashreport::g_hostedPluginOnThread, nullptr);

    te::Engine engine ("QuorvelCrashHooks");
    engine.getPluginManager().createBuiltInType<TestHostedPlugin>();
    juce::ValueTree track (te::IDs::TRACK);
    track.setProperty (te::IDs::name, "Keys", nullptr);
    track.appendChild (juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, TestHostedPlugin::xmlTypeName, nullptr)
                                                        .setProperty (te::IDs::name, "Organ", nullptr), nullptr);
    juce::ValueTree editState (te::IDs::EDIT);
    editState.appendChild (track, nullptr);
    auto edit = te::Edit::createEdit ({ engine, editState, te::ProjectItemID (1, 1) });
    auto* plugin = dynamic_cast<TestHostedPlugin*> (te::getAudioTracks (*edit)[0]->pluginList[0]);
    ASSERT_NE (plugin, nullptr);
    plugin->noteNamesForCrashReport();

    unsigned long long id = 0;
    const char* name = nullptr;
    const char* trackName = nullptr;
    EXPECT_FALSE (crashreport::g_hostedPluginOnThread (id, name, trackName)) << "no plug-in runs here yet";

    {
        te::PluginMarks::ScopedOnThisThread running (*plugin);
        ASSERT_TRUE (crashreport::g_hostedPluginOnThread (id, name, trackName));
        EXPECT_EQ (id, (unsigned long long) reinterpret_cast<std::uintptr_t> (static_cast<te::Plugin*> (plugin)));
        EXPECT_STREQ (name, "Organ");
        EXPECT_STREQ (trackName, "Keys");
    }

    EXPECT_FALSE (crashreport::g_hostedPluginOnThread (id, name, trackName)) << "the mark ends with the call";
}
