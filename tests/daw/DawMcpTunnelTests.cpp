// The public tunnel against a stand-in zrok2 (tests/app/mcp/zrok2, copied into a temporary
// folder): finding and enabling it, the name reservation, the share and its address, the
// restarts, a share left over from an earlier run, and stopping in the middle of a
// reservation.
#include "daw/remote/McpAuthStore.h"
#include "daw/remote/McpTunnel.h"
#include "tests/support/TestPaths.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

namespace
{
    class DawMcpTunnel : public qtest::TempHomeTest
    {
    protected:
        void SetUp() override
        {
            TempHomeTest::SetUp();
            dir = home().getChildFile ("zrok-standin");
            dir.createDirectory();
            bin = home().getChildFile ("zrok-bin");
            bin.createDirectory();
            ASSERT_TRUE (qtest::sourceDir().getChildFile ("tests/app/mcp/zrok2").copyFileTo (zrok()));
            zrok().setExecutePermission (true);
            zrokHome = home().getChildFile ("zrok-home");
            zrokHome.createDirectory();
            zrokHome.getChildFile ("environment.json").replaceWithText ("{}");

            env.push_back (std::make_unique<qtest::ScopedEnv> ("QUORVEL_REMOTE_MCP_FILE", home().getChildFile ("remote_mcp.json").getFullPathName()));
            env.push_back (std::make_unique<qtest::ScopedEnv> ("QUORVEL_ZROK", zrok().getFullPathName()));
            env.push_back (std::make_unique<qtest::ScopedEnv> ("QUORVEL_ZROK_HOME", zrokHome.getFullPathName()));
            env.push_back (std::make_unique<qtest::ScopedEnv> ("ZROK_STANDIN_DIR", dir.getFullPathName()));
            mcpauth::store().reloadForTests();
            savedPause = mcptunnel::Tunnel::restartPauseMs;
        }

        void TearDown() override
        {
            tunnel().stop();
            mcptunnel::Tunnel::restartPauseMs = savedPause;
            mcpauth::store().reloadForTests();
            env.clear();
            TempHomeTest::TearDown();
        }

        static mcptunnel::Tunnel& tunnel()  { return mcptunnel::shared(); }

        juce::File zrok() const  { return bin.getChildFile ("zrok2"); }

        juce::StringArray calls() const
        {
            juce::StringArray lines;
            lines.addLines (dir.getChildFile ("log").loadFileAsString());
            lines.removeEmptyStrings();
            return lines;
        }

        void script (const juce::String& file, const juce::String& text)  { dir.getChildFile (file).replaceWithText (text, false, false, "\n"); }

        bool waitForState (int state, int timeoutMs = 10000)
        {
            return qtest::sleepUntil ([state] { return tunnel().state() == state; }, timeoutMs);
        }

        static juce::var stored()  { return juce::JSON::parse (mcpauth::Store::file()); }

        static bool gone (pid_t pid)  { return ! juce::File ("/proc/" + juce::String ((int) pid)).exists(); }

        juce::File dir, bin, zrokHome;
        std::vector<std::unique_ptr<qtest::ScopedEnv>> env;
        int savedPause = 5000;
    };
}

