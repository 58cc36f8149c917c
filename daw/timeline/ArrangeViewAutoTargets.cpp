// The automation target menu of a row: every parameter of the track that can carry
// automation, the friendly names it shows, and the choice that makes one the row's active
// target and switches automation edit mode on.
#include "daw/timeline/ArrangeView.h"

#include "daw/devices/LiveTargetLabel.h"
#include "daw/devices/DeviceChain.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/RackMacros.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/look/PopupMenus.h"
#include "daw/session/DawHostedParams.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackType.h"
#include "engine/plugins/FourOscPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

namespace te = tracktion::engine;

namespace arrange_auto_target_detail
{
    te::AudioTrack* firstTrackNamed (const juce::Array<te::AudioTrack*>& tracks, const juce::String& name)
    {
        for (auto* track : tracks)
            if (track != nullptr && track->getName() == name)
                return track;

        return nullptr;
    }

    /** "plugin#p.<id>" as the hosted plug-in's name and its parameter's; empty when the
        track holds no such parameter. */
    juce::String hostedTargetLabel (te::AudioTrack& track, const juce::String& target)
    {
        if (! target.startsWith ("plugin#"))
            return {};

        const auto head = target.upToFirstOccurrenceOf (".", false, false);
        const auto id = target.fromFirstOccurrenceOf (".", false, false);
        const int p = head.fromFirstOccurrenceOf ("#", false, false).getIntValue();

        if (auto* plugin = p >= 0 && p < track.pluginList.size() ? track.pluginList[p] : nullptr)
            for (auto* parameter : plugin->getAutomatableParameters())
                if (parameter->paramID == id)
                    return plugin->getName() + juce::String::fromUTF8 (" \xc2\xb7 ") + parameter->getParameterName();

        return {};
    }

    bool isSynthOrSampler (te::Plugin* instrument)
    {
        return dynamic_cast<te::FourOscPlugin*> (instrument) != nullptr || dynamic_cast<te::SimplerPlugin*> (instrument) != nullptr;
    }
}

juce::StringArray ArrangeView::autoTargetsFor (const juce::String& name) const
{
    using namespace arrange_auto_target_detail;
    juce::StringArray out;

    if (name == "master")
    {
        if (auto* chain = nodeForTrackName ("master"))
            out = chain->getMonitor().getLiveParamTargets();

        out.addIfNotAlreadyThere ("pan");
        return out;
    }

    auto* track = firstTrackNamed (laneTracks, name);

    if (track == nullptr)
        return out;

    if (auto* chain = nodeForTrackName (name))
    {
        out = chain->getMonitor().getLiveParamTargets();
        out.insert (out.isEmpty() ? 0 : 1, "pan");

        if (auto* volume = track->getVolumePlugin(); volume != nullptr && volume->volParam != nullptr
                                                     && volume->volParam->getCurve().getNumPoints() > 0)
            out.add ("post_volume");
    }
    else
    {
        out.add ("volume");
        out.add ("pan");
    }

    for (const auto& t : dawsession::hostedAutomationTargets (*track))
        out.addIfNotAlreadyThere (t);

    for (const auto& t : dawsession::instrumentAutomationTargets (*track))
        out.addIfNotAlreadyThere (t);

    for (auto* plugin : track->pluginList)
        if (auto* rack = dynamic_cast<te::RackInstance*> (plugin))
            if (auto type = rack->getRackType())
            {
                const auto macros = type->getMacroParameters();

                for (int k = 0; k < macros.size(); ++k)
                    if (macros[k]->getCurve().getNumPoints() > 0 || ! dawrack::macroTargets (*type, k).empty())
                        out.addIfNotAlreadyThere ("macro:" + type->getName() + "#" + juce::String (k));
            }

    return out;
}

juce::String ArrangeView::friendlyTarget (const juce::String& target)
{
    if (target.isEmpty() || target == "volume" || target == "gain.gain_db")
        return "Volume";

    if (target == "pan")
        return "Pan";

    if (target == "post_volume")
        return "Volume (post-devices)";

    if (target.startsWith ("macro:") && target.contains ("#"))
    {
        const auto body = target.fromFirstOccurrenceOf ("macro:", false, false);
        const int k = body.fromLastOccurrenceOf ("#", false, false).getIntValue();
        return "Macro " + juce::String (k + 1) + juce::String::fromUTF8 (" \xc2\xb7 ") + body.upToLastOccurrenceOf ("#", false, false);
    }

    // A device chain's parameter by its device and parameter names, as the device shows them.
    if (const auto label = liveTargetLabel (target); label.isNotEmpty())
        return label;

    return target;
}

