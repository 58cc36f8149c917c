// The plug-in scan: jobs from the sources, the worker thread, the 10 Hz poll that notices its
// end, cancelling and the result line.
#include "daw/core/PluginScan.h"

#include "daw/app/Prefs.h"

namespace dawcore
{
PluginScan::Worker::Worker (PluginScan& o, bool all)
    : juce::Thread ("plugin scan"), owner (&o), rescanAll (all)
{
}

PluginScan::Worker::~Worker()
{
    // Waits without a time limit for the file in hand, because the thread still uses the jobs and
    // the owner. Letting a worker go can therefore block.
    stopThread (-1);
}

void PluginScan::Worker::run()
{
    // At least 1, so the progress division never meets a zero.
    const auto count = (float) juce::jmax ((size_t) 1, jobs.size());

    for (size_t i = 0; i < jobs.size(); ++i)
    {
        if (threadShouldExit())
            return;

        auto& job = jobs[i];
        juce::PluginDirectoryScanner scanner (owner->knownList, *job.format, job.paths, true, owner->pedalFile, true);

        for (;;)
        {
            if (threadShouldExit())
                return;

            {
                // The lock covers only the taking of the name, not the scan of the file, so a
                // cancel on the message thread does not wait for a slow plug-in.
                const juce::ScopedLock sl (owner->scanLock);
                owner->currentFile = scanner.getNextPluginFileThatWillBeScanned();
            }

            juce::String scanned;
            // A plain scan passes over files already listed and up to date; a rescan tests them
            // again.
            const bool more = scanner.scanNextFile (! rescanAll, scanned);
            // Each job has an equal share: halfway through the second of two jobs gives (1 + 0.5)
            // / 2 = 0.75.
            owner->progress.store (((float) i + scanner.getProgress()) / count);

            if (! more)
                break;
        }

        for (auto& file : scanner.getFailedFiles())
            failedFiles.addIfNotAlreadyThere (file);
    }

    owner->progress.store (1.0f);
}

//==============================================================================
PluginScan::PluginScan (juce::AudioPluginFormatManager& formats, juce::KnownPluginList& list, const juce::File& pedal)
    : formatManager (formats), knownList (list), pedalFile (pedal)
{
}

PluginScan::~PluginScan()
{
    stop();
}

juce::AudioPluginFormat* PluginScan::findFormat (const juce::String& name) const
{
    for (auto* format : formatManager.getFormats())
        if (format != nullptr && format->getName() == name)
            return format;

    return nullptr;
}

juce::String PluginScan::rowKey (const juce::PluginDescription& d)
{
    // Plug-ins of the same format and name share a key, so another one of that name does not count
    // as new.
    return d.pluginFormatName + ":" + d.name;
}

juce::StringArray PluginScan::extraFolders()
{
    juce::StringArray lines;
    lines.addLines (dawprefs::live().vst3ExtraFolders);

    juce::StringArray kept;
    for (auto& line : lines)
        if (line.trim().isNotEmpty())
            kept.add (line);

    return kept;
}

bool PluginScan::start (bool rescanAll)
{
    // A running scan goes on as it was started; the rescanAll asked for now has no effect on it.
    if (worker != nullptr)
        return true;

    auto thread = std::make_unique<Worker> (*this, rescanAll);
    const auto& prefs = dawprefs::live();

    // On this system the registry-wide source is LV2: its format reads the plug-ins' data
    // files from the standard LV2 folders.
    if (auto* lv2 = findFormat ("LV2"); lv2 != nullptr && prefs.scanAudioUnits)
        thread->jobs.push_back ({ lv2, lv2->getDefaultLocationsToSearch() });

    if (auto* vst3 = findFormat ("VST3"))
    {
        juce::FileSearchPath paths;

        if (prefs.scanVst3System)
            paths = vst3->getDefaultLocationsToSearch();

        for (auto& folder : extraFolders())
            if (juce::File::isAbsolutePath (folder) && juce::File (folder).isDirectory())
                paths.add (juce::File (folder));

        // With the system folders off and no usable extra folder there is nothing to search, and
        // so no job.
        if (paths.getNumPaths() > 0)
            thread->jobs.push_back ({ vst3, paths });
    }

    if (thread->jobs.empty())
        return false;

    // Must come before the blacklist is noted below: a file that fails again is then a newcomer
    // and gets named.
    if (rescanAll)
        knownList.clearBlacklistedFiles();

    // Both lists are noted before the thread starts, since the worker changes the known list as it
    // goes.
    blacklistBeforeScan = knownList.getBlacklistedFiles();
    keysBeforeScan.clear();
    for (auto& d : knownList.getTypes())
        keysBeforeScan.add (rowKey (d));

    failedFiles.clear();
    statusText.clear();
    skippedBuiltins = 0;
    progress.store (0.0f);

    worker = std::move (thread);
    worker->startThread();
    startTimerHz (10);
    return true;
}

void PluginScan::cancel()
{
    if (worker == nullptr)
        return;

    {
        const juce::ScopedLock sl (scanLock);
        // A second cancel keeps the file the first one named.
        if (cancelledFile.isEmpty())
            cancelledFile = currentFile;
    }

    // Signalled before the hook runs: once the hook ends the file's wait, the worker finds the
    // flag set and does not go on to the next file.
    worker->signalThreadShouldExit();

    if (onCancel != nullptr)
        onCancel();
}

void PluginScan::timerCallback()
{
    // Added up over the polls, because a removed unit is no longer in the list to be counted at
    // the end.
    skippedBuiltins += pruneSystemUnits();

    if (worker != nullptr && ! worker->isThreadRunning())
        finish();
}

juce::String PluginScan::statusTextFor (bool cancelled, int plugins, int newCount, int failed, int skipped)
{
    // For example 120 plug-ins with 3 new, 1 failed and none skipped reads "Scan complete — 120
    // plug-ins, 3 new, 1 failed".
    auto text = juce::String (cancelled ? "Scan cancelled " : "Scan complete ")
              + juce::String::fromUTF8 ("\xe2\x80\x94 ") + juce::String (plugins) + " plug-ins";

    if (newCount > 0)
        text << ", " << newCount << " new";
    if (failed > 0)
        text << ", " << failed << " failed";
    if (skipped > 0)
        text << juce::String::fromUTF8 ("  \xc2\xb7  ") << skipped << " system built-ins skipped";
    return text;
}

void PluginScan::finish()
{
    stopTimer();

    if (worker == nullptr)
        return;

    // The flag and the failures are read before the worker goes. With the worker gone, isScanning
    // is already false when onFinished runs, so the callback can start another scan.
    const bool cancelled = worker->threadShouldExit();
    auto failed = worker->failedFiles;
    worker.reset();
    knownList.scanFinished();

    // Forgiven before the blacklist is compared, or the cancelled file would be named as a
    // failure.
    forgiveCancelledFile (failed);

    // A file whose scan crashed, hung or answered garbage is on the blacklist, not among the
    // directory scanner's failures: it failed in this scan too, and is named.
    for (auto& file : knownList.getBlacklistedFiles())
        if (! blacklistBeforeScan.contains (file))
            failed.addIfNotAlreadyThere (file);

    failedFiles = failed;
    skippedBuiltins += pruneSystemUnits();

    int newCount = 0;
    for (auto& d : knownList.getTypes())
        if (! keysBeforeScan.contains (rowKey (d)))
            ++newCount;

    statusText = statusTextFor (cancelled, knownList.getNumTypes(), newCount, failedFiles.size(), skippedBuiltins)
               + failedNamesText (failedFiles);

    if (onFinished != nullptr)
        onFinished();
}

void PluginScan::stop()
{
    // With the timer stopped, the poll cannot call finish, so no result line is worded and
    // onFinished stays silent.
    stopTimer();

    if (worker == nullptr)
        return;

    // A scan cancelled already is only waited for.
    if (! worker->threadShouldExit())
        cancel();

    // If the thread has not ended by then, it may still write its failures, so they are left
    // alone.
    const bool ended = worker->waitForThreadToExit (10000);
    knownList.scanFinished();

    // Only the blacklist change of the forgiving lasts.
    if (ended)
        forgiveCancelledFile (worker->failedFiles);

    worker.reset();
}

juce::var PluginScan::snapshotVar() const
{
    auto obj = std::make_unique<juce::DynamicObject>();
    obj->setProperty ("scanning", isScanning());
    // start clears the text, so a running scan reports no summary of the one before.
    if (statusText.isNotEmpty())
        obj->setProperty ("summary", statusText);
    return juce::var (obj.release());
}

juce::String PluginScan::failedNamesText (const juce::StringArray& failed)
{
    constexpr int named = 5;

    if (failed.isEmpty())
        return {};

    juce::StringArray names;
    // An identifier that is no absolute path, such as an LV2 URI, is kept whole.
    for (int i = 0; i < juce::jmin (named, failed.size()); ++i)
        names.add (juce::File::isAbsolutePath (failed[i]) ? juce::File (failed[i]).getFileName() : failed[i]);

    // Seven failures give five names and "2 more".
    if (failed.size() > named)
        names.add (juce::String (failed.size() - named) + " more");

    return " (failed: " + names.joinIntoString (", ") + ")";
}

void PluginScan::forgiveCancelledFile (juce::StringArray& failed)
{
    juce::String file;
    {
        const juce::ScopedLock sl (scanLock);
        // Taken and cleared together; a name left behind would keep the next scan's cancel from
        // noting its own file.
        file = cancelledFile;
        cancelledFile.clear();
    }

    if (file.isEmpty())
        return;

    // Left on the blacklist, the file would be passed over by later scans though it was only
    // interrupted.
    knownList.removeFromBlacklist (file);
    failed.removeString (file, false);
}

int PluginScan::pruneSystemUnits()
{
    int pruned = 0;

    // getTypes returns a copy, so removing a type does not disturb the loop.
    for (auto& d : knownList.getTypes())
        if (d.pluginFormatName.equalsIgnoreCase ("AudioUnit")
            && (d.fileOrIdentifier.endsWithIgnoreCase (",appl") || d.manufacturerName.equalsIgnoreCase ("Apple")))
        {
            knownList.removeType (d);
            ++pruned;
        }

    return pruned;
}
}
