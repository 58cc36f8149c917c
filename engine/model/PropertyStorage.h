#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace tracktion::engine
{

/** The engine's own settings, by name. The names are the keys in the settings file. */
enum class SettingID
{
    audio_device_setup,
    audiosettings,
    defaultWaveDevice,
    defaultWaveInDevice,
    defaultMidiOutDevice,
    defaultMidiInDevice,
    externOscInputPort,
    midiout,
    mmc,
    retrospectiveRecord,
    knownPluginList64,
    wavein,
    midiin,
    lastClickTrackLevel,
    clickTrackMidiNoteBig,
    clickTrackMidiNoteSmall,
    clickTrackSampleBig,
    clickTrackSampleSmall,
    numThreadsForPluginScanning,
    renderRecentFilesList,
    grooveTemplates,
    controllerMappings
};

/** The key of a setting in the settings file. */
juce::String toString (SettingID);

/** Where an engine keeps its settings. The default keeps them in "Settings.xml" in the
    folder given by getAppPrefsFolder; a program overrides the parts it wants to place or
    filter differently. Items are per-name values under one setting (e.g. one per device). */
class PropertyStorage
{
public:
    explicit PropertyStorage (juce::String applicationName);
    virtual ~PropertyStorage();

    virtual juce::String getApplicationName() const      { return appName; }
    virtual juce::String getApplicationVersion() const   { return "1.0"; }

    /** The file all settings are kept in. */
    virtual juce::PropertiesFile& getPropertiesFile();
    virtual void flushSettingsToDisk();
    virtual void removeProperty (SettingID);

    virtual juce::var getProperty (SettingID, const juce::var& defaultValue = {});
    virtual void setProperty (SettingID, const juce::var&);
    virtual std::unique_ptr<juce::XmlElement> getXmlProperty (SettingID);
    virtual void setXmlProperty (SettingID, const juce::XmlElement&);

    virtual juce::var getPropertyItem (SettingID, juce::StringRef item, const juce::var& defaultValue = {});
    virtual void setPropertyItem (SettingID, juce::StringRef item, const juce::var&);
    virtual std::unique_ptr<juce::XmlElement> getXmlPropertyItem (SettingID, juce::StringRef item);
    virtual void setXmlPropertyItem (SettingID, juce::StringRef item, const juce::XmlElement&);

    /** Settings the engine does not name itself, by key. */
    virtual juce::var getCustomProperty (juce::StringRef key, const juce::var& defaultValue = {});
    virtual void setCustomProperty (juce::StringRef key, const juce::var&);

    /** The folder of the settings file: the application's name in the user's
        application-data folder, created when missing. */
    virtual juce::File getAppPrefsFolder();
    /** A folder for caches (thumbnails, proxies), created when missing. */
    virtual juce::File getAppCacheFolder();

    /** The key under which an item of a setting is kept. */
    static juce::String itemKey (SettingID, juce::StringRef item);

private:
    juce::String appName;
    std::unique_ptr<juce::PropertiesFile> defaultFile;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PropertyStorage)
};

} // namespace tracktion::engine
