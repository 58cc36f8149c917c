/*
 * Checks how an update is found, offered and reported afterwards. Parsing and address rules are
 * called directly, and the fetch tests use real files and sockets on the local machine. The
 * remaining tests go through a host whose messages are collected in asked, with the user's button
 * presses queued in answers. The file update.result links one attempt to the next: it decides
 * whether a build is offered again by itself and whether the user still has to be told of a
 * failure.
 */
#include "tests/daw/DawUpdateSupport.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace update_test;

namespace
{
    // Joins the parts without escaping, so the strings must already be valid inside JSON quotes.
    // The build is a var written by JSON::toString and could therefore be of another type. Extra
    // fields go before the closing brace and must bring their own leading comma.
    juce::String appcastText (const juce::String& product, const juce::var& build, const juce::String& url,
                              const juce::String& sha, const juce::String& extra = {})
    {
        return "{\"product\":\"" + product + "\",\"version\":\"0.19.8\",\"build\":" + juce::JSON::toString (build)
             + ",\"url\":\"" + url + "\",\"sha256\":\"" + sha + "\",\"notes\":\"Faster.\"" + extra + "}";
    }

    // Two digits 32 times make 64, the length of a SHA-256 in hex. It need not match a real
    // archive, because these tests stop before a download.
    const juce::String goodSha = juce::String::repeatedString ("ab", 32);
}

TEST (DawUpdateCheck, AppcastEntriesAreValidatedFieldByField)
{
    struct Case { juce::String text; bool accepted; const char* why; };
    // Each refused object differs from the good entry in one field, so a failing row points at one
    // rule. The scheme and the digest may be in either case, but the product must match exactly.
    const Case cases[] = {
        { appcastText ("quorvel-daw", 1964, "https://x/a.zip", goodSha), true, "a good entry" },
        { appcastText ("Quorvel-daw", 1964, "https://x/a.zip", goodSha), false, "product differs in case" },
        { appcastText ("quorvel-daw", 1964, "https://x/a.zip", goodSha.substring (1)), false, "63 digits" },
        { appcastText ("quorvel-daw", 1964, "https://x/a.zip", goodSha + "a"), false, "65 digits" },
        { appcastText ("quorvel-daw", 1964, "https://x/a.zip", "g" + goodSha.substring (1)), false, "a 'g'" },
        { appcastText ("quorvel-daw", 1964, "https://x/a.zip", goodSha.toUpperCase()), true, "upper-case digits" },
        { appcastText ("quorvel-daw", 0, "https://x/a.zip", goodSha), false, "build 0" },
        { appcastText ("quorvel-daw", 1964, "ftp://x/a.zip", goodSha), false, "an ftp url" },
        { appcastText ("quorvel-daw", 1964, "HTTPS://x/a.zip", goodSha), true, "scheme in another case" },
        { appcastText ("quorvel-daw", 1964, "file:///a.zip", goodSha), true, "a local archive" },
        { "[1, 2]", false, "not an object" },
        { "", false, "nothing" },
    };

    for (auto& c : cases)
        EXPECT_EQ (qupdate::parseAppcast (c.text).has_value(), c.accepted) << c.why;

    // The reader does not insist on a signature, as the good entry above has none. The 128 digits
    // given here must come back unchanged; whether they fit the build is decided when installation
    // begins.
    auto info = qupdate::parseAppcast (appcastText ("quorvel-daw", 1964, "https://x/a.zip", goodSha,
                                                    ",\"signature\":\"" + juce::String::repeatedString ("0F", 64) + "\""));
    ASSERT_TRUE (info.has_value());
    EXPECT_EQ (info->version, "0.19.8");
    EXPECT_EQ (info->build, 1964);
    EXPECT_EQ (info->notes, "Faster.");
    EXPECT_EQ (info->signature, juce::String::repeatedString ("0F", 64)) << "carried as given";
    EXPECT_FALSE (info->localFeed) << "the reader leaves it to the check";
}

