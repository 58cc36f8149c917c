// The measure forms of the session's export run: the whole mix before the master's limiter
// with the make-up written into it and the stages it hears, an export's own pre-limiter
// measure, and parts measured on their own with the song's sections.
#include "daw/core/export/ExportRun.h"

#include "daw/core/LoudnessOps.h"
#include "daw/core/Session.h"
#include "daw/export/DawLoudness.h"
#include "daw/export/ExportLock.h"
#include "daw/export/ExportSequence.h"
#include "daw/export/ExportStems.h"

#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/EditTracksSpecial.h"
#include "engine/model/tempo/TimeSigSetting.h"

#include <cmath>

namespace te = tracktion::engine;

namespace core_export_measure_detail
{
    const juce::String dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");
    // A part at or below this is reported as silent instead of getting a loudness figure.
    constexpr double quietestLufs = -70.0;
    // The "- 7" in the section names of sectionsOf belongs to this 8; the two must change
    // together.
    constexpr int barsPerSection = 8;

    /** The measure's render options: the base's range, rate, progress and cancel, written
        as 32-bit float with nothing done to the file. */
    dawsession::RenderOptions measureOptions (const dawsession::RenderOptions& base, juce::String& error)
    {
        auto o = base;
        o.bitDepth = 32;
        // Each of these would change the samples or the length, and the figures read from the file
        // with them.
        o.dither = o.normalise = o.trimSilence = false;
        // Only the address is kept, so the caller's string must outlive the render that may write
        // to it.
        o.error = &error;
        return o;
    }

    juce::var sectionVar (const juce::String& name, double start, double end)
    {
        // The returned var holds the reference-counted object, so nobody has to delete it.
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

        // An arranger track without clips counts as none, and the bar windows are used instead.
        if (auto* arranger = edit.getArrangerTrack(); arranger != nullptr && ! arranger->getClips().isEmpty())
        {
            for (auto* clip : arranger->getClips())
                sections.add (sectionVar (clip->getName(), clip->getEditTimeRange().getStart().inSeconds(),
                                          clip->getEditTimeRange().getEnd().inSeconds()));
            return sections;
        }

        const double end = contentEnd > 0.0 ? contentEnd : edit.getLength().inSeconds();
        // The bar length is the numerator of the time signature at the start, for the whole song.
        // It is at least 1 because a 0 would keep every window at the first beat and the loop
        // below would not end.
        const int bar = std::max (edit.tempoSequence.getTimeSigAt (te::TimePosition()).getNumerator(), 1);
        const auto timeOfBeat = [&edit] (double beat) { return edit.tempoSequence.toTime (te::BeatPosition::fromBeats (beat)).inSeconds(); };

        for (int k = 1;; ++k)
        {
            const double start = timeOfBeat (barsPerSection * (k - 1) * bar);

            // A remainder of 50 ms or less gets no section: with windows of 16 s and an end at
            // 16.03 s, the second start at 16 s lies past 15.98 s and the loop stops.
            if (start >= end - 0.05)
                break;

            // In 4/4 at 120 BPM, k = 2 starts at beat 32, which is 16 s, and is named "bars 9-16".
            // If the music ends at 20 s, the section is cut there instead of running to 32 s. The
            // name still gives the full eight bars.
            sections.add (sectionVar ("bars " + juce::String (barsPerSection * k - 7) + "-" + juce::String (barsPerSection * k),
                                      start, std::min (timeOfBeat (barsPerSection * k * bar), end)));
        }

        return sections;
    }

    /** A render's leftovers when it failed, beside its destination. */
    void deleteRenderLeftovers (const juce::File& file)
    {
        const auto name = file.getFileNameWithoutExtension();
        file.getSiblingFile (name + ".exporting.wav").deleteFile();
        file.getSiblingFile (name + ".exporting.tail.wav").deleteFile();
    }
}

