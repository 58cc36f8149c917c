// The brain's readout of the song (tempo, key, loudness, true peak, tilt) kept by the
// session, with the one-time alignment of a still-default tempo grid and key.
#include "daw/core/brain/Readout.h"

#include "daw/app/StoredIds.h"
#include "daw/core/Session.h"
#include "daw/session/DawHarmony.h"
#include "daw/session/DawKeyNames.h"
#include "daw/session/DawTurnState.h"
#include "daw/session/DawWarp.h"

#include "engine/model/Edit.h"
#include "engine/model/tempo/PitchSequence.h"
#include "engine/model/tempo/PitchSetting.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TempoSetting.h"

#include <cmath>

namespace dawcore::readout
{
namespace
{
    const char* const alignName = "align grid to the song";

    /** Counts one edit and, outside an agent turn, starts an undo transaction of that name. */
    void beginStep (tracktion::engine::Edit& edit, const juce::String& name)
    {
        // Counted inside an agent turn as well; only the new transaction is left out there, so the
        // edits join the one already open.
        ++dawsession::userEditCount();

        if (! dawsession::agentTurnActiveFlag (edit).load())
            edit.getUndoManager().beginNewTransaction (name);
    }

    /** Keeps the values the readout carries; answers whether its tempo is sure enough to move
        the song. */
    bool keepValues (MixResultState& s, const juce::var& readout)
    {
        // A null tempo is stored as 0, which the "greater than 0" test in apply later refuses as a
        // tempo to align to.
        if (readout.hasProperty ("tempo_bpm"))
            s.readoutTempoBpm = readout["tempo_bpm"].isVoid() ? 0.0 : (double) readout["tempo_bpm"];

        // Unlike the tempo, the confidence is not kept when absent: it drops to 0, and without a
        // "tempo_sure" answer the tempo then counts as unsure.
        s.readoutTempoConfidence = (float) (double) readout.getProperty ("tempo_confidence", 0.0);

        if (readout.hasProperty ("key"))
        {
            const auto key = readout["key"];
            s.readoutKeyText = key.isObject() ? key.getProperty ("tonic", "").toString() + " " + key.getProperty ("mode", "").toString()
                                              : juce::String();
        }

        s.readoutSeen = true;

        // For the loudness, peak and tilt, absent and null are alike and leave the earlier
        // reading. The known flags tell a measured 0 from no measurement yet.
        if (const auto v = readout["lufs_i"]; ! v.isVoid())
        {
            s.readoutLufsI = (float) (double) v;
            s.readoutLufsKnown = true;
        }

        if (const auto v = readout["true_peak_dbtp"]; ! v.isVoid())
        {
            s.readoutTruePeakDbtp = (float) (double) v;
            s.readoutPeakKnown = true;
        }

        if (const auto v = readout["spectral_tilt_db_per_oct"]; ! v.isVoid())
        {
            s.readoutTiltDbPerOct = (double) v;
            s.readoutTiltKnown = true;
        }

        // The brain says whether a reading is sure enough to move the song (a brain that does
        // not say so is taken at its confidence).
        return (bool) readout.getProperty ("tempo_sure", s.readoutTempoConfidence >= 0.5f);
    }
}

void apply (Session& session, const juce::var& readout)
{
    if ((bool) readout.getProperty ("silent", false))
        return;

    auto& s = session.mixResults();
    // The values are kept before the edit is looked at, so they are stored even when there is no
    // edit to align.
    const bool tempoSure = keepValues (s, readout);
    const auto tempoSource = readout.getProperty ("tempo_source", "").toString();
    auto* edit = session.edit();

    if (edit == nullptr)
        return;

    auto& host = session.host();
    auto& gate = session.turns().gate;
    auto& undo = edit->getUndoManager();
    // Delivers the undo manager's queued change messages first, so the changed state read next is
    // up to date.
    undo.dispatchPendingMessages();
    // Has to be read before the alignment, which itself changes the edit.
    const bool resetDirtyAfter = host.isScratch() && ! edit->hasChangedSinceSaved();
    gate.note (undo);
    // Settled before any step is opened; it decides both which turn adopts the step and how the
    // key's feed line says to take it back.
    const int turn = gate.openBrainTurn() != 0 ? gate.openTurn() : gate.turnOfUndo (undo);
    // Either mark is enough to keep the tempo as it is: the session's own or the one stored in the
    // edit.
    const bool userTempo = s.userTempo || (bool) edit->state.getProperty (storedids::userTempo, false);
    bool opened = false;

    // Opens the step on first need, so tempo and key share one step and a readout that moves
    // nothing leaves no empty one.
    const auto open = [&]
    {
        if (! opened)
            beginStep (*edit, alignName);

        opened = true;
    };

    if (! s.gridTempoSettled && ! userTempo && s.readoutTempoBpm > 0 && tempoSure)
    {
        auto* first = edit->tempoSequence.getTempo (0);

        // A first tempo within 0.05 of 120 counts as untouched, and the reading must differ by
        // more than 0.1. A reading of 97.3 moves the grid; 120.05 does not, and leaves the tempo
        // unsettled, so a later readout may still align it.
        if (first != nullptr && std::abs (first->getBpm() - 120.0) <= 0.05 && std::abs (s.readoutTempoBpm - first->getBpm()) > 0.1)
        {
            open();
            // Runs while the old tempo is still in force; the new one is set only afterwards.
            dawsession::prepareClipsForTempoChange (*edit);
            first->setBpm (s.readoutTempoBpm);
            s.gridTempoSettled = true;
            host.gridAligned();
            host.feedStatusLine ((tempoSource == "file name" ? "grid set to the tempo the loop's name states, "
                                                             : "grid aligned to the detected tempo ")
                                 + juce::String (s.readoutTempoBpm, 1)
                                 + juce::String::fromUTF8 (" BPM \xe2\x80\x94 the BPM cell overrides it"), false);
        }
    }

    if (const auto key = readout["key"]; ! s.gridKeySettled && key.isObject())
    {
        const auto confidence = (float) (double) key.getProperty ("confidence", 0.0);
        const bool sure = (bool) key.getProperty ("sure", confidence >= 0.5f);
        const auto tonic = key["tonic"].toString();
        auto* first = edit->pitchSequence.getPitch (0);

        if (sure && tonic.isNotEmpty() && first != nullptr)
        {
            const auto mode = key["mode"].toString();
            const int pitch = dawsession::tonicToPitch (tonic);
            const auto scale = dawsession::parseScale (mode);

            // Any octave of C with scale value 0 counts as the untouched key, so a first pitch of
            // 60 passes. Another first key is left alone and nothing is settled.
            if (first->getPitch() % 12 == 0 && (int) first->getScale() == 0)
            {
                // The double remainder brings a negative pitch into 0 to 11: -3 gives 9. A reading
                // equal to the default changes nothing.
                if (((pitch % 12) + 12) % 12 != 0 || (int) scale != 0)
                {
                    open();
                    dawsession::setKeyChange (*edit, 0.0, pitch, scale);
                    host.gridAligned();
                    host.feedStatusLine ("grid aligned to the detected key " + tonic + " " + mode
                                         + (turn != 0 ? juce::String::fromUTF8 (" \xe2\x80\x94 it goes back with the engineer's turn")
                                                      : juce::String::fromUTF8 (" \xe2\x80\x94 one Ctrl+Z takes it back")), false);
                }

                // Settled also when the reading matched the default, so a later readout cannot
                // move the key after that.
                s.gridKeySettled = true;
            }
        }
    }

    if (opened)
    {
        // Outside an agent turn this starts a fresh unnamed transaction, so the user's next edit
        // does not join the alignment and get undone with it.
        beginStep (*edit, {});
        gate.adoptTop (undo, turn, alignName);

        // The alignment alone must not make a scratch session that had no changes count as
        // changed.
        if (resetDirtyAfter)
            edit->resetChangedStatus();
    }
}
}
