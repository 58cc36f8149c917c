#pragma once

#include <juce_core/juce_core.h>

class DawComponent;

/** What Play says when there is no audio output to play to. */
namespace dawtransport
{
    /** The status line's notice: that there is no audio output, and the way out. */
    juce::String noOutputNotice();

    /** The status line's notice when the output went away under the window (its server or
        device stopped, named when known) and is being looked for again. */
    juce::String outputStoppedNotice (const juce::String& deviceName);

    /** The transport readout's shorter form of outputStoppedNotice. */
    juce::String outputStoppedReadout();

    /** A Play with no open audio output: says so in the status line and over the transport's
        clock, with the way out (or, while a lost output is looked for, that it stopped and
        comes back by itself), and answers true; the caller then does not start the
        transport, so its clock stays where it is. False when an output is open. */
    bool refusePlayWithoutOutput (DawComponent&);

    /** The window's audio device is open, running and has an active output. */
    bool outputOpen (DawComponent&);

    /** Once an output is open again: the notice over the transport's clock goes (the status
        line says what the device is by then). */
    void clearNoOutputNoticeOnceOpen (DawComponent&);
}
