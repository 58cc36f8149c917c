// The measured loudness written back into the master's limiter.
#include "daw/core/LoudnessOps.h"
#include "daw/core/brain/CoeditQueue.h"

#include "daw/core/Session.h"
#include "daw/devices/DeviceChainPlugin.h"

#include "engine/model/Edit.h"
#include "engine/model/PluginList.h"

#include <cmath>

namespace dawcore::loudnessops
{
namespace
{
    namespace te = tracktion::engine;

    constexpr double notMeasured = -99.0;
    constexpr double makeupLimitDb = 24.0;
}

// The brain is told of every valid measure, even when the master has no limiter to write to; the
// answer is then 0.
double applyMeasuredLoudness (Session& session, double lufs)
{
    auto* edit = session.edit();

    if (edit == nullptr || ! std::isfinite (lufs) || lufs <= notMeasured)
        return 0.0;

    double makeup = 0.0;
    te::DeviceChainPlugin* chainPlugin = nullptr;

    // Stops at the first chain plug-in on the master; later ones are not looked at.
    for (auto* plugin : edit->getMasterPluginList().getPlugins())
        if ((chainPlugin = dynamic_cast<te::DeviceChainPlugin*> (plugin)) != nullptr)
            break;

    if (chainPlugin != nullptr)
    {
        // The plug-in holds no chain engine yet, so its stored description is the chain.
        auto chain = chainPlugin->getChainVar().clone();
        // `limiter` shares its object with the entry inside the cloned chain, so the properties
        // set below land in `chain`. Without a limiter it stays void and getDynamicObject answers
        // null.
        juce::var limiter;

        if (auto* entries = chain.getProperty ("entries", {}).getArray())
            for (auto& entry : *entries)
                if (entry.getProperty ("type", {}).toString() == "limiter")
                    limiter = entry;

        if (auto* object = limiter.getDynamicObject())
        {
            object->setProperty ("pre_limiter_lufs_i", lufs);
            const auto target = object->getProperty ("target_lufs_i");

            // A missing or non-numeric target leaves the stored make-up alone.
            if (target.isInt() || target.isInt64() || target.isDouble())
            {
                // Target -14 with -20.5 measured gives +6.5 dB; target -9 with -40 measured would
                // give 31 and is held at 24.
                makeup = juce::jlimit (-makeupLimitDb, makeupLimitDb, (double) target - lufs);
                object->setProperty ("makeup_db", makeup);
            }

            chainPlugin->setChain (chain);
        }
    }

    coedits::carried (session, "/api/set_master_loudness?pre_limiter_lufs_i=" + juce::String (lufs, 2));
    session.host().snapshotOwed (false);
    return makeup;
}
}
