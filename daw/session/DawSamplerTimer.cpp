/*
 * Gathers the edit's samplers from its plug-in list and its racks, then hands them the tempo or
 * retries their missing files. Both jobs go through allSamplers, so they reach the same set, and
 * nothing is kept between calls.
 */
#include "DawSamplerTimer.h"

#include "daw/instruments/SimplerPlugin.h"

#include "engine/model/Edit.h"
#include "engine/model/racks/RackType.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

juce::Array<te::SimplerPlugin*> dawsession::allSamplers (te::Edit& edit)
{
    return allSamplers (edit, edit.getAllPlugins());
}

juce::Array<te::SimplerPlugin*> dawsession::allSamplers (te::Edit& edit, const te::Plugin::Array& editPlugins)
{
    juce::Array<te::SimplerPlugin*> out;
    auto take = [&out] (te::Plugin* p)
    {
        // Other plug-ins fail the cast and are passed over; one met in both places is taken once.
        if (auto* s = dynamic_cast<te::SimplerPlugin*> (p))
            out.addIfNotAlreadyThere (s);
    };

    for (auto* p : editPlugins)
        take (p);
    for (auto* type : edit.getRackList().getTypes())
        for (auto* p : type->getPlugins())
            take (p);
    return out;
}

void dawsession::handTempoToSamplers (te::Edit& edit)
{
    handTempoToSamplers (edit, edit.getAllPlugins());
}

void dawsession::handTempoToSamplers (te::Edit& edit, const te::Plugin::Array& editPlugins)
{
    // The floor keeps a tempo below 1 bpm from reaching the samplers.
    const auto bpm = std::max (edit.tempoSequence.getBpmAt (edit.getTransport().getPosition()), 1.0);
    for (auto* s : allSamplers (edit, editPlugins))
        s->setSongTempo (bpm);
}

juce::StringArray dawsession::retryMissingSamples (te::Edit& edit, const std::function<bool (const te::SimplerPlugin&)>& worthTrying)
{
    juce::StringArray back;
    // The order matters: the filter is asked only about samplers with missing files, and files are
    // retried only for those it accepts.
    for (auto* s : allSamplers (edit))
        if (s->hasMissingFiles() && (worthTrying == nullptr || worthTrying (*s)) && s->retryMissingFiles())
            back.addIfNotAlreadyThere (s->getSampleFile().getFileNameWithoutExtension());
    back.removeEmptyStrings();
    return back;
}
