#pragma once

#include "EngineBehaviour.h"
#include "PropertyStorage.h"
#include "UIBehaviour.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

namespace juce { class AudioThumbnailCache; }

namespace tracktion::engine
{
class PluginManager;
class GrooveTemplateManager;
class MidiLearnState;
class MidiLearnRouter;
class ExternalControllerManager;
class ProjectManager;
class AudioFileCache;
class RecordingThumbnailManager;
class DeviceManager;
class Edit;
namespace mapped_read_guard { class Refresher; }

/** The engine's temporary folder, where edits keep their freeze renders and other
    files that can be made again. */
class TemporaryFileManager
{
public:
    explicit TemporaryFileManager (PropertyStorage&);

    /** The folder, created when missing. */
    juce::File getTempDirectory() const;
    /** A unique, not yet existing file in the folder. */
    juce::File getUniqueTempFile (const juce::String& prefix, const juce::String& suffix) const;

private:
    PropertyStorage& storage;
};

/** Counts the long jobs (renders, proxies, analysis) that run in the background. */
class BackgroundJobManager
{
public:
    int getNumJobs() const noexcept     { return running.load(); }
    /** Keeps the count raised for its lifetime. */
    struct ScopedJob
    {
        explicit ScopedJob (BackgroundJobManager& m) : manager (m) { ++manager.running; }
        ~ScopedJob() { --manager.running; }
        BackgroundJobManager& manager;
    };

private:
    std::atomic<int> running { 0 };
};

/** One engine: its settings, its interface and policy hooks, and the managers every edit
    of it shares. Several engines can live in one process; nothing here is global. */
class Engine
{
public:
    Engine (std::unique_ptr<PropertyStorage>, std::unique_ptr<UIBehaviour>, std::unique_ptr<EngineBehaviour>);
    /** An engine with the default storage (application name given) and hooks. */
    explicit Engine (const juce::String& applicationName);
    ~Engine();

    PropertyStorage& getPropertyStorage() const noexcept    { return *storage; }
    UIBehaviour& getUIBehaviour() const noexcept            { return *uiBehaviour; }
    EngineBehaviour& getEngineBehaviour() const noexcept    { return *engineBehaviour; }

    PluginManager& getPluginManager() const noexcept        { return *pluginManager; }
    GrooveTemplateManager& getGrooveTemplateManager() const noexcept { return *grooveTemplateManager; }
    TemporaryFileManager& getTemporaryFileManager() const noexcept { return *temporaryFileManager; }
    BackgroundJobManager& getBackgroundJobs() const noexcept { return *backgroundJobs; }
    MidiLearnState& getMidiLearnState() const noexcept      { return *midiLearnState; }
    /** Carries the MIDI inputs' control changes to MIDI learn and the edits' mappings. */
    MidiLearnRouter& getMidiLearnRouter() const noexcept    { return *midiLearnRouter; }
    /** The control surfaces and the hooks through which their events pass. */
    ExternalControllerManager& getExternalControllerManager() const noexcept { return *externalControllerManager; }
    /** The projects (libraries) this engine knows. */
    ProjectManager& getProjectManager() const noexcept      { return *projectManager; }
    juce::AudioFormatManager& getAudioFormatManager() const noexcept { return *audioFormatManager; }
    /** Decoded source audio for the render graph, and its count of failed reads. */
    AudioFileCache& getAudioFileCache() const noexcept      { return *audioFileCache; }
    /** The peaks of audio files read for drawing, kept for files shown again. */
    juce::AudioThumbnailCache& getAudioThumbnailCache() const noexcept { return *audioThumbnailCache; }
    /** The peaks of the files being recorded. */
    RecordingThumbnailManager& getRecordingThumbnailManager() const noexcept { return *recordingThumbnailManager; }
    /** The audio and MIDI devices; nothing is opened until its initialise() is called. */
    DeviceManager& getDeviceManager() const noexcept        { return *deviceManager; }

    /** The edits of this engine that exist now, in the order they were made (message
        thread; each edit adds itself when made and leaves when deleted). */
    juce::Array<Edit*>& getActiveEdits() noexcept           { return activeEdits; }

    /** Which engine of the process this is (1 for the first made); for logs. */
    int getInstanceNumber() const noexcept                  { return instanceNumber; }

private:
    std::unique_ptr<PropertyStorage> storage;
    std::unique_ptr<UIBehaviour> uiBehaviour;
    std::unique_ptr<EngineBehaviour> engineBehaviour;
    std::unique_ptr<TemporaryFileManager> temporaryFileManager;
    std::unique_ptr<BackgroundJobManager> backgroundJobs;
    std::unique_ptr<juce::AudioFormatManager> audioFormatManager;
    std::unique_ptr<AudioFileCache> audioFileCache;
    std::unique_ptr<mapped_read_guard::Refresher> guardedReadRefresher;
    std::unique_ptr<juce::AudioThumbnailCache> audioThumbnailCache;
    std::unique_ptr<RecordingThumbnailManager> recordingThumbnailManager;
    std::unique_ptr<MidiLearnState> midiLearnState;
    std::unique_ptr<MidiLearnRouter> midiLearnRouter;
    std::unique_ptr<PluginManager> pluginManager;
    std::unique_ptr<GrooveTemplateManager> grooveTemplateManager;
    std::unique_ptr<ExternalControllerManager> externalControllerManager;
    std::unique_ptr<ProjectManager> projectManager;
    std::unique_ptr<DeviceManager> deviceManager;
    juce::Array<Edit*> activeEdits;
    int instanceNumber = 0;

    JUCE_DECLARE_NON_COPYABLE (Engine)
};

} // namespace tracktion::engine