juce::String ArrangeView::instrumentTargetLabel (te::AudioTrack& track, const juce::String& target, bool disambiguate)
{
    auto* param = dawsession::instrumentParameterFor (track, target);

    if (param == nullptr)
        return target;

    const auto name = param->getParameterName();
    auto* instrument = dawsession::trackInstrument (track);

    if (disambiguate && arrange_auto_target_detail::isSynthOrSampler (instrument))
    {
        int sharing = 0;

        for (auto* other : instrument->getAutomatableParameters())
            if (other->getParameterName() == name)
                ++sharing;

        if (sharing > 1)
            return name + "  (" + param->paramID + ")";
    }

    return name;
}

juce::String ArrangeView::friendlyActiveTarget (const juce::String& name) const
{
    const auto t = activeTarget (name);

    if (t.startsWith ("instrument."))
        if (auto* track = arrange_auto_target_detail::firstTrackNamed (laneTracks, name))
        {
            auto* param = dawsession::instrumentParameterFor (*track, t);
            return param != nullptr ? param->getParameterName() : t;
        }

    if (t.startsWith ("plugin#"))
        if (auto* track = arrange_auto_target_detail::firstTrackNamed (laneTracks, name))
            if (const auto label = arrange_auto_target_detail::hostedTargetLabel (*track, t); label.isNotEmpty())
                return label;

    return friendlyTarget (t);
}

bool ArrangeView::buildAutoTargetMenu (const juce::String& name, juce::PopupMenu& menu, juce::StringArray& targets) const
{
    using namespace arrange_auto_target_detail;
    te::AudioTrack* track = nullptr;

    if (name != "master")
    {
        track = firstTrackNamed (laneTracks, name);

        if (track == nullptr)
            return false;
    }

    const auto current = activeTarget (name);
    targets = autoTargetsFor (name);
    juce::PopupMenu instrumentMenu;
    bool instrumentTicked = false;

    for (int i = 0; i < targets.size(); ++i)
    {
        const auto& target = targets[i];
        const bool ticked = target == current;

        if (track != nullptr && target.startsWith ("instrument."))
        {
            instrumentMenu.addItem (i + 1, instrumentTargetLabel (*track, target, true), true, ticked);
            instrumentTicked = instrumentTicked || ticked;
        }
        else
        {
            const auto hosted = track != nullptr ? hostedTargetLabel (*track, target) : juce::String();
            menu.addItem (i + 1, hosted.isNotEmpty() ? hosted : friendlyTarget (target), true, ticked);
        }
    }

    if (instrumentMenu.getNumItems() > 0)
    {
        juce::String title ("Instrument");
        auto* instrument = dawsession::trackInstrument (*track);

        if (dynamic_cast<te::FourOscPlugin*> (instrument) != nullptr)
            title = "VESSOM";
        else if (dynamic_cast<te::SimplerPlugin*> (instrument) != nullptr)
            title = instrument->getName();

        menu.addSubMenu (title, instrumentMenu, true, nullptr, instrumentTicked);
    }

    return true;
}

void ArrangeView::autoTargetChosen (const juce::String& name, const juce::StringArray& targets, int id)
{
    if (id < 1 || id > targets.size())
        return;

    activeTargets[name] = targets[id - 1];
    automationEdit = true;
    repaint();
}

void ArrangeView::showAutoTargetMenuFor (const juce::String& name, juce::Rectangle<int> screenArea)
{
    juce::PopupMenu menu;
    juce::StringArray targets;

    if (! buildAutoTargetMenu (name, menu, targets))
        return;

    menu.showMenuAsync (screenArea.isEmpty() ? menus::atMouse() : menus::under (screenArea),
                        [safe = juce::Component::SafePointer<ArrangeView> (this), targets, name] (int id)
                        {
                            if (safe != nullptr)
                                safe->autoTargetChosen (name, targets, id);
                        });
}
