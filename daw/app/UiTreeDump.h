#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What the program shows, written as text for a program that drives it from outside (the
    end-to-end test), as a screen reader would read it: every showing component of every
    window on the desktop (menus, alerts and call-outs too), one line each, in paint order,
    with its bounds on the screen in the display's pixels, its class, its name and its
    accessible title, what a user sees of its state and which component it is ("x y w h<TAB>
    class<TAB>name<TAB>title<TAB>state<TAB>id"; a session window's title is its status line;
    the state holds "hover" under the pointer, "selected" for a menu's highlighted item, "on"
    for a button switched on and "focus" for the keyboard focus; the id differs when a
    component was made again in its place).

    Armed only when QUORVEL_UI_TREE_FILE names a file: the file is then written again, whole
    and by a rename, whenever what it would hold changes (checked several times a second).
    Message thread. */
namespace uitree
{
    /** The lines for what is showing now. */
    juce::String describeShowing();

    /** Starts writing the file when the variable names one; does nothing otherwise. */
    void startIfAsked();

    /** Stops writing (the last file stays). */
    void stop();
}
