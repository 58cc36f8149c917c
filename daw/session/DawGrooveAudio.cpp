/*
 * Bends an audio clip's warp map to a groove template and works out the window in which a clip's
 * own groove is measured. applyGrooveToAudioClip checks the clip, keeps its unbent map once and
 * stores the template's name and strength; recomputeAudioGroove then reads these back through
 * audioGrooveInputs, lets buildAudioGrooveMap compute the markers and puts them on the clip. The
 * clip's stored properties are the shared state, so they must be written before a recompute. Since
 * the building step sees only its inputs, the reading and the placing can be done apart from it.
 */
#include "daw/session/DawGrooveAudio.h"

#include "daw/app/StoredIds.h"
#include "daw/session/DawClipEdits.h"
#include "daw/session/DawNameTempoKey.h"
#include "daw/session/DawWarp.h"
#include "daw/snapshot/EditSnapshot.h"

#include "engine/model/Edit.h"
#include "engine/model/Engine.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/groove/GrooveTemplateManager.h"
#include "engine/model/tempo/TempoSequence.h"

#include <cmath>
#include <vector>

namespace te = tracktion::engine;

namespace groove_audio_detail
{
    // Both in seconds: markers closer than a millisecond count as being in one place, and a file
    // no longer than tinyLength counts as having no length.
    constexpr double nearMarker = 0.001, tinyLength = 1.0e-9;

    double beatsAt (const te::Edit& edit, te::TimePosition t)   { return edit.tempoSequence.toBeats (t).inBeats(); }

    const te::GrooveTemplate* usableTemplate (te::Edit& edit, const juce::String& name)
    {
        auto* groove = edit.engine.getGrooveTemplateManager().getTemplateByName (name);
        return groove != nullptr && ! groove->isEmpty() ? groove : nullptr;
    }

    /** The file's tempo: the loop info's, else the file name's; 0 when neither. */
    double fileTempo (te::AudioClipBase& clip)
    {
        if (const auto bpm = clip.getLoopInfo().getBpm (clip.getSourceLength()); bpm > 0.0)
            return bpm;

        return dawsession::bpmFromFilename (clip.getOriginalFile().getFileName());
    }
}

std::optional<dawsession::GrooveFrame> dawsession::audioGrooveFrame (te::Edit& edit, te::AudioClipBase& clip)
{
    const auto bpm = groove_audio_detail::fileTempo (clip);

    if (bpm <= 0.0)
        return std::nullopt;

    // Counts back from the clip's start to where the file itself would begin: a clip at beat 16
    // with an offset of 4 beats gives 12. The result may be negative.
    return GrooveFrame { bpm, groove_audio_detail::beatsAt (edit, clip.getStart()) - clip.getOffsetInBeats().inBeats() };
}

std::optional<dawsession::AudioGrooveInputs> dawsession::audioGrooveInputs (te::Edit& edit, te::AudioClipBase& clip, double amount)
{
    using namespace groove_audio_detail;
    const auto name = clip.state[storedids::grooveName].toString();

    if (name.isEmpty())
        return std::nullopt;

    const auto* groove = usableTemplate (edit, name);
    const auto frame = audioGrooveFrame (edit, clip);

    if (groove == nullptr || ! frame)
        return std::nullopt;

    // A clip without a stored strength counts as 1. The edit-wide amount scales it, so 0.8 at an
    // amount of 0.5 plays at 0.4.
    const auto ownStrength = juce::jlimit (0.0, 1.0, (double) clip.state.getProperty (storedids::grooveStrength, 1.0));
    AudioGrooveInputs in;
    in.clip = clip.itemID;
    in.base = clip.state[storedids::grooveBase].toString();
    // Copied, so that building the map later doesn't depend on the template pool.
    in.groove = *groove;
    in.frame = *frame;
    in.strength = (float) juce::jlimit (0.0, 1.0, ownStrength * amount);
    in.offsetBeats = clip.getOffsetInBeats().inBeats();
    in.lengthBeats = std::max (beatsAt (edit, clip.getEnd()) - beatsAt (edit, clip.getStart()), 0.0);
    return in;
}