TEST_F (DawMcpTunnel, TheFirstStartReservesANameSharesThePortAndGoesOnline)
{
    script ("shares", "online");
    tunnel().start (47615);
    ASSERT_TRUE (waitForState (mcptunnel::online)) << tunnel().message();
    EXPECT_EQ (tunnel().address(), "https://qor.share.example");

    const auto log = calls();
    ASSERT_EQ (log.size(), 2) << log.joinIntoString ("\n");
    ASSERT_TRUE (log[0].startsWith ("create name qor"));
    const auto name = log[0].fromLastOccurrenceOf (" ", false, false);
    EXPECT_EQ (name.length(), 13);
    EXPECT_TRUE (name.substring (3).containsOnly ("0123456789abcdef"));
    EXPECT_EQ (log[1], "share public 127.0.0.1:47615 --headless -n public:" + name);

    EXPECT_EQ (stored()["zrok_name"].toString(), name);
    const int pid = stored()["zrok_pid"];
    EXPECT_EQ (pid, (int) tunnel().childPid());
    EXPECT_GT (pid, 0);

    // The same port again changes nothing; another port stops the old share first.
    tunnel().start (47615);
    EXPECT_EQ ((int) tunnel().childPid(), pid);
    EXPECT_EQ (calls().size(), 2);

    tunnel().start (47616);
    EXPECT_TRUE (gone (pid));
    ASSERT_TRUE (waitForState (mcptunnel::online));
    EXPECT_EQ (calls()[2], "share public 127.0.0.1:47616 --headless -n public:" + name) << "the stored name is reused";

    const auto last = tunnel().childPid();
    tunnel().stop();
    EXPECT_TRUE (gone (last));
    EXPECT_EQ (tunnel().state(), mcptunnel::off);
    EXPECT_EQ (tunnel().address(), "");
    EXPECT_FALSE (stored().hasProperty ("zrok_pid"));
}

TEST_F (DawMcpTunnel, StartsThatEndEarlyGiveTheirStateAndWords)
{
    struct Case
    {
        const char* what;
        juce::String create, shares;
        int state;
        juce::String message;
    };
    const Case cases[] {
        { "three names taken", "2\n2\n2\n", "online", mcptunnel::failed, "zrok could not reserve an address" },
        { "a reservation that fails", "1\n", "online", mcptunnel::failed, "zrok could not reserve an address: reservation said 1" },
        { "an error line", "0\n", "error", mcptunnel::failed, "zrok stopped: " + juce::String::repeatedString ("e", 200) },
    };

    mcptunnel::Tunnel::restartPauseMs = 10;

    for (auto& c : cases)
    {
        mcpauth::store().reloadForTests();
        mcpauth::Store::file().deleteFile();
        dir.deleteRecursively();
        dir.createDirectory();
        script ("create", c.create);
        script ("shares", c.shares);
        tunnel().start (47615);
        EXPECT_TRUE (waitForState (c.state)) << c.what << ": " << tunnel().state();
        qtest::sleepUntil ([] { return ! tunnel().isRunning(); }, 10000);
        EXPECT_EQ (tunnel().message(), c.message) << c.what;
        tunnel().stop();
    }

    EXPECT_EQ (calls().size(), 5) << "the error share was started four times: " << calls().joinIntoString ("\n");
}

