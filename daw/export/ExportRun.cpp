/*
 * Carries out one export or measurement on a worker thread, from the request fields to the
 * messages for the panel and the agent. startExportThread clears the shared cancel flag and
 * progress, and the thread then runs doExport from start to end. The worker reads the edit's
 * range, tracks and clips under a WorkerLock, and takes the export borrow before the first render
 * and puts it back after the last. Results reach the window through calls posted to the message
 * thread, each of which is dropped if the window has gone by then.
 */
#include "daw/window/DawComponent.h"

#include "daw/export/DawLatencyRules.h"
#include "daw/export/DawRenderToFile.h"
#include "daw/export/ExportBorrow.h"
#include "daw/export/ExportLock.h"
#include "daw/export/ExportSequence.h"
#include "daw/export/ExportStems.h"

#include "engine/devices/DeviceManager.h"
#include "engine/playback/TransportControl.h"
#include "engine/io/AudioFormats.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace te = tracktion::engine;

namespace export_run_detail
{
    const juce::String dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");
    const juce::String warnSign = juce::String::fromUTF8 ("\xe2\x9a\xa0");
    const juce::String arrow = juce::String::fromUTF8 ("\xe2\x86\x92");
    constexpr double readBackFirstSeconds = 120.0;

    /** What the read-back of the master found. */
    struct ReadBack
    {
        bool opened = false;
        // Stays at -1 when the file could not be opened or reports no sample rate; the reply then
        // leaves out the length.
        double seconds = -1.0;
        float peak = 0.0f;
        // False when the scan stopped after the first part. The peak is then a lower bound, and
        // the reply marks it so.
        bool whole = true;
        juce::String warning;
    };

    // The largest absolute level in the given stretch, over the first two channels at most, since
    // there is room for two ranges. Both ends of a range count: a channel running from -0.8 to 0.5
    // has a peak of 0.8.
    float peakOver (juce::AudioFormatReader& reader, juce::int64 start, juce::int64 count)
    {
        juce::Range<float> ranges[2];
        const int channels = juce::jlimit (1, 2, (int) reader.numChannels);
        reader.readMaxLevels (start, count, ranges, channels);
        float peak = 0.0f;
        for (int ch = 0; ch < channels; ++ch)
            peak = std::max ({ peak, std::abs (ranges[ch].getStart()), std::abs (ranges[ch].getEnd()) });
        return peak;
    }

    // Opens the finished file again to learn its length and peak and to word a warning. The format
    // matters just when no reader opens: an mp3 then passes without a warning, since being unable
    // to read it back does not mean the file is bad.
    ReadBack readBack (const juce::File& file, const juce::String& format)
    {
        ReadBack r;
        juce::AudioFormatManager formats;
        tracktion::engine::registerAudioFormats (formats);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

        if (reader == nullptr)
        {
            if (! format.equalsIgnoreCase ("mp3"))
                r.warning = dash + warnSign + " the written file could not be read back";
            return r;
        }

        r.opened = true;
        const auto length = reader->lengthInSamples;
        // At 48000 Hz the first part is 5,760,000 samples; a shorter file is covered by it
        // entirely.
        const auto firstPart = std::min (length, (juce::int64) (reader->sampleRate * readBackFirstSeconds));

        if (firstPart > 0)
            r.peak = peakOver (*reader, 0, firstPart);

        if (length > firstPart)
        {
            // Full scale within the first two minutes already tells all the warning needs.
            if (r.peak < 0.999f)
                r.peak = std::max (r.peak, peakOver (*reader, firstPart, length - firstPart));
            else
                r.whole = false;
        }

        if (reader->sampleRate > 0.0)
            r.seconds = (double) length / reader->sampleRate;

        // A peak of 0.00001 is -100 dBFS, so a file with nothing but faint residue counts as
        // silent too. An empty file takes this branch whatever its peak.
        if (length < 1 || r.peak < 0.00001f)
        {
            r.warning = dash + warnSign + " the file is SILENT (check mutes/routing)";
        }
        else if (r.peak >= 0.999f)
        {
            // The plus sign starts at 0.05 because anything smaller is printed as 0.0 with one
            // decimal.
            const auto level = dawexport::peakDb (r.peak);
            r.warning = dash + warnSign + " it reaches full scale (" + (level > 0.05 ? "+" : "") + juce::String (level, 1)
                      + " dBFS) and will clip: put a limiter on the master";
        }

        return r;
    }
}

