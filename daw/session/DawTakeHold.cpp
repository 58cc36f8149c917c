/*
 * Answers whether a running take forbids a move of the loop or playhead, and hands the matching
 * refusal text to whoever shows it.
 */
#include "daw/session/DawTakeHold.h"

#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"

juce::String dawsession::TakeHold::loopRefusal()
{
    return juce::String::fromUTF8 ("recording \xe2\x80\x94 stop to change the loop (a change would end the take)");
}

juce::String dawsession::TakeHold::playheadRefusal()
{
    return juce::String::fromUTF8 ("recording \xe2\x80\x94 stop to move the playhead (a move would end the take)");
}

bool dawsession::TakeHold::holds (tracktion::engine::Edit& edit, bool forLoop) const
{
    const bool recording = isRecording != nullptr ? isRecording (edit) : edit.getTransport().isRecording();

    if (! recording)
        return false;

    // The answer does not depend on the report: without one the move is still refused, only
    // silently.
    if (report != nullptr)
        report (forLoop ? loopRefusal() : playheadRefusal());

    return true;
}
