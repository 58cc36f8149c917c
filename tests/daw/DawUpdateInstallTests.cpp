/*
 * Checks the way from an accepted offer to a replaced application: refusals before the download,
 * the download into a private folder, and the hand-over to a shell script that does the work after
 * the application has quit. Real child processes and a small application folder in the temporary
 * home are used, and the script reports back through update.result. The public key and the folder
 * test are overrides that stay in force until changed, so each test sets what its next step
 * depends on.
 */
#include "tests/daw/DawUpdateSupport.h"

#include <sys/stat.h>

using namespace update_test;

namespace
{
    const char* noIdentity = "The running app's signing identity could not be verified. No update was installed.";
    const char* notSigned = "The update is not signed with this app's update key. Nothing was downloaded or installed.";

    // Uses lstat, so for a link it reports the link itself and not its target. If the call fails,
    // the zeroed struct gives 0, which matches none of the modes expected below.
    int modeOf (const juce::File& f)
    {
        struct stat st {};
        ::lstat (f.getFullPathName().toRawUTF8(), &st);
        return (int) (st.st_mode & 0777);
    }
}

TEST_F (DawUpdateTest, RefusalsBeforeAnythingIsDownloaded)
{
    auto archive = home().getChildFile ("release.zip");
    writeLf (archive, "not really a zip");
    auto local = entryFor (archive, 1964);
    auto remote = local;
    // The remote twin must be refused with the same words as the local entry, which shows that a
    // local feed earns no exception.
    remote.url = "https://127.0.0.1:1/release.zip";
    remote.localFeed = false;

    // No update key in this build: nothing installs, whatever the feed.
    qupdate::testing::setUpdatePublicKey ({});
    EXPECT_TRUE (qupdate::ownTeamId().isEmpty());
    for (auto* entry : { &local, &remote })
    {
        qupdate::beginInstall (host, *entry);
        EXPECT_EQ (lastTitle(), "Update failed");
        EXPECT_EQ (lastText(), noIdentity);
    }

    KeyPair keys, other;
    qupdate::testing::setUpdatePublicKey (keys.publicKey());
    // The id comes from the key itself: the first 10 hex digits of the SHA-256 of its 32 bytes, in
    // upper case. Another key therefore means another id.
    auto id = qupdate::ownTeamId();
    EXPECT_EQ (id.length(), 10);
    EXPECT_TRUE (id.containsOnly ("0123456789ABCDEF"));
    EXPECT_EQ (id, juce::SHA256 (keys.publicKey().getData(), 32).toHexString().substring (0, 10).toUpperCase());
    EXPECT_EQ (qupdate::expectedTeamIdForUpdate(), id);

    struct Case { juce::String signature; const char* why; };
    // The signed text joins build and digest, so a signature made for one release does not fit
    // another. The last three rows are well-formed signatures that fail on what was signed or by
    // whom; the second is one digit short of 128.
    const Case badSignatures[] = {
        { "", "no signature" },
        { keys.sign (qupdate::signedText (1964, local.sha256)).substring (1), "127 digits" },
        { keys.sign (qupdate::signedText (1965, local.sha256)), "signed for another build" },
        { keys.sign (qupdate::signedText (1964, juce::String::repeatedString ("0", 64))), "signed for another digest" },
        { other.sign (qupdate::signedText (1964, local.sha256)), "signed with another key" },
    };
    for (auto& c : badSignatures)
    {
        auto entry = local;
        entry.signature = c.signature;
        asked.clear();
        qupdate::beginInstall (host, entry);
        ASSERT_EQ (asked.size(), 1u) << c.why;
        EXPECT_EQ (lastText(), notSigned) << c.why;
    }

    // From here on the entry carries a valid signature, so the refusals that follow come from the
    // blockers and not from the key check.
    local.signature = keys.sign (qupdate::signedText (1964, local.sha256.toUpperCase()));
    EXPECT_TRUE (qupdate::signatureVerifies (local)) << "the digest is signed in lower case";

    // Blockers, first match wins.
    qupdate::testing::setFolderWritableTest ([] (const juce::File&) { return false; });
    qupdate::beginInstall (host, local);
    EXPECT_EQ (lastTitle(), "Update not installed");
    EXPECT_EQ (lastText(), juce::String::fromUTF8 ("Quorvel can\xe2\x80\x99t replace itself in \xe2\x80\x9c")
                               + appRoot.getParentDirectory().getFullPathName()
                               + juce::String::fromUTF8 ("\xe2\x80\x9d: this account can\xe2\x80\x99t write to that folder, or it is on a "
                                                         "read-only disk. Move Quorvel to a folder you can write to \xe2\x80\x94 a "
                                                         "folder in your home folder works \xe2\x80\x94 or have an administrator install the update."));
    qupdate::testing::setFolderWritableTest ({});

    qtest::ChildRun scanner;
    // The scanner runs the same program from the same folder as the second copy below. The
    // --PluginScan argument is what sets it apart.
    ASSERT_TRUE (scanner.start ("/bin/sh", { appRoot.getChildFile ("bin/Quorvel").getFullPathName().toStdString(), "--PluginScan:pipe" }));
    EXPECT_FALSE (qupdate::otherInstanceRunning (appRoot)) << "the plug-in scanner child does not count, nor this process";
    EXPECT_EQ (qupdate::installBlocker (appRoot), "");

    qtest::ChildRun secondCopy;
    ASSERT_TRUE (secondCopy.start (appRoot.getChildFile ("bin/Quorvel").getFullPathName().toStdString(), {}));
    // A child that was just started may not be visible as this program yet, so the test waits
    // before it expects the refusal.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return qupdate::otherInstanceRunning (appRoot); }, 5000));
    qupdate::beginInstall (host, local);
    EXPECT_EQ (lastText(), "Another Quorvel is open from this same app. Quit it, then update: an update never replaces an app that is running.");
    secondCopy.signal (SIGKILL);
    scanner.signal (SIGKILL);
    // Waiting after the signal collects the ended children, so neither lingers as a process of
    // this app.
    secondCopy.wait (5000);
    scanner.wait (5000);

    EXPECT_TRUE (downloadFolders().isEmpty()) << "nothing was downloaded";
    EXPECT_EQ (quits, 0);
}

