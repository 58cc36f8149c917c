// The framework's X display connection and its window system are needed to stop a window's
// real pointer events: the selection of events is the connection's own.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "PeerMouse.h"

#include <functional>

namespace qtest
{
namespace
{
    /** The framework's read of the real modifier and button state, which a peer's derived
        class may replace. */
    struct PeerMouseRealtimeRead : juce::ComponentPeer
    {
        static std::function<juce::ModifierKeys()>& hook() { return getNativeRealtimeModifiers; }
    };

    constexpr long peerMousePointerEvents = ButtonPressMask | ButtonReleaseMask | EnterWindowMask | LeaveWindowMask
                                          | PointerMotionMask | PointerMotionHintMask | ButtonMotionMask
                                          | Button1MotionMask | Button2MotionMask | Button3MotionMask;
}

struct PeerMouseHold::State
{
    juce::ComponentPeer* peer = nullptr;
    ::Window window = 0;
    long savedMask = 0;
    bool masked = false;
    std::function<juce::ModifierKeys()> savedRead;
};

PeerMouseHold::PeerMouseHold (juce::ComponentPeer& peer, juce::ModifierKeys buttons)
    : state (std::make_unique<State>())
{
    state->peer = &peer;
    state->savedRead = PeerMouseRealtimeRead::hook();
    const auto held = buttons.withOnlyMouseButtons().getRawFlags();
    PeerMouseRealtimeRead::hook() = [held]
    {
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons().withFlags (held);
        return juce::ModifierKeys::currentModifiers;
    };

    auto* windowing = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowing != nullptr ? windowing->getDisplay() : nullptr;
    if (display == nullptr)
        return;

    state->window = (::Window) peer.getNativeHandle();
    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    XWindowAttributes attributes {};
    if (state->window == 0 || x->xGetWindowAttributes (display, state->window, &attributes) == 0)
        return;

    state->savedMask = attributes.your_event_mask;
    x->xSelectInput (display, state->window, state->savedMask & ~peerMousePointerEvents);
    x->xFlush (display);
    state->masked = true;
}

PeerMouseHold::~PeerMouseHold()
{
    PeerMouseRealtimeRead::hook() = state->savedRead;

    // A window closed during the gesture has no selection left to give back.
    if (! state->masked || ! juce::ComponentPeer::isValidPeer (state->peer)
        || (::Window) state->peer->getNativeHandle() != state->window)
        return;

    auto* windowing = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowing != nullptr ? windowing->getDisplay() : nullptr;
    if (display == nullptr)
        return;

    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    x->xSelectInput (display, state->window, state->savedMask);
    x->xFlush (display);
}
} // namespace qtest
