#pragma once

#include "tests/support/ChildRun.h"
#include "tests/support/StandInRecord.h"
#include "tests/support/TestPaths.h"

#include <memory>

namespace qtest
{
    /** The stand-in of the language-model service (tests/support/model_service_standin.py)
        on 127.0.0.1, scripted with JSON, recording every request it got; while it lives,
        ANTHROPIC_BASE_URL points at it, so a brain started meanwhile talks to it. */
    class ModelServiceStandIn
    {
    public:
        ModelServiceStandIn (const juce::File& folder, const juce::String& scriptJson)
            : script (folder.getChildFile ("service-script.json")), record (folder.getChildFile ("service-record.jsonl"))
        {
            folder.createDirectory();
            script.replaceWithText (scriptJson);
            record.deleteFile();
            const auto program = sourceDir().getChildFile ("tests/support/model_service_standin.py");
            child.start ("/usr/bin/env", { "python3", program.getFullPathName().toStdString(), script.getFullPathName().toStdString(),
                                           record.getFullPathName().toStdString() });

            if (child.waitForOutput ("PORT ", 20000) && child.waitForOutput ("\n", 5000))
                port = juce::String (child.outputSoFar()).fromFirstOccurrenceOf ("PORT ", false, false).getIntValue();

            baseUrl = std::make_unique<ScopedEnv> ("ANTHROPIC_BASE_URL", "http://127.0.0.1:" + juce::String (port));
        }

        bool listening() const  { return port > 0; }

        /** Every request received, in order: {path, method, version, key_sha256, body}. */
        juce::Array<juce::var> requests() const
        {
            juce::Array<juce::var> found;

            for (const auto& line : standInReceived (record))
                if (line.hasProperty ("path"))
                    found.add (line);

            return found;
        }

        /** The bodies of the message requests, in order. */
        juce::Array<juce::var> messageBodies() const
        {
            juce::Array<juce::var> found;

            for (const auto& r : requests())
                if (r["path"].toString() == "/v1/messages")
                    found.add (r["body"]);

            return found;
        }

        /** How many message answers the stand-in has finished writing. */
        int answered() const
        {
            int n = 0;

            for (const auto& line : standInReceived (record))
                n += line.hasProperty ("answered") ? 1 : 0;

            return n;
        }

        /** The milliseconds the stand-in spent on its message answers, from the n-th on. */
        double answerMs (int from = 0) const
        {
            double ms = 0.0;
            int n = 0;

            for (const auto& line : standInReceived (record))
                if (line.hasProperty ("answered") && n++ >= from)
                    ms += (double) line["ms"];

            return ms;
        }

        const juce::File script, record;

    private:
        ChildRun child;
        int port = 0;
        std::unique_ptr<ScopedEnv> baseUrl;
    };
}
