// Installing an update: who may install, the download into a private folder with its
// digest check, and the hand-over to the installer script.
#include "Updater.h"
#include "WholeFile.h"

#include "daw/look/Alerts.h"
#include "engine/core/ChildDescriptors.h"
#include "engine/io/OutsideText.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace qupdate
{

namespace
{
    std::mutex seamLock;
    std::function<bool (const juce::File&)> folderWritableSeam;

    bool folderWritable (const juce::File& folder)
    {
        {
            std::lock_guard<std::mutex> lock (seamLock);
            if (folderWritableSeam != nullptr)
                return folderWritableSeam (folder);
        }

        // W_OK fails for a read-only file system as well as for missing rights, which is why
        // installBlocker() names both.
        return ::access (folder.getFullPathName().toRawUTF8(), W_OK) == 0;
    }

    /** A /proc file whole (they report a size of 0, so they are read to their end), with
        its NUL separators as blanks. */
    juce::String readProcFile (const juce::String& path)
    {
        auto fd = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return {};

        juce::MemoryBlock out;
        char buffer[4096];
        for (;;)
        {
            auto n = ::read (fd, buffer, sizeof (buffer));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            out.append (buffer, (size_t) n);
        }
        ::close (fd);

        // Arguments are separated by NULs; they read as blanks here.
        auto* bytes = static_cast<char*> (out.getData());
        std::replace (bytes, bytes + out.getSize(), '\0', ' ');
        return tracktion::engine::textFromOutsideUtf8 (bytes, out.getSize());
    }

    /** A new, empty file that no link can redirect: created here or not at all. */
    int createNew (const juce::File& destination)
    {
        // O_EXCL makes the call fail when the name already exists, even as a dangling link, so
        // fetchFile() deletes an old file first. Mode 0600 leaves the download readable by this
        // account alone.
        return ::open (destination.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }

    // write() may take fewer bytes than asked, so the loop moves on by what was taken: of 16384
    // bytes, a first write of 10000 leaves 6384 for the next. False can leave a partly written
    // file behind.
    bool writeAll (int fd, const char* data, size_t size)
    {
        while (size > 0)
        {
            auto n = ::write (fd, data, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            data += n;
            size -= (size_t) n;
        }
        return true;
    }

    bool copyStream (juce::InputStream& in, int fd)
    {
        juce::HeapBlock<char> buffer (16384);

        for (;;)
        {
            auto n = in.read (buffer.get(), 16384);
            if (n < 0)
                return false;
            // Zero bytes is success only at the stream's real end; a stream that stops early
            // counts as a failed copy.
            if (n == 0)
                return in.isExhausted();
            if (! writeAll (fd, buffer.get(), (size_t) n))
                return false;
        }
    }

    juce::Component* parentOf (const Host& host)
    {
        return host.parent != nullptr ? host.parent() : nullptr;
    }

    void warn (const Host& host, const juce::String& title, const juce::String& text)
    {
        dawalerts::show (title, text, juce::MessageBoxIconType::WarningIcon, { { "OK", 0, dawalerts::Key::both } },
                         parentOf (host));
    }

    /** The installer outlives the program: one process object, kept until the program exits. */
    std::unique_ptr<juce::ChildProcess>& installerProcess()
    {
        static std::unique_ptr<juce::ChildProcess> process;
        return process;
    }
}

namespace testing
{
    /** Replaces the writability test of the folder that holds the app root. Tests only. */
    void setFolderWritableTest (std::function<bool (const juce::File&)> test)
    {
        std::lock_guard<std::mutex> lock (seamLock);
        folderWritableSeam = std::move (test);
    }
}

//==============================================================================
juce::String installBlocker (const juce::File& application)
{
    // The folder around the app is tested, not the app itself, because replacing the app means
    // changing entries in its parent folder.
    auto folder = application.getParentDirectory();

    if (! folderWritable (folder))
        return juce::String::fromUTF8 ("Quorvel can\xe2\x80\x99t replace itself in \xe2\x80\x9c") + folder.getFullPathName()
             + juce::String::fromUTF8 ("\xe2\x80\x9d: this account can\xe2\x80\x99t write to that folder, or it is on a "
                                       "read-only disk. Move Quorvel to a folder you can write to \xe2\x80\x94 a folder in "
                                       "your home folder works \xe2\x80\x94 or have an administrator install the update.");

    if (otherInstanceRunning (application))
        return "Another Quorvel is open from this same app. Quit it, then update: an update never replaces an app that is running.";

    return {};
}

// Looks through /proc for another process whose command line mentions this app's bin folder or
// whose executable lies in it. The ids are collected first and the directory is closed before any
// process is read; a process that ends in between gives no match.
bool otherInstanceRunning (const juce::File& application)
{
    // The closing slash keeps neighbours apart: for /opt/Quorvel the prefix is /opt/Quorvel/bin/,
    // which a process from /opt/Quorvel2/bin/ does not match.
    const auto binFolder = application.getFullPathName() + "/bin/";
    const auto ownPid = (int) ::getpid();

    juce::StringArray processIds;

    if (auto* proc = ::opendir ("/proc"))
    {
        while (auto* entry = ::readdir (proc))
        {
            const auto name = tracktion::engine::textFromOutsideUtf8 (entry->d_name, std::strlen (entry->d_name));
            if (name.isNotEmpty() && name.containsOnly ("0123456789") && name.getIntValue() != ownPid)
                processIds.add (name);
        }
        ::closedir (proc);
    }

    for (auto& name : processIds)
    {

        auto commandLine = readProcFile ("/proc/" + name + "/cmdline");

        // A process started with this argument does not count as an open Quorvel, even when it
        // runs from the same bin folder.
        if (commandLine.contains ("--PluginScan:"))
            continue;

        auto executable = juce::File ("/proc/" + name + "/exe").getLinkedTarget().getFullPathName();

        // The two tests complement each other: the command line catches an interpreter that was
        // given a path in the folder, the link catches a program started by a relative path.
        if (commandLine.contains (binFolder) || executable.startsWith (binFolder))
            return true;
    }

    return false;
}

// Gives 64 lowercase hexadecimal digits without blanks, or empty text when the file can't be
// opened, which matches no digest that parseAppcast() lets through.
juce::String sha256Of (const juce::File& file)
{
    juce::FileInputStream raw (file);

    if (! raw.openedOk())
        return {};

    // SHA256 reads its stream in small pieces; a 64 KiB buffer keeps those reads cheap.
    juce::BufferedInputStream in (raw, 65536);
    return juce::SHA256 (in).toHexString().removeCharacters (" ").toLowerCase();
}

bool fetchFile (const juce::String& url, const juce::File& destination)
{
    const bool local = url.startsWith ("file://");

    if (! local && ! url.startsWithIgnoreCase ("https://"))
        return false;

    std::unique_ptr<juce::InputStream> in;

    if (local)
    {
        auto path = url.substring (7);
        if (! juce::File::isAbsolutePath (path))
            return false;

        auto stream = std::make_unique<juce::FileInputStream> (juce::File (path));
        if (! stream->openedOk())
            return false;
        in = std::move (stream);
    }
    else
    {
        auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                           .withConnectionTimeoutMs (30000);
        in = juce::URL (url).createInputStream (options);

        if (in == nullptr)
            return false;
    }

    destination.deleteFile();
    auto fd = createNew (destination);

    if (fd < 0)
        return false;

    const bool copied = copyStream (*in, fd);
    // The descriptor is closed whether or not the copy worked, and the result counts, since some
    // file systems report a failed write only at close().
    const bool closed = ::close (fd) == 0;

    // A local copy succeeds as a copy; a download only when something arrived.
    return copied && closed && (local || destination.getSize() > 0);
}

juce::String downloadProblem (const juce::File& archive, const juce::String& expectedSha256)
{
    if (! archive.existsAsFile() || archive.getSize() == 0)
        return "The download did not arrive. Nothing was installed.";

    if (! sha256Of (archive).equalsIgnoreCase (expectedSha256.trim()))
        return juce::String::fromUTF8 ("The download does not match the published build \xe2\x80\x94 it was cut short, or the "
                                       "update channel served something else. Nothing was installed; try again in a moment.");

    return {};
}

juce::File makeDownloadPlace (juce::int64 build)
{
    auto tmp = tracktion::engine::environmentText ("TMPDIR", {});
    if (tmp.isEmpty() || ! juce::File::isAbsolutePath (tmp))
        tmp = "/tmp";

    // mkdtemp() writes the folder's final name over the six X characters, so the pattern must be a
    // modifiable string. It creates the folder with access for this account only; when it can't,
    // the caller gets an empty File.
    auto pattern = (juce::File (tmp).getChildFile ("quorvel-update-XXXXXX").getFullPathName()).toStdString();

    if (::mkdtemp (pattern.data()) == nullptr)
        return {};

    return juce::File (juce::String (pattern.c_str())).getChildFile ("Quorvel-update-" + juce::String (build) + ".zip");
}

// Runs the download and its checks on a thread of its own and delivers the result on the message
// thread. The callback gets either an empty problem and an archive that passed, or a problem text
// and an archive that has already been removed.
void downloadAsync (const Info& info, std::function<void (juce::File, juce::String)> callback)
{
    juce::Thread::launch ([info, callback]
    {
        auto archive = makeDownloadPlace (info.build);
        bool ok = archive != juce::File() && fetchFile (info.url, archive);
        juce::String problem;

        if (ok)
            problem = downloadProblem (archive, info.sha256);
        else
            problem = "Download failed: " + info.url;

        // When no folder could be made there is nothing to remove, and the empty File is kept away
        // from the recursive delete.
        if (problem.isNotEmpty() && archive != juce::File())
        {
            archive.deleteFile();
            archive.getParentDirectory().deleteRecursively();
        }

        juce::MessageManager::callAsync ([callback, archive, problem] { callback (archive, problem); });
    });
}

// The arguments are positional, so an empty one goes as "-" rather than vanish and shift those
// after it. The digest is passed trimmed and in lower case. The wait is at least 1 second: -5, 0
// and 1 all give 1, while 120 stays 120.
juce::StringArray installerArgv (const juce::File& script, int processId, const juce::File& archive,
                                 const juce::File& application, const juce::String& sha256,
                                 const juce::String& relaunchCommand, const juce::String& expectedTeam,
                                 juce::int64 build, int waitSeconds)
{
    auto orDash = [] (const juce::String& s) { return s.isEmpty() ? juce::String ("-") : s; };

    return { "/bin/sh",
             script.getFullPathName(),
             juce::String (processId),
             orDash (archive.getFullPathName()),
             orDash (application.getFullPathName()),
             orDash (sha256.trim().toLowerCase()),
             orDash (relaunchCommand),
             orDash (expectedTeam),
             juce::String (build),
             juce::String (waitSeconds < 2 ? 1 : waitSeconds) };
}

//==============================================================================
void beginInstall (const Host& host, const Info& info)
{
    // Identity, signature and folder are checked before anything is fetched, so a refusal here
    // leaves no file behind. The team read now is carried through to the script's arguments.
    auto expectedTeam = expectedTeamIdForUpdate();

    if (expectedTeam.isEmpty())
    {
        warn (host, "Update failed", "The running app's signing identity could not be verified. No update was installed.");
        return;
    }

    if (! signatureVerifies (info))
    {
        warn (host, "Update failed", "The update is not signed with this app's update key. Nothing was downloaded or installed.");
        return;
    }

    auto blocker = installBlocker (host.application);

    if (blocker.isNotEmpty())
    {
        warn (host, "Update not installed", blocker);
        return;
    }

    auto progress = dawalerts::showProgress ("Updating Quorvel",
                                             "Downloading build " + juce::String (info.build) + juce::String::fromUTF8 ("\xe2\x80\xa6"),
                                             parentOf (host));

    downloadAsync (info, [host, info, expectedTeam, progress] (juce::File archive, juce::String problem) mutable
    {
        dawalerts::closeProgress (progress);

        if (problem.isNotEmpty())
        {
            warn (host, "Update failed", problem);
            return;
        }

        if (host.alive == nullptr || host.alive())
        {
            finishInstall (host, archive, info, expectedTeam);
            return;
        }

        // The host went away during the download, so there is no one left to confirm the install;
        // the archive and its folder are dropped.
        archive.deleteFile();
        archive.getParentDirectory().deleteRecursively();
    });
}

// offerUpdate() asked these questions before the download; asking again covers an export started
// or a change made while it ran. The lambdas hold copies, since the answers can come after this
// call has returned.
void finishInstall (const Host& host, const juce::File& archive, const Info& info, const juce::String& expectedTeam)
{
    host.askAboutRunningExport ("Install", [host, archive, info, expectedTeam]
    {
        host.confirmSaveThen ("installing the update", [host, archive, info, expectedTeam]
        {
            if (! installAndRelaunch (host, archive, info, expectedTeam))
                warn (host, "Update failed", "The installer could not be started, so nothing was installed and Quorvel did not quit.");
        }, true);
    });
}

// Starts the installer first and quits second, so on false the program has not been told to quit
// and finishInstall() can still show its warning.
bool installAndRelaunch (const Host& host, const juce::File& archive, const Info& info, const juce::String& expectedTeam)
{
    // The script goes into the download's private folder, beside the archive.
    auto folder = archive.getParentDirectory();
    auto script = folder.getChildFile ("quorvel-install-update.sh");

    if (! folder.isDirectory() || ! wholefile::write (script, installerScriptText(), "\n"))
        return false;

    auto argv = installerArgv (script, host.processId, archive, host.application, info.sha256,
                               tracktion::engine::environmentText ("QUORVEL_RELAUNCH_CMD", {}),
                               expectedTeam, info.build, 120);

    auto process = std::make_unique<juce::ChildProcess>();
    tracktion::markDescriptorsCloseOnExec();

    // Stream flags of 0 leave the script's output uncaptured, so it does not depend on a pipe to a
    // program that is about to quit.
    if (! process->start (argv, 0))
        return false;

    installerProcess() = std::move (process);

    if (host.alive == nullptr || host.alive())
        if (host.quit != nullptr)
            host.quit();

    return true;
}

} // namespace qupdate
