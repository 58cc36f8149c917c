/*
 * Renders the open edit to 32-bit float files, measures them, and turns the figures into a result
 * object, a status line and a posted answer. The whole-mix run goes through runPreLimiterMeasure,
 * which cuts the master chain, renders, puts the chain back, writes the make-up and then lets
 * hearStages render the mix again around the master's devices. An export uses the same method for
 * its make-up alone. The parts run isolates one group of tracks after another and renders it
 * without the master's devices. Session state is changed in short WorkerLock scopes and rendered
 * outside them, and both runs put the session back before they clear exportRunning and answer.
 */
#include "daw/window/DawComponent.h"

#include "daw/export/DawLoudness.h"
#include "daw/export/DawRenderToFile.h"
#include "daw/export/ExportBorrow.h"
#include "daw/export/ExportLock.h"
#include "daw/export/ExportStems.h"
#include "daw/export/MixHearing.h"

#include "engine/model/EditTracksSpecial.h"
#include "engine/model/tempo/TimeSigSetting.h"

#include <cmath>

namespace te = tracktion::engine;

namespace mix_measure_detail
{
    const juce::String dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");
    // A part at or below this figure is reported as silent instead of with a loudness; exactly
    // -70.0 still counts as silent.
    constexpr double quietestLufs = -70.0;
    // The section labels subtract a literal 7, which is this figure less one, so the two change
    // together.
    constexpr int barsPerSection = 8;

    /** The measure's render options: the base's range, rate, progress and cancel, written
        as 32-bit float with nothing done to the file. */
    dawsession::RenderOptions measureOptions (const dawsession::RenderOptions& base, juce::String& error)
    {
        // A copy keeps the base's other fields, contentEnd and the progress share among them, and
        // leaves the caller's options untouched.
        auto o = base;
        o.bitDepth = 32;
        o.dither = o.normalise = o.trimSilence = false;
        // The options hold a pointer to the caller's string, so that string must outlive the
        // render. The callers here declare it just before the options, in the same scope.
        o.error = &error;
        return o;
    }

    juce::var sectionVar (const juce::String& name, double start, double end)
    {
        auto* s = new juce::DynamicObject();
        s->setProperty ("name", name);
        s->setProperty ("start_s", dawexport::roundTo (start, 0.001));
        s->setProperty ("end_s", dawexport::roundTo (end, 0.001));
        return juce::var (s);
    }

    /** The song's sections: the arranger's clips, else 8-bar windows up to the end. */
    juce::Array<juce::var> sectionsOf (te::Edit& edit, double contentEnd)
    {
        juce::Array<juce::var> sections;

        // One arranger clip is enough to choose this way; the clips' own ranges are then used as
        // they are and contentEnd is not consulted.
        if (auto* arranger = edit.getArrangerTrack(); arranger != nullptr && ! arranger->getClips().isEmpty())
        {
            for (auto* clip : arranger->getClips())
                sections.add (sectionVar (clip->getName(), clip->getEditTimeRange().getStart().inSeconds(),
                                          clip->getEditTimeRange().getEnd().inSeconds()));
            return sections;
        }

        // A contentEnd of zero or less counts as not given, and the edit's own length stands in
        // for it.
        const double end = contentEnd > 0.0 ? contentEnd : edit.getLength().inSeconds();
        // The time signature at the start sets the window size for the whole song, so later
        // changes of metre do not move the windows. The floor of 1 matters to the loop below: a
        // numerator of 0 would keep every start at beat 0, and the end would never be reached.
        const int bar = std::max (edit.tempoSequence.getTimeSigAt (te::TimePosition()).getNumerator(), 1);
        // Going through the tempo sequence keeps the windows on the bars when the tempo changes.
        const auto timeOfBeat = [&edit] (double beat) { return edit.tempoSequence.toTime (te::BeatPosition::fromBeats (beat)).inSeconds(); };

        for (int k = 1;; ++k)
        {
            // With a numerator of 4, k = 2 starts at beat 8 * 1 * 4 = 32 and ends at beat 64,
            // labelled "bars 9-16". At a steady 120 beats a minute that is 16 s to 32 s.
            const double start = timeOfBeat (barsPerSection * (k - 1) * bar);

            // A remainder of 50 ms or less makes no section of its own, and a song that short
            // gives an empty list.
            if (start >= end - 0.05)
                break;

            // The last window is clipped to the end while its label still names eight bars: a 40 s
            // song at 120 beats a minute in 4/4 closes with "bars 17-24" from 32 s to 40 s.
            sections.add (sectionVar ("bars " + juce::String (barsPerSection * k - 7) + "-" + juce::String (barsPerSection * k),
                                      start, std::min (timeOfBeat (barsPerSection * k * bar), end)));
        }

        return sections;
    }

