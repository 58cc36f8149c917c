#include "daw/window/DawComponent.h"

#include "daw/app/StoredIds.h"
#include "daw/instruments/ArpPlugin.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/instruments/arpedit/ArpEditorView.h"
#include "daw/instruments/synthedit/VessomEditorView.h"
#include "daw/look/PelPalette.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackType.h"
#include "engine/plugins/FourOscPlugin.h"
#include "engine/plugins/SamplerPlugin.h"

namespace te = tracktion::engine;

namespace
{
    /** An editor's document window: the close button runs the window's closing function. */
    class InstrumentEditorDocumentWindow : public juce::DocumentWindow
    {
    public:
        explicit InstrumentEditorDocumentWindow (const juce::String& title)
            : juce::DocumentWindow (title, PelPalette::bg, juce::DocumentWindow::closeButton, true)
        {
        }

        void closeButtonPressed() override
        {
            if (onClose)
                onClose();
        }

        std::function<void()> onClose;
    };

    /** A rack instance whose rack type is marked as a drum rack. */
    bool editorWindowIsDrumRack (te::Plugin* plugin)
    {
        if (auto* rack = dynamic_cast<te::RackInstance*> (plugin))
            if (auto type = rack->getRackType())
                return (bool) type->state.getProperty (storedids::drumRack, false);
        return false;
    }
}

std::function<void()> DawComponent::showEditorWindow (const juce::String& title, juce::Component* content, te::Plugin* plugin,
                                                      const juce::String& previewKey, bool nativeView, bool followsPlugin,
                                                      int width, int height, juce::AudioProcessor* instance)
{
    juce::ignoreUnused (nativeView);
    auto record = std::make_unique<EditorWindow>();
    record->id = ++nextEditorId;
    record->plugin = plugin;
    record->processor = instance;
    record->hosted = followsPlugin;
    record->name = previewKey;
    record->ownEditor = true;

    auto id = record->id;
    juce::Component::SafePointer<DawComponent> self (this);
    auto close = [self, id]
    {
        juce::MessageManager::callAsync ([self, id]
        {
            if (self == nullptr)
                return;

            auto& windows = self->editorWindows;
            windows.erase (std::remove_if (windows.begin(), windows.end(),
                                           [id] (const std::unique_ptr<EditorWindow>& r) { return r->id == id; }),
                           windows.end());
        });
    };

    auto window = std::make_unique<InstrumentEditorDocumentWindow> (title);
    window->onClose = close;
    window->setUsingNativeTitleBar (true);
    window->setContentOwned (content, true);
    window->centreWithSize (width, height);

    auto open = (int) std::count_if (editorWindows.begin(), editorWindows.end(),
                                     [] (const std::unique_ptr<EditorWindow>& r) { return r->window != nullptr; });
    if (open > 0)
        window->setTopLeftPosition (window->getPosition() + juce::Point<int> (28 * open, 28 * open));

    window->setVisible (true);
    window->toFront (true);

    record->window = std::move (window);
    editorWindows.push_back (std::move (record));
    return close;
}

void DawComponent::openPluginEditor (te::AudioTrack* track, int index)
{
    if (track == nullptr || ! juce::isPositiveAndBelow (index, track->pluginList.size()))
        return;

    auto* plugin = track->pluginList[index];

    if (auto* open = findEditorWindow (plugin))
    {
        open->window->toFront (true);
        return;
    }

    if (auto* arp = dynamic_cast<te::ArpPlugin*> (plugin))
    {
        auto* view = new ArpEditorView (*track, *arp);
        view->closeCallback = showEditorWindow (juce::String::fromUTF8 ("ARPEGGIATOR \xc2\xb7 MIDI FX"), view, plugin, {}, false,
                                                false, view->getWidth(), view->getHeight(), nullptr);
    }
    else if (auto* sampler = dynamic_cast<te::SimplerPlugin*> (plugin))
    {
        openSimplerEditor (track, sampler, -1);
    }
    else if (dynamic_cast<te::SamplerPlugin*> (plugin) != nullptr || editorWindowIsDrumRack (plugin))
    {
        // The kit's panel toggles: asked again for the same track, it closes.
        if (drumRackEditor != nullptr && drumRackEditorTrackId == track->itemID.toString())
            closeDrumRack();
        else
            openDrumRack (*track);
    }
    else if (auto* synth = dynamic_cast<te::FourOscPlugin*> (plugin))
    {
        auto* view = new VessomEditorView (*track, *synth);
        view->closeWindow = showEditorWindow (juce::String::fromUTF8 ("VESSOM \xc2\xb7 4OSC"), view, plugin, "Synth (4OSC)", false,
                                              false, view->getWidth(), view->getHeight(), nullptr);
    }
}
