/*
 * Finds the command that runs the brain, spawns it through /bin/sh and waits until its log shows a
 * listening line with the port. ensureStarted resolves a command and goes through start or
 * startBundled into launch, which makes a new log and heartbeat file, spawns, and polls the log
 * with readHandshake. The log is how the child answers, as the shell redirects both its output
 * streams there. A port above 0 stands for a finished handshake; stop clears it together with the
 * process id and the heartbeat file. launch calls stop first, so one object never runs two brains
 * at once.
 */
#include "BrainProcess.h"

#include "../app/WholeFile.h"
#include "engine/core/ChildDescriptors.h"
#include "engine/io/OutsideText.h"

#include <csignal>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

std::string dawsession::readProcFile (const juce::File& file)
{
    // A process that ends while its file is read fails the read (ESRCH), which the stream
    // reports by throwing: such a process names nothing.
    try
    {
        // A file that cannot be opened gives a stream already at its end, so the result is empty
        // without a throw.
        std::ifstream in (file.getFullPathName().toStdString(), std::ios::binary);
        return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
    }
    catch (const std::exception&)
    {
        return {};
    }
}

namespace brain_process_detail
{
    static std::string procFile (const juce::File& f)
    {
        return dawsession::readProcFile (f);
    }

    /** The process id of our own child whose environment names this heartbeat file (the
        brain, once its shell has handed over to it), or 0. */
    static int brainChildPid (const juce::File& heartbeat)
    {
        // Environment entries have the form NAME=value, so the whole entry is built once and
        // compared. launch makes a new heartbeat file each time, which ties the entry to one
        // launch.
        const auto wanted = ("PELVARON_DAW_HEARTBEAT=" + heartbeat.getFullPathName()).toStdString();
        const auto self = (int) ::getpid();

        for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
        {
            const auto name = entry.getFileName();
            // /proc also has folders that are no processes, such as "sys".
            if (! name.containsOnly ("0123456789"))
                continue;

            // The parent's id is the second field after the command name in parentheses.
            const auto stat = juce::String (procFile (entry.getChildFile ("stat")));
            // The command name may itself hold blanks and parentheses, hence the last ")". From
            // "4242 (a (b) c) S 1200 7" remains "S 1200 7", whose second field, 1200, is the
            // parent.
            const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", {});
            if (fields.size() < 2 || fields[1].getIntValue() != self)
                continue;

            // Read only after the parent matched, so other programs' environments are left alone.
            const auto environ = procFile (entry.getChildFile ("environ"));
            for (size_t at = 0; at < environ.size();)
            {
                // Entries are separated by NUL. When the last one has no NUL, find gives npos, the
                // minimum makes that the size, and stepping past it ends the loop.
                const auto end = std::min (environ.find ('\0', at), environ.size());
                if (environ.compare (at, end - at, wanted) == 0 && end - at == wanted.size())
                    return name.getIntValue();
                at = end + 1;
            }
        }

        return 0;
    }

    // Quotes around an environment value are dropped; an empty value counts as unset.
    static juce::String envValue (const char* name)
    {
        return tracktion::engine::environmentText (name, {}).trim().unquoted();
    }

    // The script ends with 127 when an export fails, so a name such as "MY-VAR" or "1A" has to be
    // left out before the shell sees it.
    static bool isShellName (const juce::String& name)
    {
        return name.isNotEmpty() && ! juce::CharacterFunctions::isDigit (name[0])
            && name.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_");
    }

    // Used by spawnArgv and describeSpawn alike, so the names recorded are the names passed.
    static juce::StringArray passedNames (const juce::StringPairArray& env)
    {
        juce::StringArray names;
        for (int i = 0; i < env.size(); ++i)
            if (isShellName (env.getAllKeys()[i]) && env.getAllValues()[i].isNotEmpty())
                names.add (env.getAllKeys()[i]);
        return names;
    }

