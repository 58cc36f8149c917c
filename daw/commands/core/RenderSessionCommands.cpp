// The channel cases that render the edit on the session: freezing a track to its render and
// back, bouncing a range of a track into a new track, and splitting a track's audio into stems
// (an errand of the brain's, daw/core/brain/Separation.cpp). The session marks the render
// (daw/core/RenderMark.h: the gates refuse edits meanwhile) and what shows the session holds
// it (its veil, its progress, its Cancel) through SessionHost::holdForRender; a session
// nothing shows renders with no hold of its own.
#include "daw/commands/interpreter/Call.h"
#include "daw/core/FreezeOps.h"
#include "daw/core/RenderMark.h"
#include "daw/core/Session.h"
#include "daw/core/brain/Errands.h"
#include "daw/core/brain/AfterTurn.h"
#include "daw/core/brain/RegisterErrand.h"
#include "daw/core/TrackStructure.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/export/DawDetachedRender.h"
#include "daw/export/DawMissingMedia.h"
#include "daw/export/DawRenderToFile.h"
#include "daw/export/ExportBorrow.h"
#include "daw/session/DawBounce.h"
#include "daw/session/DawFreezeRefusal.h"
#include "daw/session/DawUIBehaviour.h"

#include "engine/graph/AudioFileCache.h"
#include "engine/graph/TrackFreeze.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/Engine.h"
#include "engine/io/CheckedNumbers.h"
#include "engine/model/clips/WaveAudioClip.h"

#include <algorithm>
#include <limits>

namespace render_session_commands_detail
{
    using Call = dawcmd::Call;
    namespace te = tracktion::engine;

    /** How far past the project's end a bounce may reach, in seconds. */
    constexpr double bounceLimitPastEndS = 30.0;

    // An explicit track wins; otherwise the host's focus decides. The result may be empty, so
    // callers check it, as bounce does with isRegularLaneId.
    juce::String targetOrFocus (const Call& call)
    {
        const auto target = call.strArg ("track");
        return target.isNotEmpty() ? target : call.host.focusedTrack();
    }

    // Tells ordinary tracks from the other lanes by the form of the id: "Lead" passes, while
    // "master", "bus:Drums" and an empty id do not. It does not check that the track exists, so a
    // lookup has to follow.
    bool isRegularLaneId (const juce::String& id)
    {
        return id.isNotEmpty() && id != "master" && ! id.startsWith ("bus:") && ! id.startsWith ("return:") && ! id.startsWith ("vca:");
    }

    /** Clears the interface's progress hook on every way out. */
    struct ProgressHook
    {
        // Borrowed from the engine, not owned. It stays null when the engine's interface behaviour
        // is of another type, and then both constructor and destructor do nothing.
        dawsession::DawUIBehaviour* ui = nullptr;

        ProgressHook (te::Engine& engine, std::function<bool (float)> hook)
            : ui (dynamic_cast<dawsession::DawUIBehaviour*> (&engine.getUIBehaviour()))
        {
            if (ui != nullptr)
                ui->onTaskProgress = std::move (hook);
        }

        // The hook that freeze installs captures local variables by reference. Clearing it here
        // keeps the interface from calling into them after they are gone.
        ~ProgressHook()
        {
            if (ui != nullptr)
                ui->onTaskProgress = nullptr;
        }
    };

