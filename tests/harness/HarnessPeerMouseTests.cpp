// The synthetic mouse holds a drag as a real held button does. What the display sends a
// window on its own while no button is held (its real pointer crossing in and out as other
// windows map and unmap, or moving) neither ends the drag nor moves it, and a read of the
// real button state sees the button; once the button is up the window hears the display again.
#include "tests/support/MessageLoop.h"
#include "tests/support/PeerMouse.h"
#include "tests/support/X11.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace harness_peer_mouse
{
    /** Writes down the mouse events it gets, each with where it was. */
    struct PeerMouseRecorder : juce::Component
    {
        juce::StringArray events;
        int broughtToFrontCount = 0;

        void note (const char* what, const juce::MouseEvent& e)    { events.add (juce::String (what) + " " + e.getPosition().toString()); }
        void mouseMove (const juce::MouseEvent& e) override        { note ("move", e); }
        void mouseDown (const juce::MouseEvent& e) override        { note ("down", e); }
        void mouseDrag (const juce::MouseEvent& e) override        { note ("drag", e); }
        void mouseUp (const juce::MouseEvent& e) override          { note ("up", e); }
        void broughtToFront() override                             { ++broughtToFrontCount; }
    };
}

using namespace harness_peer_mouse;

TEST (HarnessPeerMouse, AHeldDragOutlastsWhatTheDisplaySendsWithNoButtonHeld)
{
    PeerMouseRecorder view;
    view.setBounds (40, 30, 400, 300);
    view.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    view.setVisible (true);
    ASSERT_NE (view.getPeer(), nullptr);
    const auto window = (unsigned long) view.getPeer()->getNativeHandle();
    ASSERT_TRUE (qtest::x11::waitUntilExposed (window, 30000));

    // The display's events, and a notice after them: once the window has the notice, the
    // program has had the events.
    const auto fromTheDisplay = [&]
    {
        const int before = view.broughtToFrontCount;
        int polls = 0;
        return qtest::x11::sendButtonlessPointerEvents (window, { 300, 200 })
            && qtest::pumpUntil ([&]
               {
                   if (++polls % 10 == 0)
                       qtest::x11::nudgeWindow (window);
                   return view.broughtToFrontCount > before;
               }, 30000);
    };

    {
        qtest::PeerMouse mouse (view);
        view.events.clear();
        mouse.down (view, { 100, 100 });
        mouse.drag (view, { 110, 100 });
        EXPECT_TRUE (juce::ModifierKeys::getCurrentModifiersRealtime().isLeftButtonDown()) << "the real state read during the drag";
        EXPECT_TRUE (juce::Component::isMouseButtonDownAnywhere());
        ASSERT_TRUE (fromTheDisplay());
        mouse.drag (view, { 120, 100 });
        mouse.up (view, { 130, 100 });
    }

    EXPECT_EQ (view.events.joinIntoString (", "), "move 100, 100, down 100, 100, drag 110, 100, drag 120, 100, up 130, 100, move 130, 100")
        << "one drag, ended by its own release";
    EXPECT_FALSE (juce::Component::isMouseButtonDownAnywhere());
    EXPECT_FALSE (juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown()) << "the display's own state again";

    view.events.clear();
    ASSERT_TRUE (fromTheDisplay());
    EXPECT_TRUE (view.events.contains ("move 300, 200")) << "the window hears the display again: " << view.events.joinIntoString (", ");
    view.removeFromDesktop();
}