    // Takes the executable itself or a folder holding one of the fixed name, so
    // "x/pelvaron_daw_brain" may be either. An empty File means neither was found.
    static juce::File candidate (const juce::File& f)
    {
        if (f.isDirectory())
        {
            auto child = f.getChildFile ("pelvaron_daw_brain");
            return child.existsAsFile() ? child : juce::File();
        }
        return f.existsAsFile() ? f : juce::File();
    }

    static juce::File executableFolder()
    {
        return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    }
}

namespace dawsession
{
    juce::File findDevRepo (const juce::File& startFolder)
    {
        auto dir = startFolder == juce::File() ? brain_process_detail::executableFolder() : startFolder;
        // The root is its own parent, which ends the climb. From /a/b the folders looked in are
        // /a/b and /a, not the root.
        while (dir.exists() && dir.getParentDirectory() != dir)
        {
            if (dir.getChildFile ("orchestrator/daw_server.py").existsAsFile())
                return dir;
            dir = dir.getParentDirectory();
        }
        return {};
    }

    juce::File bundledBrainBinary (const juce::File& executableFolder, const juce::String& overridePath)
    {
        using namespace brain_process_detail;
        if (overridePath.isNotEmpty())
        {
            // getChildFile leaves an absolute path as it is; a relative one counts from the
            // working directory. Once an override is given, the places below are not tried.
            auto given = juce::File::getCurrentWorkingDirectory().getChildFile (overridePath);
            auto found = candidate (given);
            return found != juce::File() ? found : given;
        }
        // The app root's Resources (a packaged bundle, or the build tree's artefacts folder).
        for (auto dir : { executableFolder.getSiblingFile ("Resources"),
                          executableFolder.getChildFile ("Quorvel_artefacts/Resources"),
                          executableFolder.getParentDirectory().getChildFile ("Quorvel_artefacts/Resources") })
            if (auto found = candidate (dir.getChildFile ("pelvaron_daw_brain")); found != juce::File())
                return found;
        return candidate (executableFolder.getChildFile ("pelvaron_daw_brain"));
    }

    BrainCommand resolveBrainCommand (const juce::File& projectFolder)
    {
        using namespace brain_process_detail;
        juce::ignoreUnused (projectFolder); // never searched: a project may come from anywhere
        auto cwd = juce::File::getCurrentWorkingDirectory();
        auto repoName = envValue ("PELVARON_REPO");
        auto repo = repoName.isNotEmpty() ? cwd.getChildFile (repoName) : findDevRepo();

        BrainCommand cmd;
        // An override that names no brain still makes this a non-empty file, so ensureStarted
        // tries it and reports its path instead of falling back to Python.
        cmd.binary = bundledBrainBinary (executableFolder(), envValue ("PELVARON_DAW_BRAIN"));

        auto python = envValue ("PELVARON_DAW_PYTHON"), server = envValue ("PELVARON_DAW_SERVER");
        // Without a checkout the defaults stay unset, so the failure names the relative
        // default rather than some unrelated folder.
        auto under = [&repo] (const char* rel) { return repo == juce::File() ? juce::File() : repo.getChildFile (rel); };
        // Interpreter and script are overridden separately: one may come from the environment and
        // the other from the checkout.
        cmd.python = python.isNotEmpty() ? cwd.getChildFile (python) : under ("server/.venv/bin/python");
        cmd.server = server.isNotEmpty() ? cwd.getChildFile (server) : under ("orchestrator/daw_server.py");
        return cmd;
    }
}

//==============================================================================
class BrainProcess::Heartbeat : public juce::Thread
{
public:
    explicit Heartbeat (juce::File f) : juce::Thread ("brain-heartbeat"), file (std::move (f))
    {
        // The file has to exist before the thread runs, since setting a modification time does not
        // create one.
        if (! file.existsAsFile())
            file.create();
        startThread();
    }

    // The thread has to end here, before `file`, which run uses, is destroyed. stopThread also
    // wakes it from wait, so this need not last a whole interval.
    ~Heartbeat() override { stopThread (2000); }

    void run() override
    {
        while (! threadShouldExit())
        {
            file.setLastModificationTime (juce::Time::getCurrentTime());
            wait (heartbeatIntervalMs);
        }
    }

private:
    juce::File file;
};