    //==============================================================================
    juce::var freeze (Call& call)
    {
        using namespace dawcore::freezeops;
        // A missing "on" means freeze; thawing has to be asked for with false.
        const bool on = call.hasArg ("on") ? (bool) call.args.getProperty ("on", true) : true;
        FreezePlan plan;

        // Besides judging the request, this fills the plan with the track, its id and the freeze
        // type that the later steps use.
        if (const auto refusal = targetRefusal (call.session, call.strArg ("track"), on, plan); refusal.isNotEmpty())
            return Call::fail (refusal);

        // Thawing renders nothing, so the check on whether a render may start applies to freezing
        // alone.
        if (on)
            if (const auto door = renderDoorRefusal (call.session); door.isNotEmpty())
                return Call::fail (door);

        te::track_freeze::FreezeRender render;

        // Fills the render description, whose range gives the watch its expected length and which
        // is then passed to freezeTrack. The undo step opens after this last refusal.
        if (const auto refusal = renderRefusal (call.session, plan, render); refusal.isNotEmpty())
            return Call::fail (refusal);

        call.beginStep ("freeze track");
        auto& engine = call.session.engine();
        auto* edit = call.edit();
        // The expected length is kept at 1 ms or more, so an empty range does not hand the watch a
        // length of zero. Thawing has no range and uses that minimum directly.
        dawsession::RenderWatch watch (engine, on ? std::max (render.range.getLength().inSeconds(), 0.001) : 0.001);
        // Declared outside the block because the hold that knows the answer ends with the block,
        // while finish needs the answer afterwards.
        bool cancelled = false;

        {
            // The helpers live in their own block so that they are released before finish runs.
            // They are destroyed in reverse order: the hold first, then the progress hook, the
            // detached render and the latency lift. When thawing, the three pointers declared here
            // stay empty.
            std::unique_ptr<dawsession::KeepLatencyLift> lift;
            std::unique_ptr<dawsession::ScopedDetachedRender> detached;
            std::unique_ptr<ProgressHook> hook;
            // The hook is installed before the hold exists, so it captures this pointer by
            // reference and finds it null until the hold is taken.
            dawcore::RenderHold* shown = nullptr;

            if (on)
            {
                lift = std::make_unique<dawsession::KeepLatencyLift> (*edit);
                detached = std::make_unique<dawsession::ScopedDetachedRender> (engine, *edit);

                // The render's progress is shown as it goes; a Cancel on the hold stops it.
                hook = std::make_unique<ProgressHook> (engine, [&watch, &shown] (float progress)
                {
                    // With no hold to show, progress goes to the watch alone. Returning true asks
                    // the render to stop, either after a Cancel or once the watch has reached a
                    // verdict. A Cancel returns before the watch is consulted, so that call does
                    // not add a verdict of its own.
                    if (shown != nullptr)
                    {
                        shown->showProgress (progress);

                        if (shown->wasCancelled())
                            return true;
                    }

                    return watch.look (progress) != dawsession::RenderWatch::Verdict::none;
                });
            }

            // The hold can be null, which is why its users test it first. It is taken for thawing
            // too.
            const auto hold = dawcore::rendermark::hold (call.session, call.host, plan.id, "a track freeze", "Freezing ");
            shown = hold.get();

            if (on)
                te::track_freeze::freezeTrack (*plan.track, plan.type, &render);
            else
                te::track_freeze::unfreezeTrack (*plan.track, plan.type);

            // Has to be read while the hold is alive. The bare pointer is cleared as well, because
            // the hold is destroyed before the hook, and a late progress call must not find a dead
            // object.
            cancelled = hold != nullptr && hold->wasCancelled();
            shown = nullptr;
        }

        auto verdict = watch.verdict;

        // The failed-read counter belongs to the engine and is compared with its value at the
        // start: 4 then and 5 now means that a read failed meanwhile. A verdict already reached is
        // kept.
        if (on && verdict == dawsession::RenderWatch::Verdict::none && engine.getAudioFileCache().getNumFailedReads() != watch.failedReadsAtStart)
            verdict = dawsession::RenderWatch::Verdict::readFailed;

        return finish (call.session, plan, render, cancelled, verdict);
    }

