/*
 * Keeps settings as text in one XML properties file, which is opened on first use and reached
 * through getPropertiesFile. A setting's key is its enum name, an item's key adds an underscore
 * and the item's name, and a custom key is used as given, so all of them share one flat key space.
 * Plain values pass through settingsValueToStore when written and settingsValueFromStore when
 * read, while XML values are stored as text and parsed again on reading. Changes reach the disk
 * after a delay, on flushSettingsToDisk or on destruction.
 */
#include "PropertyStorage.h"
#include "../io/SafeParse.h"
#include "../io/XmlWriter.h"

namespace tracktion::engine
{

// These strings are the keys of values already on users' disks: changing one leaves the old value
// unread under its former key.
juce::String toString (SettingID s)
{
    switch (s)
    {
        case SettingID::audio_device_setup:          return "audio_device_setup";
        case SettingID::audiosettings:               return "audiosettings";
        case SettingID::defaultWaveDevice:           return "defaultWaveDevice";
        case SettingID::defaultWaveInDevice:         return "defaultWaveInDevice";
        case SettingID::defaultMidiOutDevice:        return "defaultMidiOutDevice";
        case SettingID::defaultMidiInDevice:         return "defaultMidiInDevice";
        case SettingID::externOscInputPort:          return "externOscInputPort";
        case SettingID::midiout:                     return "midiout";
        case SettingID::mmc:                         return "mmc";
        case SettingID::retrospectiveRecord:         return "retrospectiveRecord";
        case SettingID::knownPluginList64:           return "knownPluginList64";
        case SettingID::wavein:                      return "wavein";
        case SettingID::midiin:                      return "midiin";
        case SettingID::lastClickTrackLevel:         return "lastClickTrackLevel";
        case SettingID::clickTrackMidiNoteBig:       return "clickTrackMidiNoteBig";
        case SettingID::clickTrackMidiNoteSmall:     return "clickTrackMidiNoteSmall";
        case SettingID::clickTrackSampleBig:         return "clickTrackSampleBig";
        case SettingID::clickTrackSampleSmall:       return "clickTrackSampleSmall";
        case SettingID::numThreadsForPluginScanning: return "numThreadsForPluginScanning";
        case SettingID::renderRecentFilesList:       return "renderRecentFilesList";
        case SettingID::grooveTemplates:             return "grooveTemplates";
        case SettingID::controllerMappings:          return "controllerMappings";
    }
    return {};
}

namespace
{
    // As PropertySet's own XML values, through the guarded reader and the one XML writer.
    std::unique_ptr<juce::XmlElement> storedXml (juce::PropertiesFile& file, const juce::String& key)
    {
        return safeParseXml (settingsValueFromStore (file.getValue (key)));
    }