//==============================================================================
const char* const BrainProcess::spawnScript =
    "exec >\"$1\" 2>&1 || exit 127; shift; while [ \"$1\" != -- ]; do export \"$1\" || exit 127; shift; done; shift; exec \"$@\"";

// Constructor and destructor are defined here because the unique_ptr needs the complete Heartbeat,
// which the header only declares.
BrainProcess::BrainProcess() = default;
BrainProcess::~BrainProcess() { stop(); }

// More than a query: the first "no" sets exited and stores the exit code, and both stand until
// launch resets them. exited starts as true, so an object that never launched answers no without
// asking the process.
bool BrainProcess::isRunning()
{
    // Asked once more after the child was reaped, juce::ChildProcess reports exit code 0,
    // so the first answer of "not running" is kept together with the real code.
    if (exited)
        return false;
    if (process.isRunning())
        return true;
    exited = true;
    exitCode = (int) process.getExitCode();
    return false;
}

juce::File BrainProcess::logsDirectory()
{
    auto dir = tracktion::engine::environmentText ("QUORVEL_LOG_DIR", {});
    if (dir.isNotEmpty())
        return juce::File (dir);
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Library/Logs/Quorvel");
}

juce::File BrainProcess::failureLogFile()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quorvel-brain-fail.log");
}

juce::StringArray BrainProcess::spawnArgv (const juce::StringArray& command, const juce::File& projectFolder,
                                           const juce::File& log, const juce::StringPairArray& environment)
{
    // An empty array is the refusal; launch reports it as a failed spawn.
    if (command.isEmpty() || projectFolder.getFullPathName().isEmpty() || log.getFullPathName().isEmpty())
        return {};
    // The arguments are read by position, so an empty one is refused rather than passed on.
    for (auto& c : command)
        if (c.isEmpty())
            return {};

    // After -c and the script, "quorvel-brain" becomes $0 and the log $1. The script redirects to
    // the log, exports each NAME=value up to "--", then execs the rest, which keeps the process
    // id, so the brain is our direct child. Paths travel as arguments and not as script text, so
    // blanks and quotes in them need no escaping.
    juce::StringArray argv { "/bin/sh", "-c", spawnScript, "quorvel-brain", log.getFullPathName() };
    for (auto& name : brain_process_detail::passedNames (environment))
        argv.add (name + "=" + environment[name]);
    // Every entry before this holds a "=", so none can be taken for the end mark.
    argv.add ("--");
    argv.addArray (command);
    argv.add (projectFolder.getFullPathName());
    return argv;
}

juce::String BrainProcess::describeSpawn (const juce::StringArray& command, const juce::File& projectFolder,
                                          const juce::File& log, const juce::StringPairArray& environment)
{
    // The brackets show where each argument begins and ends, which makes stray blanks visible.
    juce::StringArray parts;
    for (auto& c : command)
        parts.add ("[" + c + "]");
    return "cmd: " + parts.joinIntoString (" ") + " [" + projectFolder.getFullPathName() + "]"
         + " > [" + log.getFullPathName() + "]"
         + "\nenv: " + brain_process_detail::passedNames (environment).joinIntoString (" ")
         + " (values not recorded)";
}

bool BrainProcess::ensureStarted (const juce::File& projectFolder, juce::String& error)
{
    // A port alone is not enough, as the brain may have ended since its handshake. Such an end
    // sets no failedAt, so the brain is started again at once.
    if (port > 0 && isRunning())
        return true;
    // Unsigned subtraction stays right when the millisecond counter wraps: failed at 4294967000
    // and asked at 704 gives 1000 ms. A failedAt of 0 means no failure to wait for.
    if (failedAt != 0 && juce::Time::getMillisecondCounter() - failedAt < retryBackoffMs)
    {
        error = lastFailure;
        return false;
    }

    // Clears the port and heartbeat file of a brain that has ended, even when start then fails
    // before it reaches launch.
    stop();
    auto cmd = dawsession::resolveBrainCommand (projectFolder);
    bool ok = cmd.binary != juce::File() ? startBundled (cmd.binary, projectFolder, error)
                                         : start (cmd.python, cmd.server, projectFolder, error);
    if (ok)
    {
        failedAt = 0;
        return true;
    }
    stop();
    if (shouldCancelStart != nullptr && shouldCancelStart())
        return false; // an abandoned start is not a failure of the brain
    lastFailure = error;
    // 0 is taken as "no failure", so a counter that reads 0 is stored as 1.
    failedAt = juce::jmax ((juce::uint32) 1, juce::Time::getMillisecondCounter());
    return false;
}

