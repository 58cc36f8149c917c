/*
 * Reads a groove out of MIDI notes, straightens notes to a grid, puts templates on MIDI clips, and
 * applies an edit-wide groove amount to MIDI and audio clips alike. A MIDI clip keeps its own
 * strength apart from the one it plays at, which is its own times the amount. For audio clips
 * GrooveAmountChange reads the inputs in its constructor, builds the warp maps on a worker thread
 * or at once, and places them in apply, which first waits for the building to end. An instance can
 * be applied once.
 */
#include "daw/session/DawGrooveMidi.h"

#include "daw/app/StoredIds.h"
#include "daw/session/DawGrooveAudio.h"
#include "daw/snapshot/EditSnapshot.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/Engine.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/ClipIdentifiers.h"
#include "engine/model/clips/ClipStateHelpers.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/groove/GrooveTemplateManager.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/midi/MidiNote.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TimeSigSetting.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace te = tracktion::engine;

namespace groove_midi_detail
{
    // Measured in half grid steps, like the latenesses: at 4 notes per beat, 0.05 is 0.00625 of a
    // beat.
    constexpr double leastLateness = 0.05;

    long long gridIndex (double beat, int perBeat)      { return (long long) std::round (beat * perBeat); }

    /** The coarsest grid that puts neighbouring starts in different cells; 0 for none. */
    int separatingGrid (const std::vector<double>& starts)
    {
        for (int perBeat : { 1, 2, 4, 8 })
        {
            bool apart = true;

            // The starts must be sorted, as only neighbours are compared. For 0, 0.5, 1, 1.5 one
            // cell per beat puts 0.5 and 1 together, while two per beat give 0, 1, 2, 3, so the
            // answer is 2. Equal starts share a cell on every grid and lead to 0.
            for (size_t i = 1; i < starts.size() && apart; ++i)
                apart = gridIndex (starts[i - 1], perBeat) != gridIndex (starts[i], perBeat);

            if (apart)
                return perBeat;
        }

        return 0;
    }

    /** The strength the engine plays a grooved MIDI clip at, from its own and the amount;
        the clip's own strength is stored when it had none. */
    void playAtAmount (te::MidiClip& clip, double amount, juce::UndoManager* undo)
    {
        auto groove = te::clipstate::getOrCreateChild (clip.state, te::IDs::GROOVE, undo);
        const double own = groove.hasProperty (te::IDs::userStrength)
                               ? juce::jlimit (0.0, 1.0, (double) groove[te::IDs::userStrength])
                               : (double) clip.grooveStrength.get();

        // Kept before the played strength is overwritten, so amounts don't compound: 0.8 at an
        // amount of 0.5 plays at 0.4, and at 1 it plays at 0.8 again.
        if (! groove.hasProperty (te::IDs::userStrength))
            groove.setProperty (te::IDs::userStrength, own, undo);

        clip.state.setProperty (te::IDs::grooveStrength, (float) juce::jlimit (0.0, 1.0, amount * own), undo);
    }

    // True for MIDI clips only, which the static casts in apply rely on. Null, as from an empty
    // launcher slot, gives false.
    bool isGrooved (te::Clip* clip)
    {
        auto* midi = dynamic_cast<te::MidiClip*> (clip);
        return midi != nullptr && midi->getGrooveTemplate().isNotEmpty();
    }
}

