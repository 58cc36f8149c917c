// The session's export run: the request checked against the edit's range, the borrow, the
// master and its stems rendered, the read-back of the master, the status line and the reply;
// the borrow and its hand-back, and the thread a command's run renders on.
#include "daw/core/export/ExportRun.h"

#include "daw/commands/checks/AgentGuards.h"
#include "daw/core/Recovery.h"
#include "daw/core/Session.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/export/DawLatencyRules.h"
#include "daw/export/ExportLock.h"
#include "daw/export/ExportSequence.h"
#include "daw/export/ExportStems.h"
#include "daw/session/DawTurnState.h"

#include <utility>

#include "engine/devices/DeviceManager.h"
#include "engine/io/AudioFormats.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/Engine.h"
#include "engine/playback/TransportControl.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace te = tracktion::engine;

namespace core_export_run_detail
{
    // The bytes are given through fromUTF8 because juce::String's plain char pointer constructor
    // expects ASCII and would garble these signs.
    const juce::String dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");
    const juce::String warnSign = juce::String::fromUTF8 ("\xe2\x9a\xa0");
    const juce::String arrow = juce::String::fromUTF8 ("\xe2\x86\x92");
    constexpr double readBackFirstSeconds = 120.0;

    /** What the read-back of the master found. */
    struct ReadBack
    {
        bool opened = false;
        // Stays at -1 when the file was not opened or reports no sample rate; the reply then
        // leaves out length and peak.
        double seconds = -1.0;
        float peak = 0.0f;
        // False when the samples after the first two minutes were left unread, which makes the
        // peak a lower bound.
        bool whole = true;
        // Ready to be appended to the status line, separator included; empty when there is nothing
        // to warn about.
        juce::String warning;
    };

    // Largest absolute sample value in the given stretch, as linear gain (1.0 is full scale).
    float peakOver (juce::AudioFormatReader& reader, juce::int64 start, juce::int64 count)
    {
        juce::Range<float> ranges[2];
        // The array holds two ranges, so the count is clamped to 1..2: a six-channel file has just
        // its first two channels scanned.
        const int channels = juce::jlimit (1, 2, (int) reader.numChannels);
        reader.readMaxLevels (start, count, ranges, channels);
        float peak = 0.0f;
        // Each range runs from the lowest to the highest sample, so both ends count: -0.9 to 0.4
        // gives a peak of 0.9.
        for (int ch = 0; ch < channels; ++ch)
            peak = std::max ({ peak, std::abs (ranges[ch].getStart()), std::abs (ranges[ch].getEnd()) });
        return peak;
    }

    // Opens the finished file afresh and judges what is really on disk, not what the renderer
    // reported. It touches neither the edit nor the session, so it needs no lock.
    ReadBack readBack (const juce::File& file, const juce::String& format)
    {
        ReadBack r;
        juce::AudioFormatManager formats;
        tracktion::engine::registerAudioFormats (formats);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

        if (reader == nullptr)
        {
            // An mp3 that cannot be opened is passed over without a warning; any other format gets
            // one.
            if (! format.equalsIgnoreCase ("mp3"))
                r.warning = dash + warnSign + " the written file could not be read back";
            return r;
        }

        r.opened = true;
        const auto length = reader->lengthInSamples;
        // At 48 kHz the first part is 5,760,000 samples; a shorter file is covered whole by it and
        // the second scan falls away.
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

        // Guards the division: without a sample rate the length stays at -1.
        if (reader->sampleRate > 0.0)
            r.seconds = (double) length / reader->sampleRate;

        // 0.00001 is -100 dB, so a file holding nothing but faint residue counts as silent too. An
        // empty file has had no scan and lands here by its length.
        if (length < 1 || r.peak < 0.00001f)
        {
            r.warning = dash + warnSign + " the file is SILENT (check mutes/routing)";
        }
        else if (r.peak >= 0.999f)
        {
            // The plus sign starts above 0.05 because the level is printed with one decimal: 0.04
            // reads "0.0" without a sign, 0.83 reads "+0.8".
            const auto level = dawexport::peakDb (r.peak);
            r.warning = dash + warnSign + " it reaches full scale (" + (level > 0.05 ? "+" : "") + juce::String (level, 1)
                      + " dBFS) and will clip: put a limiter on the master";
        }

        return r;
    }
}

