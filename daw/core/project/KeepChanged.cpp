// The keep-changed mark: an edit a command changed right after its opening, or a co-edit of the
// user changed, stays marked as changed although the opening reset its changed flag.
#include "daw/core/project/KeepChanged.h"

#include "daw/core/Recovery.h"
#include "daw/core/Session.h"

#include "engine/model/Edit.h"

#include <cstdlib>

namespace dawcore::keepchanged
{
namespace
{
    /** How long after the opening a command's change keeps the edit marked, in milliseconds. */
    constexpr juce::int64 openingWindowMs = 1000;
}

void opened (Session& session, juce::uint32 nowMs)
{
    auto& mark = session.keepChanged();
    mark.openedAt = nowMs;
    mark.marked = false;
    mark.ticks = 0;
}

void userChanged (Session& session)
{
    session.keepChanged().marked = true;
}

void saved (Session& session)
{
    session.keepChanged().marked = false;
}

CommandWatch::CommandWatch (Session& s, bool looks)
    : session (s), edit (s.edit()), looksOnly (looks), versionBefore (recovery::editVersion (s))
{
}

CommandWatch::~CommandWatch()
{
    auto& mark = session.keepChanged();

    if (edit == nullptr || looksOnly || session.edit() != edit || mark.openedAt == 0)
        return;

    const auto now = (juce::int64) juce::Time::getMillisecondCounter();

    if (std::abs (now - (juce::int64) mark.openedAt) > openingWindowMs)
        return;

    if (recovery::editVersion (session) != versionBefore)
    {
        mark.marked = true;
        mark.ticks = 0;
    }
}

void tick (Session& session, juce::uint32 nowMs, int tickSpan)
{
    auto& mark = session.keepChanged();
    auto* edit = session.edit();

    if (! mark.marked || edit == nullptr)
        return;

    // An edit a command changed right after it was opened stays marked as changed, although
    // the open reset the changed flag.
    if (! edit->hasChangedSinceSaved())
        edit->markAsChanged();

    if (mark.openedAt != 0 && nowMs - mark.openedAt < (juce::uint32) openingWindowMs + 1)
        return;

    // The counter rule of the clocks: the look whose span passes the mark lets it go.
    if (mark.ticks + tickSpan > 1)
    {
        mark.ticks = 0;
        mark.marked = false;
        return;
    }

    mark.ticks += tickSpan;
}
}