    /** A render's leftovers when it failed, beside its destination. */
    void deleteRenderLeftovers (const juce::File& file)
    {
        // The names grow from the destination's stem, so "stage after.wav" has "stage
        // after.exporting.wav" beside it. Deleting a file that is not there does nothing, which
        // lets the caller run this after a good render too.
        const auto name = file.getFileNameWithoutExtension();
        file.getSiblingFile (name + ".exporting.wav").deleteFile();
        file.getSiblingFile (name + ".exporting.tail.wav").deleteFile();
    }
}

// Gives an empty var when an export has nothing to measure, else an object whose "ok" tells
// whether a loudness was read. The order matters: the chain is cut for the first render alone, and
// it is put back before the make-up is written and before hearStages renders, because that later
// render is meant to pass through the limiter with its new make-up.
juce::var DawComponent::runPreLimiterMeasure (const dawsession::RenderOptions& base, const juce::File& masterFile, bool forExport)
{
    using namespace mix_measure_detail;

    // 1. The master chain's last limiter and its target.
    std::pair<double, bool> target { 0.0, false };
    {
        // The lock can come back not held, so its holders ask first. Here the target then stays {
        // 0.0, false }: an export stops at step 2, and a whole-mix measure goes on without target
        // figures.
        const dawexport::WorkerLock lock;
        if (lock.held())
            target = dawsession::lastLimiterTarget (masterChainDescription());
    }

    // 2. An export measures only toward a target.
    if (forExport && (! target.second || exportCancel.load()))
        return {};

    // An export's render goes to a spare name in the measure folder, leaving the master file
    // alone; a whole-mix measure writes straight to the file it was given.
    const auto file = forExport ? dawsession::mixMeasureDir().getChildFile ("before " + masterFile.getFileNameWithoutExtension() + ".wav")
                                                              .getNonexistentSibling (false)
                                : masterFile;

    // 3-6. Render with the limiter and what follows it off. A whole-mix measure renders
    //      twice more (after the master's devices and before them), so each render reports
    //      its third of the progress.
    juce::String error;
    auto options = measureOptions (base, error);
    const int renders = forExport ? 1 : 3;
    options.progressSpan = base.progressSpan / (float) renders;
    // Noted under the lock while the cut stands, so the later steps can still tell what the first
    // render contained once the chain is back.
    bool limiterCut = false;
    {
        const dawexport::WorkerLock lock;
        if (lock.held())
        {
            cutMasterChainForMeasure();
            limiterCut = measureCutChain != nullptr;
        }
    }

    // Called with the chain cut and the lock released, the state in which the render below runs.
    if (afterMeasureCutForTest != nullptr)
        afterMeasureCutForTest();

    // The worker lock is not held by this scope during the render. The borrow and the edit are
    // tested first, so the edit is not dereferenced when it is null.
    const bool rendered = exportBorrow.held && edit != nullptr && dawsession::renderEditToFile (engine, *edit, file, options);
    {
        // Runs after a failed render as well, since the cut must not outlast the render it was
        // made for.
        const dawexport::WorkerLock lock;
        if (lock.held())
            uncutMasterChain();
    }

    // 7-8. Measure; an export's render goes, a measure's is kept.
    dawsession::FileLoudness loudness;
    // Stays at its defaults for an export; hearStages is reached only after a whole-mix hearing
    // has filled it.
    dawsession::MixHearing intoLimiter;
    // The octave bands are asked for only when nothing was cut, because this hearing then doubles
    // as the "after_master" stage.
    if (rendered && forExport)
        loudness = dawsession::measureLoudnessOfFile (file);
    else if (rendered)
        loudness = (intoLimiter = dawsession::hearMixFile (file, ! limiterCut)).loudness;

    if (forExport)
    {
        // Deleted whether or not the render worked, as the figures are what an export needs.
        file.deleteFile();
    }
    else if (rendered)
    {
        dawsession::pruneMixMeasures();
    }

    // 9. The make-up into the limiter.
    double makeup = 0.0;
    if (loudness.ok)
    {
        // Without the lock nothing is written to the limiter and the make-up stays 0.
        const dawexport::WorkerLock lock;
        if (lock.held())
            makeup = applyMeasuredLoudness (loudness.integratedLufs);
    }

    // 10. The measure object.
    auto* object = new juce::DynamicObject();
    // The var shares ownership of the object, so the raw pointer stays valid as long as this
    // result lives.
    juce::var result (object);
    object->setProperty ("ok", loudness.ok);

    if (loudness.ok)
    {
        // An export's object carries no path, since its render has been deleted by now.
        if (! forExport)
            object->setProperty ("file", file.getFullPathName());
        object->setProperty ("length_s", dawexport::roundTo (loudness.seconds, 0.001));
        object->setProperty ("pre_limiter_lufs_i", dawexport::roundTo (loudness.integratedLufs, 0.1));
        object->setProperty ("peak_dbfs", dawexport::roundTo (loudness.peakDbfs, 0.01));

        if (target.second)
        {
            object->setProperty ("target_lufs_i", target.first);
            object->setProperty ("makeup_db", dawexport::roundTo (makeup, 0.1));
        }

        if (! forExport)
            hearStages (*object, base, intoLimiter, limiterCut);
    }
    else
    {
        object->setProperty ("error", error.isNotEmpty() ? "the mix could not be measured: " + error
                                                         : juce::String ("the mix could not be measured"));
    }

    return result;
}

