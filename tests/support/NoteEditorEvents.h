#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Synthetic mouse and key events for the note editors' tests: a press, drags and a release
    of one gesture, delivered straight to the view. */
namespace noteeditor_events
{
    inline juce::MouseEvent mouse (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods,
                                   juce::Point<float> down, int clicks = 1, bool dragged = false)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, down, now,
                                 clicks, dragged);
    }

    inline juce::ModifierKeys left (int extra = 0)   { return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | extra); }
    inline juce::ModifierKeys right()                { return juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier); }

    /** One gesture: press at `from`, drag through `path`, release at the last point. */
    struct Gesture
    {
        juce::Component& view;
        juce::Point<float> from;
        int extra = 0;
        int clicks = 1;

        Gesture& press()
        {
            view.mouseDown (mouse (view, from, left (extra), from, clicks));
            last = from;
            return *this;
        }

        Gesture& drag (juce::Point<float> to)
        {
            view.mouseDrag (mouse (view, to, left (extra), from, clicks, true));
            last = to;
            return *this;
        }

        Gesture& release()
        {
            view.mouseUp (mouse (view, last, juce::ModifierKeys (extra), from, clicks, last != from));
            return *this;
        }

        juce::Point<float> last;
    };

    /** A click: press and release in place. */
    inline void click (juce::Component& c, juce::Point<float> at, int extra = 0, int clicks = 1)
    {
        Gesture { c, at, extra, clicks }.press().release();
    }

    /** A double click as the framework delivers it: two clicks, then the double-click call. */
    inline void doubleClick (juce::Component& c, juce::Point<float> at, int extra = 0)
    {
        click (c, at, extra, 1);
        click (c, at, extra, 2);
        c.mouseDoubleClick (mouse (c, at, juce::ModifierKeys (extra), at, 2));
    }

    inline bool key (juce::Component& c, int code, int mods = 0, juce::juce_wchar text = 0)
    {
        return c.keyPressed (juce::KeyPress (code, juce::ModifierKeys (mods), text));
    }
}
