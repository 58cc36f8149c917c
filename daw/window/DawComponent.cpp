#include "DawComponent.h"
#include "daw/look/TimerPace.h"
#include "daw/instruments/drumedit/DrumRackView.h"
#include "daw/instruments/sampleredit/SimplerEditorView.h"
#include "daw/noteeditors/PianoRollView.h"
#include "daw/noteeditors/StepGridView.h"

#include "daw/app/Prefs.h"
#include "daw/core/project/Opening.h"
#include "daw/mixer/ChannelStrip.h"
#include "daw/app/Splash.h"
#include "daw/look/PelPalette.h"
#include "daw/remote/McpServer.h"
#include "daw/remote/OscBridge.h"
#include "daw/session/DawHealing.h"
#include "daw/session/DawLauncherDeck.h"
#include "daw/session/DawOpenReports.h"
#include "daw/session/DawSessionDevices.h"
#include "daw/session/DawArp.h"
#include "daw/session/DawSamplerTimer.h"
#include "daw/session/DawEngineBehaviour.h"
#include "daw/session/DawNativeNodes.h"
#include "daw/session/DawUIBehaviour.h"
#include "daw/session/EngineSettings.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/clipeditor/AudioClipView.h"
#include "daw/transport/TransportBar.h"
#include "daw/window/EditWatcher.h"
#include "daw/agent/panel/ReferenceCard.h"
#include "daw/window/ImportReportCard.h"
#include "daw/content/FileBrowserPanel.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "engine/devices/DeviceManager.h"
#include "engine/playback/TransportControl.h"
#include "engine/model/surfaces/ExternalControllerManager.h"
#include "engine/playback/TransportControl.h"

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
    : // Braces: the settings store, the interface hooks and the policy object are made
      // in this order, and the engine owns them from here on.
      engine { std::make_unique<dawsession::EngineSettings> ("Quorvel"),
               std::make_unique<dawsession::DawUIBehaviour>(),
               std::make_unique<dawsession::DawEngineBehaviour>() }
{
    // The weak-reference anchor exists before anything can post to the window.
    weakSelf = this;
    midiInBlink.wake = &sessionWake;
    shareChainsWithSession();

    projectFolder = folder;
    projectDir = folder;
    scratch = dawsession::folderIsNotAProject (folder);
    folderLooksEmpty = dawcomponent_detail::looksEmpty (folder);

    // The engine must know the workstation's plug-in types before any edit loads.
    dawsession::registerNativeNodes (engine);
    dawsession::silenceEngineClick (engine);
    openDevices();

    qsplash::setStatus ("Loading session", 3);
    editFile = folder.getChildFile ("session.tracktionedit");

    // The session's opening: the lock, recovery, rescue, library, the edit itself and every
    // model step that takes it up (daw/core/project/OpeningTakeUp.cpp).
    openEdit();

    wireSurfaceStrips();
    session->attachSurfaces (false);
    frontProject = this;

    laneLayout.gridOriginS = std::max (0.0, (double) edit->state.getProperty (storedids::gridOrigin, 0.0));
    edit->getTransport().ensureContextAllocated();

    qsplash::setStatus ("Preparing workspace", 4);

    setLookAndFeel (&lookAndFeel);
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    // The panels, in the order the layout stacks them.
    bindDeviceHosts();
    makeDeviceView();
    makeViewToggles();
    makeTopBarControls();
    makeEngineerPanel();
    makeReferenceCard();
    makeBrowser();
    makeMixerArea();
    makeSplitters();

    readViewFromEdit();
    buildTrackUI();
    refreshEditPicker();
    refreshLibraryBrowser();

    setUpCommandKeys();
    session->surfaceFocus().start();

    wireComputerKeyboard();

    setWantsKeyboardFocus (true);
    editWatcher = std::make_unique<EditWatcher>();
    editWatcher->watch (edit->state);
    editWatcher->onChange = [this]
    {
        // The edit changed: the brain's picture of it is owed, after a quiet time.
        markSnapshotOwed (true);
    };
    editWatcher->onProperty = [this, weak = weakSelf] (const juce::Identifier& property)
    {
        // A plug-in switched its processing: editors of plug-ins that went close, now and
        // once the change that made them go has finished.
        if (property.toString() != "process")
            return;

        closePluginEditorIfOrphaned();
        juce::MessageManager::callAsync ([weak]
        {
            if (auto* window = weak.get())
                window->closePluginEditorIfOrphaned();
        });
    };

    sessionPace.runFast();
    // The resting timers beat with this window's display frames.
    RestingBeat::anchorTo (*this);
    addMouseListener (&sessionWake, true);
    setSize (1480, 880);
    armScriptedRuns();

    // The opening's end, once the views have read the edit: what loading, healing and the
    // views stamped is no change of the user's nor theirs to undo, the import report is shown
    // and the load settles a turn later (settleLoad).
    dawcore::opening::finish (*session);
}

void dawwindow::WorkerThread::run()
{
    while (! threadShouldExit())
        wake.wait (100);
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