TEST (DawUpdateCheck, ChannelRuleAndFeedAddress)
{
    struct Case { const char* feed; const char* archive; bool allowed; };
    for (auto& c : { Case { "https://f/appcast.json", "https://a/x.zip", true },
                     Case { "https://f/appcast.json", "file:///x.zip", false },
                     Case { "file:///f.json", "file:///x.zip", true },
                     Case { "FILE:///f.json", "file:///x.zip", true },
                     Case { "file:///f.json", "https://a/x.zip", true },
                     Case { "file:///f.json", "ftp://a/x.zip", false } })
        EXPECT_EQ (qupdate::channelAllowsUpdateUrl (c.feed, c.archive), c.allowed) << c.feed << " -> " << c.archive;

    qtest::ScopedTempHome temp;
    auto existing = temp.home().getChildFile ("feed.json");
    writeLf (existing, "{}");

    EXPECT_FALSE (qupdate::bakedDefaultUsable (""));
    EXPECT_FALSE (qupdate::bakedDefaultUsable ("file://" + temp.home().getChildFile ("none.json").getFullPathName()));
    EXPECT_TRUE (qupdate::bakedDefaultUsable ("file://" + existing.getFullPathName()));
    EXPECT_TRUE (qupdate::bakedDefaultUsable ("https://x"));

    {
        // A variable that is set but empty counts as unset: the baked address is used if there is
        // one, otherwise the default. The braces end this setting before the next block sets the
        // same variable.
        qtest::ScopedEnv unsetLike ("QUORVEL_UPDATE_URL", "");
        EXPECT_EQ (qupdate::feedUrl (qupdate::defaultFeedUrl(), {}), "https://quorvel.app/v1/updates/daw/appcast.json");
        EXPECT_EQ (qupdate::feedUrl ("https://d", "https://baked"), "https://baked");
    }
    {
        qtest::ScopedEnv set ("QUORVEL_UPDATE_URL", "file:///somewhere.json");
        EXPECT_EQ (qupdate::feedUrl ("https://d", "https://baked"), "file:///somewhere.json");
    }
}

class DawUpdateFetch : public qtest::TempHomeTest {};

TEST_F (DawUpdateFetch, OnlyLocalFilesAndCheckedHttpsAreRead)
{
    auto feed = home().getChildFile ("appcast.json");
    // This is not a complete entry and need not be one, since fetchText() returns the raw text and
    // parses nothing.
    writeLf (feed, "{\"product\":\"quorvel-daw\"}");

    EXPECT_EQ (qupdate::fetchText ("file://" + feed.getFullPathName()), feed.loadFileAsString());
    EXPECT_TRUE (qupdate::fetchText ("FILE://" + feed.getFullPathName()).isEmpty()) << "only exactly file:// reads a file";

    // A plain http address is never asked: the listening server gets no connection.
    juce::StreamingSocket listener;
    // Port 0 lets the system choose a free port, which is then read back, so the test does not
    // depend on a fixed number.
    ASSERT_TRUE (listener.createListener (0, "127.0.0.1"));
    const auto port = listener.getBoundPort();
    std::atomic<bool> connected { false };
    std::thread watcher ([&]
    {
        // The wait ends after 1.5 seconds, so join() returns even when, as expected, nobody
        // connects. A result of 1 means a connection is pending, and accepting it will not block.
        if (listener.waitUntilReady (true, 1500) == 1)
            if (std::unique_ptr<juce::StreamingSocket> c { listener.waitForNextConnection() })
                connected = true;
    });
    EXPECT_TRUE (qupdate::fetchText ("http://127.0.0.1:" + juce::String (port) + "/appcast.json").isEmpty());
    // The flag is read after the join, because until the watcher has ended a late connection could
    // still set it.
    watcher.join();
    EXPECT_FALSE (connected.load());
    listener.close();

    // A closed port answers nothing, well inside the connection time-out.
    juce::StreamingSocket probe;
    // Opening and closing a listener yields a port number on which nothing listens any more. The
    // request below uses https so that it gets past the scheme rule and fails at the connection.
    ASSERT_TRUE (probe.createListener (0, "127.0.0.1"));
    const auto closedPort = probe.getBoundPort();
    probe.close();
    auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (qupdate::fetchText ("https://127.0.0.1:" + juce::String (closedPort) + "/appcast.json").isEmpty());
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 10000.0);
}