// Tries the name itself, then adds 2, 3 and so on until it is free, and records the result. With
// "Drums" in the list, "drums" becomes "drums 2" and the next "drums" becomes "drums 3". Case is
// ignored, because some file systems treat such names as the same file. The caller must pass the
// same list for all names that have to differ.
juce::String dawexport::uniqueNameAmong (const juce::String& name, juce::StringArray& used)
{
    auto candidate = name;

    for (int n = 2; used.contains (candidate, true); ++n)
        candidate = name + " " + juce::String (n);

    used.add (candidate);
    return candidate;
}

// A name made up of forbidden characters or blanks, such as "///", ends up empty and is replaced
// by the fallback. The fallback is returned unchanged, so it must be legal already.
juce::String dawexport::legalNameOr (const juce::String& name, const juce::String& fallback)
{
    const auto legal = juce::File::createLegalFileName (name).trim();
    return legal.isNotEmpty() ? legal : fallback;
}

//==============================================================================
void dawwindow::ExportThread::run()
{
    window.doExport();
}

bool DawComponent::startExportThread()
{
    if (exportThread.isThreadRunning())
        return false;

    // Both are reset before the thread starts, or a cancel left from the last run would stop the
    // new one. They come after the running check, so a refused second start cannot undo a cancel
    // meant for the current run.
    exportCancel = false;
    exportProgress = 0.0f;
    return exportThread.startThread();
}

// The reply's object is shared by reference, not copied, so the caller must have finished filling
// it before posting.
void DawComponent::postAgentExportFinish (const juce::var& reply)
{
    juce::MessageManager::callAsync ([weak = juce::WeakReference<DawComponent> (this), reply]
    {
        if (auto* w = weak.get())
            w->finishAgentExport (reply);
    });
}

void DawComponent::postExportOutcome (bool ok, const juce::String& message, const juce::File& file)
{
    juce::MessageManager::callAsync ([weak = juce::WeakReference<DawComponent> (this), ok, message, file]
    {
        if (auto* w = weak.get())
            w->showExportOutcome (ok, message, file);
    });
}

// Puts the borrow back at once if the lock is obtained, and otherwise leaves it to the message
// thread. In the second case the worker may go on before the put-back has happened. The inner
// block releases the lock before the call is posted.
void DawComponent::putBackFromWorker()
{
    {
        const dawexport::WorkerLock lock;

        if (lock.held())
        {
            putBackExportBorrow();
            return;
        }
    }

    juce::MessageManager::callAsync ([weak = juce::WeakReference<DawComponent> (this)]
    {
        if (auto* w = weak.get())
            w->putBackExportBorrow();
    });
}

