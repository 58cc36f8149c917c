// A lost file read inside a hosted plug-in's code is pinned on that plug-in: the thread is
// marked while the engine runs the plug-in, and a bus-error handler can read the mark.
#include "HostedPluginTestSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

using namespace hosted_test;

namespace hosted_marks_tests
{
    /** What the child's bus-error handler saw, written whole to a pipe. */
    struct Seen
    {
        int marked = 0;
        unsigned long long identity = 0;
        char pluginName[te::PluginMarks::nameBufferSize] = {};
        char trackName[te::PluginMarks::nameBufferSize] = {};
    };

    int reportFd = -1;

    void reportMarkAndExit (int, siginfo_t*, void*)
    {
        Seen seen;
        const char* name = nullptr;
        const char* trackName = nullptr;
        seen.marked = te::PluginMarks::describeOnThisThread (seen.identity, name, trackName) ? 1 : 0;
        if (seen.marked)
        {
            std::memcpy (seen.pluginName, name, sizeof (seen.pluginName));
            std::memcpy (seen.trackName, trackName, sizeof (seen.trackName));
        }
        [[maybe_unused]] auto written = ::write (reportFd, &seen, sizeof (seen));
        ::_exit (0);
    }

    inline void setMapFile (te::ExternalPlugin& p, const juce::File& f)
    {
        changeOwnState (p, [&] (juce::XmlElement& x) { x.setAttribute ("mapFile", f.getFullPathName()); });
    }
}

using namespace hosted_marks_tests;

class EngineHostedPluginMarks : public HostedTest {};

TEST_F (EngineHostedPluginMarks, ABusErrorInPluginCodeNamesThePluginAndItsTrack)
{
    track().setName ("Keys");
    auto* crash = host (*edit, track(), testPlugin ("QTestCrash"));
    ASSERT_NE (crash, nullptr);
    ASSERT_NE (crash->getAudioPluginInstance(), nullptr);

    auto data = home().getChildFile ("mapped.bin");
    juce::MemoryBlock bytes (1 << 16, true);
    ASSERT_TRUE (data.replaceWithData (bytes.getData(), bytes.getSize()));
    setMapFile (*crash, data);
    paramNamed (*crash, "Fault")->setParameter (1.0f, juce::sendNotificationSync);    // "map"

    crash->baseClassInitialise ({ te::TimePosition(), rate, 512 });
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    te::PluginRenderContext rc;
    rc.destBuffer = &block;
    rc.bufferNumSamples = 512;
    crash->applyToBuffer (rc);    // the whole file reads while it is there

    int fds[2];
    ASSERT_EQ (::pipe (fds), 0);
    auto pid = ::fork();
    ASSERT_GE (pid, 0);

    if (pid == 0)
    {
        ::close (fds[0]);
        reportFd = fds[1];

        // Outside plug-in calls nothing is marked.
        unsigned long long id = 0;
        const char* n = nullptr;
        const char* t = nullptr;
        if (te::PluginMarks::describeOnThisThread (id, n, t))
            ::_exit (2);

        struct sigaction sa {};
        sa.sa_sigaction = reportMarkAndExit;
        sa.sa_flags = SA_SIGINFO;
        sigemptyset (&sa.sa_mask);
        sigaction (SIGBUS, &sa, nullptr);

        auto fd = ::open (data.getFullPathName().toRawUTF8(), O_WRONLY);
        if (fd < 0 || ::ftruncate (fd, 0) != 0)
            ::_exit (3);
        ::close (fd);

        crash->applyToBuffer (rc);
        ::_exit (4);    // no bus error
    }

    ::close (fds[1]);
    Seen seen;
    auto got = ::read (fds[0], &seen, sizeof (seen));
    ::close (fds[0]);
    int status = 0;
    ::waitpid (pid, &status, 0);

    ASSERT_TRUE (WIFEXITED (status)) << "the child ended by signal " << WTERMSIG (status);
    ASSERT_EQ (WEXITSTATUS (status), 0) << "2: marked outside plug-in calls, 3: truncation failed, 4: no bus error";
    ASSERT_EQ (got, (ssize_t) sizeof (seen));
    EXPECT_EQ (seen.marked, 1);
    EXPECT_EQ (seen.identity, (unsigned long long) reinterpret_cast<std::uintptr_t> (static_cast<te::Plugin*> (crash)));
    EXPECT_STREQ (seen.pluginName, "QTestCrash");
    EXPECT_STREQ (seen.trackName, "Keys");

    // This process's mapping now lies past the file's end: the plug-in must not read it again.
    crash->baseClassDeinitialise();
    paramNamed (*crash, "Fault")->setParameter (0.0f, juce::sendNotificationSync);
}
