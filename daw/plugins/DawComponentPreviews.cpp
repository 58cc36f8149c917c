// The session window's plug-in pictures: the device view's picture callbacks, and taking a
// picture of an editor the program draws itself (the built-in synth's, the generic one of a
// plug-in without its own) on request, of the plug-in the session says may be pictured
// (daw/core/PluginPictures.h). A plug-in's own editor is never opened for one.
#include "daw/window/DawComponent.h"

#include "daw/core/PluginPictures.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/instruments/synthedit/VessomEditorView.h"
#include "daw/plugins/PluginPreviews.h"

#include "engine/model/AudioTrack.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/FourOscPlugin.h"

namespace te = tracktion::engine;

DawComponent::PreviewMount::PreviewMount (std::unique_ptr<juce::Component> editorToHold)
    : editor (std::move (editorToHold))
{
    setOpaque (true);

    if (editor != nullptr)
        addAndMakeVisible (*editor);
}

DawComponent::PreviewMount::~PreviewMount()
{
    if (editor != nullptr)
        removeChildComponent (editor.get());

    editor.reset();
}

void DawComponent::PreviewMount::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void DawComponent::dropPreviewMount()
{
    previewMount.reset();
    previewPlugin = nullptr;
}

void DawComponent::wirePreviewCallbacks (DeviceChainView& view)
{
    juce::WeakReference<DawComponent> self (this);

    view.pluginPreview = [] (const juce::String& key) { return dawpreview::getCached (key); };
    view.onRequestPreview = [self] (int index, const juce::String& key)
    {
        juce::MessageManager::callAsync ([self, index, key]
        {
            if (auto* window = self.get())
                window->requestPluginPreview (index, key);
        });
    };
    view.onRefreshPreview = [self] (int index, const juce::String& key)
    {
        dawpreview::forget (key);
        juce::MessageManager::callAsync ([self, index, key]
        {
            if (auto* window = self.get())
            {
                window->requestPluginPreview (index, key);

                if (window->deviceView != nullptr)
                    window->deviceView->scheduleRebuild();
            }
        });
    };
}

void DawComponent::requestPluginPreview (int index, const juce::String& key)
{
    if (dawpreview::getCached (key).isValid() || dawpreview::captureFailed (key) || previewMount != nullptr)
        return;

    auto* plugin = dawcore::pluginpictures::target (*session, focusedNode, index, key);

    if (plugin == nullptr || findEditorWindow (plugin) != nullptr)
        return;

    // Component editors are shot at once, at half scale, without being shown.
    auto finish = [this, &key] (juce::Component& editor)
    {
        auto picture = editor.createComponentSnapshot (editor.getLocalBounds(), false, 0.5f);

        if (! picture.isValid())
        {
            dawpreview::markFailed (key);
            return;
        }

        dawpreview::store (key, picture);

        if (deviceView != nullptr)
            deviceView->scheduleRebuild();
    };

    if (auto* synth = dynamic_cast<te::FourOscPlugin*> (plugin))
    {
        if (auto* track = channelById (focusedNode))
        {
            VessomEditorView editor (*track, *synth);
            finish (editor);
        }

        return;
    }

    auto* external = dynamic_cast<te::ExternalPlugin*> (plugin);
    auto* instance = external != nullptr ? external->getAudioPluginInstance() : nullptr;

    if (instance == nullptr)
        return;

    if (! external->hasEditor())
    {
        std::unique_ptr<juce::Component> editor;
        {
            te::PluginMarks::ScopedOnThisThread mark (*external);
            editor = std::make_unique<juce::GenericAudioProcessorEditor> (*instance);
        }
        finish (*editor);
        return;
    }

    // A plug-in's own editor is never opened inside the program for a picture: its UI code
    // (a GL view's timer, a licence dialog) would run unguarded in this process, and one that
    // crashes would take the program with it. Its box is drawn plain, with the hint to open
    // the editor; a picture taken before stays.
}