void DawComponent::doExport()
{
    using namespace export_run_detail;

    if (edit == nullptr)
        return;

    // 1. The request.
    const bool measure = std::exchange (requestMeasure, false);
    // A moved-from container has no guaranteed content, so it is cleared as well; the next request
    // then starts without old parts.
    auto parts = std::move (requestMeasureParts);
    requestMeasureParts.clear();
    const auto format = requestFormat.isNotEmpty() ? requestFormat : juce::String ("wav");
    const bool stemsAsked = requestStems;

    // 2. The range.
    bool loopValid = false;
    // Copied out as plain seconds, so the later steps can use them without holding the lock.
    double loopStart = 0.0, loopEnd = 0.0, editLength = 0.0;
    {
        const dawexport::WorkerLock lock;

        // The edit is tested again because it may have gone between the first test and getting the
        // lock.
        if (! lock.held() || edit == nullptr)
            return;

        if (requestLoopOnly)
        {
            const auto loop = edit->getTransport().getLoopRange();
            loopStart = loop.getStart().inSeconds();
            loopEnd = loop.getEnd().inSeconds();
            // A loop of 10 ms or less counts as none. The flag also stays false when no loop was
            // asked for, so from here on it means that the loop is what gets rendered.
            loopValid = loopEnd - loopStart > 0.01;
        }

        editLength = edit->getLength().inSeconds();
    }

    juce::String refusal;

    // A missing loop is refused rather than replaced by the whole timeline. A valid loop skips the
    // length test.
    if (requestLoopOnly && ! loopValid)
        refusal = "can't export the loop: no loop range is set";
    else if (! loopValid && editLength <= 0.01)
        refusal = "nothing to export: the timeline is empty";

    // Leaves before the running flag is set and the borrow is taken, so there is nothing to undo.
    if (refusal.isNotEmpty())
    {
        setStatus (refusal);
        postExportOutcome (false, refusal, {});
        postAgentExportFinish (dawcmd::exportReply (false, refusal, {}, {}, {}, {}, {}));
        return;
    }

    // 3. Running.
    exportRunning = true;
    setPhaseStatus (measure ? juce::String::fromUTF8 ("measuring the mix\xe2\x80\xa6")
                            : juce::String::fromUTF8 ("exporting\xe2\x80\xa6"), false);

    // 4. The master file.
    const auto bounces = projectFolder.getChildFile ("bounces");
    bounces.createDirectory();
    const bool defaultNamed = requestFile.isEmpty();
    // A default name never replaces a file: if export.wav exists, export2.wav is used. A requested
    // path is taken as it stands, even when the file exists.
    const auto masterFile = defaultNamed ? bounces.getChildFile ("export." + format).getNonexistentSibling (false)
                                         : juce::File (requestFile);
    masterFile.getParentDirectory().createDirectory();

    // 5. The stem candidates.
    std::vector<te::AudioTrack::Ptr> candidates;

    // The counted pointers keep the tracks alive through the renders even if one is removed from
    // the edit meanwhile. Without the lock the list stays empty.
    if (stemsAsked)
    {
        const dawexport::WorkerLock lock;

        if (lock.held() && edit != nullptr)
            for (auto* t : te::getAudioTracks (*edit))
                if (dawsession::isOrdinaryTrack (*t))
                    candidates.push_back (t);
    }

    const int renders = (int) candidates.size() + 1;

    // 6. The base options.
    dawsession::RenderOptions base;
    // Without a requested rate the device's is used, but at least 44100, which also covers a
    // device reporting 0.
    base.sampleRate = requestSampleRate > 0.0 ? requestSampleRate
                                              : std::max (engine.getDeviceManager().getSampleRate(), 44100.0);
    base.bitDepth = requestBitDepth;
    base.dither = requestDither;
    base.normalise = requestNormalise;
    base.normaliseDb = (float) requestNormaliseDb;
    base.trimSilence = requestTrimSilence;
    if (loopValid)
    {
        base.start = loopStart;
        base.end = loopEnd;
    }
    // Progress and cancel are pointers to shared state, so copies of these options report to the
    // same bar and obey the same cancel. With four stems there are five renders, and the master
    // fills the first 0.2 of the bar.
    base.progress = &exportProgress;
    base.progressBase = 0.0f;
    base.progressSpan = 1.0f / (float) renders;
    base.cancel = &exportCancel;

    // 7. The borrow.
    {
        const dawexport::WorkerLock lock;

        if (lock.held() && edit != nullptr)
        {
            takeExportBorrow();

            if (! loopValid)
            {
                // Must come before the isAudible calls below, which depend on the mute and solo
                // state it refreshes.
                edit->updateMuteSoloStatuses();
                double contentEnd = 0.0;

                // Finds where the last clip that can be heard ends. With an active clip ending at
                // 60 s and a muted one at 90 s the result is 60; with nothing audible it stays 0.
                for (auto* t : te::getAudioTracks (*edit))
                    if (t->isAudible())
                        for (auto* clip : t->getClips())
                            if (! clip->isMuted())
                                contentEnd = std::max (contentEnd, clip->getEditTimeRange().getEnd().inSeconds());

                base.contentEnd = contentEnd;
            }
        }
    }

    // 8. A measure ends the run here; an export first measures before the limiter.
    if (measure)
    {
        // Nothing after this block runs for a measure, neither the put-back nor the replies, so
        // changes to the ending below do not reach it.
        if (parts.empty())
            runWholeMixMeasure (base, masterFile);
        else
            runPartsMeasure (base, std::move (parts));
        return;
    }

    juce::var measured;
    if (! exportCancel.load())
        measured = runPreLimiterMeasure (base, masterFile, true);

    // 9. The master.
    juce::String renderError;
    auto masterOptions = base;
    // Set on a copy, so the stems, which are given base, do not write into the master's error
    // text.
    masterOptions.error = &renderError;
    // Without the borrow nothing is rendered, and the error text stays empty.
    const bool masterOk = exportBorrow.held && dawsession::renderEditToFile (engine, *edit, masterFile, masterOptions);

    if (exportStageForTest != nullptr)
        exportStageForTest ("master", 0);

    // 10. The stems.
    dawexport::StemsOutcome stems;

    if (masterOk && ! candidates.empty())
        stems = dawexport::renderStems (engine, *edit, exportBorrow, candidates, base, masterFile, defaultNamed, format, exportCancel);

    const auto& stemsFolder = stems.folder;
    const auto& written = stems.written;
    const auto& silent = stems.silent;
    const auto& clipped = stems.clipped;
    const auto& muted = stems.muted;
    const auto& notWritten = stems.notWritten;
    const int gone = stems.gone;

    // 11. The put-back.
    putBackFromWorker();
    // Read once after the last render, so that the read-back, the message and the reply agree even
    // if a cancel arrives later.
    const bool cancelled = exportCancel.load();
    exportRunning = false;

    // 12. The read-back.
    ReadBack back;
    if (masterOk && ! cancelled)
        back = readBack (masterFile, format);

    // 13. The message.
    const int m = (int) candidates.size() - muted.size() - gone;
    // The count is set against the stems that could have been written: with 8 candidates, 2 muted,
    // 1 gone and 4 written the message says 4/5.
    const int n = written.size();
    // A cancel during the stems leaves a finished master behind. The run then counts as not ok,
    // yet the file is kept and reported.
    const bool masterKept = masterOk && cancelled && masterFile.existsAsFile();
    juce::String message;

    if (masterOk && ! cancelled)
    {
        message = "exported " + arrow + " " + masterFile.getFileName();

        if (stemsAsked)
        {
            message << "  (+" << n << "/" << m << " stems";
            if (! muted.isEmpty())      message << "; muted, so left out: " << muted.joinIntoString (", ");
            if (! notWritten.isEmpty()) message << "; not written: " << notWritten.joinIntoString (", ");
            if (! silent.isEmpty())     message << "; silent: " << silent.joinIntoString (", ");
            if (! clipped.isEmpty())    message << "; " << warnSign << " clipped: " << clipped.joinIntoString (", ")
                                                << " (over full scale on its own - turn it down, or export 32-bit float)";
            message << ")";
        }

        message << back.warning;
    }
    else if (masterKept)
    {
        message = "export cancelled";
        if (stemsAsked)
            message << " during the stems";
        message << ": the master was already written and is kept (" << masterFile.getFileName() << ")";
        if (stemsAsked)
            message << "; " << n << " of " << m << " stems were written";
    }
    else if (cancelled)
    {
        message = "export cancelled";
    }
    else
    {
        message = format.equalsIgnoreCase ("mp3") ? juce::String ("export failed: this build has no mp3 encoder")
                                                  : (renderError.isNotEmpty() ? "export failed: " + renderError
                                                                              : juce::String ("export failed"));
    }

    setStatus (message);

    // 14. The reply.
    const bool ok = masterOk && ! cancelled;
    const bool stemsRan = stemsFolder != juce::File();
    auto reply = dawcmd::exportReply (ok, message, masterFile.getFullPathName(), back.warning,
                                      stemsRan ? stemsFolder.getFullPathName() : juce::String(), written, silent);
    auto* object = reply.getDynamicObject();

    if (! measured.isVoid())
        object->setProperty ("measured", measured);
    // Reported after a cancel too, unlike the muted and clipped lists, which need a complete run.
    if (! notWritten.isEmpty())
        object->setProperty ("stems_failed", dawexport::namesVar (notWritten));
    if (ok && ! muted.isEmpty())
        object->setProperty ("muted_stems", dawexport::namesVar (muted));
    if (ok && ! clipped.isEmpty())
        object->setProperty ("clipped_stems", dawexport::namesVar (clipped));

    if (masterKept)
    {
        object->setProperty ("file", masterFile.getFullPathName());
        object->setProperty ("master_written", true);
        if (stemsRan)
            object->setProperty ("stems_folder", stemsFolder.getFullPathName());
    }

    if (ok || masterKept)
    {
        // Owned by the reply once it is wrapped in a var at the end of this block.
        auto* settings = new juce::DynamicObject();
        settings->setProperty ("format", format);
        settings->setProperty ("bit_depth", requestBitDepth);
        // The rate actually rendered, not the request, which may have been 0.
        settings->setProperty ("sample_rate", juce::roundToInt (base.sampleRate));
        settings->setProperty ("dither", requestDither);
        settings->setProperty ("normalize", requestNormalise);
        if (requestNormalise)
            settings->setProperty ("normalize_db", requestNormaliseDb);
        settings->setProperty ("trim_silence", requestTrimSilence);
        settings->setProperty ("stems", stemsAsked);
        settings->setProperty ("range", loopValid ? "loop" : "all");
        object->setProperty ("settings", juce::var (settings));
    }

    if (ok && back.seconds >= 0.0)
    {
        object->setProperty ("length_s", dawexport::roundTo (back.seconds, 0.001));

        // A peak of zero has no level in decibels, so it is left out.
        if (back.peak > 0.0f)
        {
            object->setProperty ("peak_dbfs", dawexport::roundTo (dawexport::peakDb (back.peak), 0.01));
            if (! back.whole)
                object->setProperty ("peak_is_at_least", true);
        }
    }

    // 15. The completion; 16. the track references go on the message thread.
    postExportOutcome (ok, message, ok || masterKept ? masterFile : juce::File());
    postAgentExportFinish (reply);
    // The lambda does nothing; its capture is the point. It carries the track references to the
    // message thread, so if one of them is the last, the track is destroyed there and not on the
    // worker.
    juce::MessageManager::callAsync ([held = std::move (candidates)] {});
}
