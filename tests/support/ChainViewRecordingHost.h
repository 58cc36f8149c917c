/*
 * Stands in for a monitor host without any server or meters behind it. The three commit calls
 * replace the kept chain and log it, while hand-ons and reports are logged only and leave the
 * chain as it was. The other overrides do nothing or give fixed, empty answers. A test sets a
 * starting chain, drives the view, then reads the log or the chain back.
 */
#pragma once

// A monitor host that keeps the chain it was given and records every commit, hand-on and
// report in order, for the chain view's headless tests.

#include "daw/devices/DeviceChain.h"
#include "daw/devices/MonitorHost.h"

#include <juce_core/juce_core.h>

namespace chainview_test
{
    class RecordingHost : public MonitorHost
    {
    public:
        struct Call
        {
            juce::String op;            // "commit", "live", "monitor", "hand", "post"
            juce::String text;          // the chain's JSON, the hand-on's arguments or the report
        };

        juce::var chain;
        std::vector<Call> calls;
        DeviceChain monitor;

        DeviceChain& getMonitor() override                              { return monitor; }
        void commitChain (const juce::var& c) override                   { keep ("commit", c); }
        void commitChainLive (const juce::var& c) override               { keep ("live", c); }
        void commitChainMonitorOnly (const juce::var& c) override        { keep ("monitor", c); }
        // A deep copy, so a caller that edits the answer does not change the kept chain without a
        // commit being logged.
        juce::var chainAsSet() override                                  { return chain.clone(); }
        void syncChainTails() override                                   {}
        void handOnParam (const juce::String& type, int occurrence, const juce::String& param, double value, bool commit) override
        {
            // The text reads type#occurrence.param=value and the mode, for example
            // "comp#1.ratio=2.5 live".
            calls.push_back ({ "hand", type + "#" + juce::String (occurrence) + "." + param + "=" + juce::String (value)
                                           + (commit ? " commit" : " live") });
        }
        // The snapshot is returned by reference, so it has to be static to outlive the call.
        const LiveMeters::Snapshot& meterSnapshot() const override       { static const LiveMeters::Snapshot none; return none; }
        bool metersActive() const override                               { return false; }
        std::int64_t readSpectrogram (int, std::int64_t, std::vector<std::uint8_t>& columns, bool, std::vector<double>*) const override
        {
            columns.clear();
            return 0;
        }
        int readBandHistory (int, std::vector<float>& a, std::vector<float>& b) const override { a.clear(); b.clear(); return 0; }
        int getPort() const override                                     { return port; }
        void post (const juce::String& url) override                     { calls.push_back ({ "post", url }); }
        juce::String httpGet (const juce::String&) override              { return "{}"; }
        bool isUtilityShown() const override                             { return false; }
        void setUtilityShown (bool) override                             {}
        bool isMasterMode() const override                               { return true; }
        void setMasterMode (bool) override                               {}

        // posts() cuts a prefix that ends in this port number. With a port that does not start
        // with 1 the prefix is not found, and each report comes back as an empty string.
        int port = 1;

        /** The ops recorded, in order, of the kinds asked for ("commit live post"). */
        juce::StringArray ops (const juce::String& kinds = "commit live monitor hand post") const
        {
            // Kinds are compared as whole words split at spaces, so the order of the answer is
            // that of the calls, not that of the request.
            const auto wanted = juce::StringArray::fromTokens (kinds, false);
            juce::StringArray out;

            for (const auto& c : calls)
                if (wanted.contains (c.op))
                    out.add (c.op);

            return out;
        }

        /** The reports, with the prefix the view puts in front ("http://127.0.0.1:1") cut. */
        juce::StringArray posts() const
        {
            juce::StringArray out;

            for (const auto& c : calls)
                if (c.op == "post")
                    out.add (c.text.fromFirstOccurrenceOf ("http://127.0.0.1:1", false, false));

            return out;
        }

        int count (const juce::String& op) const
        {
            return (int) std::count_if (calls.begin(), calls.end(), [&op] (const Call& c) { return c.op == op; });
        }

        // Emptying the log here makes later counts cover only what happened after the chain was
        // set.
        void setChainJson (const juce::String& json)                     { chain = juce::JSON::parse (json); calls.clear(); }

        /** The entry of the kept chain (top level) as JSON. */
        juce::var entry (int index) const                                { return chain["entries"][index]; }

    private:
        void keep (const char* op, const juce::var& c)
        {
            // Cloned because a juce::var shares its object: without the copy, later edits by the
            // view would show up in the kept chain uncommitted.
            chain = c.clone();
            calls.push_back ({ op, juce::JSON::toString (c, true) });
        }
    };
}