dawsession::AudioGrooveMap dawsession::buildAudioGrooveMap (const AudioGrooveInputs& in)
{
    using namespace groove_audio_detail;
    AudioGrooveMap result;
    const auto ordered = te::WarpTimeManager::orderedAsInserted (parseWarpMap (in.base));

    if (ordered.size() < 2)
    {
        result.markers = ordered;
        return result;
    }

    juce::Array<te::WarpMarker> base;
    base.addArray (ordered.data(), (int) ordered.size());
    const auto& groove = in.groove;
    const auto& frame = in.frame;
    const auto first = base.getFirst().warpTime.inSeconds(), last = base.getLast().warpTime.inSeconds();
    const auto secondsPerBeat = 60.0 / frame.sourceBpm;
    // The length of one grid step in seconds: at 120 BPM and 4 notes per beat, 0.5 / 4 = 0.125.
    // The floor of 1 prevents a division by zero.
    const auto step = secondsPerBeat / std::max (groove.getNotesPerBeat(), 1);
    // Only the part the clip plays gets grid markers, with one step to spare on either side and
    // never beyond the base map's ends. With an offset of 4 beats, a length of 8 and the step of
    // 0.125 s at 120 BPM, that is 1.875 s to 6.125 s.
    const auto lower = std::max (first, in.offsetBeats * secondsPerBeat - step);
    const auto upper = std::min (step + (in.offsetBeats + in.lengthBeats) * secondsPerBeat, last - nearMarker);

    std::vector<te::WarpMarker> entries (ordered);
    entries.reserve ((size_t) maxGrooveMarkers);

    for (auto t = std::max (first + step, lower); t < upper && (int) entries.size() < maxGrooveMarkers; t += step)
    {
        bool nearBase = false;

        for (auto& m : base)
            nearBase = nearBase || std::abs (m.warpTime.inSeconds() - t) < nearMarker;

        // The source time is read from the base map, so a new marker lies on the existing warp and
        // bends nothing until the groove moves it below.
        if (! nearBase)
            entries.push_back ({ te::WarpTimeManager::warpTimeToSourceTime (base, te::TimePosition::fromSeconds (t)),
                                   te::TimePosition::fromSeconds (t) });
    }

    std::vector<te::WarpMarker> placed;
    placed.reserve (entries.size());
    WarpMarkerSieve sieve;

    for (size_t i = 0; i < entries.size(); ++i)
    {
        auto m = entries[i];
        const auto w = m.warpTime.inSeconds();

        // The first marker and whatever lies within a millisecond of either end stay put, which
        // pins the map's ends. Inner base markers are grooved like the grid's.
        if (i > 0 && w > first + nearMarker && w < last - nearMarker)
        {
            // The template works in song beats, so the time is converted there and back. With the
            // file's start at beat 12 and 120 BPM, 1.0 s is beat 14; if the groove plays that at
            // 14.05, the marker moves to 1.025 s.
            const auto b = frame.sourceStartBeat + w / secondsPerBeat;
            const auto grooved = groove.beatsTimeToGroovyTime (te::BeatPosition::fromBeats (b), in.strength).inBeats();
            const auto moved = juce::jlimit (first + nearMarker, last - nearMarker, (grooved - frame.sourceStartBeat) * secondsPerBeat);
            m.warpTime = te::TimePosition::fromSeconds (moved);
        }

        if (sieve.keep (m))
            placed.push_back (m);
    }

    // The entries hold the base markers first and the grid after them, so they have to be put in
    // order again.
    result.markers = te::WarpTimeManager::orderedAsInserted (placed);
    result.grooved = true;
    return result;
}

bool dawsession::recomputeAudioGroove (te::Edit& edit, te::AudioClipBase& clip, juce::UndoManager*)
{
    // The same reading and building as in GrooveAmountChange, so a clip gets the same map from
    // either path.
    const auto in = audioGrooveInputs (edit, clip, grooveAmount (edit));

    if (! in)
        return false;

    const auto map = buildAudioGrooveMap (*in);
    clip.getWarpTimeManager().replaceMarkers (te::WarpTimeManager::createWarpTimeState (map.markers));
    return map.grooved;
}

