// The brain's readout of the song (tempo, key, loudness, true peak, tilt) with the one-time
// alignment of a still-default tempo grid and key, and the brain's observations for the
// engineer panel's observation card.

#include "daw/export/HeardMix.h"
#include "daw/session/DawHarmony.h"
#include "daw/session/DawKeyNames.h"
#include "daw/session/DawTurnState.h"
#include "daw/session/DawWarp.h"
#include "daw/window/DawComponent.h"
#include "engine/model/tempo/PitchSequence.h"
#include "engine/model/tempo/PitchSetting.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TempoSetting.h"

namespace readout_detail
{
    const char* const alignName = "align grid to the song";

    /** Counts one edit and, outside an agent turn, starts an undo transaction of that name. */
    void beginStep (tracktion::engine::Edit& edit, const juce::String& name)
    {
        ++dawsession::userEditCount();

        if (! dawsession::agentTurnActiveFlag (edit).load())
            edit.getUndoManager().beginNewTransaction (name);
    }
}

//==============================================================================
void DawComponent::fetchReadout()
{
    // The brain hears the mix as it plays: the window renders it, through every device.
    const auto heard = dawexport::heardMixFile (this);
    const bool rendered = edit != nullptr && ! freezeRendering && dawexport::renderHeardMix (engine, *edit, exportRunning, exportCancel, heard);
    const auto none = [&] { return dawexport::withHeardMix (juce::var (new juce::DynamicObject()), heard, rendered); };
    const auto state = brain.request ("boot_sync", withEditRouting (none()), bootSyncWaitMs);

    if (state.isObject())
    {
        applyChainsAndReadout (state, {}, true, false, 0, {});
    }
    else
    {
        const auto analysed = brain.request ("analyze", none(), 60000);

        if (! analysed.isObject())
        {
            heard.deleteFile();
            return;
        }

        juce::Component::SafePointer<DawComponent> safe (this);
        const auto readout = analysed.hasProperty ("readout") ? analysed["readout"] : analysed;
        juce::MessageManager::callAsync ([safe, readout]
        {
            if (auto* w = safe.getComponent())
                w->applyReadout (readout);
        });
    }

    const auto seen = brain.request ("observations", none(), 120000);

    if (seen["observations"].isArray())
    {
        juce::Component::SafePointer<DawComponent> safe (this);
        const auto observations = seen["observations"];
        juce::MessageManager::callAsync ([safe, observations]
        {
            if (auto* w = safe.getComponent())
                w->takeObservations (observations);
        });
    }
    else if (! seen.isObject() && brain.lastError.isNotEmpty())
    {
        setStatus ("observations unavailable: " + brain.lastError);
    }

    heard.deleteFile();
}

void DawComponent::takeObservations (const juce::var& observations)
{
    brainObservations.clear();

    if (auto* items = observations.getArray())
        for (const auto& item : *items)
            brainObservations.push_back ({ item.getProperty ("text", "").toString() + juce::String::fromUTF8 (" \xe2\x80\x94"),
                                           item.getProperty ("verb", "").toString(),
                                           item.getProperty ("brief", "").toString() });

    // The card takes the new observations at once; the session timer rebuilds it while
    // the chat is empty.
    const auto* meter = masterMeterSnapshot();
    observationCard = computeObservations (meter != nullptr && meter->active, -1.0f);
}

//==============================================================================
void DawComponent::applyReadout (const juce::var& readout)
{
    using namespace readout_detail;

    if ((bool) readout.getProperty ("silent", false))
        return;

    if (readout.hasProperty ("tempo_bpm"))
        readoutTempoBpm = readout["tempo_bpm"].isVoid() ? 0.0 : (double) readout["tempo_bpm"];

    readoutTempoConfidence = (float) (double) readout.getProperty ("tempo_confidence", 0.0);
    // The brain says whether a reading is sure enough to move the song (a brain that does not
    // say so is taken at its confidence).
    const bool tempoSure = (bool) readout.getProperty ("tempo_sure", readoutTempoConfidence >= 0.5f);
    const auto tempoSource = readout.getProperty ("tempo_source", "").toString();

    if (readout.hasProperty ("key"))
    {
        const auto key = readout["key"];
        readoutKeyText = key.isObject() ? key.getProperty ("tonic", "").toString() + " " + key.getProperty ("mode", "").toString()
                                        : juce::String();
    }

    readoutSeen = true;

    if (const auto v = readout["lufs_i"]; ! v.isVoid())
    {
        readoutLufsI = (float) (double) v;
        readoutLufsKnown = true;
    }

    if (const auto v = readout["true_peak_dbtp"]; ! v.isVoid())
    {
        readoutTruePeakDbtp = (float) (double) v;
        readoutPeakKnown = true;
    }

    if (const auto v = readout["spectral_tilt_db_per_oct"]; ! v.isVoid())
    {
        readoutTiltDbPerOct = (double) v;
        readoutTiltKnown = true;
    }

    if (edit == nullptr)
    {
        repaint();
        return;
    }

    auto& undo = edit->getUndoManager();
    undo.dispatchPendingMessages();
    const bool resetDirtyAfter = isScratch() && ! edit->hasChangedSinceSaved();
    turnGate.note (undo);
    const int turn = turnGate.openBrainTurn() != 0 ? turnGate.openTurn() : turnGate.turnOfUndo (undo);
    bool opened = false;

    const auto open = [&]
    {
        if (! opened)
            beginStep (*edit, alignName);

        opened = true;
    };

    if (! gridTempoSettled && ! userTempo && readoutTempoBpm > 0 && tempoSure)
    {
        auto* first = edit->tempoSequence.getTempo (0);

        if (first != nullptr && std::abs (first->getBpm() - 120.0) <= 0.05 && std::abs (readoutTempoBpm - first->getBpm()) > 0.1)
        {
            open();
            dawsession::prepareClipsForTempoChange (*edit);
            first->setBpm (readoutTempoBpm);
            gridTempoSettled = true;
            updateView();
            feedStatusLine ((tempoSource == "file name" ? "grid set to the tempo the loop's name states, "
                                                        : "grid aligned to the detected tempo ")
                            + juce::String (readoutTempoBpm, 1)
                            + juce::String::fromUTF8 (" BPM \xe2\x80\x94 the BPM cell overrides it"), false);
        }
    }

    if (const auto key = readout["key"]; ! gridKeySettled && key.isObject())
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

            if (first->getPitch() % 12 == 0 && (int) first->getScale() == 0)
            {
                if (((pitch % 12) + 12) % 12 != 0 || (int) scale != 0)
                {
                    open();
                    dawsession::setKeyChange (*edit, 0.0, pitch, scale);
                    updateView();
                    feedStatusLine ("grid aligned to the detected key " + tonic + " " + mode
                                    + (turn != 0 ? juce::String::fromUTF8 (" \xe2\x80\x94 it goes back with the engineer's turn")
                                                 : juce::String::fromUTF8 (" \xe2\x80\x94 one Ctrl+Z takes it back")), false);
                }

                gridKeySettled = true;
            }
        }
    }

    if (opened)
    {
        beginStep (*edit, {});
        turnGate.adoptTop (undo, turn, alignName);

        if (resetDirtyAfter)
            edit->resetChangedStatus();
    }

    repaint();
}