TEST_F (DawMcpTunnel, NotInstalledAndNotEnabledStartNothing)
{
    // A relative name is not searched, even with a zrok2 on PATH.
    {
        qtest::ScopedEnv relative ("QUORVEL_ZROK", "zrok2");
        qtest::ScopedEnv path ("PATH", bin.getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", {}));
        EXPECT_EQ (mcptunnel::findZrok(), juce::File());
        tunnel().start (47615);
        EXPECT_EQ (tunnel().state(), mcptunnel::notInstalled);
    }

    // Unset, zrok2 is found on PATH.
    {
        qtest::ScopedEnv unset ("QUORVEL_ZROK", {});
        qtest::ScopedEnv path ("PATH", bin.getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", {}));
        EXPECT_EQ (mcptunnel::findZrok(), zrok());
    }

    zrokHome.getChildFile ("environment.json").deleteFile();
    EXPECT_FALSE (mcptunnel::zrokEnabled());
    tunnel().start (47615);
    EXPECT_EQ (tunnel().state(), mcptunnel::notEnabled);
    EXPECT_FALSE (tunnel().isRunning());
    EXPECT_TRUE (calls().isEmpty()) << "nothing was started";
}

TEST_F (DawMcpTunnel, ASharesRestartsAreCountedAndAnAddressResetsTheCount)
{
    mcptunnel::Tunnel::restartPauseMs = 10;
    {
        auto& store = mcpauth::store();
        std::lock_guard<std::mutex> l (store.mutex);
        store.load();
        store.zrokName = "qor0123456789";
        store.save();
    }

    script ("shares", "exit\nexit\nonline-exit\nexit\n");
    tunnel().start (47615);
    qtest::sleepUntil ([] { return ! tunnel().isRunning(); }, 20000);
    EXPECT_EQ (tunnel().state(), mcptunnel::failed);
    EXPECT_EQ (tunnel().message(), "zrok stopped: share 6 ended");

    const auto log = calls();
    EXPECT_EQ (log.size(), 6) << log.joinIntoString ("\n");
    EXPECT_FALSE (log.joinIntoString ("\n").contains ("create")) << "a stored name skips the reservation";
    EXPECT_EQ (log[0], "share public 127.0.0.1:47615 --headless -n public:qor0123456789");
}

TEST_F (DawMcpTunnel, ALeftOverShareIsEndedOnlyWhenItIsZrok)
{
    script ("shares", "online");
    const auto renamed = home().getChildFile ("old").getChildFile ("zrok2");
    renamed.getParentDirectory().createDirectory();
    ASSERT_TRUE (juce::File ("/bin/sleep").copyFileTo (renamed));
    renamed.setExecutePermission (true);

    struct Case { juce::File program; bool ended; };
    const Case cases[] { { renamed, true }, { juce::File ("/bin/sleep"), false } };

    for (auto& c : cases)
    {
        auto left = mcptunnel::detail::spawn (c.program, { "60" });
        ASSERT_GT (left.pid, 0);
        qtest::sleepUntil ([&] { return mcptunnel::detail::isZrok (left.pid) == c.ended; }, 2000);
        {
            auto& store = mcpauth::store();
            std::lock_guard<std::mutex> l (store.mutex);
            store.load();
            store.zrokPid = (int) left.pid;
            store.save();
        }

        tunnel().start (47615);
        ASSERT_TRUE (waitForState (mcptunnel::online));
        int status = 0;
        const bool exited = ::waitpid (left.pid, &status, WNOHANG) == left.pid;
        EXPECT_EQ (exited, c.ended) << c.program.getFullPathName();
        tunnel().stop();

        if (! exited)
            mcptunnel::detail::end (left, 2000);
        else
            ::close (left.fd);
    }
}

TEST_F (DawMcpTunnel, StopDuringAReservationReturnsPromptly)
{
    script ("create", "hang\n");
    tunnel().start (47615);
    ASSERT_TRUE (qtest::sleepUntil ([] { return tunnel().childPid() > 0; }, 5000));
    const auto reserving = tunnel().childPid();
    const auto started = juce::Time::getMillisecondCounter();
    tunnel().stop();
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 3000u);
    EXPECT_TRUE (gone (reserving));
    EXPECT_EQ (tunnel().state(), mcptunnel::off);
}

TEST_F (DawMcpTunnel, OutputLinesGiveTheAddressAndTheLastWords)
{
    using mcptunnel::detail::addressIn;
    using mcptunnel::detail::lastWords;

    struct Case { juce::String line, address; };
    const Case cases[] {
        { R"({"msg":"access your share at the following endpoints:\n https://abc.share.example"})", "https://abc.share.example" },
        { "the following endpoints: \n abc.example:443\nmore", "https://abc.example:443" },
        { R"({"msg":"the following endpoints:\n https://abc.example/path"})", "" },
        { R"({"msg":"the following endpoints:\n a b"})", "" },
        { R"({"msg":"nothing here endpoints:\n abc"})", "" },
        { R"({"error":"the following endpoints:\n abc"})", "" },
    };

    for (auto& c : cases)
        EXPECT_EQ (addressIn (c.line), c.address) << c.line;

    EXPECT_EQ (lastWords (R"({"msg":" hello ","error":"x"})"), "hello");
    EXPECT_EQ (lastWords (R"({"error":"bad"})"), "bad");
    EXPECT_EQ (lastWords ("  plain words  "), "plain words");
    EXPECT_EQ (lastWords (juce::String::repeatedString ("w", 300)).length(), 200);
}
