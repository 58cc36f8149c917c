#pragma once

// A rack surface in a small desktop window that is also the drag-and-drop container, fed
// hand-made rack descriptions; every command it issues is recorded with its arguments.
#include "daw/devices/chainview/RackSurface.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/PeerMouse.h"

#include <gtest/gtest.h>

namespace app_rack_surface_tests
{
    struct Host : juce::Component, juce::DragAndDropContainer
    {
        Host()
        {
            setBounds (20, 20, 900, 320);
            addToDesktop (0);
            setVisible (true);
        }
    };

    struct Issued
    {
        juce::String key;
        juce::var args;
    };

    /** A description from JSON text. */
    inline juce::var desc (const juce::String& json)
    {
        auto v = juce::JSON::parse (json);
        EXPECT_TRUE (v.isObject()) << json;
        return v;
    }

    /** Rack with two chains: chain 0 holds a built-in EQ (device 0) and a hosted plug-in
        (slot 1); chain 1 a built-in compressor (device 0, slot 0); two macros, the second
        mapped to three targets. */
    inline juce::String twoChainJson()
    {
        return R"({"name":"Wide","chains":[
            {"name":"Low","volume_db":-3.0,"pan":-0.25,"devices":[
                {"name":"EQ","slot":0,"kind":"device","device":"eq","device_index":0,"occ":0},
                {"name":"Pad","slot":1,"kind":"plugin"}]},
            {"name":"High","mute":false,"volume_db":0.0,"pan":0.0,"devices":[
                {"name":"Comp","kind":"device","device":"comp","device_index":0,"occ":1}]}],
          "macros":[{"name":"Macro 1","value":0.5,"targets":[]},
                    {"name":"Macro 2","value":0.2,"targets":[{"param_name":"Cutoff","chain":1,"slot":0,"param":3},
                                                            {"param_name":"Drive","chain":0,"slot":1,"param":2},
                                                            {"param_name":"Mix","chain":0,"slot":0,"param":1}]}]})";
    }

    /** Whether a command has this key and exactly these arguments (numbers compared as numbers). */
    inline ::testing::AssertionResult is (const Issued& c, const juce::String& key, const juce::String& json)
    {
        const auto shown = c.key + " " + juce::JSON::toString (c.args, true);
        const auto expected = juce::JSON::parse (json);
        auto* got = c.args.getDynamicObject();
        auto* want = expected.getDynamicObject();

        if (c.key != key || got == nullptr || want == nullptr)
            return ::testing::AssertionFailure() << shown.toStdString() << " is not " << key << " " << json;

        if (got->getProperties().size() != want->getProperties().size())
            return ::testing::AssertionFailure() << shown.toStdString() << " has other arguments than " << json;

        for (auto& p : want->getProperties())
            if (! got->hasProperty (p.name) || ! (got->getProperty (p.name) == p.value))
                return ::testing::AssertionFailure() << shown.toStdString() << " differs from " << json << " at " << p.name.toString();

        return ::testing::AssertionSuccess();
    }

    class AppRackSurface : public ::testing::Test
    {
    protected:
        Host host;
        qtest::PeerMouse mouse { host };
        std::unique_ptr<RackSurface> surface = std::make_unique<RackSurface>();
        std::vector<Issued> issued;
        int layouts = 0;
        std::function<bool (const juce::String&)> savedPresetExists;

        void SetUp() override
        {
            savedPresetExists = RackSurface::presetExists;
            RackSurface::presetExists = nullptr;
            RackSurface::macrosOpen = false;
            surface->onCommand = [this] (const juce::String& key, const juce::var& args) { issued.push_back ({ key, args }); };
            surface->onLayoutChanged = [this] { ++layouts; };
            surface->setBounds (0, 0, 880, 300);
            host.addAndMakeVisible (*surface);
        }

        void TearDown() override
        {
            RackSurface::presetExists = savedPresetExists;
            RackSurface::macrosOpen = false;
        }

        RackSurface::ChainColumn& column (int i)  { return *surface->columns[i]; }

        /** The last command, as key and compact JSON of its arguments. */
        juce::String last() const
        {
            if (issued.empty())
                return "<none>";
            return issued.back().key + " " + juce::JSON::toString (issued.back().args, true);
        }

        static juce::DragAndDropTarget::SourceDetails drag (const juce::String& description, juce::Point<int> at = { 5, 5 })
        {
            return { description, nullptr, at };
        }
    };
}
