/*
 * Sets up the managers that the edits of one engine share, and takes them down in a chosen order.
 * The constructor fills in missing hooks first, then builds from the storage upwards, ending with
 * the devices. The destructor starts with the devices and writes the settings once the managers it
 * resets are gone.
 */
#include "Engine.h"
#include "MidiLearnState.h"
#include "MidiLearnRouter.h"
#include "PluginManager.h"
#include "groove/GrooveTemplateManager.h"
#include "surfaces/ExternalControllerManager.h"
#include "projects/ProjectManager.h"
#include "../graph/AudioFileCache.h"
#include "../io/RecordingThumbnailManager.h"
#include "../io/MappedReadGuard.h"
#include "../devices/DeviceManager.h"
#include "engine/io/AudioFormats.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace tracktion::engine
{

// Holds a reference, so the storage must outlive this object; Engine ensures it by declaring its
// storage first, which destroys it last.
TemporaryFileManager::TemporaryFileManager (PropertyStorage& s) : storage (s) {}

juce::File TemporaryFileManager::getTempDirectory() const
{
    auto f = storage.getAppCacheFolder().getChildFile ("Temporary");
    f.createDirectory();
    return f;
}

juce::File TemporaryFileManager::getUniqueTempFile (const juce::String& prefix, const juce::String& suffix) const
{
    // The name is chosen but not reserved: until the caller creates the file, the same arguments
    // give the same name again. With "mix" and ".wav" the result is mix.wav, or mix2.wav if that
    // exists.
    return getTempDirectory().getNonexistentChildFile (prefix, suffix, false);
}

namespace engine_detail
{
    // Only ever counts up, so a deleted engine's number is not used again.
    static std::atomic<int> enginesMade { 0 };
    static constexpr int thumbnailsToKeep = 512;
}

Engine::Engine (std::unique_ptr<PropertyStorage> s, std::unique_ptr<UIBehaviour> ui, std::unique_ptr<EngineBehaviour> eb)
    : storage (std::move (s)), uiBehaviour (std::move (ui)), engineBehaviour (std::move (eb))
{
    // Null arguments are allowed and get defaults here, before the storage is dereferenced below.
    if (storage == nullptr)         storage = std::make_unique<PropertyStorage> ("Quorvel");
    if (uiBehaviour == nullptr)     uiBehaviour = std::make_unique<UIBehaviour>();
    if (engineBehaviour == nullptr) engineBehaviour = std::make_unique<EngineBehaviour>();

    instanceNumber = ++engine_detail::enginesMade;
    temporaryFileManager = std::make_unique<TemporaryFileManager> (*storage);
    backgroundJobs = std::make_unique<BackgroundJobManager>();
    audioFormatManager = std::make_unique<juce::AudioFormatManager>();
    registerAudioFormats (*audioFormatManager);
    audioFileCache = std::make_unique<AudioFileCache> (*audioFormatManager);
    // Keeps the SIGBUS guard of mapped reads in front of handlers installed after it.
    guardedReadRefresher = std::make_unique<mapped_read_guard::Refresher>();
    // Enough thumbnails for every audio clip a large edit shows at once.
    audioThumbnailCache = std::make_unique<juce::AudioThumbnailCache> (engine_detail::thumbnailsToKeep);
    // From here on managers receive the engine while it is still being built. A getter for a
    // manager made further down would dereference a null pointer, so keep each one after those its
    // constructor uses.
    recordingThumbnailManager = std::make_unique<RecordingThumbnailManager> (*this);
    midiLearnState = std::make_unique<MidiLearnState> (*this);
    midiLearnRouter = std::make_unique<MidiLearnRouter> (*this);
    pluginManager = std::make_unique<PluginManager> (*this);
    grooveTemplateManager = std::make_unique<GrooveTemplateManager> (*this);
    externalControllerManager = std::make_unique<ExternalControllerManager> (*this);
    projectManager = std::make_unique<ProjectManager> (*this);
    deviceManager = std::make_unique<DeviceManager> (*this);
}

Engine::Engine (const juce::String& applicationName)
    : Engine (std::make_unique<PropertyStorage> (applicationName), nullptr, nullptr)
{}

Engine::~Engine()
{
    // Closes the audio device before anything its callback reaches goes away.
    deviceManager.reset();
    externalControllerManager.reset();
    projectManager.reset();
    grooveTemplateManager.reset();
    pluginManager.reset();
    midiLearnRouter.reset();
    midiLearnState.reset();
    // Comes after the resets so that settings the managers store while closing are written too.
    storage->flushSettingsToDisk();
}

} // namespace tracktion::engine