bool BrainProcess::start (const juce::File& python, const juce::File& server,
                          const juce::File& projectFolder, juce::String& error)
{
    // An empty File has an empty path, which would leave the message without a name.
    auto named = [] (const juce::File& f, const char* fallback)
    {
        return f == juce::File() ? juce::String (fallback) : f.getFullPathName();
    };
    if (! python.existsAsFile())
    {
        error = "python not found: " + named (python, "server/.venv/bin/python");
        return false;
    }
    if (! server.existsAsFile())
    {
        error = "daw_server.py not found: " + named (server, "orchestrator/daw_server.py");
        return false;
    }
    // spawnArgv appends the project folder, so the script gets it as its argument.
    return launch ({ python.getFullPathName(), server.getFullPathName() }, projectFolder, error);
}

bool BrainProcess::startBundled (const juce::File& binary, const juce::File& projectFolder, juce::String& error)
{
    if (! binary.existsAsFile())  { error = "brain binary not found: " + binary.getFullPathName(); return false; }
    return launch ({ binary.getFullPathName() }, projectFolder, error);
}

void BrainProcess::rotateLog()
{
    auto dir = logsDirectory();
    dir.createDirectory();
    logFile = dir.getChildFile ("brain.log");
    if (logFile.existsAsFile())
    {
        auto prev = dir.getChildFile ("brain-prev.log");
        prev.deleteFile();
        logFile.moveFileTo (prev);
    }
    // Also covers a failed move. Old text left here could hold an earlier listening line, which
    // readHandshake would take for the new brain's. The shell's ">" empties the file too, but only
    // once the shell runs.
    logFile.deleteFile();
    // Created and limited to the owner before the spawn, because the listening line may carry the
    // token. The shell's ">" keeps the mode of a file that exists.
    logFile.create();
    ::chmod (logFile.getFullPathName().toRawUTF8(), S_IRUSR | S_IWUSR);
}

