#pragma once

#include "daw/app/Updater.h"
#include "daw/look/Alerts.h"
#include "daw/platform/SharedMemory.h"
#include "tests/support/ChildRun.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"
#include "tests/support/UpdateTesting.h"

#include <openssl/evp.h>

#include <csignal>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <deque>
#include <optional>
#include <vector>

namespace update_test
{
    /** An Ed25519 key pair made for one test. */
    struct KeyPair
    {
        KeyPair()
        {
            if (auto* ctx = EVP_PKEY_CTX_new_id (EVP_PKEY_ED25519, nullptr))
            {
                if (EVP_PKEY_keygen_init (ctx) == 1)
                    EVP_PKEY_keygen (ctx, &key);
                EVP_PKEY_CTX_free (ctx);
            }
        }

        ~KeyPair() { EVP_PKEY_free (key); }

        juce::MemoryBlock publicKey() const
        {
            unsigned char raw[32] = {};
            size_t len = sizeof (raw);
            EVP_PKEY_get_raw_public_key (key, raw, &len);
            return { raw, len };
        }

        /** The signature of the text, as 128 lower-case hexadecimal digits. */
        juce::String sign (const juce::String& text) const
        {
            auto message = text.toStdString();
            unsigned char sig[64] = {};
            size_t len = sizeof (sig);
            auto* ctx = EVP_MD_CTX_new();
            EVP_DigestSignInit (ctx, nullptr, nullptr, nullptr, key);
            EVP_DigestSign (ctx, sig, &len, reinterpret_cast<const unsigned char*> (message.data()), message.size());
            EVP_MD_CTX_free (ctx);
            return juce::String::toHexString (sig, (int) len, 0);
        }

        EVP_PKEY* key = nullptr;
        JUCE_DECLARE_NON_COPYABLE (KeyPair)
    };

    /** Writes the text with line feeds only (scripts and the installer's files read them so). */
    inline bool writeLf (const juce::File& file, const juce::String& text)
    {
        return file.replaceWithText (text, false, false, "\n");
    }

    /** Writes an executable shell script. */
    inline juce::File writeScript (const juce::File& file, const juce::String& body)
    {
        file.getParentDirectory().createDirectory();
        writeLf (file, "#!/bin/sh\n" + body + "\n");
        file.setExecutePermission (true);
        return file;
    }

    /** An app root: "bin/Quorvel" running the given body, and "Resources/build-number". */
    inline juce::File makeAppRoot (const juce::File& root, juce::int64 build, const juce::String& body)
    {
        writeScript (root.getChildFile ("bin/Quorvel"), body);
        root.getChildFile ("Resources").createDirectory();
        writeLf (root.getChildFile ("Resources/build-number"), juce::String (build) + "\n");
        return root;
    }

    /** Zips the folder's content (with file modes, as a release archive carries them). */
    inline juce::File zipFolder (const juce::File& folder, const juce::File& archive)
    {
        archive.deleteFile();
        qtest::ChildRun::run ("/bin/sh", { "-c", "cd \"$0\" && zip -q -r -y \"$1\" .",
                                           folder.getFullPathName().toStdString(),
                                           archive.getFullPathName().toStdString() });
        return archive;
    }

    /** The ids of the processes running now. */
    inline juce::StringArray runningProcessIds()
    {
        juce::StringArray processIds;
        if (auto* proc = ::opendir ("/proc"))
        {
            while (auto* entry = ::readdir (proc))
                if (juce::String name (entry->d_name); name.isNotEmpty() && name.containsOnly ("0123456789"))
                    processIds.add (name);
            ::closedir (proc);
        }
        return processIds;
    }

    /** A file of a process's folder in /proc, read to its end (those files tell no size). */
    inline juce::MemoryBlock processFile (const juce::String& processId, const char* name)
    {
        juce::MemoryBlock data;
        if (auto fd = ::open (("/proc/" + processId + "/" + name).toRawUTF8(), O_RDONLY); fd >= 0)
        {
            char buffer[4096];
            ssize_t n;
            while ((n = ::read (fd, buffer, sizeof (buffer))) > 0)
                data.append (buffer, (size_t) n);
            ::close (fd);
        }
        return data;
    }

    /** A process's command line, its arguments one by one (none when it is gone). */
    inline juce::StringArray commandLineOf (const juce::String& processId)
    {
        const auto data = processFile (processId, "cmdline");
        juce::StringArray args;
        const auto* bytes = static_cast<const char*> (data.getData());
        for (size_t at = 0; at < data.getSize();)
        {
            const auto length = ::strnlen (bytes + at, data.getSize() - at);
            args.add (juce::String::fromUTF8 (bytes + at, (int) length));
            at += length + 1;
        }
        return args;
    }

