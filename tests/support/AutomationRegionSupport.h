#pragma once

// The helpers of the automation-region tests, the window's and the headless session's: a
// plug-in added to a list, its first parameter's curve, points put into a curve, a curve as
// text, and a rack whose plug-in's curve holds two points.
#include "engine/model/Edit.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginList.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/model/racks/RackType.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace automation_region_support
{
    namespace te = tracktion::engine;

    inline te::Plugin* addPlugin (te::Edit& edit, te::PluginList& list, const char* type, const juce::String& name = {})
    {
        auto p = list.insertPlugin (edit.getPluginCache().createNewPlugin (juce::Identifier (type), {}), -1);

        if (p != nullptr && name.isNotEmpty())
            p->state.setProperty ("name", name, nullptr);

        return p.get();
    }

    inline te::AutomationCurve& curveOf (te::Plugin& p)   { return p.getAutomatableParameters()[0]->getCurve(); }

    inline void addPoints (te::AutomationCurve& curve, std::initializer_list<std::pair<double, float>> points, float bend = 0.0f)
    {
        for (auto& [t, v] : points)
            curve.addPoint (te::TimePosition::fromSeconds (t), v, bend, nullptr);
    }

    /** "time:value" with three decimals, in curve order. */
    inline juce::String pointsText (const te::AutomationCurve& curve)
    {
        juce::StringArray out;

        for (auto& p : curve.getPoints())
            out.add (juce::String (p.time.inSeconds(), 3) + ":" + juce::String (p.value, 3));

        return out.joinIntoString (" ");
    }

    /** A rack of that name holding one volume plug-in whose first curve has points at 1 s
        (0.2) and 5 s (0.6). */
    inline te::RackType::Ptr rackWithCurve (te::Edit& edit, const juce::String& name)
    {
        auto rack = edit.getRackList().addNewRackType();
        rack->setName (name);
        auto plugin = edit.getPluginCache().createNewPlugin (juce::Identifier (te::VolumeAndPanPlugin::xmlTypeName), {});
        EXPECT_TRUE (rack->addPlugin (plugin, { 0.5f, 0.5f }, false));
        addPoints (curveOf (*rack->getPlugins()[0]), { { 1.0, 0.2f }, { 5.0, 0.6f } });
        return rack;
    }
}