juce::Array<double> dawsession::extractGrooveFromMidi (const te::MidiClip& clip, int* notesPerBeat)
{
    using namespace groove_midi_detail;
    const auto contentStart = clip.getContentStartBeat().inBeats();
    std::vector<double> starts;

    // Note starts count from the clip's content, so its start is added to place them on the song's
    // grid.
    for (auto* note : clip.getSequence().getNotes())
        starts.push_back (contentStart + note->getStartBeat().inBeats());

    if (starts.size() < 4)
        return {};

    std::sort (starts.begin(), starts.end());
    const int perBeat = separatingGrid (starts);

    if (perBeat == 0)
        return {};

    // The pattern is one bar long, by the time signature at the song's start: 4 beats at 4 notes
    // per beat make 16 steps.
    const int numerator = juce::jlimit (1, 32, clip.edit.tempoSequence.getTimeSigAt (te::TimePosition()).getNumerator());
    const int steps = perBeat * numerator;
    std::vector<std::vector<double>> deviations ((size_t) steps);

    for (auto start : starts)
    {
        const auto k = gridIndex (start, perBeat);
        deviations[(size_t) (((k % steps) + steps) % steps)].push_back (start - (double) k / perBeat);
    }

    juce::Array<double> latenesses;
    int filled = 0;
    double largest = 0.0;

    for (auto& step : deviations)
    {
        double lateness = 0.0;

        if (! step.empty())
        {
            ++filled;
            std::sort (step.begin(), step.end());
            // The middle deviation is taken, so a single stray note hardly counts, and it is
            // scaled so that 1 is half a grid step: 0.02 at 4 per beat becomes 0.16. Steps without
            // notes stay at 0.
            lateness = juce::jlimit (-1.0, 1.0, step[step.size() / 2] * 2.0 * perBeat);
        }

        largest = std::max (largest, std::abs (lateness));
        latenesses.add (lateness);
    }

    // A groove needs notes on at least half of the steps, 8 of 16, and one step that is clearly
    // off the grid.
    if (2 * filled < steps || largest < leastLateness)
        return {};

    // Written on success only; on an empty result the caller's value stays as it was.
    if (notesPerBeat != nullptr)
        *notesPerBeat = perBeat;

    return latenesses;
}

int dawsession::straightenToGrooveGrid (te::MidiClip& clip, int notesPerBeat, juce::UndoManager* undo)
{
    if (notesPerBeat <= 0)
        return 0;

    const auto contentStart = clip.getContentStartBeat().inBeats();
    int moved = 0;

    for (auto* note : clip.getSequence().getNotes())
    {
        const auto start = note->getStartBeat().inBeats();
        // Rounded in song beats, then taken back to the clip's own: with content from beat 2, a
        // note at 1.27 lies at 3.27, goes to 3.25 and is stored as 1.25.
        const auto target = std::round ((contentStart + start) * notesPerBeat) / notesPerBeat - contentStart;

        // A note whose grid line lies before the content's start stays where it is, and one
        // already on the grid is not counted as moved.
        if (target >= 0.0 && std::abs (target - start) > 1.0e-6)
        {
            note->setStartAndLength (te::BeatPosition::fromBeats (target), note->getLengthBeats(), undo);
            ++moved;
        }
    }

    return moved;
}

bool dawsession::setClipGroove (te::MidiClip& clip, const juce::String& templateName, double strength, juce::UndoManager* undo)
{
    auto groove = te::clipstate::getOrCreateChild (clip.state, te::IDs::GROOVE, undo);
    const auto removeCopies = [&groove, undo]
    {
        // Runs backwards, so removing a child doesn't shift those still to be looked at.
        for (int i = groove.getNumChildren(); --i >= 0;)
            if (groove.getChild (i).hasType (te::GrooveTemplate::xmlTag))
                groove.removeChild (i, undo);
    };

    if (templateName.isEmpty())
    {
        // Takes the groove off but leaves the stored strengths on the clip.
        removeCopies();
        clip.setGrooveTemplate ({});
        return true;
    }

    const auto* pooled = clip.edit.engine.getGrooveTemplateManager().getTemplateByName (templateName);

    // Refused before the clip's template or strength is touched, so its present groove stays.
    if (pooled == nullptr || pooled->isEmpty())
        return false;

    clip.setGrooveTemplate (templateName);
    const auto own = juce::jlimit (0.0, 1.0, strength);
    groove.setProperty (te::IDs::userStrength, own, undo);

    const auto played = (float) juce::jlimit (0.0, 1.0, own * grooveAmount (clip.edit));

    // The cached value reads as its default when nothing is stored, so comparing values alone
    // could leave the property unwritten.
    if (! clip.state.hasProperty (te::IDs::grooveStrength) || clip.grooveStrength.get() != played)
        clip.state.setProperty (te::IDs::grooveStrength, played, undo);

    // The old copies go first, so the clip's state carries just the copy of the template now in
    // use.
    removeCopies();
    groove.appendChild (juce::ValueTree::fromXml (*pooled->createXml()), undo);
    return true;
}

int dawsession::setGrooveAmount (te::Edit& edit, double amount, juce::UndoManager* undo)
{
    // Built on the calling thread, so the maps are complete before apply runs.
    GrooveAmountChange change (edit, amount, false);
    return change.apply (undo);
}