namespace dawcore
{
// The worker lock is taken in short spells and let go during the render, so the edit has to be
// checked again after each gap. The order matters: the target is read, the chain cut, the mix
// rendered, the chain restored, the make-up applied, and only then are the other stages heard. An
// export gets an empty var when there is nothing to measure toward; a whole-mix measure gets an
// object even on failure.
juce::var ExportRun::measureBeforeLimiter (const dawsession::RenderOptions& base, const juce::File& masterFile, bool forExport)
{
    using namespace core_export_measure_detail;

    // 1. The master chain's last limiter and its target.
    std::pair<double, bool> target { 0.0, false };
    {
        const dawexport::WorkerLock lock;
        // Without the lock the target stays "none", which ends an export's measure just below.
        if (lock.held())
            target = dawsession::lastLimiterTarget (masterChainDescription());
    }

    // 2. An export measures only toward a target.
    if (forExport && (! target.second || cancel.load()))
        return {};

    // An export's measure gets a scratch file of its own, "before Song.wav" for "Song.wav", under
    // a name not yet taken, so the export's real destination is not touched. A whole-mix measure
    // renders straight into the file it was given.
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
    bool limiterCut = false;
    {
        const dawexport::WorkerLock lock;
        if (lock.held())
        {
            cutMasterChain();
            // Read while the cut stands, since it decides later what the render is: the signal
            // into the limiter, or, with nothing cut, the finished mix.
            limiterCut = measureCut != nullptr;
        }
    }

    if (afterMeasureCutForTest != nullptr)
        afterMeasureCutForTest();

    // The lock was released after the cut, so the borrow and the edit are checked again; the order
    // of the tests also keeps a null edit from being dereferenced.
    const bool rendered = borrow.held && session.edit() != nullptr && dawsession::renderEditToFile (session.engine(), *session.edit(), file, options);
    {
        const dawexport::WorkerLock lock;
        // This runs whether or not the render succeeded, so a failed one does not leave the chain
        // cut. It must also come before hearStages, whose "after_master" render needs the limiter
        // back.
        if (lock.held())
            uncutMasterChain();
    }

    // 7-8. Measure; an export's render goes, a measure's is kept.
    dawsession::FileLoudness loudness;
    // Kept beside the plain loudness so that hearStages can reuse this hearing when nothing was
    // cut, instead of rendering the same mix twice.
    dawsession::MixHearing intoLimiter;
    if (rendered && forExport)
        loudness = dawsession::measureLoudnessOfFile (file);
    else if (rendered)
        loudness = (intoLimiter = dawsession::hearMixFile (file, ! limiterCut)).loudness;

    if (forExport)
    {
        // Deleted after a failed render too, as nothing else refers to the scratch file.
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
        const dawexport::WorkerLock lock;
        // This changes the session, not just the report, so it has to precede hearStages. If the
        // lock is not held, nothing is applied and the make-up stays 0.
        if (lock.held())
            makeup = loudnessops::applyMeasuredLoudness (session, loudness.integratedLufs);
    }

    // 10. The measure object.
    auto* object = new juce::DynamicObject();
    // The var owns the object from here on; the raw pointer is good only while the var lives.
    juce::var result (object);
    object->setProperty ("ok", loudness.ok);

    if (loudness.ok)
    {
        if (! forExport)
            object->setProperty ("file", file.getFullPathName());
        object->setProperty ("length_s", dawexport::roundTo (loudness.seconds, 0.001));
        object->setProperty ("pre_limiter_lufs_i", dawexport::roundTo (loudness.integratedLufs, 0.1));
        object->setProperty ("peak_dbfs", dawexport::roundTo (loudness.peakDbfs, 0.01));

        // These two keys exist only when the limiter has a target; measureWholeMix looks for
        // "makeup_db" to choose its status line.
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
        // The renderer's own reason is added when it left one in the string the options point to.
        // measureWholeMix shows this text as its warning.
        object->setProperty ("error", error.isNotEmpty() ? "the mix could not be measured: " + error
                                                         : juce::String ("the mix could not be measured"));
    }

    return result;
}

// Adds the stage keys to a measure that has already succeeded. It relies on the chain being whole
// again and the make-up written. A stage that fails puts an error under its own key only, so the
// measure's "ok" stays true.
void ExportRun::hearStages (juce::DynamicObject& object, const dawsession::RenderOptions& base,
                                const dawsession::MixHearing& intoLimiter, bool limiterCut)
{
    using namespace core_export_measure_detail;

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

        // Asked before each render, so a cancel during the first stage also spares the second;
        // both keys are still present in the answer.
        if (cancel.load())
            return failed ("the measure was cancelled");

        juce::String error;
        auto options = measureOptions (base, error);
        options.noMasterDevices = noMasterDevices;
        options.progressSpan = base.progressSpan / 3.0f;
        // With a base of 0 and a span of 0.9, each render has 0.3: the first measure fills 0 to
        // 0.3, slice 1 starts at 0.3 and slice 2 at 0.6. When nothing was cut, slice 1 is not
        // rendered and the progress jumps over it.
        options.progressBase = base.progressBase + options.progressSpan * (float) slice;

        const auto file = dawsession::mixMeasureDir().getChildFile (noMasterDevices ? "stage before.wav" : "stage after.wav")
                                                     .getNonexistentSibling (false);
        dawsession::MixHearing hearing;

        if (borrow.held && session.edit() != nullptr && dawsession::renderEditToFile (session.engine(), *session.edit(), file, options))
            hearing = dawsession::hearMixFile (file, ! noMasterDevices);

        // The file and any leftovers go before the result is looked at, so success and failure
        // clean up alike. The hearing already holds what is needed.
        file.deleteFile();
        deleteRenderLeftovers (file);

        // The hearing is only filled in after a good render, so this one test covers a lost
        // borrow, a failed render and a file that could not be heard.
        if (! hearing.ok)
            return failed (error.isNotEmpty() ? "it could not be rendered: " + error : juce::String ("it could not be rendered"));

        return dawsession::stageVar (hearing);
    };

