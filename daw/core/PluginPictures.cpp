// Which plug-in a device box's picture may be taken of: none while the preferences turn the
// pictures off, none of a quarantined plug-in, only the built-in synth's or a loaded hosted
// plug-in's of the name asked for.
#include "daw/core/PluginPictures.h"

#include "daw/app/Prefs.h"
#include "daw/core/Session.h"
#include "daw/plugins/PluginGuard.h"
#include "daw/session/DawEngineBehaviour.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Engine.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/FourOscPlugin.h"

namespace te = tracktion::engine;

namespace dawcore::pluginpictures
{
namespace
{
    bool keyQuarantined (te::Engine& engine, const juce::String& key)
    {
        if (auto* behaviour = dynamic_cast<dawsession::DawEngineBehaviour*> (&engine.getEngineBehaviour()))
            return behaviour->quarantined.contains (key, true);

        return dawguard::isQuarantined (dawguard::defaultPaths(), key);
    }
}

te::Plugin* target (Session& session, const juce::String& channel, int index, const juce::String& key)
{
    if (! dawprefs::live().plugin_previews || keyQuarantined (session.engine(), key))
        return nullptr;

    auto* track = session.tracks().channelById (channel);

    if (track == nullptr || ! juce::isPositiveAndBelow (index, track->pluginList.size()))
        return nullptr;

    auto* plugin = track->pluginList[index];

    if (dynamic_cast<te::FourOscPlugin*> (plugin) != nullptr)
        return plugin;

    auto* external = dynamic_cast<te::ExternalPlugin*> (plugin);

    if (external == nullptr || key != external->getName()
        || dawguard::isQuarantined (dawguard::defaultPaths(), external->getName())
        || external->getAudioPluginInstance() == nullptr)
        return nullptr;

    return external;
}
}
