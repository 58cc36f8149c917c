// The time-range commands that run on the session alone, by their arguments: insert silence,
// delete and duplicate a span of the whole arrangement. The session window also runs them on
// its time selection, and copies, cuts and pastes spans through its own time clipboard
// (daw/commands/interpreter/TimeCommands.cpp).
#include "daw/commands/interpreter/Call.h"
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
    constexpr int deleteId = 10972;

    double numberOf (const Call& call, const char* name)
    {
        const auto v = call.args.getProperty (name, {});
        return v.isVoid() ? 0.0 : (double) v;
    }

    /** The edit changed along the whole arrangement: the views rebuild their clips. */
    void showTimeEdit (Call& call)
    {
        dawcore::ClipChange change;
        change.rebuild = dawcore::ClipChange::Rebuild::yes;
        call.host.clipsChanged (change);
    }

    juce::var timeInsert (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail (noEdit);

        const bool hasStart = call.hasArg ("start_s"), hasLength = call.hasArg ("length_s");

        if (hasStart != hasLength)
            return call.needs (hasStart ? "length_s (with start_s)" : "start_s (with length_s)");

        if (! hasStart)
            return Call::fail ("time.insert needs a time selection (or start_s + length_s)");

        const double start = numberOf (call, "start_s");
        const double end = start + numberOf (call, "length_s");

        if (start < 0)
            return Call::fail ("time.insert: start_s is before the start of the timeline");

        if (end - start <= shortestSpan)
            return Call::fail ("time.insert: nothing to insert - length_s must be more than a millisecond");

        call.beginStep ("insert silence");
        dawcore::timeops::insertSilence (*edit, start, end);
        showTimeEdit (call);
        return Call::ok();
    }

    /** time.delete and time.duplicate of { start_s, end_s }. */
    juce::var timeRangeEdit (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail (noEdit);

        const bool hasStart = call.hasArg ("start_s"), hasEnd = call.hasArg ("end_s");

        if (hasStart != hasEnd)
            return call.needs (hasStart ? "end_s (with start_s)" : "start_s (with end_s)");

        if (! hasStart)
            return Call::fail ("time edits need a time selection (or start_s + end_s)");

        double start = numberOf (call, "start_s");
        const double end = numberOf (call, "end_s");

        // Nothing lies before 0:00: a delete that reaches before it acts from 0, so nothing
        // later is moved to negative times. A duplicate takes the range as given.
        if (call.id == deleteId)
            start = std::max (start, 0.0);

        if (end - start <= shortestSpan)
            return Call::fail ("empty time range");

        if (call.id == deleteId)
        {
            call.beginStep ("delete time");
            dawcore::timeops::remove (*edit, start, end);
        }
        else
        {
            const auto lanes = dawcore::ClipClipboard::Lanes::ofEdit (*edit);
            const dawcore::ClipOps ops (*edit);
            call.beginStep ("duplicate time");
            dawcore::timeops::duplicate (*edit, lanes.tracks, start, end, [&ops] (const juce::String& name) { return ops.track (name); });
        }

        showTimeEdit (call);
        return Call::ok();
    }
}

namespace dawcmd
{
void registerTimeSessionCases (SessionCaseTable& table)
{
    using namespace time_session_commands_detail;

    table[10967] = timeInsert;
    table[10971] = timeRangeEdit;
    table[deleteId] = timeRangeEdit;
}
}
