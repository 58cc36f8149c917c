#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <string>

namespace qtest
{
    /** Points HOME, the XDG folders and every QUORVEL_* path variable at a fresh
        temporary folder for its lifetime, then puts the old values back and removes
        the folder. Nothing a test does can reach the real home. */
    class ScopedTempHome
    {
    public:
        ScopedTempHome();
        ~ScopedTempHome();

        const juce::File& home() const { return root; }

        /** The variables set, for passing on to a child process. */
        const std::map<std::string, std::string>& variables() const { return vars; }

        /** The path variables this class sets, besides HOME and the XDG folders. */
        static juce::StringArray quorvelPathVariables();

    private:
        juce::File root;
        std::map<std::string, std::string> vars;
        std::map<std::string, std::optional<std::string>> saved;

        void set (const std::string& name, const std::string& value);

        JUCE_DECLARE_NON_COPYABLE (ScopedTempHome)
    };

    /** Makes a new empty folder in the system's temporary folder. */
    juce::File makeTempFolder (const juce::String& prefix);
}
