#pragma once

#include "engine/model/PropertyStorage.h"

#include <atomic>
#include <memory>

namespace tracktion::engine { class Engine; }

namespace dawsession
{
    /** The engine's settings store. Every engine of the process that uses the same settings
        file reads and writes it through one shared properties-file object, so several open
        projects never overwrite each other's changes with stale copies. */
    class EngineSettings : public tracktion::engine::PropertyStorage
    {
    public:
        explicit EngineSettings (juce::String applicationName);
        ~EngineSettings() override;

        /** "Settings.xml" in QUORVEL_ENGINE_SETTINGS_DIR when that holds an absolute path
            (the folder is created), else in the engine's default settings folder. */
        juce::File settingsFile();

        /** The one open properties file for a settings file, opened when no store holds it. */
        static std::shared_ptr<juce::PropertiesFile> sharedFile (const juce::File&);

        juce::PropertiesFile& getPropertiesFile() override      { return *shared; }

        void setXmlProperty (tracktion::engine::SettingID, const juce::XmlElement&) override;
        void setPropertyItem (tracktion::engine::SettingID, juce::StringRef item, const juce::var&) override;
        void setXmlPropertyItem (tracktion::engine::SettingID, juce::StringRef item, const juce::XmlElement&) override;

        /** True while the owning window is in the background: its device set-up writes are
            dropped so they cannot overwrite the set-up the front window stored. */
        std::atomic<bool> inBackground { false };

        /** Whether a write of the setting is dropped in the background. */
        static bool isDeviceSetting (tracktion::engine::SettingID);

    private:
        std::shared_ptr<juce::PropertiesFile> shared;

        bool dropsWrite (tracktion::engine::SettingID) const;

        JUCE_DECLARE_NON_COPYABLE (EngineSettings)
    };

    /** Takes into the engine what other windows may have stored in the shared settings
        meanwhile: each control surface's MIDI input and output device, and the known
        plug-in list (rebuilt only when the stored one differs). */
    void rereadEngineSettings (tracktion::engine::Engine&);
}