TEST_F (DawUpdateTest, DownloadsArePrivateCheckedAndNeverFollowLinks)
{
    // Files another account could have placed at the old shared names are left alone.
    auto plantedZip = tmp.getChildFile ("Quorvel-update-1964.zip");
    // The download below uses the same file name but in a folder of its own, so this file must
    // keep its text.
    writeLf (plantedZip, "planted");
    auto victim = home().getChildFile ("victim.txt");
    writeLf (victim, "victim");
    auto plantedScript = tmp.getChildFile ("quorvel-install-update.sh");
    // The link leads to victim.txt, so anything written through the old script name would show up
    // as a change in that file.
    ASSERT_TRUE (victim.createSymbolicLink (plantedScript, true));

    auto archive = home().getChildFile ("release.zip");
    writeLf (archive, juce::String::repeatedString ("release bytes ", 1000));
    auto info = entryFor (archive, 1964);
    info.sha256 = info.sha256.toUpperCase();

    juce::File got;
    // Starts with a text that is not empty, so the empty string expected below must have come from
    // the callback.
    juce::String problem = "unset";
    bool done = false;
    qupdate::downloadAsync (info, [&] (juce::File a, juce::String p) { got = a; problem = p; done = true; });
    ASSERT_TRUE (qtest::pumpUntil ([&] { return done; }, 10000));
    EXPECT_EQ (problem, "") << "an upper-case digest matches";
    ASSERT_TRUE (got.existsAsFile());
    EXPECT_EQ (got.getFileName(), "Quorvel-update-1964.zip");
    EXPECT_TRUE (got.getParentDirectory().getFileName().startsWith ("quorvel-update-"));
    // The modes 0700 and 0600 shut out other accounts, so that the archive that was checked is
    // still the one that gets installed.
    EXPECT_EQ (modeOf (got.getParentDirectory()), 0700);
    EXPECT_EQ (modeOf (got), 0600);
    EXPECT_EQ (qupdate::sha256Of (got), qupdate::sha256Of (archive));
    EXPECT_EQ (plantedZip.loadFileAsString(), "planted");
    EXPECT_TRUE (plantedScript.isSymbolicLink());
    EXPECT_EQ (victim.loadFileAsString(), "victim");

    // A destination that is a link is replaced, never written through.
    auto place = tmp.getChildFile ("link.zip");
    ASSERT_TRUE (victim.createSymbolicLink (place, true));
    // The link itself has to go before the file is written; opening it for writing would overwrite
    // victim.txt.
    EXPECT_TRUE (qupdate::fetchFile ("file://" + archive.getFullPathName(), place));
    EXPECT_FALSE (place.isSymbolicLink());
    EXPECT_EQ (victim.loadFileAsString(), "victim");
    EXPECT_FALSE (qupdate::fetchFile ("http://127.0.0.1:1/x.zip", place)) << "only file:// and https:// fetch";

    struct Case { juce::String url, sha; const char* problem; };
    auto empty = home().getChildFile ("empty.zip");
    empty.create();
    const Case cases[] = {
        { "file://" + empty.getFullPathName(), qupdate::sha256Of (empty), "The download did not arrive. Nothing was installed." },
        { "file://" + archive.getFullPathName(), juce::String::repeatedString ("0", 64),
          "The download does not match the published build \xe2\x80\x94 it was cut short, or the update channel served "
          "something else. Nothing was installed; try again in a moment." },
        { "file://" + home().getChildFile ("missing.zip").getFullPathName(), juce::String::repeatedString ("0", 64), nullptr },
        { "FILE://" + archive.getFullPathName(), qupdate::sha256Of (archive), nullptr },
    };

    for (auto& c : cases)
    {
        // The folder of the first, successful download still exists, so the count is compared with
        // its earlier value and not with 0.
        auto before = downloadFolders().size();
        auto entry = info;
        entry.url = c.url;
        entry.sha256 = c.sha;
        done = false;
        qupdate::downloadAsync (entry, [&] (juce::File a, juce::String p) { got = a; problem = p; done = true; });
        ASSERT_TRUE (qtest::pumpUntil ([&] { return done; }, 10000));
        auto expected = c.problem != nullptr ? juce::String::fromUTF8 (c.problem) : "Download failed: " + c.url;
        EXPECT_EQ (problem, expected) << c.url;
        EXPECT_FALSE (got.exists()) << "no archive is left";
        EXPECT_EQ (downloadFolders().size(), before) << "nor its folder";
    }

    // A missing file gives an empty string, which keeps it apart from an empty file: that one has
    // the well-known digest of no bytes.
    EXPECT_EQ (qupdate::sha256Of (home().getChildFile ("missing.zip")), "");
    EXPECT_EQ (qupdate::sha256Of (empty), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST_F (DawUpdateTest, TheInstallerArgumentsAndTheHandOver)
{
    // The arguments are read by position, so an empty value is sent as a dash to hold its place.
    // The id is trimmed and put in lower case, and the final 0 is raised to 1. Spaces and quotes
    // in the paths stay as they are, since each path is an argument of its own.
    auto argv = qupdate::installerArgv (juce::File ("/t/s.sh"), 42, juce::File ("/t/a b.zip"), juce::File ("/Apps/Q \"x\""),
                                        "  ABCDEF  ", {}, {}, 1964, 0);
    EXPECT_EQ (argv, juce::StringArray ({ "/bin/sh", "/t/s.sh", "42", "/t/a b.zip", "/Apps/Q \"x\"", "abcdef", "-", "-", "1964", "1" }));
    // Index 9 is the last of the ten arguments; 120 is passed on unchanged.
    EXPECT_EQ (qupdate::installerArgv ({}, 1, {}, {}, {}, "/bin/true", "ABCDEF0123", 7, 120)[9], "120");

    KeyPair keys;
    qupdate::testing::setUpdatePublicKey (keys.publicKey());

    // A release the installer can take, offered from a local feed.
    auto stage = home().getChildFile ("stage");
    makeAppRoot (stage.getChildFile ("Quorvel"), 1964, "while :; do sleep 1; done");
    auto release = zipFolder (stage, home().getChildFile ("release.zip"));
    auto info = entryFor (release, 1964);
    // Signed after the zip is made, because the signature covers its digest.
    info.signature = keys.sign (qupdate::signedText (1964, info.sha256));

    // The new build's start is stood in for by a program that writes the start marker.
    auto starter = writeScript (home().getChildFile ("starter.sh"), "printf '1964\\n' > \"$QUORVEL_LOG_DIR/update.started\"");
    // Set before the installer is started, since a child process gets its environment at that
    // moment.
    qtest::ScopedEnv relaunch ("QUORVEL_RELAUNCH_CMD", starter.getFullPathName());

    // The script cannot be written (its folder went away): no quit, and the user is told.
    bool done = false;
    juce::File archive;
    qupdate::downloadAsync (info, [&] (juce::File a, juce::String) { archive = a; done = true; });
    ASSERT_TRUE (qtest::pumpUntil ([&] { return done; }, 10000));
    // Removing the folder after a good download makes just the next step fail. The count of quits
    // must stay 0, because an application that quit without a running installer would not be
    // started again.
    archive.getParentDirectory().deleteRecursively();
    qupdate::finishInstall (host, archive, info, qupdate::ownTeamId());
    EXPECT_EQ (lastTitle(), "Update failed");
    EXPECT_EQ (lastText(), "The installer could not be started, so nothing was installed and Quorvel did not quit.");
    EXPECT_EQ (quits, 0);

    // The whole path: offer, questions, download, questions again, installer, quit.
    exportQuestions.clear();
    reviews.clear();
    asked.clear();
    answers = { 1 };  // Install & Relaunch
    // The installer waits for the process id it is given. A sleeping child lends its id, so the
    // test can end "the application" without ending itself.
    qtest::ChildRun runningApp;
    ASSERT_TRUE (runningApp.start ("/bin/sleep", { "30" }));
    host.processId = runningApp.pid();

    qupdate::offerUpdate (host, info);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return quits > 0; }, 15000));
    // Each question is asked twice, before the download and after it, since the state of the
    // projects can change while the download runs.
    EXPECT_EQ (exportQuestions, juce::StringArray ({ "Install", "Install" }));
    ASSERT_EQ (reviews.size(), 2u);
    EXPECT_EQ (reviews[0], std::make_pair (juce::String ("installing the update"), false));
    EXPECT_EQ (reviews[1], std::make_pair (juce::String ("installing the update"), true)) << "earlier declines count after the download";
    EXPECT_TRUE (std::any_of (asked.begin(), asked.end(), [] (const Asked& a)
    {
        return a.shown.progress && a.shown.title == "Updating Quorvel"
            && a.shown.text == juce::String::fromUTF8 ("Downloading build 1964\xe2\x80\xa6");
    }));

    // The installer waits for the application to end before it touches anything.
    auto downloaded = downloadFolders();
    // One folder, because that of the failed attempt above was deleted by the test itself.
    ASSERT_EQ (downloaded.size(), 1);
    auto logDir = qupdate::stateDir();
    ASSERT_TRUE (qtest::sleepUntil ([&] { return installerWaitsFor (runningApp.pid()); }, 10000)) << "the installer waits";
    // While the process lives the old build number must still be there and no result may have been
    // written.
    EXPECT_TRUE (appRoot.getChildFile ("Resources/build-number").loadFileAsString().startsWith ("1963"));
    EXPECT_FALSE (logDir.getChildFile ("update.result").exists());

    runningApp.signal (SIGKILL);
    // Collects the killed child. Until that happens its id still exists, and the installer could
    // go on waiting for it.
    runningApp.wait (5000);

    // The installer writes its result after making the file: wait for the whole of it.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return logDir.getChildFile ("update.result").loadFileAsString().endsWith ("\n\n"); }, 30000))
        << logDir.getChildFile ("update.result").loadFileAsString();
    EXPECT_EQ (logDir.getChildFile ("update.result").loadFileAsString(), "ok\n1964\n\n");
    EXPECT_EQ (appRoot.getChildFile ("Resources/build-number").loadFileAsString(), "1964\n");
    // After a success no renamed copy of the previous build may remain beside the new one.
    EXPECT_FALSE (appRoot.getSiblingFile ("Quorvel.quorvel-old").exists());
    EXPECT_FALSE (downloaded[0].exists()) << "the installer removed the private folder with the archive";
}