juce::String dawexport::uniqueNameAmong (const juce::String& name, juce::StringArray& used)
{
    // The comparison ignores case. With "Bass" already used, "bass" becomes "bass 2", and the next
    // "bass" becomes "bass 3". The result is added to the used names, so one array must be passed
    // through all the calls that belong together.
    auto candidate = name;

    for (int n = 2; used.contains (candidate, true); ++n)
        candidate = name + " " + juce::String (n);

    used.add (candidate);
    return candidate;
}

juce::String dawexport::legalNameOr (const juce::String& name, const juce::String& fallback)
{
    // Illegal characters are dropped, not replaced, so a name such as "?*" or one of blanks alone
    // ends up empty and the fallback is taken. The fallback itself is returned unchecked.
    const auto legal = juce::File::createLegalFileName (name).trim();
    return legal.isNotEmpty() ? legal : fallback;
}

namespace dawcore
{
//==============================================================================
class ExportRun::Worker : public juce::Thread
{
public:
    explicit Worker (ExportRun& r) : juce::Thread ("daw-export"), owner (r) {}
    void run() override { owner.run(); }

    /** The run has posted its answer, its last step: what is left of the thread is its end.
        Cleared by each start. */
    std::atomic<bool> answered { false };

    /** The thread still runs a run. One that has answered is waited for to end (it touches
        nothing more, and the answer may already have set off the next request, e.g. the
        brain's export right after its measure, which must find the run free). */
    bool busy()
    {
        // The wait is bounded: a thread that has not ended after 2000 ms is still reported as
        // busy.
        if (isThreadRunning() && answered.load())
            waitForThreadToExit (2000);

        return isThreadRunning();
    }

private:
    ExportRun& owner;
};

// The shared box holds a pointer to this run. Each callback posted to the message thread keeps its
// own reference to the box, so the box outlives the run and can still be asked whether the run
// exists.
ExportRun::ExportRun (Session& s)
    : session (s), worker (std::make_unique<Worker> (*this)), alive (std::make_shared<ExportRun*> (this))
{
}

ExportRun::~ExportRun()
{
    *alive = nullptr;

    // The run gives up at its next step, and a lock it waits for is refused.
    cancel.store (true, std::memory_order_release);
    worker->signalThreadShouldExit();
    // Waits without a time limit, because the thread works on this object's members and they must
    // not be destroyed under it.
    worker->waitForThreadToExit (-1);
}

juce::Thread& ExportRun::thread() noexcept
{
    return *worker;
}

bool ExportRun::start()
{
    // Checked before anything is reset, so a refused start does not wipe the cancel request or the
    // progress of the run still going.
    if (worker->busy())
        return false;

    // Must be cleared before the thread starts: a flag left over from the last run would make
    // busy() take the new run for a finished one and block waiting for it.
    worker->answered = false;
    cancel = false;
    progress = 0.0f;
    return worker->startThread();
}

bool ExportRun::start (const exportops::ExportRequest& asked)
{
    // The request may be overwritten only when no run is going, since run() reads it up to its
    // last steps, for instance for the reply's settings.
    if (worker->busy())
        return false;

    request = asked;
    return start();
}

bool ExportRun::inProgress() const
{
    // Two conditions, because a run on a worker the caller brought shows up in `running` alone,
    // while the own thread still counts after `running` was cleared, during the read-back and the
    // reply. The call can block for a moment, as busy() waits for a thread that has answered.
    return running.load() || worker->busy();
}

void ExportRun::postAnswer (const juce::var& reply)
{
    // Set before the reply is posted. The message thread may handle the reply at once and start
    // the next run, and busy() must then wait for this thread's end instead of refusing.
    worker->answered = true;

    juce::MessageManager::callAsync ([alive = alive, reply]
    {
        if (auto* self = *alive)
        {
            // The host comes first and may call answer() itself; the call below then finds no
            // waiting request and does nothing.
            self->session.host().exportAnswered (reply);
            self->answer (reply);
        }
    });

    if (afterAnswerForTest != nullptr)
        afterAnswerForTest();
}

void ExportRun::answer (const juce::var& reply)
{
    // Number and callback are both cleared before the callback is called, so it can register a new
    // waiting request without having it wiped on return, and no request is answered twice.
    answerWaitingRequest = -1;

    if (auto waiting = std::exchange (answerWaiting, nullptr))
        waiting (reply);
}

void ExportRun::postOutcome (bool ok, const juce::String& message, const juce::File& file)
{
    juce::MessageManager::callAsync ([alive = alive, ok, message, file]
    {
        if (auto* self = *alive)
            self->session.host().exportOutcome (ok, message, file);
    });
}

void ExportRun::putBackFromWorker()
{
    {
        const dawexport::WorkerLock lock;

        // Holding the lock, the worker can put the borrow back on the spot, so the edit is
        // restored before run() goes on.
        if (lock.held())
        {
            putBack();
            return;
        }
    }

    // Without the lock the edit must not be touched from this thread. The work moves to the
    // message thread, which needs no lock, and run() continues without waiting for it.
    juce::MessageManager::callAsync ([alive = alive]
    {
        if (auto* self = *alive)
            self->putBack();
    });
}

//==============================================================================
void ExportRun::takeBorrow()
{
    auto* edit = session.edit();

    if (edit == nullptr)
    {
        // With no edit there is nothing to record. The borrow is marked as held all the same, and
        // putBack() gives nothing back while there is no edit.
        borrow = {};
        borrow.held = true;
        return;
    }

    // Both values must be read before the borrow changes the edit below, or the run's own changes
    // could pass for the user's.
    cleanAtStart = ! edit->hasChangedSinceSaved();
    userEditsAtStart = dawsession::userEditCount().load();

    // A borrow taken ends the settling of an earlier hand-back.
    settleUntilMs = 0;
    session.host().exportBorrowTaken();

    dawexport::takeBorrow (*edit, borrow);
}

void ExportRun::recordTrackStates()
{
    if (auto* edit = session.edit())
        dawexport::recordTrackStates (*edit, borrow);
}

// Works from the recorded states, so recordTrackStates must have run first. Say Kick is open, Bass
// was muted by the user and Pad is open: for the part Kick and Bass, Kick sounds, Bass stays muted
// and is returned, and Pad is muted. Names must match in case, and tracks sharing a name are all
// taken in.
juce::StringArray ExportRun::isolatePart (const juce::StringArray& trackNames)
{
    juce::StringArray mutedByUser;
    auto* edit = session.edit();

    if (edit == nullptr)
        return mutedByUser;

    dawsession::withoutDirtying (*edit, [&]
    {
        for (auto& s : borrow.trackStates)
        {
            // A track may have been deleted since its state was recorded, so it is looked up in
            // the edit before anything is asked of it.
            if (! dawsession::editHasTrack (*edit, s.track.get()) || ! dawsession::isOrdinaryTrack (*s.track))
                continue;

            const bool inPart = trackNames.contains (s.track->getName());

            if (inPart && s.wasMuted)
                mutedByUser.add (s.track->getName());

            // The mute comes from the record, not from the track's present state, so isolating one
            // part after another does not build on the mutes of the part before. Solos are off for
            // every track handled, as one left on would silence the others.
            dawsession::setTrackMuteSolo (*s.track, inPart ? s.wasMuted : true, false);
        }

        edit->updateMuteSoloStatuses();
    });

    return mutedByUser;
}

void ExportRun::putBack()
{
    // A cut master chain is uncut on every way back, so no save can store it cut.
    uncutMasterChain();

    auto* edit = session.edit();
    // Noted now because the borrow is emptied before the last use of this answer.
    const bool wasHeld = borrow.held && edit != nullptr;

    if (wasHeld)
        dawexport::giveBackTracks (*edit, borrow);

    borrow = {};

    // An edit that already had unsaved changes has no clean state to keep, so neither the settling
    // nor the host's notice applies.
    if (wasHeld && cleanAtStart)
    {
        noteHandedBack();
        session.host().exportHandedBack();
    }

    // The owed save is written now, with the edit as the user left it, whether or not the run
    // got to borrow anything (a cancelled run may have been refused the lock it borrows
    // under): the run still counts as running for a moment, so the save is let through
    // explicitly.
    if (auto& owed = session.saveOwedAfterExport(); owed && session.edit() != nullptr)
    {
        // `owed` refers to the session's own flag. It is cleared before the save, so a save that
        // becomes owed again during the call is not lost.
        owed = false;
        // The earlier value is restored after the save: true within a run, which clears it later
        // itself, and false when the put-back was posted and the run has already moved on.
        const bool wasRunning = running.exchange (false);
        session.save();
        running = wasRunning;
    }
}

juce::var ExportRun::masterChainDescription() const
{
    // clone() makes a deep copy; a plain copy of the var would share its object with the chain and
    // change along with it.
    if (auto* edit = session.edit())
        if (auto* chain = dawexport::masterChainOf (*edit))
            return chain->getChainVar().clone();

    return {};
}

void ExportRun::cutMasterChain()
{
    // The cut is taken back when the render ends: the brain is told of neither half.
    if (auto* edit = session.edit())
        if (auto cut = dawexport::cutMasterChainAtLastLimiter (*edit))
            measureCut = cut;
}

void ExportRun::uncutMasterChain()
{
    // The member is emptied first, even without an edit, so a cut is handed over for uncutting
    // once, although both a measure's end and putBack() may come here.
    const auto cut = std::exchange (measureCut, nullptr);

    if (auto* edit = session.edit())
        dawexport::uncutMasterChain (*edit, cut);
}

//==============================================================================
void ExportRun::run()
{
    using namespace core_export_run_detail;

    if (session.edit() == nullptr)
        return;

    // 1. The request.
    const bool measure = std::exchange (request.measure, false);
    // Parts and measure flag are used up by this run, so an export started later from the same
    // request does not turn into a measure. The clear() is there because a moved-from vector has
    // no guaranteed content.
    auto parts = std::move (request.parts);
    request.parts.clear();
    const auto format = request.format.isNotEmpty() ? request.format : juce::String ("wav");
    const bool stemsAsked = request.stems;

    // 2. The range.
    bool loopValid = false;
    double loopStart = 0.0, loopEnd = 0.0, editLength = 0.0;
    {
        const dawexport::WorkerLock lock;

        if (! lock.held() || session.edit() == nullptr)
            return;

        // A loop must be longer than 0.01 s: one from 4.000 to 4.005 s counts as not set and leads
        // to the refusal below.
        if (request.loopOnly)
        {
            const auto loop = session.edit()->getTransport().getLoopRange();
            loopStart = loop.getStart().inSeconds();
            loopEnd = loop.getEnd().inSeconds();
            loopValid = loopEnd - loopStart > 0.01;
        }

        editLength = session.edit()->getLength().inSeconds();
    }

    juce::String refusal;

    // A loop that was asked for but is not valid is refused even when the timeline has content; it
    // does not fall back to the whole edit. A valid loop, in turn, is accepted without looking at
    // the edit's length.
    if (request.loopOnly && ! loopValid)
        refusal = "can't export the loop: no loop range is set";
    else if (! loopValid && editLength <= 0.01)
        refusal = "nothing to export: the timeline is empty";

    // Refused before `running` is set and before anything is borrowed, so there is nothing to put
    // back. Host, export window and waiting request still each get their answer.
    if (refusal.isNotEmpty())
    {
        session.host().status (refusal);
        postOutcome (false, refusal, {});
        postAnswer (dawcmd::exportReply (false, refusal, {}, {}, {}, {}, {}));
        return;
    }

    // 3. Running.
    running = true;
    session.host().phaseStatus (measure ? juce::String::fromUTF8 ("measuring the mix\xe2\x80\xa6")
                                        : juce::String::fromUTF8 ("exporting\xe2\x80\xa6"));

    // 4. The master file.
    const auto bounces = session.folder().getChildFile ("bounces");
    bounces.createDirectory();
    // With no file named, the master becomes "export.wav" in the bounces folder, or "export2.wav"
    // if that exists. A named file is taken as it stands and must be an absolute path, as
    // juce::File expects.
    const bool defaultNamed = request.file.isEmpty();
    const auto masterFile = defaultNamed ? bounces.getChildFile ("export." + format).getNonexistentSibling (false)
                                         : juce::File (request.file);
    masterFile.getParentDirectory().createDirectory();

    // 5. The stem candidates.
    std::vector<te::AudioTrack::Ptr> candidates;

    // Collected under the lock as counted references: a track the user deletes during the renders
    // stays a valid object, though no longer part of the edit.
    if (stemsAsked)
    {
        const dawexport::WorkerLock lock;

        if (lock.held() && session.edit() != nullptr)
            for (auto* t : te::getAudioTracks (*session.edit()))
                if (dawsession::isOrdinaryTrack (*t))
                    candidates.push_back (t);
    }

    // Master plus stems, which sets the share of the progress bar each render gets: three
    // candidates make four renders of 0.25 each.
    const int renders = (int) candidates.size() + 1;

    // 6. The base options.
    dawsession::RenderOptions base;
    // A rate asked for is used as given. Otherwise the device's rate applies, with 44100 as its
    // floor, which also covers a device reporting 0.
    base.sampleRate = request.sampleRate > 0.0 ? request.sampleRate
                                              : std::max (session.engine().getDeviceManager().getSampleRate(), 44100.0);
    base.bitDepth = request.bitDepth;
    base.dither = request.dither;
    base.normalise = request.normalise;
    base.normaliseDb = (float) request.normaliseDb;
    base.trimSilence = request.trimSilence;
    if (loopValid)
    {
        base.start = loopStart;
        base.end = loopEnd;
    }
    // The renders write to and read from this object's members through these pointers, which is
    // why the destructor must wait for the thread.
    base.progress = &progress;
    base.progressBase = 0.0f;
    base.progressSpan = 1.0f / (float) renders;
    base.cancel = &cancel;

    // 7. The borrow.
    {
        const dawexport::WorkerLock lock;

        // If the lock is refused the borrow is not taken, and the master render below is skipped
        // on `borrow.held`.
        if (lock.held() && session.edit() != nullptr)
        {
            takeBorrow();

            if (! loopValid)
            {
                // Audibility is brought up to date after the borrow, so that isAudible() below
                // reflects the tracks as they will be rendered.
                session.edit()->updateMuteSoloStatuses();
                double contentEnd = 0.0;

                for (auto* t : te::getAudioTracks (*session.edit()))
                    if (t->isAudible())
                        for (auto* clip : t->getClips())
                            if (! clip->isMuted())
                                contentEnd = std::max (contentEnd, clip->getEditTimeRange().getEnd().inSeconds());

                // The end of the last clip that can be heard: with clips ending at 12 s and 30 s,
                // the later one muted, this is 12. A loop export has its own end and skips this.
                base.contentEnd = contentEnd;
            }
        }
    }

    // 8. A measure ends the run here; an export first measures before the limiter.
    if (measure)
    {
        if (parts.empty())
            measureWholeMix (base, masterFile);
        else
            measureParts (base, std::move (parts));
        return;
    }

    // Stays void when the run is cancelled by now, and the reply then carries no "measured" entry.
    juce::var measured;
    if (! cancel.load())
        measured = measureBeforeLimiter (base, masterFile, true);

    // 9. The master.
    juce::String renderError;
    // A copy, so the error text belongs to the master alone and the stems start from the untouched
    // base options.
    auto masterOptions = base;
    masterOptions.error = &renderError;
    const bool masterOk = borrow.held && dawsession::renderEditToFile (session.engine(), *session.edit(), masterFile, masterOptions);

    if (stageForTest != nullptr)
        stageForTest ("master", 0);

    // 10. The stems.
    dawexport::StemsOutcome stems;

    // Stems follow a finished master only; one that failed or was cancelled leaves the outcome at
    // its defaults, with no folder and empty lists.
    if (masterOk && ! candidates.empty())
        stems = dawexport::renderStems (session.engine(), *session.edit(), borrow, candidates, base, masterFile, defaultNamed, format, cancel);

    const auto& stemsFolder = stems.folder;
    const auto& written = stems.written;
    const auto& silent = stems.silent;
    const auto& clipped = stems.clipped;
    const auto& muted = stems.muted;
    const auto& notWritten = stems.notWritten;
    const int gone = stems.gone;

    // 11. The put-back.
    putBackFromWorker();
    // Read once, so that message, reply and outcome tell the same story even if a cancel arrives
    // during the read-back.
    const bool cancelled = cancel.load();
    running = false;

    // 12. The read-back.
    ReadBack back;
    if (masterOk && ! cancelled)
        back = readBack (masterFile, format);

    // 13. The message.
    const int m = (int) candidates.size() - muted.size() - gone;
    // Stems written, out of the m that could have been: with 8 candidates, 2 muted and 1 gone, m
    // is 5, and four written stems read "+4/5".
    const int n = written.size();
    // A cancel after the master was finished keeps the file. A cancel during the master leaves
    // masterOk false and is reported as a plain cancellation.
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

    session.host().status (message);

    // 14. The reply.
    const bool ok = masterOk && ! cancelled;
    const bool stemsRan = stemsFolder != juce::File();
    auto reply = dawcmd::exportReply (ok, message, masterFile.getFullPathName(), back.warning,
                                      stemsRan ? stemsFolder.getFullPathName() : juce::String(), written, silent);
    // Points into `reply`, which keeps ownership, so the entries added below become part of what
    // is posted.
    auto* object = reply.getDynamicObject();

    if (! measured.isVoid())
        object->setProperty ("measured", measured);
    // Also reported for a cancelled run, unlike the muted and clipped stems, which are listed for
    // a successful one alone.
    if (! notWritten.isEmpty())
        object->setProperty ("stems_failed", dawexport::namesVar (notWritten));
    if (ok && ! muted.isEmpty())
        object->setProperty ("muted_stems", dawexport::namesVar (muted));
    if (ok && ! clipped.isEmpty())
        object->setProperty ("clipped_stems", dawexport::namesVar (clipped));

    if (masterKept)
    {
        // The run counts as not ok here, yet the caller still learns where the finished master and
        // any stems lie.
        object->setProperty ("file", masterFile.getFullPathName());
        object->setProperty ("master_written", true);
        if (stemsRan)
            object->setProperty ("stems_folder", stemsFolder.getFullPathName());
    }

    if (ok || masterKept)
    {
        auto* settings = new juce::DynamicObject();
        settings->setProperty ("format", format);
        settings->setProperty ("bit_depth", request.bitDepth);
        // Taken from the render options, since the request may hold 0 for "use the device's rate".
        settings->setProperty ("sample_rate", juce::roundToInt (base.sampleRate));
        settings->setProperty ("dither", request.dither);
        settings->setProperty ("normalize", request.normalise);
        if (request.normalise)
            settings->setProperty ("normalize_db", request.normaliseDb);
        settings->setProperty ("trim_silence", request.trimSilence);
        settings->setProperty ("stems", stemsAsked);
        settings->setProperty ("range", loopValid ? "loop" : "all");
        object->setProperty ("settings", juce::var (settings));
    }

    if (ok && back.seconds >= 0.0)
    {
        // 5,788,801 samples at 44.1 kHz are 131.2653 s and are reported as 131.265.
        object->setProperty ("length_s", dawexport::roundTo (back.seconds, 0.001));

        // A peak of zero has no finite level in dB, so the entry is left out.
        if (back.peak > 0.0f)
        {
            object->setProperty ("peak_dbfs", dawexport::roundTo (dawexport::peakDb (back.peak), 0.01));
            if (! back.whole)
                object->setProperty ("peak_is_at_least", true);
        }
    }

    // 15. The completion; 16. the track references go on the message thread.
    postOutcome (ok, message, ok || masterKept ? masterFile : juce::File());
    // Posted after the outcome, and the message thread handles the two in that order.
    postAnswer (reply);
    // If a track was deleted meanwhile, this may be its last reference; letting the callback hold
    // it keeps the track from being destroyed on the run's thread.
    juce::MessageManager::callAsync ([held = std::move (candidates)] {});
}
}
