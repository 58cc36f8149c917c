#pragma once

#include "daw/export/DawRenderToFile.h"
#include "daw/export/ExportBorrow.h"

#include <atomic>
#include <vector>

namespace tracktion::engine { class Engine; class DeviceChainPlugin; }

/** The steps of an export that touch the edit and render it, apart from the window that asks
    for them: the borrow and its hand-back, and the stems after the master. */
namespace dawexport
{
    /** Starts the borrow: held, and every track that plays its launcher slots back on the
        arrangement. Message thread, or under the message-manager lock. */
    void takeBorrow (tracktion::engine::Edit& edit, dawsession::ExportBorrow& borrow);

    /** Records every audio track's mute and solo and clears the solos. Same threads. */
    void recordTrackStates (tracktion::engine::Edit& edit, dawsession::ExportBorrow& borrow);

    /** Mutes every ordinary track but the stem's (which keeps its own mute) and sends the
        stem straight to the master. Same threads. */
    void isolateStem (tracktion::engine::Edit& edit, dawsession::ExportBorrow& borrow, tracktion::engine::AudioTrack& stem);

    /** Gives the tracks back: mute and solo as recorded, the direct output, the launcher
        slots. Leaves the borrow as it is. Same threads. */
    void giveBackTracks (tracktion::engine::Edit& edit, dawsession::ExportBorrow& borrow);

    /** The first device chain of the master's plug-ins, or null. */
    tracktion::engine::DeviceChainPlugin* masterChainOf (tracktion::engine::Edit& edit);

    /** The measure before the master's limiter: the master's chain with its last limiter and
        what follows it switched off, unreported (the assistant is told of neither half).
        Answers the chain plug-in it cut; null when the master's chain has no limiter. Message
        thread, or under the message-manager lock. */
    tracktion::engine::Plugin::Ptr cutMasterChainAtLastLimiter (tracktion::engine::Edit& edit);

    /** Gives a cut chain its devices' earlier states back, unreported, when it still leads
        the master. Same threads. */
    void uncutMasterChain (tracktion::engine::Edit& edit, const tracktion::engine::Plugin::Ptr& cut);

    /** What the stems of an export came to. */
    struct StemsOutcome
    {
        juce::File folder;
        juce::StringArray written, silent, clipped, muted, notWritten;
        int gone = 0;
    };

    /** The export thread's stems, after the master was written: the stems folder beside the
        master (a new one for a default-named master, else the one there less the files an
        earlier export wrote), each candidate still in the edit and not muted by the user
        isolated and rendered through its own temporary file, and the folder's marker. Each
        step on the edit takes the message-manager lock; a lock that cannot be had, a cancel
        or a borrow let go of ends the stems. The edit outlives the call. */
    StemsOutcome renderStems (tracktion::engine::Engine& engine, tracktion::engine::Edit& edit,
                              dawsession::ExportBorrow& borrow,
                              const std::vector<tracktion::engine::AudioTrack::Ptr>& candidates,
                              const dawsession::RenderOptions& base, const juce::File& masterFile,
                              bool defaultNamed, const juce::String& format, const std::atomic<bool>& cancel);
}
