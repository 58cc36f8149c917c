#include "PluginScanChild.h"
#include "PluginManager.h"
#include "../io/OutsideText.h"
#include "../io/SafeParse.h"
#include "../io/XmlWriter.h"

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
            // Only VST3 files are scanned out of process. The LV2 format, made here for
            // nothing, would read every bundle on the disk at each start and write its own
            // bundles into the temporary folder, where they stay when the host ends this
            // process by force.
            formats.addFormat (new juce::VST3PluginFormat());
        }

        void handleMessageFromCoordinator (const juce::MemoryBlock& mb) override
        {
            // Plug-in code is loaded on the message thread, as in the host; this thread
            // only carries the messages.
            struct Job { ScanWorker* worker; juce::String request; };
            Job job { this, tracktion::engine::textFromOutside (mb) };

            juce::MessageManager::getInstance()->callFunctionOnMessageThread ([] (void* context) -> void*
            {
                auto* j = static_cast<Job*> (context);
                j->worker->serve (j->request);
                return nullptr;
            }, &job);
        }

        void serve (const juce::String& requestText)
        {
            auto request = tracktion::engine::safeParseXml (requestText);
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

                if (auto* format = PluginManager::findFormat (formats, formatName))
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

            sendMessageToCoordinator (asMessage (reply));
        }

        void handleConnectionLost() override
        {
            juce::JUCEApplicationBase::quit();
        }

    private:
        juce::AudioPluginFormatManager formats;
    };

    std::unique_ptr<ScanWorker>& worker()
    {
        // Lives for the whole scanner process, which does nothing else.
        static std::unique_ptr<ScanWorker> w;
        return w;
    }
}

ReplyVerdict readReply (const juce::MemoryBlock& reply, const juce::String& format, const juce::String& file,
                        juce::OwnedArray<juce::PluginDescription>& result, juce::String* why)
{
    auto refuse = [why] (ReplyVerdict verdict, const juce::String& reason)
    {
        if (why != nullptr)
            *why = reason;
        return verdict;
    };

    if (reply.getSize() == 0)
        return refuse (ReplyVerdict::malformed, "empty reply");

    if (reply.getSize() > maxReplyBytes)
        return refuse (ReplyVerdict::malformed, "reply of " + juce::String ((juce::int64) reply.getSize()) + " bytes");

    // Strict: a reply cut short is padded with zero bytes, and NUL is refused.
    juce::String text;
    if (! tracktion::engine::textFromOutsideStrict (reply.getData(), reply.getSize(), text))
        return refuse (ReplyVerdict::malformed, "reply is not clean text (cut short?)");

    juce::String parseError;
    auto xml = tracktion::engine::safeParseXml (text, &parseError);

    if (xml == nullptr || ! xml->hasTagName ("FOUND"))
        return refuse (ReplyVerdict::malformed, "reply is not a FOUND element" + (parseError.isNotEmpty() ? ": " + parseError : juce::String()));

    if (xml->getStringAttribute ("file") != file)
        return refuse (ReplyVerdict::malformed, "reply is about another file: " + xml->getStringAttribute ("file"));

    if (xml->hasAttribute ("error"))
        return refuse (ReplyVerdict::failed, xml->getStringAttribute ("error"));

    if (xml->getNumChildElements() > maxTypesPerReply)
        return refuse (ReplyVerdict::malformed, "reply names " + juce::String (xml->getNumChildElements()) + " plug-ins");

    juce::OwnedArray<juce::PluginDescription> read;

    for (auto* child : xml->getChildIterator())
    {
        auto d = std::make_unique<juce::PluginDescription>();

        if (! d->loadFromXml (*child) || d->name.isEmpty() || d->pluginFormatName != format || d->fileOrIdentifier != file)
            return refuse (ReplyVerdict::malformed, "reply holds a description that is not of " + format + " in that file");

        read.add (d.release());
    }

    while (! read.isEmpty())
        result.add (read.removeAndReturn (0));

    return ReplyVerdict::found;
}

juce::MemoryBlock asMessage (const juce::XmlElement& xml)
{
    juce::XmlElement copy (xml);
    auto text = tracktion::engine::xml::toString (copy, juce::XmlElement::TextFormat().singleLine());
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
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

    if (! w->initialiseFromCommandLine (commandLine, childCommandLineId, childPingTimeoutMs))
        return false;

    worker() = std::move (w);
    return true;
}

} // namespace tracktion::engine::pluginscan