    //==============================================================================
    /** The range of a bounce: both times given, else the arrangement's selected span, else
        the track's clips. Answers the refusal, empty when the range is good. */
    juce::String bounceRange (Call& call, te::AudioTrack& track, double& start, double& end)
    {
        auto* edit = call.edit();
        // The limit follows the project's length: a project of 120 s accepts times up to 150 s.
        const double length = edit->getLength().inSeconds(), limit = length + bounceLimitPastEndS;
        // Equal times mean "no range yet". Each later source is tried only while end is not beyond
        // start.
        start = end = 0.0;

        // One time without the other is ignored. A time outside the limits is refused, but a pair
        // in the wrong order or of equal values, such as 8 and 8, is dropped and the selection is
        // tried next.
        if (call.hasArg ("start_s") && call.hasArg ("end_s"))
        {
            juce::String error;
            double s = 0, e = 0;

            if (! call.numArg ("start_s", 0.0, limit, s, error) || ! call.numArg ("end_s", 0.0, limit, e, error))
                return "track.bounce: " + error + " (the project is " + juce::String (length, 2) + " s long)";

            if (e > s)
            {
                start = s;
                end = e;
            }
        }

        if (end <= start)
        {
            if (const auto selected = call.host.arrangementSelection())
            {
                // The selection is trimmed to the project's start and the limit, so -2 to 10
                // becomes 0 to 10. If nothing is left after trimming, the clips decide.
                start = std::max (0.0, selected->getStart());
                end = std::min (selected->getEnd(), limit);
            }
        }

        if (end <= start)
        {
            if (track.getClips().isEmpty())
                return "nothing to bounce";

            // Seeded with the extremes so that the first clip replaces both. lowest() is needed
            // because min() of a double is the smallest positive value. Clips at 4 to 8 and 6 to
            // 12 give 4 to 12.
            start = std::numeric_limits<double>::max();
            end = std::numeric_limits<double>::lowest();

            for (auto* clip : track.getClips())
            {
                start = std::min (start, clip->getPosition().getStart().inSeconds());
                end = std::max (end, clip->getPosition().getEnd().inSeconds());
            }
        }

        // A range of 1 ms or less counts as empty, whichever source it came from.
        return end - start <= 0.001 ? "nothing to bounce" : juce::String();
    }

    juce::var bounce (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        if (const auto door = dawcore::freezeops::renderDoorRefusal (call.session); door.isNotEmpty())
            return Call::fail (door);

        const auto id = targetOrFocus (call);

        if (! isRegularLaneId (id))
            return Call::fail ("bounce needs a regular track");

        auto* track = call.session.tracks().trackById (id);

        if (track == nullptr)
            return Call::fail ("no such track: " + id);

        // Asked before rendering starts, because the frozen group the track plays into would be
        // thawed by the bounce. The refusal names that group so the user knows what to unfreeze.
        if (const auto group = dawsession::groupFrozenOnPath (*track); group.isNotEmpty())
            return Call::fail (id + " plays into " + group
                               + juce::String::fromUTF8 (", which is frozen \xe2\x80\x94 a bounce would unfreeze it. Unfreeze it first")
                               + dawsession::unfreezeHint (*edit, group));

        if (const auto missing = dawsession::missingArrangementAudio (*edit, track, nullptr); ! missing.isEmpty())
            return Call::fail ("can't bounce " + id + ": " + dawsession::missingAudioRefusal (missing));

        double start = 0, end = 0;

        if (const auto refusal = bounceRange (call, *track, start, end); refusal.isNotEmpty())
            return Call::fail (refusal);

        const auto editFile = edit->getEditFile();
        // A project without a file on disk has no folder of its own, so its render goes to the
        // system's temporary folder; otherwise it goes beside the project file.
        const auto folder = editFile == juce::File() ? juce::File::getSpecialLocation (juce::File::tempDirectory)
                                                     : editFile.getParentDirectory();
        auto& host = call.host;
        // Passed on as a callable, so the hold is not taken until it is called. The shared_ptr to
        // void hides the hold's type from the bounce code, and releasing the pointer ends the
        // hold. The id is captured by value, the call by reference.
        auto hold = [&call, id]() -> std::shared_ptr<void> { return dawcore::rendermark::hold (call.session, call.host, id, "a bounce", "Bouncing "); };

        te::DeviceChainPlugin* chain = nullptr;
        juce::String error;
        auto* made = dawsession::bounceRangeToNewTrack (*edit, *track, start, end, folder, &chain, hold, &error);

        if (made == nullptr)
            return Call::fail (error.isEmpty() ? juce::String ("bounce render failed") : "bounce render failed: " + error);

        const auto name = made->getName();
        dawcore::trackstructure::takeInRenderedTrack (call.session, host, *made);
        host.snapshotOwed (true);

        juce::File file;

        // Looks for the first audio clip on the new track whose file is really on disk; other
        // clips are passed over. The file stays empty when there is none, and registration is then
        // skipped.
        for (auto* clip : made->getClips())
            if (auto* wave = dynamic_cast<te::WaveAudioClip*> (clip))
                if (wave->getAudioFile().getFile().existsAsFile())
                {
                    file = wave->getAudioFile().getFile();
                    break;
                }

        // Registration is the default; it takes an explicit false to turn it off.
        const bool noRegister = call.hasArg ("register") && ! (bool) call.args.getProperty ("register", true);

        if (file.existsAsFile() && ! noRegister)
            dawcore::stems::registerPlayedFile (call.session, file, name, {}, start);

        auto reply = Call::ok();
        reply.getDynamicObject()->setProperty ("track", name);

        if (noRegister)
        {
            reply.getDynamicObject()->setProperty ("registered", ! file.existsAsFile());

            // The path is handed out just when the caller declined registration, so that the
            // caller can still find the render.
            if (file.existsAsFile())
                reply.getDynamicObject()->setProperty ("file", file.getFullPathName());
        }

        return reply;
    }