    void storeXml (juce::PropertiesFile& file, const juce::String& key, const juce::XmlElement& xml)
    {
        // The caller's element is const and stays untouched, as the writer is given a deep copy.
        juce::XmlElement copy (xml);
        file.setValue (key, xml::toString (copy, juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    }
}

PropertyStorage::PropertyStorage (juce::String name) : appName (std::move (name)) {}
PropertyStorage::~PropertyStorage()
{
    // Covers only the file opened by the default getPropertiesFile; a subclass that supplies its
    // own file has to see to saving it.
    if (defaultFile != nullptr)
        defaultFile->saveIfNeeded();
}

// Later calls return the same object, so the folder that getAppPrefsFolder gives at the first
// access stays in use for the lifetime of this storage.
juce::PropertiesFile& PropertyStorage::getPropertiesFile()
{
    if (defaultFile == nullptr)
    {
        juce::PropertiesFile::Options o;
        o.storageFormat = juce::PropertiesFile::storeAsXML;
        // Each change restarts this 2000 ms countdown, so a burst of setValue calls ends in a
        // single write.
        o.millisecondsBeforeSaving = 2000;
        const auto file = getAppPrefsFolder().getChildFile ("Settings.xml");

        // This must come before the PropertiesFile is made: its constructor loads the file at
        // once, and a later save replaces what is on disk.
        keepAsideIfRefused (file);
        defaultFile = std::make_unique<juce::PropertiesFile> (file, o);
    }
    return *defaultFile;
}

void PropertyStorage::flushSettingsToDisk()             { getPropertiesFile().saveIfNeeded(); }
void PropertyStorage::removeProperty (SettingID s)      { getPropertiesFile().removeValue (toString (s)); }

juce::var PropertyStorage::getProperty (SettingID s, const juce::var& def)
{
    // The default is turned into text and takes the same path as a stored value, whereas
    // getPropertyItem returns its default untouched.
    return settingsValueFromStore (getPropertiesFile().getValue (toString (s), def.toString()));
}

void PropertyStorage::setProperty (SettingID s, const juce::var& v)
{
    // Only the text of the value is kept, not its var type: true goes into the store as "1".
    getPropertiesFile().setValue (toString (s), settingsValueToStore (v.toString()));
}

std::unique_ptr<juce::XmlElement> PropertyStorage::getXmlProperty (SettingID s)
{
    return storedXml (getPropertiesFile(), toString (s));
}

void PropertyStorage::setXmlProperty (SettingID s, const juce::XmlElement& xml)
{
    storeXml (getPropertiesFile(), toString (s), xml);
}

juce::String PropertyStorage::itemKey (SettingID s, juce::StringRef item)
{
    // For example, midiin with the item "Keys" gives "midiin_Keys".
    return toString (s) + "_" + juce::String (item);
}

juce::var PropertyStorage::getPropertyItem (SettingID s, juce::StringRef item, const juce::var& def)
{
    auto& f = getPropertiesFile();
    auto key = itemKey (s, item);
    // Asking containsKey first tells a stored empty value from a missing one: only a missing key
    // gives def, with its original type.
    return f.containsKey (key) ? juce::var (settingsValueFromStore (f.getValue (key))) : def;
}

void PropertyStorage::setPropertyItem (SettingID s, juce::StringRef item, const juce::var& v)
{
    getPropertiesFile().setValue (itemKey (s, item), settingsValueToStore (v.toString()));
}

std::unique_ptr<juce::XmlElement> PropertyStorage::getXmlPropertyItem (SettingID s, juce::StringRef item)
{
    return storedXml (getPropertiesFile(), itemKey (s, item));
}

void PropertyStorage::setXmlPropertyItem (SettingID s, juce::StringRef item, const juce::XmlElement& xml)
{
    storeXml (getPropertiesFile(), itemKey (s, item), xml);
}

// The key gets no prefix, so one that equals a setting's name or an item's full key reads that
// very value.
juce::var PropertyStorage::getCustomProperty (juce::StringRef key, const juce::var& def)
{
    auto& f = getPropertiesFile();
    return f.containsKey (key) ? juce::var (settingsValueFromStore (f.getValue (key))) : def;
}

void PropertyStorage::setCustomProperty (juce::StringRef key, const juce::var& v)
{
    getPropertiesFile().setValue (key, settingsValueToStore (v.toString()));
}

juce::File PropertyStorage::getAppPrefsFolder()
{
    // Without a name the settings would land loose in the user's data folder.
    auto name = getApplicationName().isNotEmpty() ? getApplicationName() : juce::String ("QuorvelEngine");
    // Characters that file names may not hold are removed, so the name stays a single folder
    // level: "A/B" becomes "AB".
    auto f = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                 .getChildFile (juce::File::createLegalFileName (name));
    f.createDirectory();
    return f;
}

juce::File PropertyStorage::getAppCacheFolder()
{
    // Built on the virtual getAppPrefsFolder, so a subclass that moves the settings folder moves
    // the cache with it.
    auto f = getAppPrefsFolder().getChildFile ("Cache");
    f.createDirectory();
    return f;
}

} // namespace tracktion::engine
