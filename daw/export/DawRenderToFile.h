#pragma once

#include "engine/model/Edit.h"
#include "engine/model/Track.h"

#include <atomic>

namespace tracktion::engine { class AudioTrack; class Clip; class Engine; class Plugin; class Track; }

namespace dawsession
{
    /** What one offline render plays and how it writes it. The caller owns what the
        pointers point to for the whole call. */
    struct RenderOptions
    {
        /** The one track to render; none renders the mix. */
        tracktion::engine::Track* track = nullptr;
        /** Mix render: leave the master track's plug-ins out. */
        bool noMasterDevices = false;
        /** One-track render: the clips it may play (empty: all); narrows the missing check. */
        juce::Array<tracktion::engine::Clip*> clips;
        /** One-track render without the track's plug-ins. */
        bool dry = false;
        /** 0: the device's rate, at least 44100 Hz. */
        double sampleRate = 0.0;
        /** 16, 24 or 32 (floating point). */
        int bitDepth = 24;
        bool dither = false;
        bool normalise = false;
        float normaliseDb = -1.0f;
        bool trimSilence = false;
        /** The range, used when end > start (seconds). */
        double start = 0.0, end = 0.0;
        /** Where the music ends before any tail; 0 (or the edit's end) means the edit's length. */
        double contentEnd = 0.0;
        bool unpacedWarmUp = false;
        std::atomic<float>* progress = nullptr;
        float progressBase = 0.0f, progressSpan = 1.0f;
        std::atomic<bool>* cancel = nullptr;
        juce::String* error = nullptr;
    };

    /** Watches a render for failed source reads and for a render that stopped advancing. */
    struct RenderWatch
    {
        enum class Verdict { none = 0, readFailed = 1, stalled = 2 };

        RenderWatch (tracktion::engine::Engine& engine, double expectedSeconds);

        /** The verdict after a look at the render's progress (0 to 1); once set it stays. */
        Verdict look (float progress);

        tracktion::engine::Engine& engine;
        double expectedSeconds = 0.001;
        int failedReadsAtStart = 0;
        double lastLookMs = 0, lastAdvanceMs = 0;
        float lastProgress = 0.0f;
        Verdict verdict = Verdict::none;
    };

    /** The watch's stall window and the grace that running background jobs give a slow
        render, in seconds (each at least 1). */
    extern double g_renderStallSeconds;
    extern double g_renderProxyGraceSeconds;

    /** The free bytes of the volume that holds a folder; replaceable for tests. */
    extern juce::int64 (*g_freeBytesQuery) (const juce::File& folder);
    /** Puts a finished render over its destination in one step (rename(2)); replaceable for tests. */
    extern bool (*g_replaceFileQuery) (const juce::File& from, const juce::File& to);

    /** Renders the edit (or one track) to the destination through an ".exporting" sibling
        that replaces it only when the render succeeded and lasts the range; answers whether
        the destination now holds the render. Refuses (with a text in error) missing audio
        and a disk that is too full; a watched stop explains itself; an earlier destination
        survives every failure. Stepping on the calling thread when progress or cancel is
        given, else blocking through the interface's task runner (message thread). */
    bool renderEditToFile (tracktion::engine::Engine& engine, tracktion::engine::Edit& edit,
                           const juce::File& destination, const RenderOptions& options);

    /** The words for a watch verdict, naming the source files that went away or no longer
        read as audio. */
    juce::String renderWatchFailure (tracktion::engine::Engine& engine, RenderWatch::Verdict verdict,
                                     const juce::Array<juce::File>& files);

    /** True when the file lasts at least the seconds (less 50 ms); for 0 seconds, when it
        exists and is not empty. */
    bool renderedFileCovers (const juce::File& file, double seconds);

    /** The longest positive tail of the edit's enabled plug-ins (an infinite one counts
        min(cap, 30) s), at most cap; 0 when none has one. */
    double exportTailSeconds (tracktion::engine::Edit& edit, double cap);

    /** One enabled plug-in's tail for a render: its own (an endless one counts
        min(cap, 30) s; a sampler's at least its longest sound), at most cap; 0 when it has
        none or is off. */
    double pluginTailSeconds (tracktion::engine::Engine& engine, tracktion::engine::Plugin& plugin, double cap);

    /** How long a freeze of the track renders past its last sound: the longest chain of
        tails among what it renders (each chain's plug-ins one after the other), at most
        the freeze's cap. */
    double freezeTailSeconds (tracktion::engine::AudioTrack& track, tracktion::engine::FreezeType type);

    /** Empty when the folder's volume has room for the bytes and a reserve; else the
        sentence that refuses the render, with what it needs and what is free. */
    juce::String diskSpaceRefusal (const juce::File& folder, juce::int64 bytesNeeded);

    /** Empty when a render ending at the time can be made; else the sentence that refuses
        it, naming the marker or clip that lies past what a render reaches (a day). */
    juce::String renderReachRefusal (tracktion::engine::Edit& edit, double endSeconds);

    /** Empty for a render under an hour; else what makes it that long, as a sentence: how
        long it runs and the clip or marker that ends last. */
    juce::String lengthRefusal (tracktion::engine::Edit& edit, double rangeSeconds);

    /** After a render that failed: the sentence saying the disk filled up during it, when
        the folder's volume is now (nearly) full; else empty. */
    juce::String diskFilledRefusal (const juce::File& folder);

    /** Every track of the edit except those playing straight to a hardware output. */
    juce::BigInteger exportTrackBits (tracktion::engine::Edit& edit);

    /** Cuts the file 512 samples after its last block above -70 dBFS from the content end
        on (never before the content end); answers false when the file could not be cut. */
    bool trimQuietTail (const juce::File& file, juce::AudioFormat& format, double contentEndSeconds);
}
