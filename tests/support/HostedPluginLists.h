#pragma once

// What the hosted plug-in command tests read and put on a track's plug-in list: the first
// plug-in of a kind, the hosted one at an index, a built-in plug-in inserted, the gain a
// QTestGain holds, and whether a plug-in is the fader or its meter.
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginList.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/LevelMeterPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/engine/HostedPluginTestSupport.h"

#include <functional>

namespace hosted_plugin_lists
{
    namespace te = tracktion::engine;

    /** The index of the first plug-in of the track that is one; -1 for none. */
    inline int indexOfFirst (te::AudioTrack& t, const std::function<bool (te::Plugin*)>& is)
    {
        for (int i = 0; i < t.pluginList.size(); ++i)
            if (is (t.pluginList[i]))
                return i;
        return -1;
    }

    inline te::ExternalPlugin* hostedAt (te::AudioTrack& t, int index)
    {
        return dynamic_cast<te::ExternalPlugin*> (t.pluginList[index]);
    }

    /** A new built-in plug-in of the type put on the track's list at the index. */
    inline te::Plugin::Ptr insertBuiltIn (te::AudioTrack& t, const char* type, int index)
    {
        return t.pluginList.insertPlugin (t.edit.getPluginCache().createNewPlugin (type, {}), index);
    }

    /** The "Gain" parameter of the QTestGain at the index. */
    inline float gainParam (te::AudioTrack& t, int index)
    {
        return hosted_test::paramNamed (*t.pluginList[index], "Gain")->getCurrentValue();
    }

    inline bool isFader (te::Plugin* p)
    {
        return dynamic_cast<te::VolumeAndPanPlugin*> (p) != nullptr || dynamic_cast<te::LevelMeterPlugin*> (p) != nullptr;
    }
}
