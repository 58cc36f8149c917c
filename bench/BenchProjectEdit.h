#pragma once

// The project edit the opening benchmarks load: audio tracks of MIDI clips, each track and
// the master with its device chain, and the metronome, saved to the edit file.
#include "daw/session/DawOpenReports.h"
#include "daw/session/DawOpening.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/clips/MidiClip.h"

namespace benchprojects
{
    /** Tracks named "Track 1" … of `clips` MIDI clips each (1.5 s every 2 s), saved as `file`. */
    inline void saveProjectEdit (tracktion::engine::Engine& engine, const juce::File& file, int tracks, int clips)
    {
        namespace te = tracktion::engine;
        const te::ProjectItemID id { 1, 1 };
        te::Edit::Options options { engine, te::Edit::createEmptyEditState (id), id };
        options.editFileRetriever = [file] { return file; };
        auto edit = te::Edit::createEdit (std::move (options));
        edit->ensureNumberOfAudioTracks (tracks);

        juce::StringArray names;

        for (auto* track : te::getAudioTracks (*edit))
        {
            names.add ("Track " + juce::String (names.size() + 1));
            track->setName (names[names.size() - 1]);

            for (int c = 0; c < clips; ++c)
                track->insertMIDIClip ("Clip " + juce::String (c), { te::TimePosition::fromSeconds (c * 2.0),
                                                                     te::TimePosition::fromSeconds (c * 2.0 + 1.5) });
        }

        dawsession::insertTrackedNodes (*edit, names);
        dawsession::ensureMetronome (*edit);
        te::EditFileOperations (*edit).saveAs (file, true);
    }
}
