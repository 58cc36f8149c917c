#include "PluginScanChild.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

namespace tracktion::engine::pluginscan
{

namespace
{
    /** Serves the host's requests: each message is a "SCAN" element with the format name
        and the file or identifier to scan; the answer is a "FOUND" element holding the
        plug-in descriptions, or an "error" attribute. */
    class ScanWorker final : public juce::ChildProcessWorker
    {
    public:
        ScanWorker()
        {
            formats.addDefaultFormats();
        }

        void handleMessageFromCoordinator (const juce::MemoryBlock& mb) override
        {
            auto request = juce::parseXML (mb.toString());
            juce::XmlElement reply ("FOUND");

            if (request == nullptr || ! request->hasTagName ("SCAN"))
            {
                reply.setAttribute ("error", "bad request");
            }
            else
            {
                auto formatName = request->getStringAttribute ("format");
                auto identifier = request->getStringAttribute ("file");
                reply.setAttribute ("file", identifier);

                if (auto* format = findFormat (formatName))
                {
                    juce::OwnedArray<juce::PluginDescription> found;
                    format->findAllTypesForFile (found, identifier);

                    for (auto* d : found)
                        reply.addChildElement (d->createXml().release());
                }
                else
                {
                    reply.setAttribute ("error", "unknown format: " + formatName);
                }
            }

            sendMessageToCoordinator (asBlock (reply));
        }

        void handleConnectionLost() override
        {
            juce::JUCEApplicationBase::quit();
        }

    private:
        juce::AudioPluginFormat* findFormat (const juce::String& name)
        {
            for (auto* f : formats.getFormats())
                if (f->getName() == name)
                    return f;

            return nullptr;
        }

        static juce::MemoryBlock asBlock (const juce::XmlElement& xml)
        {
            auto text = xml.toString (juce::XmlElement::TextFormat().singleLine());
            return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
        }

        juce::AudioPluginFormatManager formats;
    };

    std::unique_ptr<ScanWorker>& worker()
    {
        // Lives for the whole scanner process, which does nothing else.
        static std::unique_ptr<ScanWorker> w;
        return w;
    }
}

bool isChildCommandLine (const juce::String& commandLine)
{
    return commandLine.contains (juce::String ("--") + childCommandLineId + ":");
}

bool startChild (const juce::String& commandLine)
{
    if (! isChildCommandLine (commandLine))
        return false;

    auto w = std::make_unique<ScanWorker>();

    if (! w->initialiseFromCommandLine (commandLine, childCommandLineId, 20000))
        return false;

    worker() = std::move (w);
    return true;
}

} // namespace tracktion::engine::pluginscan
