#include "DawComponent.h"

#include "daw/app/Prefs.h"
#include "daw/app/Splash.h"
#include "daw/look/PelPalette.h"
#include "daw/session/DawArp.h"
#include "daw/session/DawEngineBehaviour.h"
#include "daw/session/DawNativeNodes.h"
#include "daw/session/DawUIBehaviour.h"
#include "daw/session/EngineSettings.h"
#include "daw/timeline/ArrangeView.h"
#include "engine/devices/DeviceManager.h"
#include "engine/model/surfaces/ExternalControllerManager.h"

DawComponent* DawComponent::frontProject = nullptr;
int DawComponent::workerJoinMs = 15000;

std::vector<DawComponent*>& DawComponent::abandoned()
{
    static std::vector<DawComponent*> list;
    return list;
}

namespace dawcomponent_detail
{
    /** True when the folder lists no entry whose name does not start with ".". */
    bool looksEmpty (const juce::File& folder)
    {
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            if (! entry.getFile().getFileName().startsWith ("."))
                return false;

        return true;
    }
}

DawComponent::DawComponent (juce::File folder)
    : windowId (juce::Uuid().toString()),
      // Braces: the settings store, the interface hooks and the policy object are made
      // in this order, and the engine owns them from here on.
      engine { std::make_unique<dawsession::EngineSettings> ("Quorvel"),
               std::make_unique<dawsession::DawUIBehaviour>(),
               std::make_unique<dawsession::DawEngineBehaviour>() }
{
    // The engine must know the workstation's plug-in types before any edit loads.
    dawsession::registerNativeNodes (engine);
    dawsession::silenceEngineClick (engine);
    openDevices();

    projectFolder = folder;
    projectDir = folder;
    folderLooksEmpty = dawcomponent_detail::looksEmpty (folder);

    qsplash::setStatus ("Loading session", 3);
    editFile = folder.getChildFile ("session.tracktionedit");
    openEdit();

    qsplash::setStatus ("Preparing workspace", 4);
    finishOpening();
    frontProject = this;
    buildArrangeView();

    for (auto* toggle : { &browserToggle, &chatToggle, &mixerToggle, &dockToggle })
    {
        toggle->setToggleState (true, juce::dontSendNotification);
        addAndMakeVisible (*toggle);
    }

    browserToggle.setTooltip ("Browser");
    chatToggle.setTooltip ("Chat");
    mixerToggle.setTooltip ("Mixer");
    dockToggle.setTooltip ("Dock");
    launcherToggle.setTooltip ("Clip launcher (docked beside the arrangement)");
    launcherToggle.setToggleState (launcherShown, juce::dontSendNotification);
    addAndMakeVisible (launcherToggle);

    browserToggle.onClick  = [this] { browserShown = browserToggle.getToggleState(); resized(); };
    chatToggle.onClick     = [this] { chatShown = chatToggle.getToggleState(); resized(); };
    mixerToggle.onClick    = [this] { mixerShown = mixerToggle.getToggleState(); resized(); };
    dockToggle.onClick     = [this] { dockShown = dockToggle.getToggleState(); resized(); };
    launcherToggle.onClick = [this] { launcherShown = launcherToggle.getToggleState(); resized(); };

    projectPicker.setTitle ("Project");
    projectPicker.setColour (juce::ComboBox::backgroundColourId, PelPalette::lcd);
    projectPicker.setColour (juce::ComboBox::textColourId, PelPalette::accent);
    projectPicker.onChange = [this] { pickerChanged(); };
    addAndMakeVisible (projectPicker);

    setUpCommandKeys();
    installBrainEntry();
    startTimerHz (30);
    setSize (1480, 880);
}

DawComponent::~DawComponent()
{
    stopTimer();
    rescuesave::remove (this);
    engine.getDeviceManager().deviceManager.removeChangeListener (this);
    waveInputWatch.reset();

    if (frontProject == this)
        frontProject = nullptr;

    // The workers are joined first (an errand blocked on the brain ends once the client
    // gives up its waits); one still inside the window would run on freed memory.
    if (! stopWorkers (workerJoinMs))
        exitUnderStuckWorker (runThread.isThreadRunning() ? "agent" : "export");

    brain.abortWaits = false;

    releaseLock();
    fileOperations.reset();

    // The views read the edit: they go before it.
    arrangeView.reset();

    // The control surfaces were pointed at the edit when it opened.
    if (edit != nullptr)
        engine.getExternalControllerManager().detachFromEdit (edit.get());

    edit.reset();
}

void DawComponent::WorkerThread::run()
{
    while (! threadShouldExit())
        wake.wait (100);
}

void DawComponent::paint (juce::Graphics& g)
{
    g.fillAll (PelPalette::bg);
    g.setColour (PelPalette::textFaint);
    g.setFont (13.0f);
    g.drawText (statusText, getLocalBounds().removeFromBottom (24).reduced (8, 0),
                juce::Justification::centredLeft, true);
}

void DawComponent::resized()
{
    auto top = getLocalBounds().removeFromTop (32).reduced (4);
    projectPicker.setBounds (top.removeFromLeft (220));
    top.removeFromLeft (8);

    for (auto* toggle : { &browserToggle, &chatToggle, &mixerToggle, &dockToggle, &launcherToggle })
        toggle->setBounds (top.removeFromLeft (90));
}

void DawComponent::timerCallback()
{
    if (armed && isScratch() && edit != nullptr && edit->hasChangedSinceSaved())
        becomeProject ("the edit changed");

    tickEditSnapshot();
    tickBrainLink();
    tickErrandStarts();

    if (edit != nullptr)
        dawsession::handTempoToArps (*edit);
}

void DawComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
}

void DawComponent::refreshProjectPicker (const juce::StringArray& names, const juce::StringArray& paths, int current)
{
    projectPicker.clear (juce::dontSendNotification);
    pickerPaths = paths;
    pickerNames = names;
    pickerCurrent = current;

    for (int i = 0; i < names.size(); ++i)
        projectPicker.addItem (names[i], i + 1);

    projectPicker.addSeparator();
    projectPicker.addItem (juce::String::fromUTF8 ("+ Open Project\xe2\x80\xa6"), 9998);
    projectPicker.setSelectedId (current + 1, juce::dontSendNotification);
}

void DawComponent::pickerChanged()
{
    const auto id = projectPicker.getSelectedId();

    if (id == 9998)
    {
        if (onOpenFolderChooser != nullptr)
            onOpenFolderChooser();
    }
    else if (id >= 1 && id <= pickerPaths.size())
    {
        if (onOpenProject != nullptr)
            onOpenProject (pickerPaths[id - 1]);
    }
}