    //==============================================================================
    /** track.separate: the track's first audio clip goes to the brain to be split into 2 or 4
        stems (the errand "separate"); inside the assistant's turn with an errand running it
        waits for the turn's end. */
    juce::var separate (Call& call)
    {
        if (call.edit() == nullptr)
            return Call::fail ("no edit");

        const auto target = call.strArg ("track");
        // Falls back on the session's own selection, where bounce asks the host for the focused
        // track.
        const auto id = target.isNotEmpty() ? target : call.session.selection().focused;

        if (! isRegularLaneId (id))
            return Call::fail ("stem split needs a regular audio track");

        auto* track = call.session.tracks().trackById (id);

        if (track == nullptr)
            return Call::fail ("no such track: " + id);

        te::WaveAudioClip* source = nullptr;

        // Each failed cast sets source back to null, so a loop that ends without a match leaves it
        // null. The first audio clip is taken even if a later one would be usable; a missing file
        // is refused below.
        for (auto* clip : track->getClips())
            if ((source = dynamic_cast<te::WaveAudioClip*> (clip)) != nullptr)
                break;

        if (source == nullptr || ! source->getAudioFile().getFile().existsAsFile())
            return Call::fail ("track has no audio clip to split");

        if (call.agentTurn && call.session.errands().isRunning())
        {
            // The arguments are cloned so that the caller's object stays unchanged, and replaced
            // with a fresh object when they are none. The resolved id is written in, because the
            // selection may be different by the time the deferred call runs.
            auto args = call.args.isObject() ? call.args.clone() : juce::var (new juce::DynamicObject());
            args.getDynamicObject()->setProperty ("track", id);
            const Call deferred (call.session, call.host, call.id, args, call.row, call.agentTurn);

            // A void answer means the call was not put off, and the busy check below then refuses
            // it.
            if (auto wait = dawcore::afterturn::errandWait (call.session, deferred); ! wait.isVoid())
                return wait;
        }

        // The split that runs keeps its source clip: a second one is refused before it writes.
        if (call.session.errands().isRunning())
            return Call::fail (juce::String::fromUTF8 ("busy \xe2\x80\x94 another run is in progress"));

        // startErrand receives just the errand's name, so the job must be completely filled in on
        // the session before it is called.
        auto& job = call.session.clipAnalysis().separation;
        // The split is into 2 only when exactly 2 is asked for: 3, 5 or a missing argument give 4.
        job.stems = call.hasArg ("stems") && te::checked::toInt (call.args.getProperty ("stems", 4)) == 2 ? 2 : 4;
        job.source = source->getAudioFile().getFile();
        job.clipId = source->itemID.toString();
        // A deep copy, so later edits to the clip do not alter the state the job works from.
        job.clipState = source->state.createCopy();

        if (! call.session.startErrand ("separate"))
            return Call::fail (juce::String::fromUTF8 ("busy \xe2\x80\x94 another run is in progress"));

        // Success means that the errand was started, not that the stems exist yet.
        return Call::ok();
    }
}

namespace dawcmd
{
// The handlers are named in full here, as this function does not open their namespace.
void registerRenderSessionCases (SessionCaseTable& table)
{
    table[11023] = render_session_commands_detail::separate;
    table[10777] = render_session_commands_detail::freeze;
    table[10987] = render_session_commands_detail::bounce;
}
}
