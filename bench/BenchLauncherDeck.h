#pragma once

// A full launcher deck for the launcher's benchmarks: every pad of every channel holds the
// same one-bar MIDI loop of four notes.
#include "daw/session/DawClipOrder.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/SceneList.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/tempo/TempoSequence.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace benchdeck
{
    /** Channels "Ch 1" … "Ch <tracks>", each with `slots` pads filled; no undo history. */
    inline void fillDeck (tracktion::engine::Edit& edit, int tracks, int slots)
    {
        namespace te = tracktion::engine;
        edit.ensureNumberOfAudioTracks (tracks);
        edit.getSceneList().ensureNumberOfScenes (slots);

        for (int t = 0; t < tracks; ++t)
        {
            auto& track = *te::getAudioTracks (edit)[t];
            track.setName ("Ch " + juce::String (t + 1));
            track.getClipSlotList().ensureNumberOfSlots (slots);

            auto source = track.insertMIDIClip ("loop", edit.tempoSequence.toTime (
                te::BeatRange (te::BeatPosition(), te::BeatDuration::fromBeats (4.0))));
            auto* midi = dynamic_cast<te::MidiClip*> (source.get());
            for (int b = 0; b < 4; ++b)
                midi->getSequence().addNote (36 + b, te::BeatPosition::fromBeats (b), te::BeatDuration::fromBeats (0.5), 100, 0, nullptr);

            for (int s = 0; s < slots; ++s)
                if (dawsession::cloneClipInto (*track.getClipSlotList().getSlot (s), *source) == nullptr)
                    throw std::runtime_error ("a pad could not be filled");

            source->removeFromParent();
        }

        edit.getUndoManager().clearUndoHistory();
    }

    /** A steady clock in milliseconds. */
    inline double nowMs()
    {
        using namespace std::chrono;
        return duration<double, std::milli> (steady_clock::now().time_since_epoch()).count();
    }

    /** The value at a fraction (0 to 1) of the sorted samples, 0 for none. */
    inline double percentile (std::vector<double> v, double p)
    {
        if (v.empty())
            return 0.0;

        std::sort (v.begin(), v.end());
        return v[(size_t) std::min ((double) v.size() - 1.0, std::floor (p * (double) (v.size() - 1) + 0.5))];
    }
}
