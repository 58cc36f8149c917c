/*
 * Writes tempo, time signature and key positions as one comparable text, and carries cents values
 * from a chain onto clip pitches. The stored map and the edit's own sequences are both first read
 * into TempoPoints and then written by the same function, so equal maps give equal text wherever
 * they came from. The pitch half runs from a chain's fields to the tracks they concern and on to
 * reconcileAgentClipPitch. That method keeps the cents it last applied as a property on each clip,
 * so a repeated call changes nothing.
 */
#include "daw/session/DawEngineFacts.h"

#include "daw/app/StoredIds.h"
#include "daw/session/DawHealing.h"
#include "daw/session/DawWarp.h"
#include "engine/io/TimeStretcher.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/tempo/PitchSequence.h"
#include "engine/model/tempo/PitchSetting.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TempoSetting.h"
#include "engine/model/tempo/TimeSigSetting.h"

#include <algorithm>

namespace te = tracktion::engine;

namespace engine_facts_detail
{
    juce::String factNumber (double v)    { return juce::String (v, 12); }

    juce::String factList (const juce::StringArray& items)
    {
        // Escaping the joined list keeps its separators apart from the "&" and "=" of the whole
        // fact. A bare "-" can't be mistaken for an item, since each item holds digits.
        return items.isEmpty() ? juce::String ("-") : juce::URL::addEscapeChars (items.joinIntoString (";"), true);
    }
}

//==============================================================================
juce::String dawsession::tempoFactOf (const TempoPoints& points)
{
    using namespace engine_facts_detail;
    juce::StringArray tempos, sigs, keys;

    for (size_t i = 0; i < points.tempos.size(); ++i)
    {
        const auto& t = points.tempos[i];
        // A curve shapes the way to the next tempo, so the last one has no effect; writing it as 0
        // keeps two maps that differ only there equal.
        const double curve = i + 1 == points.tempos.size() ? 0.0 : t.curve;
        tempos.add (factNumber (t.beat) + ":" + factNumber (t.bpm) + ":" + factNumber (curve));
    }

    for (const auto& s : points.timeSigs)
        sigs.add (factNumber (s.beat) + ":" + juce::String (s.numerator) + ":" + juce::String (s.denominator));

    // Sorted on a copy, and before the merge, because std::unique drops equal neighbours only: 8,
    // 4, 8 becomes 4, 8.
    auto beats = points.keyBeats;
    std::sort (beats.begin(), beats.end());
    beats.erase (std::unique (beats.begin(), beats.end()), beats.end());

    for (auto beat : beats)
        if (std::abs (beat) >= 0.000000001)
            keys.add (factNumber (beat));

    return "tempos=" + factList (tempos) + "&time_sigs=" + factList (sigs) + "&key_beats=" + factList (keys);
}

juce::String dawsession::tempoFactOf (const juce::var& tempoMap)
{
    TempoPoints points;

    // An entry that is no array or holds fewer than three values is skipped, and values past the
    // third are ignored.
    if (auto* tempos = tempoMap["tempos"].getArray())
        for (const auto& t : *tempos)
            if (auto* n = t.getArray(); n != nullptr && n->size() >= 3)
                points.tempos.push_back ({ (double) (*n)[0], (double) (*n)[1], (double) (*n)[2] });

    if (auto* sigs = tempoMap["time_sigs"].getArray())
        for (const auto& s : *sigs)
            if (auto* n = s.getArray(); n != nullptr && n->size() >= 3)
                points.timeSigs.push_back ({ (double) (*n)[0], (int) (*n)[1], (int) (*n)[2] });

    if (auto* keys = tempoMap["key_beats"].getArray())
        for (const auto& k : *keys)
            points.keyBeats.push_back ((double) k);

    // Tested after the reading, so a list whose entries were all skipped gets the default tempo
    // too, just like a missing list.
    if (points.tempos.empty())
        points.tempos.push_back ({});

    if (points.timeSigs.empty())
        points.timeSigs.push_back ({});

    return tempoFactOf (points);
}

juce::String dawsession::tempoMapFact (te::Edit& edit)
{
    TempoPoints points;

    for (auto* t : edit.tempoSequence.getTempos())
        points.tempos.push_back ({ t->getStartBeat().inBeats(), t->getBpm(), (double) t->getCurve() });

    for (auto* s : edit.tempoSequence.getTimeSigs())
        points.timeSigs.push_back ({ s->getStartBeat().inBeats(), s->getNumerator(), s->getDenominator() });

    for (auto* p : edit.pitchSequence.getPitches())
        points.keyBeats.push_back (p->getStartBeat().inBeats());

    return tempoFactOf (points);
}

//==============================================================================
void dawsession::applyAgentPitchFields (te::Edit& edit, const juce::String& stem, const juce::var& chain)
{
    if (! chain.isObject())
        return;

    if (stem == "master")
    {
        // A missing field leaves the clips as they are, whereas a field of 0 goes on and takes an
        // earlier transposition back.
        if (! chain.hasProperty ("transpose_semitones"))
            return;

        const double cents = (double) chain.getProperty ("transpose_semitones", 0.0) * 100.0;

        // Tracks named as buses or returns are passed over, so only the other audio tracks are
        // transposed.
        for (auto* track : te::getAudioTracks (edit))
            if (! track->getName().startsWith ("bus:") && ! track->getName().startsWith ("return:"))
                reconcileAgentClipPitch (edit, *track, storedids::agentTransposeCents, cents);

        return;
    }

    if (! chain.hasProperty ("tune_cents"))
        return;

    for (auto* track : te::getAudioTracks (edit))
    {
        if (track->getName() == stem)
        {
            // Tuning and transposition are remembered under separate properties, so both can act
            // on one clip and change independently. Only the first track with this name is served.
            reconcileAgentClipPitch (edit, *track, storedids::agentTuneCents, chain.getProperty ("tune_cents", 0.0));
            return;
        }
    }
}

void dawsession::reconcileAgentClipPitch (te::Edit&, te::AudioTrack& track, const juce::Identifier& property, double cents)
{
    for (auto* clip : track.getClips())
    {
        auto* audio = dynamic_cast<te::AudioClipBase*> (clip);

        if (audio == nullptr)
            continue;

        // Only the difference from the remembered cents is applied, which keeps pitch set by other
        // means. A clip at +1 semitone that gets 200 cents goes to +3; when the cents return to 0
        // it goes back to +1.
        const double seen = audio->state.getProperty (property, 0.0);

        // The property is not rewritten here, so tiny changes still add up against the value last
        // applied until they reach 0.05 cents.
        if (std::abs (seen - cents) < 0.05)
            continue;

        // A clip without a stretcher can't be pitched, so one is armed first. The mark records
        // that it was armed here and not chosen for the clip.
        if (cents != 0.0 && audio->getTimeStretchMode() == 0)
        {
            audio->elastiqueMode.setValue (te::TimeStretcher::soundtouchBetter, nullptr);
            audio->state.setProperty (storedids::stretchAutoArmed, true, nullptr);
        }

        const auto pitch = juce::jlimit (-48.0, 48.0, (double) audio->getPitchChange() + (cents - seen) / 100.0);
        audio->pitchChange.setValue ((float) pitch, nullptr);
        releaseAutoArmedStretcher (*audio, nullptr);
        // Stored last, as the value the next call measures its difference from.
        audio->state.setProperty (property, cents, nullptr);
        stampAgentPitchSeen (*audio, nullptr);
    }
}
