/*
 * Sets the hover text of the synth editor's controls. applyTooltips goes through the editor
 * section by section and gives each control its text in one of three ways: straight through
 * setTooltip, by caption through vessomTipKnobs, or by position through vessomTipRow. Each text is
 * a short title, a newline and then the explanation. The captions in the tables act as lookup
 * keys, so renaming a knob means changing its table entry too.
 */
#include "VessomEditorView.h"

#include "daw/window/KeyMappings.h"

#include <map>

namespace
{
    using VessomTipTable = std::map<juce::String, juce::String>;

    /** Gives every knob of a section whose caption is in the table its tip; the others none. */
    void vessomTipKnobs (const juce::OwnedArray<VessomEditorView::Knob>& knobs, const VessomTipTable& table)
    {
        // Each knob is written to, matched or not, so a second call with another table replaces
        // the earlier tips and clears those it has no entry for.
        for (auto* k : knobs)
        {
            // The match is exact and case-sensitive: a knob captioned "Tune" would miss the "TUNE"
            // entry and end up with an empty tooltip, without any error.
            auto found = table.find (k->caption);
            k->slider.setTooltip (found != table.end() ? found->second : juce::String());
        }
    }

    // Segment tips go by position, and their number is not checked here, so the list must be kept
    // in the order of the row's segments.
    void vessomTipRow (editkit::SegRow& row, const juce::String& rowTip, juce::StringArray segmentTips)
    {
        row.rowTip = rowTip;
        row.tips = std::move (segmentTips);
    }
}

juce::String VessomEditorView::saveTip()
{
    // The adjacent literals join into one string, so the space that ends the first is what
    // separates "it" from "saves". The modifier's name is fetched at run time, not typed into the
    // text.
    return "Save preset\nKeeps this patch as a preset every project can load. On a preset of your own that you have edited it "
           "saves over it; otherwise type a name in the display and press Return. "
         + dawui::modifierText (juce::ModifierKeys::altModifier) + "-click to save under a new name.";
}

