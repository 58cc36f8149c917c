// The session window's side of the plug-in crash guard: the session's pedal stamped before a
// load and, with the racks' chains mapped afresh, refreshed after every change of hosted
// plug-ins (daw/core/PluginPedal.h, `followHostedChange`), and the notice band of plug-ins
// that lost a file they were reading (daw/core/PluginFilesWatch.h).
#include "daw/window/DawComponent.h"

#include "daw/agent/panel/EngineerPanel.h"
#include "daw/plugins/PluginGuard.h"
#include "daw/session/DawEngineBehaviour.h"
#include "daw/session/DawHealing.h"
#include "engine/plugins/ExternalPlugin.h"

namespace dawcomponent_guard_detail
{
    /** The band at the window's top the notice line is painted in. */
    constexpr int noticeBandHeight = 38;
}

void DawComponent::stampPluginPedalBeforeLoad (const juce::File& editFile, juce::StringArray alsoLive)
{
    session->pluginPedal().stampBeforeLoad (engine, editFile, alsoLive);
}

void DawComponent::refreshPluginPedal()
{
    dawcore::followHostedChange (*session);
}

void DawComponent::leavePluginGuard()
{
    session->pluginFilesWatch().forgetRecords();
    session->pluginPedal().leave();
}

void DawComponent::showNotice (const juce::String& text)
{
    session->pluginFilesWatch().notice (text);
}

void DawComponent::pluginFilesNotice (const juce::String& text)
{
    noticeText = text;
    noticeAt = juce::Time::getMillisecondCounter();
    repaint (0, 0, getWidth(), dawcomponent_guard_detail::noticeBandHeight);

    if (engineerPanel != nullptr)
        engineerPanel->midTurnStatus (text);
}
