#pragma once

#include <juce_core/juce_core.h>

class DawComponent;

/** What Play says when there is no audio output to play to. */
namespace dawtransport
{
    /** The status line's notice: that there is no audio output, and the way out. */
    juce::String noOutputNotice();

    /** A Play with no open audio output: says so in the status line and over the transport's
        clock, with the way out, and answers true; the caller then does not start the
        transport, so its clock stays where it is. False when an output is open. */
    bool refusePlayWithoutOutput (DawComponent&);

    /** The window's audio device is open, running and has an active output. */
    bool outputOpen (DawComponent&);

    /** Once an output is open again: the notice over the transport's clock goes (the status
        line says what the device is by then). */
    void clearNoOutputNoticeOnceOpen (DawComponent&);
}