// Tips reach only the knobs that are in the arrays at the time of the call, so the sections must
// be filled first. Calling it again simply overwrites the texts.
void VessomEditorView::applyTooltips()
{
    // Header.
    saveChip.setTooltip (saveTip());
    vessomTipRow (voiceMode, "Voice mode\nHow keys share voices.",
                  { "Poly\nEvery key gets its own voice, up to VOICES.",
                    "Mono\nOne voice; a new key cuts the last and retriggers the envelopes.",
                    "Legato\nOne voice; an overlapping key slides to the new pitch without retriggering the envelopes." });
    // The range is plain text here; it does not follow the control if its limits change.
    voices.setTooltip ("Voices\nHow many notes can sound at once in Poly (1 to 32).");
    retrig.setTooltip ("Retrigger\nEvery note starts its oscillators at the same point of the wave: the same attack on every hit, "
                       "which a drum wants. Off, each note starts at a random point - the free-running sound a pad wants.");
    smooth.setTooltip ("Smooth pitch modulation\nAn envelope or LFO routed to an oscillator's TUNE bends the pitch continuously - "
                       "a kick's drop, a siren. Off, it moves in semitone steps.");
    glide.slider.setTooltip ("Glide\nPortamento: the slide time between notes in Mono and Legato.");
    master.slider.setTooltip ("Master\nThe synth's output level.");

    // Oscillators.
    static const VessomTipTable oscTips {
        { "TUNE", "Tune\nCoarse pitch, in semitones." },
        { "FINE", "Fine\nPitch, in cents." },
        { "LEVEL", "Level\nThe oscillator's volume." },
        { "PAN", "Pan\nThe oscillator's stereo position." },
        { "PW", "Pulse width\nThe square wave's duty cycle; 50 % is symmetric." },
        { "DETUNE", "Detune\nHow far apart the unison voices are tuned." },
        { "SPREAD", "Spread\nHow wide the unison voices are panned." },
    };

    // The oscillators share one table, which is static and so built only on the first call. That
    // works because none of its texts names a particular oscillator.
    for (auto& o : osc)
    {
        vessomTipRow (o.wave, "Wave shape\nThe oscillator's waveform.",
                      { "Sine\nA pure tone with no harmonics.",
                        "Square\nHollow, odd harmonics only; PW shapes it.",
                        "Saw\nBright, every harmonic: the classic synth wave.",
                        "Triangle\nSoft, odd harmonics falling away fast.",
                        "Noise\nWhite noise for breath, hits and texture." });
        // DETUNE and SPREAD are the captions from the table above; a rename has to reach this
        // sentence as well.
        o.unison.setTooltip ("Unison\nStacks this many detuned copies of the oscillator; DETUNE spreads their pitch, SPREAD their pan.");
        vessomTipKnobs (o.knobs, oscTips);
    }

    // Filter.
    vessomTipRow (filterType, "Filter type\nWhich band the filter keeps.",
                  { "Filter off\nThe oscillators pass straight through.",
                    "Low-pass\nKeeps the lows, cuts above the cutoff.",
                    "High-pass\nCuts below the cutoff.",
                    "Band-pass\nKeeps only the band around the cutoff.",
                    "Notch\nCuts the band around the cutoff." });
    vessomTipRow (filterSlope, "Slope\nHow hard the filter cuts past the cutoff.",
                  { "12 dB per octave\nThe gentler, 2-pole slope.",
                    "24 dB per octave\nThe steeper, 4-pole slope." });
    // The table is a temporary that lives until the call returns, which is long enough because the
    // tips are set during the call.
    vessomTipKnobs (filterKnobs, {
        { "CUTOFF", "Cutoff\nThe filter's corner frequency." },
        { "RESO", "Resonance\nEmphasis at the cutoff; high values ring." },
        { "ENV AMT", "Envelope amount\nHow far the filter envelope moves the cutoff; negative pulls it down." },
        { "KEY TRK", "Key tracking\nHow much the cutoff follows the note played." },
        { "VELO", "Velocity\nHow much velocity opens the filter." },
    });

    // Envelopes.
    const juce::String sustainTip ("Sustain\nThe level it holds while the key is down.");
    // sustainTip serves both this envelope and the amp envelope, so its wording must stay true for
    // both.
    vessomTipKnobs (filterEnvKnobs, {
        { "ATTACK", "Attack\nTime the filter envelope takes to reach its peak after a key press." },
        { "DECAY", "Decay\nTime it falls from the peak to the sustain level." },
        { "SUSTAIN", sustainTip },
        { "RELEASE", "Release\nTime it fades after the key is released." },
    });
    // The captions are those of the filter envelope, but the texts speak of level and loudness,
    // hence a table of its own. VELO appears only in this one.
    vessomTipKnobs (ampEnvKnobs, {
        { "ATTACK", "Attack\nTime the amp envelope takes to reach full level after a key press." },
        { "DECAY", "Decay\nTime it falls from full level to the sustain level." },
        { "SUSTAIN", sustainTip },
        { "RELEASE", "Release\nTime the note fades after the key is released." },
        { "VELO", "Velocity\nHow much velocity drives the loudness." },
    });
    analog.setTooltip ("Analog\nAnalogue-style envelope curves (exponential) instead of linear ones.");

    // LFOs.
    for (auto& l : lfo)
    {
        l.sync.setTooltip ("Sync\nLocks the LFO to the tempo; the RATE knob gives way to a BEAT division cell.");
        vessomTipRow (l.shape, "LFO shape\nThe modulation waveform.",
                      { "Sine\nA smooth swell.",
                        "Triangle\nA linear rise and fall.",
                        "Saw up\nRamps up, then snaps back.",
                        "Saw down\nSnaps up, then ramps down.",
                        "Square\nJumps between two values.",
                        "Sample & hold\nA new random value every cycle." });
        // Only these two captions are known here; a further knob in the LFO's array would get an
        // empty tip until it is added.
        vessomTipKnobs (l.knobs, {
            { "RATE", "Rate\nHow fast the LFO cycles." },
            { "DEPTH", "Depth\nThe LFO's output level; the mod matrix decides what it moves, and by how much." },
        });
    }

    // Modulation envelopes.
    for (auto& m : modEnv)
        vessomTipKnobs (m.knobs, {
            { "A", "Attack\nMod envelope: time to reach its peak after a key press." },
            { "D", "Decay\nMod envelope: time to fall to the sustain level." },
            { "S", "Sustain\nMod envelope: the level held while the key is down." },
            { "R", "Release\nMod envelope: time to fade after the key is released." },
        });

    // Effects.
    vessomTipKnobs (fx[0].knobs, { { "AMOUNT", "Amount\nHow hard the drive saturates." } });
    // Effects are picked by index: 0 drive, 1 chorus, 2 delay, 3 reverb. Reordering fx without
    // these calls would blank knobs such as SPEED, while MIX, found in three of the tables, would
    // still match and show another effect's text.
    vessomTipKnobs (fx[1].knobs, {
        { "SPEED", "Speed\nThe chorus modulation rate." },
        { "DEPTH", "Depth\nHow far the chorus sweeps its delay (the detune)." },
        { "WIDTH", "Width\nThe chorus's stereo spread." },
        { "MIX", "Mix\nDry to wet balance of the chorus." },
    });
    // Set directly, since the delay's table below has no entry for the time control.
    delayTime.slider.setTooltip ("Time\nThe delay time in beats, synced to the tempo.");
    vessomTipKnobs (fx[2].knobs, {
        { "FEEDBK", "Feedback\nHow much of the delay feeds back into itself." },
        { "CROSS", "Crossfeed\nHow much each side's delay feeds the other side." },
        { "MIX", "Mix\nDry to wet balance of the delay." },
    });
    vessomTipKnobs (fx[3].knobs, {
        { "SIZE", "Size\nThe room size." },
        { "DAMP", "Damping\nHow fast the highs die away in the tail." },
        { "WIDTH", "Width\nThe reverb's stereo spread." },
        { "MIX", "Mix\nDry to wet balance of the reverb." },
    });
}