    // After the master's devices, with the make-up just written: what an export renders. With
    // nothing cut, the render already heard is that one.
    object.setProperty ("after_master", limiterCut ? hearRender (false, 1) : dawsession::stageVar (intoLimiter));
    // Rendered even when the master has no limiter, since its other devices can still make the two
    // stages differ.
    object.setProperty ("before_master", hearRender (true, 2));
}

// Ends in a fixed order: the session is put back, the run marked as over, the status said and the
// answer posted.
void ExportRun::measureWholeMix (const dawsession::RenderOptions& base, const juce::File& file)
{
    using namespace core_export_measure_detail;

    // With forExport false the result is an object in every case, so the properties below can be
    // read without asking for an empty var.
    auto result = measureBeforeLimiter (base, file, false);
    // Put back before running is cleared, so that whoever sees the run as over does not find the
    // session still changed for it.
    putBackFromWorker();
    running = false;

    const bool ok = (bool) result.getProperty ("ok", false);
    juce::String status;

    if (ok)
    {
        status = "mix measured: " + juce::String ((double) result["pre_limiter_lufs_i"], 1) + " LUFS into the master's limiter";

        // With a target the line reads, for example, "mix measured: -18.2 LUFS into the master's
        // limiter — make-up 4.2 dB for its -14.0 LUFS target".
        if (result.hasProperty ("makeup_db"))
            status << dash << "make-up " << juce::String ((double) result["makeup_db"], 1) << " dB for its "
                   << juce::String ((double) result["target_lufs_i"], 1) << " LUFS target";
    }
    else
    {
        status = result["error"].toString();
    }

    if (ok)
        session.host().status (status);
    else
        session.host().warningStatus (status);
    postAnswer (result);
}

