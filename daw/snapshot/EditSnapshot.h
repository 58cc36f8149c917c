#pragma once

#include "daw/snapshot/SnapshotSelection.h"
#include "daw/snapshot/SnapshotTracks.h"

#include <juce_core/juce_core.h>

namespace juce
{
class ApplicationCommandManager;
class UndoManager;
}

namespace tracktion::engine
{
class Edit;
class Project;
}

/** The edit snapshot: the whole open edit and the window's view choices as one ordered
    JSON-like object, the assistant's picture of the project. Keys are appended in a
    fixed order; a conditional key is absent rather than null or false. Building only
    reads. Message thread only. */
namespace editsnapshot
{
    /** Builds the snapshot of the edit.
        @param commandManager   the window's command manager, may be null ("commands" then
                                carries no enabled or ticked states)
        @param liveChains       the window's live device-chain plug-ins by track name, the
                                master under "master"; may be null
        @param project          the open project, may be null ("library", "edits")
        @param widthScopeView   1 level meter, 2 Lissajous, anything else no choice
        @param spectrogramPicture  1 ridge, anything else tape
        @param spectrogramUnder    0 nothing, 2 notes, anything else bands
        @param kept                the track records kept from this edit's earlier snapshots;
                                   null builds every record */
    juce::var snapshot (tracktion::engine::Edit& edit,
                        juce::ApplicationCommandManager* commandManager,
                        const LiveChainMap* liveChains,
                        tracktion::engine::Project* project,
                        bool launcherCapture,
                        bool launcherPlayback,
                        bool compScopeView,
                        bool tempoLaneOpen,
                        const Selection& selection,
                        const juce::var& computerKeyboard,
                        bool gateTapeView,
                        bool mbTapesView,
                        bool satCardsView,
                        bool ottTapesView,
                        bool clipScopeView,
                        bool odScopeView,
                        bool satTapeView,
                        bool delayTapeView,
                        bool revTapeView,
                        bool irPrintView,
                        int widthScopeView,
                        int spectrogramPicture,
                        int spectrogramUnder,
                        bool spectrogramFull,
                        bool timeRulerHidden,
                        snapshotcache::RecordCache* kept = nullptr);

    /** Rounds to the given number of decimals, halves away from zero. */
    double roundAway (double value, int decimals);

    /** The "undo" object: can undo/redo, the next descriptions, depth and the 16 most
        recent descriptions. */
    juce::var undoVar (juce::UndoManager&);

    /** The "selection" object, or void when the record selects nothing. The clip is
        written only when the track walk met it (a track name and an index from 0). */
    juce::var selectionVar (const Selection&, const juce::String& clipTrack, int clipIndex);
}

namespace dawsession
{
    /** The edit-wide groove amount: "amount" of the edit's "PELVARONGROOVE" child,
        clamped to 0..1; 1 without that child. */
    double grooveAmount (const tracktion::engine::Edit&);
}