bool BrainProcess::launch (const juce::StringArray& command, const juce::File& projectFolder, juce::String& error)
{
    stop();
    rotateLog();

    heartbeat.reset();
    heartbeatFile = juce::File::createTempFile (".pelvaron-brain.hb");
    // Running before the spawn, so the file is there and fresh when the brain first looks.
    heartbeat = std::make_unique<Heartbeat> (heartbeatFile);

    // A copy, so the public env does not gather the heartbeat entry.
    auto childEnv = env;
    childEnv.set ("PELVARON_DAW_HEARTBEAT", heartbeatFile.getFullPathName());

    auto argv = spawnArgv (command, projectFolder, logFile, childEnv);
    auto description = describeSpawn (command, projectFolder, logFile, childEnv);
    // Counts attempts, including those that fail to spawn or to handshake.
    ++launchCount;
    // Reset before the first isRunning, which would otherwise answer no from the previous child's
    // end.
    exited = false;
    exitCode = -1;
    tracktion::markDescriptorsCloseOnExec();

    if (argv.isEmpty() || ! process.start (argv, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        error = "failed to spawn brain server";
        stop();
        return false;
    }

    juce::String readToken;
    auto found = readHandshake (handshakeLimitMs, readToken);
    // -2 means cancelled. -1 (no line) and 0 (a line without port digits) both go on to the
    // failure report.
    if (found == -2)
    {
        error = "brain start cancelled (quitting)";
        stop();
        return false;
    }
    if (found <= 0)
    {
        // Built before stop, as the report says whether the child is still running.
        error = handshakeFailure (description);
        stop();
        return false;
    }
    port = found;
    token = readToken;
    // Looked up only now: /proc shows the environment a program was started with, so the shell's
    // exports appear once it has handed over. If nothing is found the id is 0 and stop kills
    // without asking first.
    pid = brain_process_detail::brainChildPid (heartbeatFile);
    return true;
}

juce::String BrainProcess::handshakeFailure (const juce::String& description)
{
    // When the child has ended, this call also stores the exitCode used in the second text.
    auto reason = isRunning()
        ? "child STILL RUNNING after " + juce::String (handshakeLimitMs) + " ms - started but never printed PELVARON_LISTENING"
        : "child EXITED before handshaking, exit code " + juce::String (exitCode);
    auto log = tracktion::engine::outsideFileText (logFile, tracktion::engine::OutsideTextLimits::logFile);
    auto failLog = failureLogFile();
    // The next launch moves brain.log away, so its text is copied to a file of its own. The error
    // message carries just the first 1500 characters.
    wholefile::write (failLog, description + "\n" + reason + "\nchild log: " + juce::String (log.length())
                                 + " chars\n---\n" + log, "\n");
    return "no handshake from brain server (" + reason + "). log: " + failLog.getFullPathName()
         + "\n" + log.substring (0, 1500);
}

int BrainProcess::readHandshake (int timeoutMs, juce::String& tokenOut)
{
    static const juce::String marker ("PELVARON_LISTENING port=");
    auto began = juce::Time::getMillisecondCounter();
    for (;;)
    {
        // Tested before the log is read, so a timeout of 0 or less gives -1 without a look.
        if ((int) (juce::Time::getMillisecondCounter() - began) >= juce::jmax (timeoutMs, 0))
            return -1;

        auto text = tracktion::engine::outsideFileText (logFile, tracktion::engine::OutsideTextLimits::logFile);
        auto at = text.indexOf (marker);
        if (at >= 0)
        {
            auto rest = text.substring (at + marker.length());
            auto nl = rest.indexOfChar ('\n');
            // Without its newline the line may be half written: "port=51" could still become
            // "port=5123".
            if (nl >= 0)
            {
                auto line = rest.substring (0, nl).trim();
                // For "port=5123 token=abc" the line is now "5123 token=abc", giving the token
                // "abc" and the port 5123. Without "token=" the token is empty.
                tokenOut = line.contains ("token=") ? line.fromFirstOccurrenceOf ("token=", false, false)
                                                          .upToFirstOccurrenceOf (" ", false, false).trim()
                                                    : juce::String();
                auto digits = line.initialSectionContainingOnly ("0123456789");
                return digits.isEmpty() ? 0 : digits.getIntValue();
            }
        }
        else if (! isRunning())
        {
            // The child may have printed the line just before exiting; look once more.
            if (tracktion::engine::outsideFileText (logFile, tracktion::engine::OutsideTextLimits::logFile).contains (marker))
                continue;
            return -1;
        }

        if (shouldCancelStart != nullptr && shouldCancelStart())
            return -2;
        juce::Thread::sleep (50);
    }
}

void BrainProcess::stop()
{
    // The thread is ended before its file is deleted below.
    heartbeat.reset();
    if (isRunning())
    {
        // Asked to end first (it may close its files); killed when it has not after the grace.
        // The id is our own unreaped child's, so it cannot name another process.
        if (pid <= 0 || ::kill (pid, SIGTERM) != 0 || ! process.waitForProcessToFinish (terminateGraceMs))
            process.kill();
        process.waitForProcessToFinish (2000); // reaps it, so no zombie is left behind
        // The exit code is not fetched here, so exitCode stays -1 for a brain that was stopped
        // while running.
        exited = true;
    }
    pid = 0;
    if (heartbeatFile != juce::File())
        heartbeatFile.deleteFile();
    heartbeatFile = juce::File();
    // With no port, the next ensureStarted launches again. logFile is kept, so the last log can
    // still be found after a stop.
    port = 0;
}
