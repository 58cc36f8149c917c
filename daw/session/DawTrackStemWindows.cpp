// The windows in which a track plays its stem file, told to the brain with the engine facts
// so that moved, trimmed and split stems stay where the brain thinks they are.
#include "daw/session/DawTrackStemWindows.h"

#include "daw/app/AppBoundary.h"
#include "daw/session/DawWarp.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"

#include <algorithm>
#include <vector>

namespace te = tracktion::engine;

namespace stem_windows_detail
{
    /** Seconds in the file and on the timeline run one to one. */
    bool isPlain (te::WaveAudioClip& clip)
    {
        // A window is one offset and one length, which describes a clip only at normal speed. At a
        // ratio of 1.5, 2 seconds of timeline would use 3 seconds of file.
        return ! clip.warpTime.get() && ! clip.autoTempo.get() && ! clip.isLooping() && ! clip.isReversed.get()
               && std::abs (clip.getSpeedRatio() - 1.0) <= 1.0e-6;
    }

    /** No launcher clip, no assistant source, and the file is no recorded take. */
    bool trackCanTell (te::AudioTrack& track, const juce::File& file)
    {
        // One filled launcher slot is enough to rule the track out, whatever its arrangement
        // holds.
        for (auto* slot : track.getClipSlotList().getClipSlots())
            if (slot != nullptr && slot->getClip() != nullptr)
                return false;

        return dawsession::brainAudioSource (track).isEmpty() && ! appboundary::isTakeFile (file);
    }

    struct Window
    {
        // Times are in seconds; sourceStart is the place in the file where the clip begins to
        // play.
        double start = 0, sourceStart = 0, length = 0, gainDb = 0, fadeIn = 0, fadeOut = 0;
    };

    // A clip no longer than this, in seconds, has no usable window, and a fade no longer than this
    // counts as none.
    constexpr double shortest = 1.0e-4;
}

dawsession::StemClipWindow dawsession::stemClipWindow (te::AudioTrack& track)
{
    using namespace stem_windows_detail;
    const auto& clips = track.getClips();

    // An empty window means there is nothing to tell. Tracks with several clips are left to
    // stemClipWindows.
    if (clips.size() != 1)
        return {};

    auto* wave = dynamic_cast<te::WaveAudioClip*> (clips.getFirst());

    if (wave == nullptr || ! trackCanTell (track, wave->getOriginalFile()) || ! isPlain (*wave))
        return {};

    const double s = wave->getPosition().getStart().inSeconds();
    const double e = wave->getPosition().getEnd().inSeconds();
    const double fileLength = wave->getSourceLength();
    const double f = dawsession::clipSourceStartSeconds (*wave, fileLength);
    const double length = e - s;

    // The whole file played from zero needs no window. For a 180 s file, a clip of 179.9995 s from
    // zero is taken as whole, while one of 150 s is told as 0, 0, 150. An unknown file length
    // counts as whole.
    if (s < 0.001 && f < 0.001 && (fileLength <= 0.0 || length >= fileLength - 0.001))
        return {};

    if (s < 0.0 || s > 3600.0 || f < 0.0)
        return {};

    return { s, f, length };
}