// Isolates and renders the parts one after another. A part that fails is noted and the loop goes
// on; a cancel, or a lost lock, edit or borrow, stops it. The loop is left by break, not by
// return, so the put-back and the answer after it are reached on all these ways out.
void ExportRun::measureParts (const dawsession::RenderOptions& base, std::vector<dawsession::MeasurePart> parts)
{
    using namespace core_export_measure_detail;

    // 1. The run's folder.
    const auto folder = dawsession::mixMeasureDir().getChildFile ("parts " + juce::Time::getCurrentTime().formatted ("%Y%m%d %H%M%S"))
                                                   .getNonexistentSibling (false);
    folder.createDirectory();

    // 2. The track states and the sections.
    bool complete = true;
    juce::Array<juce::var> sections;
    {
        const dawexport::WorkerLock lock;

        if (lock.held() && session.edit() != nullptr)
        {
            // Taken before the first part is isolated, because from then on the tracks no longer
            // stand as the user left them.
            recordTrackStates();
            sections = sectionsOf (*session.edit(), base.contentEnd);
        }
        else
        {
            // Skips the loop altogether and becomes the "stopped" error of the result.
            complete = false;
        }
    }

    // 3. Each part alone.
    juce::Array<juce::var> partObjects;
    juce::StringArray notMeasured, usedNames;
    const int n = (int) parts.size();

    for (int k = 0; complete && k < n; ++k)
    {
        // Called ahead of the cancel check, so a cancel set from the hook stops the run before
        // this very part.
        if (stageForTest != nullptr)
            stageForTest ("part", k);

        if (cancel.load())
            break;

        const auto& part = parts[(size_t) k];
        auto* object = new juce::DynamicObject();
        // Holds the object from the start, so a break before it is added to the list frees it.
        juce::var partVar (object);
        object->setProperty ("name", part.name);
        object->setProperty ("tracks", dawexport::namesVar (part.tracks));

        juce::StringArray missing, mutedByUser;
        {
            const dawexport::WorkerLock lock;

            if (! lock.held() || session.edit() == nullptr)
            {
                complete = false;
                break;
            }

            juce::StringArray present;
            // Read afresh for each part, since tracks can change while the lock is free during a
            // render. Parts know their tracks by name, so a renamed track counts as missing too.
            for (auto* t : te::getAudioTracks (*session.edit()))
                present.add (t->getName());

            for (auto& name : part.tracks)
                if (! present.contains (name))
                    missing.add (name);

            mutedByUser = isolatePart (part.tracks);
        }

        // The borrow may have ended since the lock was let go; this is the last check before the
        // render.
        if (! borrow.held)
        {
            complete = false;
            break;
        }

        juce::String error;
        auto options = measureOptions (base, error);
        // The master's devices are left out so that a part's level is its own and not what the
        // master makes of it.
        options.noMasterDevices = true;
        // The parts share the whole progress range equally, whatever the base's own range: with 4
        // parts, k = 1 runs from 0.25 to 0.5.
        options.progressBase = (float) k / (float) n;
        options.progressSpan = 1.0f / (float) n;

        // usedNames lives across the loop so that two parts of the same name do not share one
        // file.
        const auto name = dawexport::uniqueNameAmong (dawexport::legalNameOr (part.name, "part"), usedNames);
        const auto file = folder.getChildFile (name + ".wav");

        dawsession::FileLoudness loudness;
        // A part that lacks a track is not rendered at all: the level of what remains would pass
        // for the whole part's.
        if (missing.isEmpty() && dawsession::renderEditToFile (session.engine(), *session.edit(), file, options))
            loudness = dawsession::measureLoudnessOfFile (file);

        if (! missing.isEmpty())
        {
            object->setProperty ("error", "deleted since the measure was asked for: " + missing.joinIntoString (", "));
        }
        else if (loudness.ok)
        {
            object->setProperty ("file", file.getFullPathName());
            object->setProperty ("length_s", dawexport::roundTo (loudness.seconds, 0.001));

            // Silence can measure as minus infinity, which is no usable number for the answer,
            // hence the finite test. Exactly -70.0 is still "silent", while -69.9 gets "lufs_i". A
            // silent part counts as measured.
            if (std::isfinite (loudness.integratedLufs) && loudness.integratedLufs > quietestLufs)
                object->setProperty ("lufs_i", dawexport::roundTo (loudness.integratedLufs, 0.1));
            else
                object->setProperty ("silent", true);

            object->setProperty ("peak_dbfs", dawexport::roundTo (loudness.peakDbfs, 0.01));
        }
        else if (! cancel.load())
        {
            object->setProperty ("error", error.isNotEmpty() ? "it could not be rendered: " + error
                                                             : juce::String ("it could not be rendered"));
        }

        // A failed render can leave its working files beside the part's; deleting one that does
        // not exist does nothing.
        if (! loudness.ok)
        {
            folder.getChildFile (name + ".exporting.wav").deleteFile();
            folder.getChildFile (name + ".exporting.tail.wav").deleteFile();
        }

        if (object->hasProperty ("error"))
            notMeasured.add (part.name + " (" + object->getProperty ("error").toString() + ")");

        // Not an error: the part is measured with those tracks silent, and the note explains a
        // level lower than expected.
        if (! mutedByUser.isEmpty())
            object->setProperty ("muted", "muted, so silent in this part: " + mutedByUser.joinIntoString (", "));

        // Parts with an error are added as well, so the size of this list tells how many parts
        // were reached, not how many were measured.
        partObjects.add (partVar);
    }

    // 4. The put-back.
    putBackFromWorker();
    dawsession::pruneMixMeasureParts();
    running = false;
    // Read once, so that "ok" and the error text agree even if a cancel arrives between them.
    const bool cancelled = cancel.load();

    // 5. The result.
    auto* result = new juce::DynamicObject();
    juce::var resultVar (result);
    // True when the run got through all its parts, even if some could not be measured. Three parts
    // with a track deleted from one still give "ok", with the reason in that part's own "error".
    const bool ok = n > 0 && complete && ! cancelled && partObjects.size() == n;
    result->setProperty ("ok", ok);

    // A cancel is named first, even when the run was also left incomplete.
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
            session.host().status ("measured " + juce::String (n) + (n == 1 ? " part" : " parts") + " on their own");
        else
            session.host().warningStatus ("measured " + juce::String (n - notMeasured.size()) + " of " + juce::String (n)
                                          + " parts - not measured: " + notMeasured.joinIntoString ("; "));
    }
    else
    {
        session.host().warningStatus (result->getProperty ("error").toString());
    }

    // 7. The answer.
    postAnswer (resultVar);
}
}
