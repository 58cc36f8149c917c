/*
 * Writes the transport's loop range in two ways: one bounds the range and leaves the looping
 * switch alone, the other takes the range as asked and turns looping on. Both stretch a range that
 * is too short, or reversed, by moving its end.
 */
#include "daw/core/TransportLoop.h"

#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"

#include <algorithm>

namespace te = tracktion::engine;

namespace transport_loop_detail
{
    constexpr double loopLimitAfterEndS = 129600.0;   // 36 hours
    constexpr double minLoopS = 0.01;

    void setLoopRange (te::Edit& edit, double start, double end)
    {
        edit.getTransport().setLoopRange ({ te::TimePosition::fromSeconds (start), te::TimePosition::fromSeconds (end) });
    }
}

namespace dawcore::transportloop
{
void setLoop (te::Edit& edit, double start, double end)
{
    using namespace transport_loop_detail;
    // A start of 5 with an end of 5.002 becomes 5 to 5.01; an end before the start is treated
    // alike.
    const double wantedEnd = end - start >= minLoopS ? end : start + minLoopS;
    const double limit = edit.getLength().inSeconds() + loopLimitAfterEndS;
    const double first = juce::jlimit (0.0, limit, start), second = juce::jlimit (0.0, limit, wantedEnd);
    const auto now = edit.getTransport().getLoopRange();

    if (now.getStart().inSeconds() != first || now.getEnd().inSeconds() != second)
        setLoopRange (edit, first, second);
}

void loopOver (te::Edit& edit, double start, double end)
{
    using namespace transport_loop_detail;
    setLoopRange (edit, start, std::max (end, start + minLoopS));
    // Switched on after the range is set, so looping never starts over the previous range.
    edit.getTransport().looping = true;
}

juce::var playheadReply (te::Edit* edit)
{
    auto* reply = new juce::DynamicObject();
    reply->setProperty ("ok", true);

    if (edit != nullptr)
        reply->setProperty ("position_s", edit->getTransport().getPosition().inSeconds());

    return juce::var (reply);
}
}