juce::String dawsession::stemClipWindows (te::AudioTrack& track)
{
    using namespace stem_windows_detail;
    const auto& clips = track.getClips();
    auto* first = clips.isEmpty() ? nullptr : dynamic_cast<te::WaveAudioClip*> (clips.getFirst());

    // The limit counts all clips, muted ones too.
    if (first == nullptr || clips.size() > 512)
        return {};

    const auto file = first->getOriginalFile();
    std::vector<Window> windows;

    for (auto* clip : clips)
    {
        auto* wave = dynamic_cast<te::WaveAudioClip*> (clip);

        // One unfit clip voids the whole answer, since a partial list would misplace the stem.
        // This comes before the mute test, so a muted clip of another file has the same effect.
        if (wave == nullptr || wave->getOriginalFile() != file || ! isPlain (*wave))
            return {};

        // A muted clip leaves a gap. With two clips of which one is muted, the other is still told
        // here, because stemClipWindow gives up on two clips.
        if (wave->isMuted())
            continue;

        Window w;
        w.start = wave->getPosition().getStart().inSeconds();
        w.length = wave->getPosition().getEnd().inSeconds() - w.start;
        w.sourceStart = dawsession::clipSourceStartSeconds (*wave, wave->getSourceLength());
        w.gainDb = wave->getGainDB();
        w.fadeIn = wave->getFadeIn().inSeconds();
        w.fadeOut = wave->getFadeOut().inSeconds();

        // Such a gain would print as zero at two decimals, and the exact comparison with 0.0 below
        // relies on it being zero.
        if (std::abs (w.gainDb) < 0.005)
            w.gainDb = 0.0;

        // The text carries the length of a fade but not its shape, so only linear fades can be
        // told.
        const bool curvedIn = w.fadeIn > shortest && wave->getFadeInType() != te::AudioFadeCurve::linear;
        const bool curvedOut = w.fadeOut > shortest && wave->getFadeOutType() != te::AudioFadeCurve::linear;

        if (w.start < 0.0 || w.start > 3600.0 || w.sourceStart < 0.0 || w.length <= shortest || curvedIn || curvedOut)
            return {};

        windows.push_back (w);
    }

    // Reached when every clip is muted.
    if (windows.empty())
        return {};

    // A single clip without gain or fades is the single window's to tell.
    if (clips.size() == 1 && windows.front().gainDb == 0.0 && windows.front().fadeIn <= shortest
        && windows.front().fadeOut <= shortest)
        return {};

    if (! trackCanTell (track, file))
        return {};

    // In start order it is enough to compare neighbours for overlap, and the text does not depend
    // on the order of the clips on the track.
    std::stable_sort (windows.begin(), windows.end(), [] (const Window& a, const Window& b) { return a.start < b.start; });

    // An overlap of up to 1 ms passes as rounding. After a clip from 0 to 4 s, a start at 3.9995
    // is accepted and one at 3.99 voids the answer.
    for (size_t i = 1; i < windows.size(); ++i)
        if (windows[i].start < windows[i - 1].start + windows[i - 1].length - 0.001)
            return {};

    juce::StringArray pieces;

    // A clip at 2 s, playing from 0.5 s in the file for 4 s at -3 dB without fades, reads
    // "2.0000:0.5000:4.0000:-3.00:0.0000:0.0000". A gain of -100 dB is written as -60.00.
    for (auto& w : windows)
        pieces.add (juce::String (w.start, 4) + ":" + juce::String (w.sourceStart, 4) + ":" + juce::String (w.length, 4) + ":"
                    + juce::String (juce::jlimit (-60.0, 24.0, w.gainDb), 2) + ":" + juce::String (w.fadeIn, 4) + ":"
                    + juce::String (w.fadeOut, 4));

    return pieces.joinIntoString (";");
}

bool dawsession::clipWindowsSame (const juce::String& a, const juce::String& b)
{
    if (a == b)
        return true;

    auto split = [] (const juce::String& text)
    {
        auto pieces = juce::StringArray::fromTokens (text, ";", {});
        pieces.removeEmptyStrings();
        return pieces;
    };

    const auto left = split (a), right = split (b);

    // Pieces are compared by position, which works because stemClipWindows writes them in start
    // order.
    if (left.size() != right.size())
        return false;

    for (int i = 0; i < left.size(); ++i)
    {
        const auto x = juce::StringArray::fromTokens (left[i], ":", {});
        const auto y = juce::StringArray::fromTokens (right[i], ":", {});

        // A piece without exactly six fields matches nothing; only the test for identical texts at
        // the top can let it through.
        if (x.size() != 6 || y.size() != 6)
            return false;

        for (int field = 0; field < 6; ++field)
        {
            // Field 3 is the gain, written with two decimals, so one step of rounding is allowed:
            // -3.00 equals -3.01 but not -3.02. The other fields are seconds, where 2.0000 equals
            // 2.0005 but not 2.0010.
            const double tolerance = field == 3 ? 0.011 : 0.0006;

            if (std::abs (x[field].getDoubleValue() - y[field].getDoubleValue()) > tolerance)
                return false;
        }
    }

    return true;
}