//==============================================================================
dawsession::GrooveAmountChange::GrooveAmountChange (te::Edit& e, double a, bool onWorker, std::function<void()> done)
    : edit (e), amount (juce::jlimit (0.0, 1.0, a)), whenBuilt (std::move (done))
{
    // Everything needed from the edit is read here, with the limited amount; the building works on
    // the jobs alone.
    for (auto* track : te::getAudioTracks (edit))
        for (auto* clip : track->getClips())
            if (auto* audio = dynamic_cast<te::AudioClipBase*> (clip); audio != nullptr && ! groove_midi_detail::isGrooved (clip))
                if (auto inputs = audioGrooveInputs (edit, *audio, amount))
                    jobs.push_back ({ std::move (*inputs), {}, false });

    // Started only after the last job is in the list, since the worker walks and fills that same
    // list.
    if (onWorker)
        worker = std::thread ([this] { buildAll(); });
    else
        buildAll();
}

dawsession::GrooveAmountChange::~GrooveAmountChange()
{
    // Destroying a std::thread that is still joinable ends the program, and the worker uses this
    // object's members.
    waitUntilBuilt();
}

void dawsession::GrooveAmountChange::waitUntilBuilt()
{
    // Does nothing when the maps were built without a thread or the thread was joined before.
    if (worker.joinable())
        worker.join();
}

void dawsession::GrooveAmountChange::buildAll()
{
    for (auto& job : jobs)
    {
        auto map = buildAudioGrooveMap (job.inputs);
        job.tree = te::WarpTimeManager::createWarpTimeState (map.markers);
        job.grooved = map.grooved;
    }

    built = true;

    // Called on the thread that did the building: the worker, or the constructor's caller before
    // the constructor returns.
    if (whenBuilt)
        whenBuilt();
}

int dawsession::GrooveAmountChange::apply (juce::UndoManager* undo)
{
    using namespace groove_midi_detail;

    // A second call changes nothing and reports 0 clips.
    if (applied)
        return 0;

    applied = true;
    waitUntilBuilt();
    te::clipstate::getOrCreateChild (edit.state, storedids::editGroove, undo).setProperty (storedids::grooveAmount, amount, undo);
    size_t nextJob = 0;
    int count = 0;

    // The clips are met in the order they were read, less the ones removed since.
    const auto jobFor = [this, &nextJob] (te::EditItemID id) -> Job*
    {
        // The search goes forward from the last match. With jobs A, B, C and B removed since, C is
        // found at index 2 and the next search starts at 3. A clip without a job leaves the
        // position alone.
        for (auto i = nextJob; i < jobs.size(); ++i)
        {
            if (jobs[i].inputs.clip == id)
            {
                nextJob = i + 1;
                return &jobs[i];
            }
        }

        return nullptr;
    };

    for (auto* track : te::getAudioTracks (edit))
    {
        for (auto* clip : track->getClips())
        {
            if (isGrooved (clip))
            {
                playAtAmount (*static_cast<te::MidiClip*> (clip), amount, undo);
                ++count;
                continue;
            }

            auto* audio = dynamic_cast<te::AudioClipBase*> (clip);

            if (audio == nullptr)
                continue;

            // Read afresh, because the clip, its template or the tempo may have changed since the
            // constructor ran.
            const auto inputs = audioGrooveInputs (edit, *audio, amount);

            if (! inputs)
                continue;

            // A prepared map is used only if its inputs still equal the present ones; otherwise
            // the map is built anew below, on this thread.
            if (auto* job = jobFor (audio->itemID); job != nullptr && job->inputs == *inputs)
            {
                audio->getWarpTimeManager().replaceMarkers (job->tree);
                // A base with too few markers is still placed but not counted as grooved.
                count += job->grooved ? 1 : 0;
                continue;
            }

            const auto map = buildAudioGrooveMap (*inputs);
            audio->getWarpTimeManager().replaceMarkers (te::WarpTimeManager::createWarpTimeState (map.markers));
            count += map.grooved ? 1 : 0;
        }
    }

    // Launcher slots are a second pass, since their clips are not among the track's own; only
    // grooved MIDI clips are handled here.
    for (auto* track : te::getAudioTracks (edit))
    {
        for (auto* slot : track->getClipSlotList().getClipSlots())
        {
            if (isGrooved (slot->getClip()))
            {
                playAtAmount (*static_cast<te::MidiClip*> (slot->getClip()), amount, undo);
                ++count;
            }
        }
    }

    return count;
}