TEST_F (DawUpdateFetch, AnHttpsFeedWithASelfSignedCertificateReadsNothing)
{
    auto cert = home().getChildFile ("cert.pem"), key = home().getChildFile ("key.pem");
    // The certificate vouches for itself, and no authority stands behind it. With -nodes the key
    // has no password, so the server can start without asking for one.
    auto made = qtest::ChildRun::run ("/usr/bin/openssl", { "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                                                   "-subj", "/CN=127.0.0.1", "-keyout", key.getFullPathName().toStdString(),
                                                   "-out", cert.getFullPathName().toStdString() });
    if (! made.started || made.exitCode != 0)
        GTEST_SKIP() << "openssl (Debian package openssl) is needed to make the test certificate";

    juce::StreamingSocket probe;
    ASSERT_TRUE (probe.createListener (0, "127.0.0.1"));
    const auto port = probe.getBoundPort();
    probe.close();

    qtest::ChildRun server;
    // With -www the server sends a page to a client that completes the handshake, so an empty
    // result below does not come from a server with nothing to say.
    ASSERT_TRUE (server.start ("/usr/bin/openssl", { "s_server", "-accept", "127.0.0.1:" + std::to_string (port),
                                            "-cert", cert.getFullPathName().toStdString(),
                                            "-key", key.getFullPathName().toStdString(), "-www", "-quiet" }));
    // Waits until the server accepts connections. Without this, a refused connection would also
    // give an empty text, and the test would pass without a certificate having been looked at.
    ASSERT_TRUE (qtest::pumpUntil ([&]
    {
        juce::StreamingSocket s;
        return s.connect ("127.0.0.1", port, 200);
    }, 10000));

    EXPECT_TRUE (qupdate::fetchText ("https://127.0.0.1:" + juce::String (port) + "/appcast.json").isEmpty())
        << "certificate checks stay on";
    server.signal (SIGTERM);
    server.wait (5000);
}

//==============================================================================
TEST_F (DawUpdateTest, TheCheckAnswersInteractiveAndAutomaticChecksApart)
{
    // The same version and build that the host runs, as the message below shows, so there is
    // nothing newer to offer.
    qupdate::Info same;
    same.version = "0.19.7";
    same.build = 1963;

    qupdate::handleCheckResult (host, true, "https://feed", same);
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (lastTitle(), "Check for Updates");
    EXPECT_EQ (lastText(), juce::String::fromUTF8 ("You're up to date \xe2\x80\x94 Quorvel 0.19.7 (1963)."));

    // No entry at all stands for a failed check. The message names the feed address so the user
    // can see what was tried.
    qupdate::handleCheckResult (host, true, "https://feed/appcast.json", std::nullopt);
    EXPECT_EQ (lastText(), "Couldn't reach the update channel.\n\nhttps://feed/appcast.json");

    asked.clear();
    qupdate::handleCheckResult (host, false, "https://feed", same);
    qupdate::handleCheckResult (host, false, "https://feed", std::nullopt);
    EXPECT_TRUE (asked.empty()) << "the automatic check only offers";

    qupdate::Info newer = same;
    newer.version = "0.19.8";
    newer.build = 1964;
    // A copy keeps the flag out of the other cases, while its callbacks still record into asked.
    auto buildTree = host;
    buildTree.buildTree = true;
    qupdate::handleCheckResult (buildTree, true, "https://feed", newer);
    EXPECT_EQ (lastText(), "Build 1964 is on the channel, but this is a dev build-tree copy. Updates install only into "
                           "the installed app (launch it with quorvel-beta).");
    asked.clear();
    qupdate::handleCheckResult (buildTree, false, "https://feed", newer);
    EXPECT_TRUE (asked.empty());

    // An interactive check with a newer build would normally speak up, so the silence here can be
    // put down to alive() answering false.
    auto gone = host;
    gone.alive = [] { return false; };
    qupdate::handleCheckResult (gone, true, "https://feed", newer);
    EXPECT_TRUE (asked.empty()) << "no application, nothing shown";
}