    /** Ends every process whose command line mentions the text (the fake apps a test started). */
    inline void killProcessesMentioning (const juce::String& text)
    {
        for (auto& name : runningProcessIds())
        {
            if (name.getIntValue() == (int) ::getpid())
                continue;

            if (commandLineOf (name).joinIntoString (" ").contains (text))
            {
                // Killed, it cannot give back its window images: they go once it has.
                ::kill (name.getIntValue(), SIGKILL);
                sharedmem::releaseSegmentsCreatedBy ((pid_t) name.getIntValue());
            }
        }
    }

    /** An installer handed that application's process id ("sh <script> <pid> ...") is in its
        wait for the application to end: a child of it sleeps between its looks. */
    inline bool installerWaitsFor (int appProcessId)
    {
        for (auto& name : runningProcessIds())
        {
            const auto stat = processFile (name, "stat").toString();
            // After the name in brackets: the state, then the parent's id.
            const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", {});
            const auto args = commandLineOf (name);

            if (fields.size() < 2 || args.isEmpty() || ! args[0].endsWith ("sleep"))
                continue;

            const auto parent = commandLineOf (fields[1]);
            if (parent.size() > 2 && parent[2] == juce::String (appProcessId))
                return true;
        }
        return false;
    }

    /** A process id that no process has. */
    inline int deadProcessId()
    {
        qtest::ChildRun child;
        child.start ("/bin/true", {});
        auto pid = child.pid();
        child.wait (5000);
        return pid;
    }
}

/** The update flow's tests: alerts go to a responder that records them and answers from a
    script; the temporary folder, the log folder and the feed are the test's own. */
class DawUpdateTest : public qtest::TempHomeTest
{
protected:
    struct Asked
    {
        dawalerts::Shown shown;
        std::function<void (int)> answer;
    };

    void SetUp() override
    {
        TempHomeTest::SetUp();
        tmp = folderInHome ("tmp");
        tmpEnv = std::make_unique<qtest::ScopedEnv> ("TMPDIR", tmp.getFullPathName());
        feedEnv = std::make_unique<qtest::ScopedEnv> ("QUORVEL_UPDATE_URL", "file:///nonexistent/appcast.json");

        dawalerts::setResponder ([this] (const dawalerts::Shown& shown, std::function<void (int)> answer)
        {
            asked.push_back ({ shown, answer });
            if (! answers.empty() && answer != nullptr)
            {
                auto a = answers.front();
                answers.pop_front();
                answer (a);
            }
        });

        appRoot = update_test::makeAppRoot (home().getChildFile ("apps/Quorvel"), 1963, "while :; do sleep 1; done");
        host.application = appRoot;
        host.build = 1963;
        host.versionText = "0.19.7 (1963)";
        host.processId = update_test::deadProcessId();
        host.alive = [] { return true; };
        host.parent = [] { return nullptr; };
        host.askAboutRunningExport = [this] (const juce::String& verb, std::function<void()> then)
        {
            exportQuestions.add (verb);
            then();
        };
        host.confirmSaveThen = [this] (const juce::String& label, std::function<void()> then, bool honourDeclines)
        {
            reviews.push_back ({ label, honourDeclines });
            then();
        };
        host.quit = [this] { ++quits; };
    }

    void TearDown() override
    {
        dawalerts::setResponder ({});
        qupdate::testing::restoreBuiltInUpdateKey();
        qupdate::testing::setFolderWritableTest ({});
        update_test::killProcessesMentioning (home().getFullPathName());
        feedEnv.reset();
        tmpEnv.reset();
        TempHomeTest::TearDown();
    }

    /** The text of the last alert, or "" when none was shown. */
    juce::String lastText() const { return asked.empty() ? juce::String() : asked.back().shown.text; }
    juce::String lastTitle() const { return asked.empty() ? juce::String() : asked.back().shown.title; }

    /** The folders "quorvel-update-*" in the test's temporary folder. */
    juce::Array<juce::File> downloadFolders() const
    {
        return tmp.findChildFiles (juce::File::findDirectories, false, "quorvel-update-*");
    }

    /** A feed entry for an archive in the home, with its real digest. */
    qupdate::Info entryFor (const juce::File& archive, juce::int64 build)
    {
        qupdate::Info info;
        info.version = "0.19.8";
        info.build = build;
        info.url = "file://" + archive.getFullPathName();
        info.sha256 = qupdate::sha256Of (archive);
        info.localFeed = true;
        return info;
    }

    juce::File tmp, appRoot;
    std::unique_ptr<qtest::ScopedEnv> tmpEnv, feedEnv;
    qupdate::Host host;
    std::vector<Asked> asked;
    std::deque<int> answers;
    juce::StringArray exportQuestions;
    std::vector<std::pair<juce::String, bool>> reviews;
    int quits = 0;
};
