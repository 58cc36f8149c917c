#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "daw/session/DawGrooveAudio.h"

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace tracktion::engine
{
class Edit;
class MidiClip;
}

/** Grooves of MIDI clips and the edit-wide groove amount: extracting a groove from how a
    part was played, straightening the part to the grid, putting a pool template on a clip,
    and scaling every clip's groove at once. The callers open the undo transactions.
    Message thread. */
namespace dawsession
{
    /** The per-step latenesses of the clip's note starts against the coarsest straight
        grid (1, 2, 4 or 8 per beat) that tells every start apart, one step per grid cell
        of a bar; `notesPerBeat` gets the grid. Empty when there is nothing to extract
        (fewer than 4 notes, starts that no grid separates, fewer than half the steps
        played, or a part that is already on the grid). */
    juce::Array<double> extractGrooveFromMidi (const tracktion::engine::MidiClip&, int* notesPerBeat);

    /** Moves every note start onto the straight grid of `notesPerBeat` (song beats, halves
        away from zero), keeping lengths; notes whose place would fall before the content
        start stay. Answers the notes moved. */
    int straightenToGrooveGrid (tracktion::engine::MidiClip&, int notesPerBeat, juce::UndoManager*);

    /** Puts the pool template on the clip at a strength (kept as the clip's own, played at
        strength × the edit's groove amount, with a copy of the template on the clip), or
        takes it off for an empty name (the strengths stay). False for an unknown or empty
        template. */
    bool setClipGroove (tracktion::engine::MidiClip&, const juce::String& templateName, double strength, juce::UndoManager*);

    /** Sets the edit-wide groove amount (0..1) and plays every grooved clip at it: MIDI clips
        in the arrangement and the launcher slots, and the bent warp maps of audio clips.
        Answers the clips it reached. */
    int setGrooveAmount (tracktion::engine::Edit&, double amount, juce::UndoManager*);

    /** setGrooveAmount in two halves, so that the message thread only reads and writes the
        edit: made on the message thread, it reads every grooved audio clip and builds their
        bent warp maps (parsing, groove arithmetic, the marker trees) on a worker; `apply`,
        on the message thread once built, does what setGrooveAmount does at that moment,
        taking each finished map in one swap of the clip's marker tree. A clip removed in
        between is left out; a clip whose groove changed in between gets its map built in
        `apply`; so the edit ends as setGrooveAmount would leave it, in the undo
        transaction open when `apply` runs. */
    class GrooveAmountChange
    {
    public:
        /** `whenBuilt` is called on the worker once the maps are built; without a worker
            (`onWorker` false) they are built here. */
        GrooveAmountChange (tracktion::engine::Edit&, double amount, bool onWorker = true,
                            std::function<void()> whenBuilt = {});
        ~GrooveAmountChange();

        bool isBuilt() const noexcept     { return built.load(); }
        /** Waits for the worker (joins it). */
        void waitUntilBuilt();

        /** Stores the amount and plays every grooved clip at it; answers the clips reached.
            Once: later calls do nothing and answer 0. Message thread. */
        int apply (juce::UndoManager*);

        double getAmount() const noexcept  { return amount; }

    private:
        struct Job
        {
            AudioGrooveInputs inputs;
            juce::ValueTree tree;
            bool grooved = false;
        };

        tracktion::engine::Edit& edit;
        const double amount;
        std::vector<Job> jobs;
        std::atomic<bool> built { false };
        bool applied = false;
        std::function<void()> whenBuilt;
        std::thread worker;

        void buildAll();
    };
}
