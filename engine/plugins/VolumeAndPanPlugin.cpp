#include "VolumeAndPanPlugin.h"
#include "FaderText.h"
#include "../model/PluginIdentifiers.h"
#include "../model/Edit.h"

namespace tracktion::engine
{

namespace volume_plugin_detail
{
    static juce::String panText (float pan)
    {
        if (std::abs (pan) < 0.005f)
            return "C";
        return juce::String (juce::roundToInt (std::abs (pan) * 100.0f)) + (pan < 0 ? "L" : "R");
    }

    static juce::String muteText (float value)
    {
        return value >= 0.5f ? "Muted" : "On";
    }

    /** The automatable mute, added after volume and pan: 0 plays, 1 silences. It has no
        stored value of its own (the track's mute button is the track's), only a curve,
        which mutes and unmutes the fader as the song plays. */
    constexpr int muteParamIndex = 2;

    /** The fader's gain now: its volume, or nothing while its mute curve mutes it. */
    static float faderGain (const VolumeAndPanPlugin& plugin)
    {
        if (plugin.getAutomatableParameter (muteParamIndex)->getCurrentValue() >= 0.5f)
            return 0.0f;
        return juce::Decibels::decibelsToGain (plugin.getVolumeDb(), -999.0f);
    }
}

VolumeAndPanPlugin::VolumeAndPanPlugin (PluginCreationInfo info) : Plugin (info), fadesOwed (info.edit.getRemovalFadesOwedHandle())
{
    using namespace volume_plugin_detail;
    auto* um = getUndoManager();
    volume.referTo (state, IDs::volume, um, (float) decibelsToVolumeFaderPosition (0.0));
    pan.referTo (state, IDs::volumePan, um, 0.0f);
    applyToMidi.referTo (state, IDs::applyToMidi, um, false);
    panLaw.referTo (state, IDs::panLaw, um, -1);
    lastVolumeBeforeMute.referTo (state, IDs::lastVolumeBeforeMute, um, 0.0f);

    volParam = addParam ("volume", TRANS("Volume"), { 0.0f, 1.0f }, fadertext::positionToText, fadertext::textToPosition);
    panParam = addParam ("pan", TRANS("Pan"), { -1.0f, 1.0f }, panText, nullptr);
    addParam ("mute", TRANS("Mute"), { 0.0f, 1.0f, 1.0f }, muteText, nullptr);
    jassert (getAutomatableParameter (muteParamIndex)->paramID == "mute");

    volParam->attachToCurrentValue (volume);
    panParam->attachToCurrentValue (pan);
}

VolumeAndPanPlugin::~VolumeAndPanPlugin()
{
    // A fade never rendered is owed no longer.
    if (fadingOut)
        markFadeRendered();

    volParam->detachFromCurrentValue();
    panParam->detachFromCurrentValue();
}

float VolumeAndPanPlugin::getVolumeDb() const       { return (float) volumeFaderPositionToDB (getSliderPos()); }
void VolumeAndPanPlugin::setVolumeDb (float dB)     { setSliderPos ((float) decibelsToVolumeFaderPosition (dB)); }
void VolumeAndPanPlugin::setSliderPos (float p)     { volParam->setParameter (juce::jlimit (0.0f, 1.0f, p), juce::sendNotification); }
void VolumeAndPanPlugin::setPan (float p)           { panParam->setParameter (juce::jlimit (-1.0f, 1.0f, p), juce::sendNotification); }

void VolumeAndPanPlugin::muteOrUnmute()
{
    if (getSliderPos() > 0.0f)
    {
        lastVolumeBeforeMute = getSliderPos();
        setSliderPos (0.0f);
    }
    else
    {
        setSliderPos (lastVolumeBeforeMute.get() > 0.0f ? lastVolumeBeforeMute.get()
                                                        : (float) decibelsToVolumeFaderPosition (0.0));
    }
}

PanLaw VolumeAndPanPlugin::getPanLaw() const
{
    auto stored = panLaw.get();
    if (stored == (int) PanLaw::balance || stored == (int) PanLaw::equalPower)
        return (PanLaw) stored;
    return getDefaultPanLaw();
}

void VolumeAndPanPlugin::fadeOutForRemoval() noexcept
{
    if (! fadingOut.exchange (true))
        fadesOwed->fetch_add (1, std::memory_order_acq_rel);
}

void VolumeAndPanPlugin::markFadeRendered() noexcept
{
    if (! fadedOut.exchange (true))
        fadesOwed->fetch_sub (1, std::memory_order_acq_rel);
}

void VolumeAndPanPlugin::initialise (const PluginInitialisationInfo&)
{
    // A graph that has the fader again (its track's removal undone) plays it at its level,
    // and rises to it from silence when the removal's fade went through.
    const bool wasFaded = fadedOut.load();

    if (fadingOut.load())
    {
        markFadeRendered();
        fadingOut = false;
        fadedOut = false;
    }

    auto gains = getPanGains (getPanLaw(), getPan(), wasFaded ? 0.0f : volume_plugin_detail::faderGain (*this));
    lastGainL = gains.left;
    lastGainR = gains.right;
}

void VolumeAndPanPlugin::applyToBuffer (const PluginRenderContext& rc)
{
    if (rc.destBuffer == nullptr || rc.bufferNumSamples <= 0)
        return;

    const bool fading = fadingOut.load();
    auto gain = fading ? 0.0f : volume_plugin_detail::faderGain (*this);
    auto gains = getPanGains (getPanLaw(), getPan(), gain);
    auto& buf = *rc.destBuffer;

    // Ramp from the last block's gains so a fader move does not click.
    if (buf.getNumChannels() >= 2)
    {
        buf.applyGainRamp (0, rc.bufferStartSample, rc.bufferNumSamples, lastGainL, gains.left);
        buf.applyGainRamp (1, rc.bufferStartSample, rc.bufferNumSamples, lastGainR, gains.right);
    }
    else if (buf.getNumChannels() == 1)
    {
        buf.applyGainRamp (0, rc.bufferStartSample, rc.bufferNumSamples, lastGainL, gains.left);
    }

    lastGainL = gains.left;
    lastGainR = gains.right;

    if (fading)
        markFadeRendered();
}

} // namespace tracktion::engine
