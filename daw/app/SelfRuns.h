#pragma once

#include <juce_core/juce_core.h>

class DawComponent;

/** The scripted self-runs of a development build: four short timed scripts that drive an
    open project through catalogue commands (the clip launcher, recording into a slot,
    capturing a jam, the loop deck) and report what happened as tagged lines on standard
    output. Each is armed by an environment variable when a session window is built, and
    only when the program runs from its build tree. Message thread. */
namespace selfruns
{
    /** The four switches as the program read them. */
    struct Switches
    {
        bool launcher = false;      // DAW_SMOKE_LAUNCHER is "1"
        juce::String loopDeck;      // DAW_SMOKE_LOOPDECK: the first leg's clip source
        bool slotRecord = false;    // DAW_SMOKE_SLOTREC is "1"
        bool capture = false;       // DAW_SMOKE_CAPTURE is "1"
        juce::String loopDeck2;     // DAW_SMOKE_LOOPDECK2, read only with the loop deck armed

        /** The names of the variables that armed a run, in the order they are read. */
        juce::StringArray armedNames() const;
    };

    /** Reads the switches through the development hook for the given application path,
        in the order launcher, loop deck, slot record, capture. */
    Switches readSwitches (const juce::String& applicationPath);

    /** Schedules every armed run's steps at their delays after now, each holding only a
        weak reference to the window. */
    void schedule (DawComponent&, const Switches&);

    /** Reads the switches for the running program and schedules what they arm; answers the
        names of the variables that armed a run. */
    juce::StringArray arm (DawComponent&);

    /** One report line: the tag, the message and a line end on standard output, flushed. */
    void report (const char* tag, const juce::String& message);

    /** A command reply as one line of JSON (up to 15 decimal places). */
    juce::String replyText (const juce::var& reply);
}
