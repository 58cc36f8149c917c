// The time-range commands on a session: insert silence, cut, copy, paste, duplicate and
// delete a span of the whole arrangement, by their arguments or on the session's time
// selection, copying and pasting through the session's time clipboard
// (daw/core/ArrangeSelection.h). Each edit but copy is one named user-edit step.
#include "daw/commands/interpreter/Call.h"
#include "daw/core/ArrangeSelection.h"
#include "daw/core/ClipClipboard.h"
#include "daw/core/ClipOps.h"
#include "daw/core/Session.h"
#include "daw/core/TimeOps.h"

#include "engine/model/Edit.h"

namespace time_session_commands_detail
{
    using Call = dawcmd::Call;

    const char* const noEdit = "no edit";
    /** The shortest span a time edit acts on, compared at nanosecond resolution (numbers
        read from argument texts may carry a stray last digit). */
    constexpr double shortestSpan = 0.001 + 0.000000001;
    constexpr int cutId = 10968, copyId = 10969, duplicateId = 10971, deleteId = 10972;

    double numberOf (const Call& call, const char* name)
    {
        const auto v = call.args.getProperty (name, {});
        return v.isVoid() ? 0.0 : (double) v;
    }

    /** The user asks where a window shows the arrangement: a refusal tells them what to do
        there; the assistant, and a session no window shows, get the command's own terms. */
    bool userAtWindow (const Call& call)
    {
        return ! call.agentTurn && call.session.isHeldByWindow();
    }

    /** The time selection's span when it is live. */
    bool selectionRange (Call& call, double& start, double& end)
    {
        const auto& selection = call.session.arrangeSelection().time;

        if (! selection.isLive())
            return false;

        start = selection.start;
        end = selection.end;
        return true;
    }

    /** The lanes a time edit reads and places clips on: the arrangement's as the host shows
        them (its folded groups folded), then the returns. */
    juce::Array<tracktion::engine::AudioTrack*> lanesOf (Call& call, tracktion::engine::Edit& edit)
    {
        return dawcore::ClipClipboard::Lanes::ofEdit (edit, call.host.groupFolds()).tracks;
    }

    /** The edit changed along the whole arrangement, and with it what is selected: the views
        rebuild their clips (which lets a time selection go) and show the selection, the one
        the edit made kept when `keepSelection` (a duplicate's or a paste's copy). */
    void showTimeEdit (Call& call, bool keepSelection)
    {
        auto& selection = call.session.arrangeSelection().time;
        const auto made = selection;
        dawcore::ClipChange change;
        change.rebuild = dawcore::ClipChange::Rebuild::yes;
        change.relayout = true;
        call.host.clipsChanged (change);

        if (keepSelection)
            selection = made;

        call.host.arrangeSelectionChanged();
    }

    juce::var timeInsert (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail (noEdit);

        const bool hasStart = call.hasArg ("start_s"), hasLength = call.hasArg ("length_s");

        if (hasStart != hasLength)
            return call.needs (hasStart ? "length_s (with start_s)" : "start_s (with length_s)");

        double start = 0, end = 0;

        if (hasStart)
        {
            start = numberOf (call, "start_s");
            end = start + numberOf (call, "length_s");
        }
        else if (! selectionRange (call, start, end))
        {
            return Call::fail (userAtWindow (call) ? "Insert Silence needs a time selection - drag one across the arrangement first"
                                                   : "time.insert needs a time selection (or start_s + length_s)");
        }

        if (start < 0)
            return Call::fail ("time.insert: start_s is before the start of the timeline");

        if (end - start <= shortestSpan)
            return Call::fail ("time.insert: nothing to insert - length_s must be more than a millisecond");

        call.beginStep ("insert silence");
        dawcore::timeops::insertSilence (*edit, start, end);
        showTimeEdit (call, false);
        return Call::ok();
    }

    /** time.cut, time.copy, time.duplicate and time.delete of { start_s, end_s } or of the
        time selection. */
    juce::var timeRangeEdit (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail (noEdit);

        const bool hasStart = call.hasArg ("start_s"), hasEnd = call.hasArg ("end_s");

        if (hasStart != hasEnd)
            return call.needs (hasStart ? "end_s (with start_s)" : "start_s (with end_s)");

        double start = 0, end = 0;

        if (hasStart)
        {
            start = numberOf (call, "start_s");
            end = numberOf (call, "end_s");
        }
        else if (! selectionRange (call, start, end))
        {
            return Call::fail (userAtWindow (call) ? "that needs a time selection - drag one across the arrangement first"
                                                   : "time edits need a time selection (or start_s + end_s)");
        }

        // Nothing lies before 0:00: a cut or delete that reaches before it acts from 0, so
        // nothing later is moved to negative times. Copy and duplicate take the range as given.
        if (call.id == cutId || call.id == deleteId)
            start = std::max (start, 0.0);

        if (end - start <= shortestSpan)
            return Call::fail ("empty time range");

        auto& selection = call.session.arrangeSelection();
        const auto lanes = lanesOf (call, *edit);

        if (call.id == copyId || call.id == cutId)
            selection.copyTime (*edit, lanes, start, end);

        if (call.id == copyId)
            return Call::ok();

        if (call.id == duplicateId)
        {
            const dawcore::ClipOps ops (*edit);
            call.beginStep ("duplicate time");
            selection.duplicateTime (*edit, lanes, start, end, [&ops] (const juce::String& name) { return ops.track (name); });
        }
        else
        {
            call.beginStep ("delete time");
            selection.deleteTime (*edit, start, end);
        }

        showTimeEdit (call, call.id == duplicateId);
        return Call::ok();
    }

    juce::var timePaste (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail (noEdit);

        const bool hasAt = call.hasArg ("at_s");
        // The playhead as the arrangement shows it (a capture preview's or a held one first).
        const double target = hasAt ? numberOf (call, "at_s") : call.arrangementPlayhead();

        if (hasAt && target < 0)
            return Call::fail ("time.paste: at_s is before the start of the timeline");

        auto& selection = call.session.arrangeSelection();

        if (! selection.hasTimeCopy())
            return Call::fail (call.agentTurn ? juce::String::fromUTF8 ("nothing to paste \xe2\x80\x94 time.copy or time.cut a range first")
                                              : juce::String ("nothing to paste - copy or cut a time range first"));

        const dawcore::ClipOps ops (*edit);
        call.beginStep ("paste time");
        selection.pasteTime (*edit, std::max (target, 0.0), lanesOf (call, *edit),
                             [&ops] (const juce::String& name) { return ops.track (name); });
        showTimeEdit (call, true);
        return Call::ok();
    }
}

namespace dawcmd
{
void registerTimeSessionCases (SessionCaseTable& table)
{
    using namespace time_session_commands_detail;

    table[10967] = timeInsert;
    table[cutId] = timeRangeEdit;
    table[copyId] = timeRangeEdit;
    table[10970] = timePaste;
    table[duplicateId] = timeRangeEdit;
    table[deleteId] = timeRangeEdit;
}
}
