/*
 * Keeps the metronome's settings and rendered clicks ready for the audio code, which then only has
 * to mix finished samples. The rhythm and sound texts in the plug-in's state become atomic indices
 * in syncAtomicsFromCached, while refreshEditSettings copies the edit's click settings into one
 * shared record, at first by hand and then whenever EditWatcher sees a change. initialise takes
 * the sample rate and renders the sounds for it. The playing voice points into those buffers, so
 * it has to be silenced before they are rebuilt.
 */
#include "ClickPlugin.h"

#include "engine/model/Edit.h"
#include "engine/model/Identifiers.h"
#include "engine/model/tempo/TempoFeed.h"

namespace tracktion::engine
{

namespace click_plugin_detail
{
    // Each Spec row reads freqHz, decayS, lengthS, partial: the "wood" accent is 1000 Hz with a 30
    // ms decay, 80 ms long, its second partial at 1.5 × 1000 = 1500 Hz.
    struct SoundRecipe
    {
        ClickPlugin::Spec accent, normal;
    };

    // By sound index: "classic", "click", "wood". The normal click plays at 0.7 of the accent.
    constexpr std::array<SoundRecipe, 3> recipes { {
        { { 1600.0, 0.012, 0.05, 0.0 }, { 1000.0, 0.012, 0.05, 0.0 } },
        { { 2200.0, 0.004, 0.02, 0.0 }, { 1500.0, 0.004, 0.02, 0.0 } },
        { { 1000.0, 0.03, 0.08, 1.5 },  { 780.0, 0.03, 0.08, 1.5 } },
    } };

    // Rendered into the buffers; the edit's click volume multiplies it at playback, so at volume
    // 0.5 a normal click peaks no higher than 0.35.
    constexpr float accentGain = 1.0f, normalGain = 0.7f;

    // The position found is also the index into other tables, so the name order must match recipes
    // and the audio code's rhythm steps. -1 keeps an unknown text apart from index 0.
    template <size_t N>
    int indexOf (const std::array<const char*, N>& names, const juce::String& text)
    {
        for (size_t i = 0; i < N; ++i)
            if (text == names[i])
                return (int) i;

        return -1;
    }

    // A setting missing from this list would not refresh the record when it changes.
    bool isClickSetting (const juce::Identifier& id)
    {
        return id == IDs::clickTrackEnabled || id == IDs::clickTrackRecordingOnly || id == IDs::clickTrackGain
            || id == IDs::clickTrackRangeStart || id == IDs::clickTrackRangeEnd;
    }
}

/** Mirrors the edit's click settings for the audio thread whenever they change. */
struct ClickPlugin::EditWatcher : private juce::ValueTree::Listener
{
    EditWatcher (ClickPlugin& p) : owner (p), root (p.edit.state)    { root.addListener (this); }
    ~EditWatcher() override                                          { root.removeListener (this); }

    void valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& id) override
    {
        // Changes in child trees arrive here too, so the tree is compared as well as the property.
        if (v == root && click_plugin_detail::isClickSetting (id))
            owner.refreshEditSettings();
    }

    ClickPlugin& owner;
    // The listener is registered on this handle, so the watcher must hold it for as long as it
    // listens.
    juce::ValueTree root;
};

//==============================================================================
ClickPlugin::ClickPlugin (PluginCreationInfo info)
    : Plugin (info),
      tempoFeed (std::make_unique<TempoFeed> (edit.tempoSequence, edit.state))
{
    clickRhythm.referTo (state, rhythmID, getUndoManager(), rhythmNames[0]);
    clickSound.referTo (state, soundID, getUndoManager(), soundNames[0]);
    editWatcher = std::make_unique<EditWatcher> (*this);
    // The watcher reports changes only, so the values already stored are copied once here.
    refreshEditSettings();
    syncAtomicsFromCached();
}

ClickPlugin::~ClickPlugin()
{
    editWatcher.reset();
}

//==============================================================================
void ClickPlugin::setRhythm (const juce::String& name)
{
    clickRhythm = click_plugin_detail::indexOf (rhythmNames, name) >= 0 ? name : juce::String (rhythmNames[0]);
    syncAtomicsFromCached();
}

void ClickPlugin::setSound (const juce::String& name)
{
    clickSound = click_plugin_detail::indexOf (soundNames, name) >= 0 ? name : juce::String (soundNames[0]);
    syncAtomicsFromCached();
}

