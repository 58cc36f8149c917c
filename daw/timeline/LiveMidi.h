#pragma once

#include "engine/inputs/InputDeviceInstance.h"

#include <memory>
#include <vector>

/** The notes of MIDI recordings under way, for views that draw a take before the engine
    has made a clip of it. Each take follows one recording queue of an input (per target
    track) and is brought up to date by every call of follow. Message thread only. */
namespace livemidi
{
struct Note
{
    double start = 0.0;         // time stamp of the note-on
    double end = 0.0;           // of the matching note-off; equals start while held
    int channel = 1;
    int noteNumber = 0;
    bool held = false;
};

struct Take
{
    std::shared_ptr<tracktion::engine::RecordingNotesQueue> source;   // shared with the engine
    std::vector<Note> notes;    // in arrival order
    bool started = false;       // the transport has reached the punch-in
    double start = 0.0;         // the punch-in, or an earlier position seen after it
    double end = 0.0;           // the latest transport position seen
};

/** Every take under way, in creation order. */
std::vector<std::unique_ptr<Take>>& takes();

/** The take that records from input into track, with the notes queued since the previous
    call; null when the input has no recording queue for the track. now is the transport
    position in seconds. Takes whose recording ended (the engine let go of the queue) are
    dropped first, so use the pointer at once and do not keep it. */
Take* follow (tracktion::engine::InputDeviceInstance& input, tracktion::engine::EditItemID track, double now);
} // namespace livemidi
