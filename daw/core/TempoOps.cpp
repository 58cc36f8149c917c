// The transport's tempo changes on a session: the live gesture held as one undo step, a typed
// tempo in force at the playhead, and a change placed at the playhead's bar.
#include "daw/core/TempoGesture.h"

#include "daw/app/StoredIds.h"
#include "daw/core/Session.h"
#include "daw/core/ShownRefusal.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/Edit.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/playback/TransportControl.h"

namespace dawcore::tempoops
{
namespace
{
    juce::var args (std::initializer_list<std::pair<const char*, juce::var>> pairs)
    {
        return SurfaceWiring::args (pairs);
    }

    // A reply that is no object, or has no "ok", counts as refused, so changeHere announces
    // nothing for it.
    bool replyOk (const juce::var& reply)
    {
        return reply.isObject() && (bool) reply.getProperty ("ok", false);
    }

    /** Runs the command as the user's, its refusal said on the status line. */
    juce::var runChecked (Session& session, const juce::String& key, const juce::var& arguments)
    {
        auto reply = session.run (key, arguments);
        showRefusal (session.host(), reply);
        return reply;
    }
}

void live (Session& session, double bpm)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return;

    auto& gesture = session.tempoGesture();

    // The time is taken once, when the step opens: during playback the playhead moves on, and
    // later calls and commit must keep changing the tempo at the same place.
    if (! gesture.open)
    {
        dawsession::openUserEditStep (edit->getUndoManager(), "set tempo");
        gesture.open = true;
        gesture.atSeconds = edit->getTransport().getPosition().inSeconds();
    }

    const auto now = juce::Time::getMillisecondCounter();

    // A value that comes too soon is dropped, not queued; commit applies its own without this
    // wait, so the last one still lands. With a stamp of 1000, a call at 1050 is skipped and one
    // at 1120 applied. The unsigned difference stays right when the counter wraps.
    if (! edit->getTransport().isPlaying() || now - gesture.stampMs >= 120)
    {
        gesture.stampMs = now;
        session.applyGlobalTempo (bpm, gesture.atSeconds);
    }
}

void commit (Session& session, double bpm)
{
    auto* edit = session.edit();
    auto& gesture = session.tempoGesture();

    // Returning early keeps the last tempo in the step that live opened; tempo.set below serves a
    // tempo with no open gesture.
    if (gesture.open && edit != nullptr)
    {
        gesture.open = false;
        session.applyGlobalTempo (bpm, gesture.atSeconds);
        return;
    }

    auto a = args ({ { "bpm", bpm } });

    // A playhead before zero counts as zero. With no edit the command still runs, without this
    // argument.
    if (edit != nullptr)
        a.getDynamicObject()->setProperty ("in_force_at_s", std::max (edit->getTransport().getPosition().inSeconds(), 0.0));

    session.run ("tempo.set", a);
}

void drop (Session& session)
{
    // Applies nothing; the next live call opens a new step.
    session.tempoGesture().open = false;
}

//==============================================================================
std::pair<double, int> barAtPlayhead (tracktion::engine::Edit& edit)
{
    auto& sequence = edit.tempoSequence;
    const auto now = tracktion::engine::TimePosition::fromSeconds (std::max (0.0, edit.getTransport().getPosition().inSeconds()));
    auto bar = sequence.toBarsAndBeats (now);
    // Clearing the beats leaves the downbeat. At a steady 120 BPM in 4/4, a playhead at 5 s is two
    // beats into bar index 2, so the answer is 4 s and bar 3.
    bar.beats = tracktion::engine::BeatDuration::fromBeats (0.0);
    return { sequence.toTime (bar).inSeconds(), bar.bars + 1 };
}

juce::String hereText (Session& session)
{
    auto* edit = session.edit();
    return edit != nullptr ? "bar " + juce::String (barAtPlayhead (*edit).second) : juce::String();
}

juce::var changeHere (Session& session, double bpm)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return {};

    const auto [at, number] = barAtPlayhead (*edit);
    auto& sequence = edit->tempoSequence;
    juce::var reply;

    if (at <= 0.0005)
    {
        reply = runChecked (session, "tempo.set", args ({ { "bpm", bpm } }));
    }
    else
    {
        int existing = -1;

        // Tempo 0 is the song's opening one and is left out, so a match is at least 1 and -1 means
        // none. Half a millisecond of slack absorbs rounding in the conversion from bar to time.
        for (int i = 1; i < sequence.getNumTempos(); ++i)
            if (std::abs (sequence.getTempo (i)->getStartTime().inSeconds() - at) < 0.0005)
                existing = i;

        reply = existing > 0 ? runChecked (session, "tempo.move", args ({ { "index", existing }, { "bpm", bpm } }))
                             : runChecked (session, "tempo.add", args ({ { "bpm", bpm }, { "at_s", at } }));
    }

    if (replyOk (reply))
        session.host().statusNow ("tempo " + juce::String (bpm, bpm == std::round (bpm) ? 0 : 1) + " BPM from bar " + juce::String (number));

    return reply;
}

void readUserTempo (Session& session)
{
    // An edit without the property gives false; with no edit the earlier value stays.
    if (auto* edit = session.edit())
        session.mixResults().userTempo = (bool) edit->state.getProperty (storedids::userTempo, false);
}
}