// Adds the stage label and the two stage objects to a measure that has already succeeded. It
// expects the master chain to be whole again. A stage that fails puts its error in its own object
// and leaves the outer "ok" as it was.
void DawComponent::hearStages (juce::DynamicObject& object, const dawsession::RenderOptions& base,
                                const dawsession::MixHearing& intoLimiter, bool limiterCut)
{
    using namespace mix_measure_detail;

    object.setProperty ("peak_dbfs_stage", limiterCut
                            ? "into the master's limiter: pre_limiter_lufs_i and peak_dbfs are read with the limiter and what follows it off"
                            : "after the master's devices: the master has no limiter, so pre_limiter_lufs_i and peak_dbfs are the finished mix's");

    // One more render of the mix, heard and then deleted: its stage object, or {"error"}.
    const auto hearRender = [this, &base] (bool noMasterDevices, int slice)
    {
        const auto failed = [] (const juce::String& text)
        {
            auto* o = new juce::DynamicObject();
            o->setProperty ("error", text);
            return juce::var (o);
        };

        // A cancel between renders keeps the figures already read and marks the stages still to
        // come.
        if (exportCancel.load())
            return failed ("the measure was cancelled");

        juce::String error;
        auto options = measureOptions (base, error);
        options.noMasterDevices = noMasterDevices;
        options.progressSpan = base.progressSpan / 3.0f;
        // The first render was slice 0. With a base of 0 and a span of 0.9, slice 1 runs from 0.3
        // to 0.6 and slice 2 from 0.6 to 0.9.
        options.progressBase = base.progressBase + options.progressSpan * (float) slice;

        const auto file = dawsession::mixMeasureDir().getChildFile (noMasterDevices ? "stage before.wav" : "stage after.wav")
                                                     .getNonexistentSibling (false);
        // Starts as not ok, so a refused borrow, a failed render and an unreadable file all end at
        // the same check below.
        dawsession::MixHearing hearing;

        if (exportBorrow.held && edit != nullptr && dawsession::renderEditToFile (engine, *edit, file, options))
            hearing = dawsession::hearMixFile (file, ! noMasterDevices);

        // The clean-up comes before the check on the hearing, so the failure return leaves no
        // stage file behind.
        file.deleteFile();
        deleteRenderLeftovers (file);

        if (! hearing.ok)
            return failed (error.isNotEmpty() ? "it could not be rendered: " + error : juce::String ("it could not be rendered"));

        return dawsession::stageVar (hearing);
    };

    // After the master's devices, with the make-up just written: what an export renders. With
    // nothing cut, the render already heard is that one.
    object.setProperty ("after_master", limiterCut ? hearRender (false, 1) : dawsession::stageVar (intoLimiter));
    // Slice 2 holds even when the stage before it needed no render; the progress then skips the
    // middle third.
    object.setProperty ("before_master", hearRender (true, 2));
}

