/*
 * Makes the stock drum samples on disk and puts them on a sampler's keys. One piece table drives
 * both halves: synthDrumKit renders each piece that needs it to a mono 44.1 kHz WAV through
 * renderInto, and loadDrumKit runs that step first, then adds the files under the same names. The
 * folder carries the state between runs, since a current version mark lets every file stand that
 * isUsableKitSample accepts.
 */
#include "daw/instruments/StockDrumKit.h"

#include "daw/app/WholeFile.h"
#include "daw/instruments/DrumSynth.h"
#include "daw/instruments/PlainKitSounds.h"

#include "engine/plugins/SamplerPlugin.h"
#include "engine/io/OutsideText.h"

namespace stock_drum_kit_detail
{
    bool renderInto (const juce::File& target, const dawsession::DrumPiece& piece, int seed)
    {
        auto samples = dawsession::drumsynth::renderPiece (piece.name, seed);

        // An empty render leaves before the target is touched, so a file already there stays as it
        // was.
        if (samples.empty())
            return false;

        dawsession::drumsynth::finalise (samples, piece.levelDb);
        juce::AudioBuffer<float> buffer (1, (int) samples.size());
        buffer.copyFrom (0, 0, samples.data(), (int) samples.size());
        return dawsession::writeWav (target, buffer, 44100.0);
    }

    /** Copies through a hidden sibling renamed over the target, so a failed copy keeps
        the previous file. */
    bool copyWhole (const juce::File& from, const juce::File& to)
    {
        juce::TemporaryFile temp (to, juce::TemporaryFile::useHiddenFile);
        return from.copyFileTo (temp.getFile()) && temp.overwriteTargetFileWithTemporary();
    }
}

bool dawsession::isUsableKitSample (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() < 64)
        return false;

    return audioFileLengthSeconds (file) > 0.0;
}

const std::vector<dawsession::DrumPiece>& dawsession::drumKitPieces()
{
    static const std::vector<DrumPiece> pieces {
        { 36, "Kick", 0.0f },        { 37, "Rim", -11.0f },       { 38, "Snare", -3.0f },
        { 39, "Clap", -5.0f },       { 41, "Low Tom", -4.0f },    { 42, "Closed Hat", -13.0f },
        { 44, "Pedal Hat", -16.0f }, { 46, "Open Hat", -12.0f },  { 47, "Mid Tom", -4.0f },
        { 49, "Crash", -11.0f },     { 50, "High Tom", -4.0f },   { 51, "Ride", -15.0f },
        { 54, "Tambourine", -14.0f }, { 56, "Cowbell", -11.0f },
    };
    return pieces;
}

bool dawsession::synthDrumKit (const juce::File& dir)
{
    using namespace stock_drum_kit_detail;

    const auto versionFile = dir.getChildFile ("kit.version");
    // Text that does not start with a number reads as 0, which differs from drumKitVersion (2), so
    // the whole kit is rendered.
    const auto version = tracktion::engine::outsideFileText (versionFile, tracktion::engine::OutsideTextLimits::markerFile).trim().getIntValue();
    const auto current = version == drumKitVersion;
    const auto& pieces = drumKitPieces();
    auto complete = true;

    for (size_t row = 0; row < pieces.size(); ++row)
    {
        const auto target = dir.getChildFile (pieces[row].name + ".wav");

        if (current && dawsession::isUsableKitSample (target))
            continue;

        // The seed depends on the row alone (Snare, row 2, gets 20260625), so a single piece
        // rendered again uses the same seed as in a full pass. Reordering the table would change
        // the seeds.
        if (! renderInto (target, pieces[row], drumKitSeed + (int) row))
            complete = false;
    }

    if (! current)
    {
        const auto closedHat = dir.getChildFile ("Closed Hat.wav");

        if (dawsession::isUsableKitSample (closedHat))
            copyWhole (closedHat, dir.getChildFile ("Hat.wav"));

        wholefile::write (versionFile, juce::String (drumKitVersion), "\r\n");
    }

    return complete;
}

int dawsession::loadDrumKit (tracktion::engine::SamplerPlugin& sampler, const juce::File& dir)
{
    synthDrumKit (dir);

    while (sampler.getNumSounds() > 0)
        sampler.removeSound (0);

    int added = 0;

    for (auto& piece : drumKitPieces())
    {
        const auto file = dir.getChildFile (piece.name + ".wav");
        const auto seconds = audioFileLengthSeconds (file);

        // A non-empty answer from addSound counts as a failure. The piece is skipped and the rest
        // of the kit still loads.
        if (seconds <= 0.0 || sampler.addSound (file.getFullPathName(), piece.name, 0.0, seconds, kitPadGainDb).isNotEmpty())
            continue;

        // The sound just added is the last one, so its index comes from the count and not from the
        // table row, which runs ahead once a piece is skipped.
        const auto index = sampler.getNumSounds() - 1;
        sampler.setSoundParams (index, piece.note, piece.note, piece.note);
        sampler.setSoundOpenEnded (index, true);

        // Closed, pedal and open hat share one choke group, so a new hat stroke cuts off one still
        // ringing.
        if (piece.note == 42 || piece.note == 44 || piece.note == 46)
            sampler.setSoundChokeGroup (index, 1);

        ++added;
    }

    return added;
}
