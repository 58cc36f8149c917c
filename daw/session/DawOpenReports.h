#pragma once

#include "daw/devices/ClickPlugin.h"

#include "engine/model/Edit.h"

/** What the user reads after opening a folder, and the small services around loading:
    the folder's other audio, a trackless fresh edit and the master's metronome. */
namespace dawsession
{
    /** The folder's audio files that opening does not read (aif, aiff, flac, mp3, ogg, m4a,
        caf; not hidden), sorted ignoring case. */
    juce::StringArray folderAudioNotImported (const juce::File& folder);

    /** Deletes every audio track of the edit. */
    void makeFreshEditTrackless (tracktion::engine::Edit& edit);

    /** The master's metronome, added at the end of the master list when missing; null when
        it cannot be made. */
    tracktion::engine::ClickPlugin* ensureMetronome (tracktion::engine::Edit& edit);

    /** The report on files left out (named master; names colliding at 64 characters);
        empty when both lists are. */
    juce::String filesLeftOutMessage (const juce::StringArray& namedMaster, const juce::StringArray& sameName);

    /** The report on an opened folder; empty when there is nothing to say. */
    juce::String folderOpenedMessage (int tracksMade, bool stillScratch, const juce::StringArray& notBroughtIn);

    /** A report added to a status text: after " · ", or alone in place of "" and "idle". */
    juce::String withReport (const juce::String& status, const juce::String& report);
}