TEST_F (DawUpdateTest, TheOfferAndABuildThatFailedBefore)
{
    qupdate::Info newer;
    newer.version = "0.19.8";
    newer.build = 1964;
    newer.notes = "Faster.";

    auto result = qupdate::stateDir().getChildFile ("update.result");
    qupdate::stateDir().createDirectory();
    // The lines are the outcome, the build and the reason. The build is the one offered next,
    // which is what holds the automatic check back.
    writeLf (result, "failed\n1964\nthe new build did not start, so the previous one was put back\n");

    qupdate::handleCheckResult (host, false, "https://feed", newer);
    EXPECT_TRUE (asked.empty()) << "a build whose installation failed is not offered again by itself";

    // The answer 0 stands for Later. The interactive check makes the offer in spite of the
    // recorded failure, because the user asked for it.
    answers = { 0 };  // Later
    qupdate::handleCheckResult (host, true, "https://feed", newer);
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (lastTitle(), "Update available");
    EXPECT_EQ (lastText(), juce::String::fromUTF8 ("Quorvel 0.19.8 (1964) is available \xe2\x80\x94 you're on 0.19.7 (1963).\n\nFaster."));
    ASSERT_EQ (asked.back().shown.buttons.size(), 2u);
    EXPECT_EQ (asked.back().shown.buttons[0].text, "Install & Relaunch");
    EXPECT_EQ (asked.back().shown.buttons[0].result, 1);
    EXPECT_EQ (asked.back().shown.buttons[0].key, dawalerts::Key::returnKey);
    EXPECT_EQ (asked.back().shown.buttons[1].text, "Later");
    EXPECT_EQ (asked.back().shown.buttons[1].key, dawalerts::Key::escapeKey);
    EXPECT_TRUE (exportQuestions.isEmpty()) << "Later changes nothing";
    EXPECT_TRUE (reviews.empty());

    // Build 1965 is not the one recorded as failed, so even the automatic check offers it. The
    // list was not cleared, hence the count of 2.
    newer.build = 1965;
    newer.notes = {};
    answers = { 0 };
    qupdate::handleCheckResult (host, false, "https://feed", newer);
    ASSERT_EQ (asked.size(), 2u);
    EXPECT_EQ (lastText(), juce::String::fromUTF8 ("Quorvel 0.19.8 (1965) is available \xe2\x80\x94 you're on 0.19.7 (1963)."))
        << "a newer build is offered again; empty notes add nothing";
}