// Carries a whole-mix measure from the render to the answer. The put-back comes before
// exportRunning is cleared, so the run still counts as running while the session is being
// restored.
void DawComponent::runWholeMixMeasure (const dawsession::RenderOptions& base, const juce::File& file)
{
    using namespace mix_measure_detail;

    auto result = runPreLimiterMeasure (base, file, false);
    putBackFromWorker();
    exportRunning = false;

    const bool ok = (bool) result.getProperty ("ok", false);
    juce::String status;

    if (ok)
    {
        status = "mix measured: " + juce::String ((double) result["pre_limiter_lufs_i"], 1) + " LUFS into the master's limiter";

        // "makeup_db" is present only when a limiter target was found, and "target_lufs_i" is
        // written along with it, so one test covers both.
        if (result.hasProperty ("makeup_db"))
            status << dash << "make-up " << juce::String ((double) result["makeup_db"], 1) << " dB for its "
                   << juce::String ((double) result["target_lufs_i"], 1) << " LUFS target";
    }
    else
    {
        status = result["error"].toString();
    }

    setStatus (status, false, ! ok);
    postAgentExportFinish (result);
}

// Measures each part in turn, in its own file. A part that fails keeps its error in its own object
// and the run goes on; a cancel, a refused lock or a lost borrow ends the loop, and the put-back
// and the answer still follow.
void DawComponent::runPartsMeasure (const dawsession::RenderOptions& base, std::vector<MeasurePart> parts)
{
    using namespace mix_measure_detail;

    // 1. The run's folder.
    const auto folder = dawsession::mixMeasureDir().getChildFile ("parts " + juce::Time::getCurrentTime().formatted ("%Y%m%d %H%M%S"))
                                                   .getNonexistentSibling (false);
    folder.createDirectory();

    // 2. The track states and the sections.
    bool complete = true;
    juce::Array<juce::var> sections;
    {
        // The track states must be recorded before the first isolateMeasurePart changes them. If
        // the lock or the edit is missing, the loop is skipped altogether.
        const dawexport::WorkerLock lock;

        if (lock.held() && edit != nullptr)
        {
            recordExportTrackStates();
            sections = sectionsOf (*edit, base.contentEnd);
        }
        else
        {
            complete = false;
        }
    }

    // 3. Each part alone.
    juce::Array<juce::var> partObjects;
    // usedNames lives across the loop so that two parts of the same name do not share a file.
    juce::StringArray notMeasured, usedNames;
    const int n = (int) parts.size();

    for (int k = 0; complete && k < n; ++k)
    {
        // The hook comes before the cancel check, so a cancel raised in it stops the run before
        // part k is touched.
        if (exportStageForTest != nullptr)
            exportStageForTest ("part", k);

        if (exportCancel.load())
            break;

        const auto& part = parts[(size_t) k];
        auto* object = new juce::DynamicObject();
        juce::var partVar (object);
        object->setProperty ("name", part.name);
        object->setProperty ("tracks", dawexport::namesVar (part.tracks));

        juce::StringArray missing, mutedByUser;
        {
            // The tracks are looked up afresh for each part, because the lock is released during
            // the renders and a track may have gone since the last one.
            const dawexport::WorkerLock lock;

            if (! lock.held() || edit == nullptr)
            {
                complete = false;
                break;
            }

            juce::StringArray present;
            for (auto* t : te::getAudioTracks (*edit))
                present.add (t->getName());

            for (auto& name : part.tracks)
                if (! present.contains (name))
                    missing.add (name);

            mutedByUser = isolateMeasurePart (part.tracks);
        }

        // The part is already isolated here; leaving by break still reaches the put-back after the
        // loop.
        if (! exportBorrow.held)
        {
            complete = false;
            break;
        }

        juce::String error;
        auto options = measureOptions (base, error);
        options.noMasterDevices = true;
        // The parts divide the full range from 0 to 1 rather than the base's share: with four
        // parts, k = 1 starts at 0.25 and spans 0.25.
        options.progressBase = (float) k / (float) n;
        options.progressSpan = 1.0f / (float) n;

        const auto name = dawexport::uniqueNameAmong (dawexport::legalNameOr (part.name, "part"), usedNames);
        const auto file = folder.getChildFile (name + ".wav");

        dawsession::FileLoudness loudness;
        // With a track missing nothing is rendered, so the loudness stays not ok and the part gets
        // an error instead of a figure for half its tracks.
        if (missing.isEmpty() && dawsession::renderEditToFile (engine, *edit, file, options))
            loudness = dawsession::measureLoudnessOfFile (file);

        if (! missing.isEmpty())
        {
            object->setProperty ("error", "deleted since the measure was asked for: " + missing.joinIntoString (", "));
        }
        else if (loudness.ok)
        {
            object->setProperty ("file", file.getFullPathName());
            object->setProperty ("length_s", dawexport::roundTo (loudness.seconds, 0.001));

            // A figure that is not finite, or is at or below the floor, becomes "silent" with no
            // "lufs_i"; the peak is written either way.
            if (std::isfinite (loudness.integratedLufs) && loudness.integratedLufs > quietestLufs)
                object->setProperty ("lufs_i", dawexport::roundTo (loudness.integratedLufs, 0.1));
            else
                object->setProperty ("silent", true);

            object->setProperty ("peak_dbfs", dawexport::roundTo (loudness.peakDbfs, 0.01));
        }
        else if (! exportCancel.load())
        {
            object->setProperty ("error", error.isNotEmpty() ? "it could not be rendered: " + error
                                                             : juce::String ("it could not be rendered"));
        }

        if (! loudness.ok)
        {
            folder.getChildFile (name + ".exporting.wav").deleteFile();
            folder.getChildFile (name + ".exporting.tail.wav").deleteFile();
        }

        if (object->hasProperty ("error"))
            notMeasured.add (part.name + " (" + object->getProperty ("error").toString() + ")");

        if (! mutedByUser.isEmpty())
            object->setProperty ("muted", "muted, so silent in this part: " + mutedByUser.joinIntoString (", "));

        // Parts with an error are added too, so the count below tells how many were tried, not how
        // many were measured.
        partObjects.add (partVar);
    }

    // 4. The put-back.
    putBackFromWorker();
    dawsession::pruneMixMeasureParts();
    exportRunning = false;
    // Read once, so that "ok", the error and the status agree even if a cancel arrives while they
    // are built.
    const bool cancelled = exportCancel.load();

    // 5. The result.
    auto* result = new juce::DynamicObject();
    juce::var resultVar (result);
    // A cancel before the third of five parts leaves two objects and "ok" false, with those two
    // still in the answer. A cancel during the last part also gives false, though the count is
    // full.
    const bool ok = n > 0 && complete && ! cancelled && partObjects.size() == n;
    result->setProperty ("ok", ok);

    // A cancel takes precedence when the run was also left incomplete.
    if (cancelled)
        result->setProperty ("error", "the measure was cancelled");
    else if (! complete)
        result->setProperty ("error", "the measure was stopped: the app is closing");

    result->setProperty ("parts", partObjects);
    result->setProperty ("sections", sections);
    result->setProperty ("master_devices", "off: each part before the master's devices");

    // 6. The status.
    if (ok)
    {
        if (notMeasured.isEmpty())
            setStatus ("measured " + juce::String (n) + (n == 1 ? " part" : " parts") + " on their own");
        else
            setStatus ("measured " + juce::String (n - notMeasured.size()) + " of " + juce::String (n) + " parts - not measured: "
                       + notMeasured.joinIntoString ("; "), false, true);
    }
    else
    {
        setStatus (result->getProperty ("error").toString(), false, true);
    }

    // 7. The answer.
    postAgentExportFinish (resultVar);
}
