#pragma once

namespace tracktion::engine
{

/** A plug-in that tells its host when one of its blocks would be a no-op: while it is idle,
    a block that brings no MIDI leaves the audio (the stereo pair a rack hands it) exactly as
    it was and changes none of the plug-in's own state, so the host may leave the call out.
    A rack of many pads asks this of every pad each block and runs only the ones that sound
    or are spoken to. */
class SkippableWhenIdle
{
public:
    virtual ~SkippableWhenIdle() = default;

    /** Audio thread, between blocks. */
    virtual bool isIdleWithoutMidi() const noexcept = 0;
};

} // namespace tracktion::engine
