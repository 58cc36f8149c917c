// The freezes a project lost at its opening, made again once it settled: each track frozen
// again by the session's own command, and the line that says how it went.

#include "daw/core/LostFreezes.h"

#include "daw/core/Session.h"
#include "daw/core/export/ExportRun.h"

#include "engine/io/OutsideText.h"
#include "engine/playback/TransportControl.h"

#include "engine/model/Edit.h"

namespace lost_freezes_detail
{
    juce::String joinedNames (const std::vector<dawsession::FreezeSaid>& list)
    {
        juce::StringArray names;

        for (const auto& said : list)
            names.add (said.name);

        return names.joinIntoString (", ");
    }

    // Starts with a space because callers append it straight to the joined names: one track gives
    // "Bass was", two give "Bass, Keys were".
    juce::String wasOrWere (int count)
    {
        return count == 1 ? " was" : " were";
    }
}

namespace dawcore::lostfreezes
{
    using namespace lost_freezes_detail;

    juce::String notNowLine (const std::vector<dawsession::FreezeSaid>& lost)
    {
        return joinedNames (lost) + wasOrWere ((int) lost.size())
               + juce::String::fromUTF8 (" frozen when this project was saved and the render is gone \xe2\x80\x94 "
                                         "playing live; freeze again when you are ready");
    }

    // Runs one track.freeze per track and sorts each into `done` or `failed`; a failure doesn't
    // stop the rest. The project's changed flag and undo state are read before the first command,
    // since the commands themselves may alter both.
    juce::String refreeze (Session& session, const std::vector<dawsession::FreezeSaid>& lost)
    {
        auto* edit = session.edit();

        if (lost.empty() || edit == nullptr)
            return {};

        auto& undo = edit->getUndoManager();
        // Change notices still queued are delivered now, so that listeners have run before the two
        // flags below are read.
        undo.dispatchPendingMessages();
        const bool wasChanged = edit->hasChangedSinceSaved();
        const bool couldUndo = undo.canUndo();
        std::vector<dawsession::FreezeSaid> done, failed;
        juce::String error;

        for (const auto& said : lost)
        {
            auto* args = new juce::DynamicObject();
            args->setProperty ("track", said.name);
            args->setProperty ("on", true);
            const auto reply = session.run ("track.freeze", juce::var (args));

            // A reply without an "ok" property counts as a failure, so a track is only reported as
            // frozen when the command said so.
            if ((bool) reply.getProperty ("ok", false))
            {
                done.push_back (said);
            }
            else
            {
                failed.push_back (said);

                // Only the first error is kept: the line has room for one reason, even when
                // several tracks failed.
                if (error.isEmpty())
                    error = reply.getProperty ("error", {}).toString();
            }
        }

        // A repair of an unchanged project is no edit of the user's.
        if (! done.empty() && failed.empty() && ! wasChanged && ! couldUndo)
        {
            // Notices from the freezes go out before the reset, so none of them arrives after it
            // and marks the project changed again. Clearing the whole history costs the user no
            // undo step, because couldUndo was false before the loop.
            undo.dispatchPendingMessages();
            undo.clearUndoHistory();
            edit->resetChangedStatus();
        }

        juce::String message;

        if (! done.empty())
            message = "froze " + joinedNames (done) + juce::String::fromUTF8 (" again \xe2\x80\x94 the render was not with the project");

        // Both parts can appear together. With Bass done and Drums and Keys failed, the line reads
        // "froze Bass again …", a middle dot, then "Drums, Keys were frozen when …" with the first
        // error in brackets.
        if (! failed.empty())
            message << (message.isNotEmpty() ? juce::String::fromUTF8 (" \xc2\xb7 ") : juce::String())
                    << joinedNames (failed) << wasOrWere ((int) failed.size())
                    << " frozen when this project was saved, the render is gone and could not be made again"
                    << (error.isNotEmpty() ? " (" + error + ")" : juce::String())
                    << juce::String::fromUTF8 (" \xe2\x80\x94 playing live");

        return message;
    }

    // Fill the session's list before calling this: an empty list returns early and leaves `said`
    // as it was, so `watch` stays idle.
    void owe (Session& session, juce::uint32 nowMs)
    {
        auto& owed = session.lostFreezes();

        if (owed.lost.empty())
            return;

        owed.arrivedAt = nowMs;
        owed.said = false;
    }

    // Each early return only puts the repair off: `said` stays false and a later call looks again.
    void watch (Session& session, juce::uint32 nowMs, bool settled)
    {
        constexpr int settleMs = 450, stemsWaitMs = 20000;
        auto& owed = session.lostFreezes();

        if (owed.lost.empty() || owed.said || ! settled)
            return;

        auto& host = session.host();
        // The unsigned subtraction stays right when the millisecond counter wraps: arrived at
        // 4294967196 and now 400 gives 500 ms waited, which is past the 450 ms settle time.
        const auto waited = (int) (nowMs - owed.arrivedAt);

        if (waited < settleMs || session.errands().isRunning() || session.rendering() || host.exportRendering()
             || session.exportRun().inProgress())
            return;

        // The brain may hold the frozen tracks as stems: its chains say so first, or 20 s pass.
        const bool autobrainOff = tracktion::engine::environmentText ("PELVARON_DAW_NO_AUTOBRAIN", {}).isNotEmpty();

        if (! session.mixResults().chainNodes.empty() && ! session.isScratch() && ! autobrainOff && waited < stemsWaitMs
             && ! session.mixResults().brainChainsSeen)
            return;

        // Set before posting, so the next timer look can't post a second repair while this one is
        // still in the queue. The posted call holds the session weakly because it may be gone by
        // then.
        owed.said = true;
        juce::MessageManager::callAsync ([weak = juce::WeakReference<Session> (&session)]
        {
            if (auto* s = weak.get())
                refreezeOwed (*s);
        });
    }

    void refreezeOwed (Session& session)
    {
        auto& owed = session.lostFreezes();
        auto* edit = session.edit();

        if (owed.lost.empty() || edit == nullptr)
            return;

        auto& host = session.host();

        // Checked again because a render or export may have begun since `watch` posted this.
        // Recording is tested only here. The list is emptied on this path too, so the repair isn't
        // tried again later.
        if (session.rendering() || host.exportRendering() || session.exportRun().inProgress() || edit->getTransport().isRecording())
        {
            host.statusNow (notNowLine (std::exchange (owed.lost, {})));
            return;
        }

        // The list is moved out before the commands run, so anything that comes back here
        // meanwhile finds nothing owed.
        const auto message = refreeze (session, std::exchange (owed.lost, {}));

        if (message.isEmpty())
            return;

        host.statusNow (message);
        host.feedStatusLine (message, false);
    }
}