TEST_F (DawUpdateTest, TheOutcomeFileIsReadToldOnceAndKept)
{
    auto file = qupdate::stateDir().getChildFile ("update.result");
    qupdate::stateDir().createDirectory();

    struct Case { const char* text; bool present, ok, told; juce::int64 build; const char* reason; };
    // The optional fourth line marks an outcome the user has already seen. An empty build line
    // reads as 0, and an unknown first word makes the whole outcome absent, so its 1964 is not
    // taken over either.
    for (auto& c : { Case { "ok\n1964\n\n", true, true, false, 1964, "" },
                     Case { "failed\r\n1964\r\nbad zip\r\n", true, false, false, 1964, "bad zip" },
                     Case { "failed\n\n\n", true, false, false, 0, "" },
                     Case { "failed\n1964\nx\ntold\n", true, false, true, 1964, "x" },
                     Case { "maybe\n1964\n", false, false, false, 0, "" } })
    {
        // Writes the bytes as they are. By default replaceWithText() would turn each \n into \r\n,
        // and the rows would no longer differ in their line ends.
        file.replaceWithData (c.text, std::strlen (c.text));
        auto o = qupdate::readOutcome (file);
        EXPECT_EQ (o.present, c.present) << c.text;
        EXPECT_EQ (o.ok, c.ok) << c.text;
        EXPECT_EQ (o.told, c.told) << c.text;
        EXPECT_EQ (o.build, c.build) << c.text;
        EXPECT_EQ (o.reason, c.reason) << c.text;
    }
    EXPECT_FALSE (qupdate::readOutcome (file.getSiblingFile ("none")).present);

    // With neither a build nor a reason in the file, the notice leaves out the number and says
    // that the installer gave no reason.
    writeLf (file, "failed\n\n\n");
    EXPECT_TRUE (qupdate::outcomeNotice (qupdate::readOutcome (file), "0.19.7 (1963)")
                     .startsWith ("The update was not installed: the installer did not say why.\n\nYou are still on Quorvel 0.19.7 (1963)."));

    // Reporting a failure adds the told line and keeps the rest. The build number has to stay,
    // since the automatic check needs it to go on holding that build back.
    writeLf (file, "failed\n1964\nbad zip\n");
    qupdate::reportLastOutcome (host);
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (lastTitle(), "Update not installed");
    EXPECT_EQ (lastText(), juce::String::fromUTF8 ("The update to build 1964 was not installed: bad zip.\n\nYou are still on Quorvel "
                                                   "0.19.7 (1963). That build will not be offered again by itself \xe2\x80\x94 "
                                                   "File \xe2\x96\xb8 Check for Updates\xe2\x80\xa6 tries it again."));
    EXPECT_EQ (file.loadFileAsString(), "failed\n1964\nbad zip\ntold\n");

    auto before = file.loadFileAsString();
    // Marking a second time must not add another told line, and a marked outcome must not be shown
    // again.
    qupdate::markOutcomeTold (file);
    qupdate::reportLastOutcome (host);
    EXPECT_EQ (asked.size(), 1u) << "told once";
    EXPECT_EQ (file.loadFileAsString(), before) << "a told outcome stays byte for byte";

    writeLf (file, "ok\n1964\n\n");
    qupdate::reportLastOutcome (host);
    EXPECT_FALSE (file.exists()) << "a good update leaves nothing behind";
    EXPECT_EQ (asked.size(), 1u);
}

TEST_F (DawUpdateTest, ACheckRunsOnItsOwnThreadAndAnswersOnTheMessageThread)
{
    auto archive = home().getChildFile ("a.zip");
    // The archive's content does not match the digest in the feed and need not, because a check
    // reads the feed and leaves the archive alone.
    writeLf (archive, "zip");
    auto feed = home().getChildFile ("appcast.json");
    writeLf (feed, appcastText ("quorvel-daw", 1964, "file://" + archive.getFullPathName(), goodSha));

    std::optional<qupdate::Info> got;
    bool called = false;
    qupdate::checkAsync ("file://" + feed.getFullPathName(), [&] (std::optional<qupdate::Info> info)
    {
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        got = info;
        // Set last, so got is filled in by the time the wait sees the flag. The callback runs on
        // the thread that is waiting, and neither variable needs a lock.
        called = true;
    });
    // The answer arrives as a message on this thread, so the wait has to keep handling messages; a
    // plain sleep would hold the answer back until the time-out.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return called; }, 10000));
    ASSERT_TRUE (got.has_value());
    EXPECT_TRUE (got->localFeed);

    // The user's check reads the feed the environment names and says when nothing came back.
    qtest::ScopedEnv viaEnv ("QUORVEL_UPDATE_URL", "https://127.0.0.1:1/appcast.json");
    // The check must be interactive here, as an automatic one stays silent on failure and the wait
    // would run out.
    qupdate::checkForUpdates (host, true);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! asked.empty(); }, 15000));
    EXPECT_EQ (lastText(), "Couldn't reach the update channel.\n\nhttps://127.0.0.1:1/appcast.json");
}
