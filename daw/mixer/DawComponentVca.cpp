// Making a VCA group from the selected tracks: created at once under the name the
// interpreter picks, the mixer brought forward and the new strip's name opened for editing.
#include "daw/window/DawComponent.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/core/VarObjects.h"
#include "daw/instruments/sampleredit/SimplerEditorView.h"
#include "daw/mixer/ChannelStrip.h"

namespace
{
    // Pixels left clear to the right of the new strip when the mixer scrolls to it.
    constexpr int vcaScrollInset = 8;
}

void DawComponent::promptCreateVca (const juce::StringArray& members)
{
    juce::Array<juce::var> ids;
    for (const auto& m : members)
        ids.add (m);

    // The command picks the name, and a non-empty name in its reply is what counts as success
    // here.
    const auto reply = invokeCommand (dawcmd::idForKey ("vca.create"), dawcore::objectOf ({ { "members", juce::var (ids) } }));
    const auto name = reply.getProperty ("name", {}).toString();

    // On failure the method leaves before any panel is closed, so the layout stays as it was and
    // only the status strip changes.
    if (name.isEmpty())
    {
        const auto error = reply.getProperty ("error", {}).toString();
        statusText = error.isNotEmpty() ? error : juce::String ("could not create the VCA");
        statusAt = juce::Time::getMillisecondCounter();
        repaint (0, 0, getWidth(), statusStripHeight);
        repaint();
        return;
    }

    // The panels that can fill the mixer band make way (the drum-rack editor stays).
    if (pianoRoll != nullptr || pianoRollClip != nullptr)
    {
        closePianoRoll();
        updateView();
    }

    if (stepGrid != nullptr || stepGridClip != nullptr)
    {
        closeStepGrid();
        updateView();
    }

    closeSamplerEditor();

    if (audioClipEditor != nullptr || audioClipEditorClip != nullptr)
    {
        closeAudioClipEditor();
        updateView();
    }

    if (dockOverlay != nullptr)
    {
        closeDeviceZoom();
        updateView();
    }

    if (! mixerShown)
    {
        mixerShown = true;
        // The toggle lights only if no bottom editor is still open, and dontSendNotification keeps
        // its listeners from reacting to this change.
        mixerToggle.setToggleState (! bottomEditorOpen(), juce::dontSendNotification);
        updateView();
    }

    // The rest runs from a later message, so the strips are looked up after the view updates
    // above. The name is captured by value because this call will have returned by then, and the
    // weak reference covers a window deleted in between.
    juce::MessageManager::callAsync ([weak = weakSelf, name]
    {
        auto* w = weak.get();

        if (w == nullptr)
            return;

        for (auto* strip : w->strips)
        {
            // If no strip has this key, the loop ends and nothing is scrolled or renamed.
            if (strip->key != "vca:" + name)
                continue;

            auto& view = w->mixerViewport;
            const auto shown = view.getViewArea();

            if (strip->getX() < shown.getX() || strip->getRight() > shown.getRight())
            {
                // Lines the strip's right edge up with the view's, plus the inset: a right edge at
                // 1000 in a view 600 wide gives 408, so 408 to 1008 is shown. Strips near the
                // start give a negative value, which becomes 0.
                const int x = strip->getRight() - view.getViewWidth() + vcaScrollInset;
                view.setViewPosition (x < 1 ? 0 : x, shown.getY());
            }

            strip->startRename();
            return;
        }
    });
}
