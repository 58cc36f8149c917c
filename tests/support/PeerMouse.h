#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qtest
{
/** Mouse events sent through a desktop window's peer, as the windowing system would send
    them: the framework's own mouse sources see them, so enter and exit, drags, double-clicks,
    `isMouseButtonDown` and drag-and-drop behave as under a real pointer. Positions are in the
    coordinates of the component given. The clock is the helper's own: each event is 10 ms
    after the last, and `click` leaves a second before it so that two clicks never read as a
    double-click. */
class PeerMouse
{
public:
    explicit PeerMouse (juce::Component& topLevel) : top (topLevel) {}

    void move (juce::Component& c, juce::Point<int> p)                 { send (c, p, mods); }
    void down (juce::Component& c, juce::Point<int> p, juce::ModifierKeys extra = {},
               juce::ModifierKeys::Flags button = juce::ModifierKeys::leftButtonModifier)
    {
        move (c, p);
        mods = extra.withFlags (button);
        send (c, p, mods);
    }
    void drag (juce::Component& c, juce::Point<int> p)                 { send (c, p, mods); }
    void up (juce::Component& c, juce::Point<int> p)
    {
        mods = mods.withoutMouseButtons();
        send (c, p, mods);
        mods = {};
    }
    void click (juce::Component& c, juce::Point<int> p, juce::ModifierKeys extra = {},
                juce::ModifierKeys::Flags button = juce::ModifierKeys::leftButtonModifier)
    {
        clock += 1000;
        down (c, p, extra, button);
        up (c, p);
    }
    void doubleClick (juce::Component& c, juce::Point<int> p, juce::ModifierKeys extra = {})
    {
        clock += 1000;
        down (c, p, extra);
        up (c, p);
        down (c, p, extra);
        up (c, p);
    }
    /** Drags from `from` to `to` in `steps` moves, button held throughout, and releases. */
    void dragFromTo (juce::Component& c, juce::Point<int> from, juce::Point<int> to, int steps = 4, juce::ModifierKeys extra = {})
    {
        clock += 1000;
        down (c, from, extra);
        for (int i = 1; i <= steps; ++i)
            drag (c, from + (to - from) * i / steps);
        up (c, to);
    }

private:
    void send (juce::Component& c, juce::Point<int> p, juce::ModifierKeys m)
    {
        auto* peer = top.getPeer();
        if (peer == nullptr)
            return;
        clock += 10;
        const auto inTop = top.getLocalPoint (&c, p).toFloat();
        // The events take their keyboard modifiers from the framework's current ones.
        const auto saved = juce::ModifierKeys::currentModifiers;
        juce::ModifierKeys::currentModifiers = m;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inTop, m,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, clock);
        juce::ModifierKeys::currentModifiers = saved.withoutMouseButtons();
    }

    juce::Component& top;
    juce::ModifierKeys mods;
    juce::int64 clock = juce::Time::currentTimeMillis();
};
} // namespace qtest
