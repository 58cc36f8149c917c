#include "ClickPlugin.h"

#include "engine/model/Edit.h"
#include "engine/model/tempo/TempoFeed.h"
#include "engine/playback/ClickGenerator.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"

#include <cmath>

namespace tracktion::engine
{

namespace click_plugin_audio_detail
{
    /** At most this many clicks start in one block. */
    constexpr int maxClicksPerBlock = 512;
    /** A position this close to a beat or bar line (in beats) counts as on it. */
    constexpr double onLineBeats = 1.0e-7;
    /** A click this close to a bar line (in beats) is an accent. */
    constexpr double accentBeats = 1.0e-4;
    /** The click's level follows the edit's click volume, within these bounds. */
    constexpr float quietestGain = 0.2f, loudestGain = 1.0f;

    /** Note values of the subdivision rhythms (index 2 on), in quarter notes. */
    constexpr std::array<double, 8> stepQuarters { 2.0, 4.0 / 3.0, 1.0, 2.0 / 3.0, 0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0 };

    enum Rhythm
    {
        beats = 0,
        bars = 1,
        firstSubdivision = 2
    };

    inline BarsAndBeats barLine (int bar)
    {
        BarsAndBeats b;
        b.bars = bar;
        return b;
    }
}

//==============================================================================
bool ClickPlugin::shouldSound (const PluginRenderContext& rc, const EditClickSettings& s) const noexcept
{
    const double start = rc.editTime.getStart().inSeconds(), end = rc.editTime.getEnd().inSeconds();

    if (s.rangeEnd > s.rangeStart && s.rangeStart <= start && s.rangeEnd >= end)
        return true;

    if (! s.enabled)
        return false;

    if (! s.recordingOnly)
        return true;

    // The graph runs inside the playback context's callback, so the context is there.
    auto* context = edit.getTransport().getCurrentPlaybackContext();
    return context != nullptr && context->isRecording();
}

void ClickPlugin::renderVoice (const PluginRenderContext& rc, int startSample, int numSamples, float gain) noexcept
{
    if (voiceBuffer == nullptr || voicePos < 0 || numSamples <= 0)
        return;

    const int m = std::min (numSamples, voiceBuffer->getNumSamples() - voicePos);
    auto& dest = *rc.destBuffer;

    for (int ch = 0; ch < std::min (2, dest.getNumChannels()); ++ch)
        dest.addFrom (ch, rc.bufferStartSample + startSample, *voiceBuffer, 0, voicePos, m, gain);

    voicePos += m;

    if (voicePos >= voiceBuffer->getNumSamples())
        silenceVoice();
}

bool ClickPlugin::startClickAtSample (const PluginRenderContext& rc, juce::int64 at, bool accent, juce::int64 blockStart,
                                      float gain, int& clicksLeft) noexcept
{
    // Each click belongs to the block holding its own sample, so none is lost or doubled
    // at a block boundary, however the times round.
    const int offset = (int) (at - blockStart);

    if (offset >= rc.bufferNumSamples || clicksLeft <= 0)
        return false;

    if (offset < 0)
        return true;

    // One voice: the new click replaces the one sounding (what it played already stays).
    voiceBuffer = &getClickBuffer (soundIndex.load (std::memory_order_relaxed), accent);
    voicePos = 0;
    --clicksLeft;
    renderVoice (rc, offset, rc.bufferNumSamples - offset, gain);
    return true;
}

bool ClickPlugin::startClickAt (const PluginRenderContext& rc, const tempo::Sequence& seq, double seconds,
                                juce::int64 blockStart, float gain, int& clicksLeft,
                                juce::int64 countInStart, juce::int64 countInEnd) noexcept
{
    using namespace click_plugin_audio_detail;

    const auto at = (juce::int64) std::llround (seconds * sampleRate);

    if (at >= countInStart && at < countInEnd)
        return at - blockStart < rc.bufferNumSamples;

    const auto bb = seq.toBarsAndBeats (seq.toBeats (TimePosition::fromSeconds (seconds)));
    const double intoBar = bb.beats.inBeats();
    const bool accent = intoBar < accentBeats || intoBar > bb.numerator - accentBeats;
    return startClickAtSample (rc, at, accent, blockStart, gain, clicksLeft);
}

void ClickPlugin::placeClicks (const PluginRenderContext& rc, const tempo::Sequence& seq, float gain,
                               juce::int64 countInStart, juce::int64 countInEnd) noexcept
{
    using namespace click_plugin_audio_detail;

    const auto start = rc.editTime.getStart();
    const auto blockStart = (juce::int64) std::llround (start.inSeconds() * sampleRate);
    const int rhythm = juce::jlimit (0, (int) rhythmNames.size() - 1, rhythmIndex.load (std::memory_order_relaxed));
    int clicksLeft = maxClicksPerBlock;

    auto clickAt = [&] (double seconds)
    {
        return startClickAt (rc, seq, seconds, blockStart, gain, clicksLeft, countInStart, countInEnd);
    };
    auto timeOf = [&] (BarsAndBeats b) { return seq.toTime (seq.toBeats (b)).inSeconds(); };

    const auto here = seq.toBarsAndBeats (seq.toBeats (start));

    if (rhythm == beats || rhythm == bars)
    {
        // From the bar holding the block's start (a beat just before the start may still
        // round onto the block's first sample): every beat of the time signature, or every
        // bar line. The beats are the signature's own (eighths in 6/8).
        for (int bar = here.bars; ; ++bar)
        {
            auto line = barLine (bar);
            const auto beatsInBar = rhythm == bars ? 1 : std::max (1, seq.toBarsAndBeats (seq.toBeats (line)).numerator);

            for (int beat = 0; beat < beatsInBar; ++beat)
            {
                line.beats = BeatDuration::fromBeats (beat);
                if (! clickAt (timeOf (line)))
                    return;
            }
        }
    }

    // Note values counted in quarter notes from the start of the tempo map (not from bar
    // lines), each placed in the tempo section it falls in.
    const double step = stepQuarters[(size_t) (rhythm - firstSubdivision)];
    auto& sections = seq.getSections();
    const auto startBeat = seq.toBeats (start).inBeats();
    size_t index = seq.indexOfSectionAt (BeatPosition::fromBeats (startBeat));
    const auto& first = sections[index];
    const double q = first.ppqAtStart + (startBeat - first.startBeat) * 4.0 / first.denominator;

    for (auto k = (juce::int64) std::ceil (q / step - onLineBeats) - 1; ; ++k)
    {
        const double tick = (double) k * step;

        while (index + 1 < sections.size() && sections[index + 1].ppqAtStart <= tick)
            ++index;
        while (index > 0 && sections[index].ppqAtStart > tick)
            --index;

        const auto& s = sections[index];
        if (! clickAt (s.startTime + s.secondsPerBeat * (tick - s.ppqAtStart) * s.denominator * 0.25))
            return;
    }
}

void ClickPlugin::applyToBuffer (const PluginRenderContext& rc)
{
    // An export carries no click; nor does a block before the plug-in was prepared.
    if (rc.destBuffer == nullptr || ! prepared || rc.isRendering)
        return;

    const auto settings = editSettings.read();

    // A recording's count-in, in timeline samples: it clicks its beats whether or not the
    // metronome is on; the settings govern the clicks after it. The graph runs inside the
    // playback context's callback, so the context is there while it plays.
    ClickGenerator::CountIn countIn;

    if (rc.isPlaying)
        if (auto* context = edit.getTransport().getCurrentPlaybackContext())
            countIn = context->getCountIn();

    const auto blockStart = (juce::int64) std::llround (rc.editTime.getStart().inSeconds() * sampleRate);
    const auto countInStart = countIn.start, countInEnd = countIn.numBeats > 0 ? countIn.end() : countIn.start;
    const bool countsIn = countInEnd > countInStart && blockStart < countInEnd
                           && blockStart + rc.bufferNumSamples > countInStart;
    const bool clicks = rc.isPlaying && shouldSound (rc, settings);

    if (! clicks && ! countsIn)
    {
        silenceVoice();
        return;
    }

    using namespace click_plugin_audio_detail;
    const float gain = juce::jlimit (quietestGain, loudestGain, settings.gain);

    // The click left sounding by the last block goes on first.
    renderVoice (rc, 0, rc.bufferNumSamples, gain);

    if (rc.bufferNumSamples < 1 || rc.editTime.isEmpty())
        return;

    if (countsIn)
    {
        int clicksLeft = maxClicksPerBlock;

        for (int beat = 0; beat < countIn.numBeats; ++beat)
            if (! startClickAtSample (rc, countIn.beatSample (beat), beat % std::max (1, countIn.beatsPerBar) == 0,
                                      blockStart, gain, clicksLeft))
                break;
    }

    if (clicks)
        tempoFeed->read ([&] (const tempo::Sequence& seq) { placeClicks (rc, seq, gain, countInStart, countInEnd); });
}

} // namespace tracktion::engine
