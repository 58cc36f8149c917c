#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace qtest
{
/** The synthetic hand's hold on the framework while a `PeerMouse` button is down (made by
    `down`, ended by `up` or when the helper goes): what a real held button gives, so that
    the real pointer of the display cannot end or move the gesture.
    - The framework's current modifiers carry the button between events, as the X peer's own
      button press leaves them. The X peer drops crossing events while a button is down; the
      display's pointer, resting under a window that another window maps over or unmaps from,
      sends them, and one with no button ended the drag with a release where that pointer is.
      Code that asks `isMouseButtonDownAnywhere` sees the button too.
    - A read of the real button state (the X pointer's, which holds no button) answers the
      held button: views that poll it to end a gesture whose release went to another window,
      drag-and-drop and the drag auto-repeat read it.
    - The window takes no real pointer events (motion, crossing, buttons) from the display:
      another program moving the display's pointer over it cannot move the drag there. */
class PeerMouseHold
{
public:
    PeerMouseHold (juce::ComponentPeer& peer, juce::ModifierKeys buttons);
    ~PeerMouseHold();

    PeerMouseHold (const PeerMouseHold&) = delete;
    PeerMouseHold& operator= (const PeerMouseHold&) = delete;

private:
    struct State;
    std::unique_ptr<State> state;
};

/** Mouse events sent through a desktop window's peer, as the windowing system would send
    them: the framework's own mouse sources see them, so enter and exit, drags, double-clicks,
    `isMouseButtonDown` and drag-and-drop behave as under a real pointer. Positions are in the
    coordinates of the component given. The clock is the helper's own: each event is 10 ms
    after the last, and `click` leaves a second before it so that two clicks never read as a
    double-click. From `down` to `up` the helper holds the framework as a real held button
    does (see `PeerMouseHold`), so a drag ends only at its `up`. */
class PeerMouse
{
public:
    explicit PeerMouse (juce::Component& topLevel) : top (topLevel) {}
    ~PeerMouse() { letGo(); }

    PeerMouse (const PeerMouse&) = delete;
    PeerMouse& operator= (const PeerMouse&) = delete;

    void move (juce::Component& c, juce::Point<int> p)                 { send (c, p, mods); }
    void down (juce::Component& c, juce::Point<int> p, juce::ModifierKeys extra = {},
               juce::ModifierKeys::Flags button = juce::ModifierKeys::leftButtonModifier)
    {
        move (c, p);
        mods = extra.withFlags (button);
        if (auto* peer = top.getPeer(); peer != nullptr && hold == nullptr)
            hold = std::make_unique<PeerMouseHold> (*peer, mods.withOnlyMouseButtons());
        send (c, p, mods);
    }
    void drag (juce::Component& c, juce::Point<int> p)                 { send (c, p, mods); }
    void up (juce::Component& c, juce::Point<int> p)
    {
        mods = mods.withoutMouseButtons();
        send (c, p, mods);
        mods = {};
        letGo();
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
        // The events take their keyboard modifiers from the framework's current ones; after
        // the event the keys are the framework's again, and the buttons the ones still held.
        const auto saved = juce::ModifierKeys::currentModifiers;
        juce::ModifierKeys::currentModifiers = m;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inTop, m,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, clock);
        juce::ModifierKeys::currentModifiers = saved.withoutMouseButtons().withFlags (mods.withOnlyMouseButtons().getRawFlags());
    }

    /** Ends the hold: the framework's buttons and the window's pointer events are its own again. */
    void letGo()
    {
        if (hold == nullptr)
            return;
        hold.reset();
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons();
    }

    juce::Component& top;
    juce::ModifierKeys mods;
    std::unique_ptr<PeerMouseHold> hold;
    juce::int64 clock = juce::Time::currentTimeMillis();
};
} // namespace qtest