void ClickPlugin::syncAtomicsFromCached()
{
    // From the tree itself: this also runs from the tree's change callback, possibly before
    // the cached values have heard of the change (an undo, a restore).
    rhythmIndex.store (std::max (0, click_plugin_detail::indexOf (rhythmNames, getRhythm())));
    // An unknown stored text gives -1, which max turns into 0, the default "classic".
    soundIndex.store (std::max (0, click_plugin_detail::indexOf (soundNames, getSound())));
}

void ClickPlugin::valueTreeChanged()
{
    Plugin::valueTreeChanged();
    syncAtomicsFromCached();
}

void ClickPlugin::restorePluginStateFromValueTree (const juce::ValueTree& v)
{
    // A property absent from v leaves the current value as it is; it does not go back to the
    // default.
    for (auto* id : { &rhythmID, &soundID })
        if (v.hasProperty (*id))
            state.setProperty (*id, v.getProperty (*id), getUndoManager());

    syncAtomicsFromCached();
}

void ClickPlugin::refreshEditSettings()
{
    // The watcher may be called before these cached values have heard of the same change, so they
    // are read from the tree again.
    edit.clickTrackEnabled.forceUpdateOfCachedValue();
    edit.clickTrackRecordingOnly.forceUpdateOfCachedValue();
    edit.clickTrackGain.forceUpdateOfCachedValue();

    EditClickSettings s;
    s.enabled = edit.clickTrackEnabled.get();
    s.recordingOnly = edit.clickTrackRecordingOnly.get();
    s.gain = edit.getClickTrackVolume();
    auto range = edit.getClickTrackRange();
    s.rangeStart = range.getStart().inSeconds();
    s.rangeEnd = range.getEnd().inSeconds();
    editSettings.write (s);
}

//==============================================================================
void ClickPlugin::renderClick (juce::AudioBuffer<float>& out, Spec spec, float gain) const
{
    const double sr = sampleRate;
    const int n = (int) (spec.lengthS * sr);
    // A length under two samples becomes one, so the buffer is never empty.
    const int length = n >= 2 ? n : 1;
    out.setSize (1, length, false, false, false);

    // The fade in samples, at least 1 because it is a divisor. At 48000 Hz it is 48, and the last
    // sample plays at 1/48 of its level.
    const double fade = std::max (sr * 0.001, 1.0);
    const double w = juce::MathConstants<double>::twoPi * spec.freqHz / sr;
    auto* d = out.getWritePointer (0);

    for (int i = 0; i < length; ++i)
    {
        // The level falls to about 0.37 after decayS seconds.
        const double env = std::exp (-i / sr / spec.decayS);
        const double tail = std::min ((length - i) / fade, 1.0);
        // The weights add up to 1, so two partials peak no higher than one sine.
        const double wave = spec.partial <= 0.0 ? std::sin (w * i)
                                                : 0.7 * std::sin (w * i) + 0.3 * std::sin (spec.partial * w * i);
        d[i] = (float) (tail * env * wave) * gain;
    }
}

void ClickPlugin::rebuildAllSounds()
{
    if (sampleRate <= 0.0)
        return;

    using namespace click_plugin_detail;

    // One index serves sounds and recipes, so both need the same length and order.
    for (size_t i = 0; i < sounds.size(); ++i)
    {
        renderClick (sounds[i].accent, recipes[i].accent, accentGain);
        renderClick (sounds[i].normal, recipes[i].normal, normalGain);
    }
}

const juce::AudioBuffer<float>& ClickPlugin::getClickBuffer (int sound, bool accent) const
{
    // The reference is to a member buffer, so the voice can keep its address between blocks.
    auto& set = sounds[(size_t) juce::jlimit (0, (int) sounds.size() - 1, sound)];
    return accent ? set.accent : set.normal;
}

void ClickPlugin::initialise (const PluginInitialisationInfo& info)
{
    sampleRate = info.sampleRate;
    // A position kept from the old rate could lie past the end of a shorter new buffer.
    silenceVoice();
    refreshEditSettings();
    rebuildAllSounds();
    // Set last: applyToBuffer does nothing until the sounds exist.
    prepared = true;
}

void ClickPlugin::deinitialise()
{
    // Drops a half-played click so that it does not carry on at the next start; the rendered
    // sounds stay.
    silenceVoice();
}

} // namespace tracktion::engine