juce::String dawsession::applyGrooveToAudioClip (te::Edit& edit, te::AudioClipBase& clip, const juce::String& templateName,
                                                 double strength, juce::UndoManager* undo)
{
    using namespace groove_audio_detail;

    // The four refusals come before the first change, so a refused clip is left untouched.
    if (clip.isReversed.get())
        return "a reversed clip can't carry a groove";

    if (! clip.autoTempo.get())
        return juce::String::fromUTF8 ("turn Warp on for this clip first \xe2\x80\x94 a groove rides its warp");

    if (usableTemplate (edit, templateName) == nullptr)
        return "no groove template named \"" + templateName + "\"";

    if (! audioGrooveFrame (edit, clip))
        return "this clip has no tempo of its own to groove against (tag the filename, e.g. loop_120bpm.wav)";

    clip.setUsesProxy (false);

    // Taken only while no base is stored: by the second groove the clip's map is already bent, and
    // saving that one would pile groove upon groove.
    if (! clip.state.hasProperty (storedids::grooveBase))
    {
        // Remembered before warp time is switched on below, as the earlier state can't be read
        // afterwards.
        const bool warpTimeWasOn = clip.warpTime.get();
        clip.state.setProperty (storedids::grooveWarpWasOn, warpTimeWasOn, undo);

        if (! warpTimeWasOn)
            clip.setWarpTime (true);

        clip.state.setProperty (storedids::grooveBase, serializeWarpMap (clip), undo);
    }

    // Stored before the recompute, which reads the name and strength from the clip and not from
    // the arguments.
    clip.state.setProperty (storedids::grooveName, templateName, undo);
    clip.state.setProperty (storedids::grooveStrength, juce::jlimit (0.0, 1.0, strength), undo);

    if (recomputeAudioGroove (edit, clip, undo))
        return {};

    // Only the name and strength are taken back; the base map and the remembered warp state stay
    // on the clip.
    clip.state.removeProperty (storedids::grooveName, undo);
    clip.state.removeProperty (storedids::grooveStrength, undo);
    return "could not build a warp map for that groove";
}

dawsession::GrooveWindow dawsession::grooveMeasureWindow (te::Edit& edit, te::AudioClipBase& clip)
{
    using namespace groove_audio_detail;
    const auto pos = clip.getPosition();
    // Kept above zero because the song tempo is divided by it below.
    const auto speed = std::max (clip.getSpeedRatio(), 1.0e-6);
    const auto startBeat = beatsAt (edit, pos.getStart());
    // The small allowance lets a start a hair past a beat count as on it: 4.0000000001 gives 4,
    // not 5.
    const auto firstBeat = std::ceil (startBeat - 1.0e-9);
    const auto length = clip.getSourceLength();

    // A warped clip follows the song in beats, so the distance to the first beat is converted at
    // the file's tempo: from beat 4.5 to 5 at 120 BPM is 0.25 s of the file.
    if (const auto bpm = fileTempo (clip); clip.autoTempo.get() && bpm > 0.0 && length > tinyLength)
        return { bpm, clipSourceStartSeconds (clip, length), clipCoveredSourceSeconds (clip, length),
                 (firstBeat - startBeat) * 60.0 / bpm };

    const auto firstBeatTime = edit.tempoSequence.toTime (te::BeatPosition::fromBeats (firstBeat)).inSeconds();
    // Song seconds times the speed are file seconds. At speed 2 in a 120 BPM song the file runs at
    // 60 BPM, and 0.25 s of song covers 0.5 s of it. The maximum catches a first beat that the
    // allowance above put just before the clip's start.
    return { edit.tempoSequence.getBpmAt (pos.getStart()) / speed, pos.getOffset().inSeconds() * speed,
             pos.getLength().inSeconds() * speed, std::max (firstBeatTime - pos.getStart().inSeconds(), 0.0) * speed, true };
}
