// The time-range commands: insert silence, cut, copy, paste, duplicate and delete a span of
// the whole arrangement, by arguments or on the arrangement's time selection. The view's
// time edits open their own named undo steps.
#include "daw/commands/interpreter/CommandCall.h"

#include "daw/timeline/ArrangeView.h"

#include <cmath>

namespace time_commands_detail
{
    using Call = DawComponent::CommandCall;

    const char* const noView = "no arrange view";
    /** The shortest span a time edit acts on, compared at nanosecond resolution (numbers
        read from argument texts may carry a stray last digit). */
    constexpr double shortestSpan = 0.001 + 0.000000001;
    constexpr int cutId = 10968, copyId = 10969, duplicateId = 10971, deleteId = 10972;

    double numberOf (const Call& call, const char* name)
    {
        const auto v = call.args.getProperty (name, {});
        return v.isVoid() ? 0.0 : (double) v;
    }

    /** The time selection when it spans more than a millisecond. */
    bool selectionRange (const ArrangeView& view, double& start, double& end)
    {
        if (! view.timeSelection.isLive())
            return false;

        start = view.timeSelection.start;
        end = view.timeSelection.end;
        return true;
    }

    juce::var timeInsert (Call& call)
    {
        auto* view = call.window.arrangeView.get();

        if (view == nullptr)
            return Call::fail (noView);

        const bool hasStart = call.hasArg ("start_s"), hasLength = call.hasArg ("length_s");

        if (hasStart != hasLength)
            return call.needs (hasStart ? "length_s (with start_s)" : "start_s (with length_s)");

        double start = 0, end = 0;

        if (hasStart)
        {
            start = numberOf (call, "start_s");
            end = start + numberOf (call, "length_s");
        }
        else if (! selectionRange (*view, start, end))
        {
            return Call::fail (call.agentTurn ? "time.insert needs a time selection (or start_s + length_s)"
                                              : "Insert Silence needs a time selection - drag one across the arrangement first");
        }

        if (start < 0)
            return Call::fail ("time.insert: start_s is before the start of the timeline");

        if (end - start <= shortestSpan)
            return Call::fail ("time.insert: nothing to insert - length_s must be more than a millisecond");

        view->insertTimeRange (start, end);
        return Call::ok();
    }

    juce::var timeRangeEdit (Call& call)
    {
        auto* view = call.window.arrangeView.get();

        if (view == nullptr)
            return Call::fail (noView);

        const bool hasStart = call.hasArg ("start_s"), hasEnd = call.hasArg ("end_s");

        if (hasStart != hasEnd)
            return call.needs (hasStart ? "end_s (with start_s)" : "start_s (with end_s)");

        double start = 0, end = 0;

        if (hasStart)
        {
            start = numberOf (call, "start_s");
            end = numberOf (call, "end_s");
        }
        else if (! selectionRange (*view, start, end))
        {
            return Call::fail (call.agentTurn ? "time edits need a time selection (or start_s + end_s)"
                                              : "that needs a time selection - drag one across the arrangement first");
        }

        // Nothing lies before 0:00: a cut or delete that reaches before it acts from 0, so
        // nothing later is moved to negative times. Copy and duplicate take the range as given.
        if (call.id == cutId || call.id == deleteId)
            start = std::max (start, 0.0);

        if (end - start <= shortestSpan)
            return Call::fail ("empty time range");

        switch (call.id)
        {
            case cutId:         view->cutTimeRange (start, end); break;
            case copyId:        view->copyTimeRange (start, end); break;
            case duplicateId:   view->duplicateTimeRange (start, end); break;
            default:            view->deleteTimeRange (start, end); break;
        }

        return Call::ok();
    }

    juce::var timePaste (Call& call)
    {
        auto* view = call.window.arrangeView.get();

        if (view == nullptr || call.edit() == nullptr)
            return Call::fail (noView);

        const bool hasAt = call.hasArg ("at_s");
        // The playhead as the arrangement shows it (a capture preview's or a frozen one first).
        const double target = hasAt ? numberOf (call, "at_s") : view->playheadSeconds();

        if (hasAt && target < 0)
            return Call::fail ("time.paste: at_s is before the start of the timeline");

        if (view->pasteTimeAt (std::max (target, 0.0)))
            return Call::ok();

        return Call::fail (call.agentTurn ? juce::String::fromUTF8 ("nothing to paste \xe2\x80\x94 time.copy or time.cut a range first")
                                          : juce::String ("nothing to paste - copy or cut a time range first"));
    }
}

namespace dawcmd
{
void registerTimeCases (CaseTable& table)
{
    using namespace time_commands_detail;

    table[10967] = timeInsert;
    table[cutId] = timeRangeEdit;
    table[copyId] = timeRangeEdit;
    table[10970] = timePaste;
    table[duplicateId] = timeRangeEdit;
    table[deleteId] = timeRangeEdit;
}
}
