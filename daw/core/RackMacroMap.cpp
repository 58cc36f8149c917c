// A rack macro mapped to the control the user touches next: where in the rack the touched
// parameter lies, as rack.macro_map names it.

#include "daw/core/RackMacroMap.h"

#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/RackChains.h"

#include "engine/model/AutomatableParameter.h"
#include "engine/model/racks/RackType.h"

namespace dawcore::rackmacromap
{
    namespace te = tracktion::engine;

    // Searches the chains in derived order and answers at the first plug-in whose parameter list
    // holds the touched object itself. The match is by pointer, so an equal paramID on another
    // plug-in doesn't count. The macro number goes into the arguments as given, with no range
    // check here.
    juce::var argsFor (te::RackType& rack, te::AutomatableParameter& touched, int macro)
    {
        const auto chains = dawrack::deriveChains (rack);

        for (int l = 0; l < (int) chains.size(); ++l)
        {
            const auto& plugins = chains[(size_t) l].plugins;

            for (int j = 0; j < plugins.size(); ++j)
            {
                auto* plugin = plugins[j];
                const int p = plugin->getAutomatableParameters().indexOf (&touched);

                if (p < 0)
                    continue;

                // The juce::var made at the return shares ownership of this reference-counted
                // object, so nothing deletes it by hand.
                auto* args = new juce::DynamicObject();
                args->setProperty ("rack", rack.getName());
                args->setProperty ("macro", macro);
                args->setProperty ("chain", l);

                // Two ways to name the control: a device chain's knob goes by its paramID text,
                // with no slot. Parameter 3 of another plug-in at slot 1 of chain 0 gives chain 0,
                // slot 1, param 3.
                if (dynamic_cast<te::DeviceChainPlugin*> (plugin) != nullptr)
                {
                    args->setProperty ("target", touched.paramID);
                }
                else
                {
                    args->setProperty ("slot", j);
                    args->setProperty ("param", p);
                }

                return juce::var (args);
            }
        }

        return {};
    }
}
