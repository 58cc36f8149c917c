// The synth's patch hash against a plain one-line JSON text of the same patch object: the
// edit snapshot stamps every synth with a hash several times a second.
#include "bench/Compare.h"
#include "daw/instruments/SynthInit.h"
#include "daw/instruments/SynthPatch.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/Engine.h"
#include "engine/model/PluginList.h"

#include <stdexcept>

namespace synth_patch_hash_bench
{
    namespace te = tracktion::engine;

    // State shared by the functions below, which capture nothing. The engine is declared before
    // the edit, so the edit is destroyed first; the synth is a plain pointer to a plugin that the
    // edit's track keeps alive, so it is good only until the edit is reset.
    struct Rig
    {
        std::unique_ptr<te::Engine> engine;
        std::unique_ptr<te::Edit> edit;
        te::FourOscPlugin* synth = nullptr;
        juce::var patch;
        juce::String hash, peerHash, text;
    };

    Rig& rig()
    {
        static Rig r;
        return r;
    }

    constexpr int callsPerRun = 200;

    void setUp()
    {
        auto& r = rig();
        r.engine = std::make_unique<te::Engine> ("QuorvelSynthPatchBench");
        r.edit = te::Edit::createEdit ({ *r.engine, {}, te::ProjectItemID (1, 1) });
        auto track = r.edit->insertNewAudioTrack (te::TrackInsertPoint::getEndOfTracks (*r.edit), nullptr, true);
        auto plugin = dawsession::newSynth (*r.edit);
        if (track == nullptr || plugin == nullptr)
            throw std::runtime_error ("no synth could be made");
        track->pluginList.insertPlugin (plugin, 0);
        // The plugin list now holds the plugin, so this bare pointer stays good after the local
        // one goes. The cast gives null for another kind of plugin, which is caught below.
        r.synth = dynamic_cast<te::FourOscPlugin*> (plugin.get());
        if (r.synth == nullptr)
            throw std::runtime_error ("the new synth is not the four-oscillator synth");

        // A sound with switches at non-default values so the hashed patch is full size.
        dawsession::synthApplyPatch (*r.synth, juce::JSON::parse (R"({"set":{"pitch.mod":"smooth","voice.phase":"reset","fx.delay":true},
                                                                      "knobs":{"tune2":7,"filterFreq":90.5}})"),
                                     nullptr, {}, nullptr);
        // Taken once, after the sound is set, so the peer side times the writing of the text and
        // not the building of this object. A later change to the synth would leave it stale and
        // make the hashes differ.
        r.patch = dawsession::synthPatchVar (*r.synth);
    }

    const bool registered = benchcmp::add ({
        "synth_patch_hash_vs_json_text_x200",
        setUp,
        []
        {
            auto& r = rig();
            for (int i = 0; i < callsPerRun; ++i)
                r.hash = dawsession::synthPatchHash (*r.synth);
        },
        []
        {
            auto& r = rig();
            for (int i = 0; i < callsPerRun; ++i)
                r.text = juce::JSON::toString (r.patch, true, 15);
            // One hash after 200 texts, so its cost hardly enters the peer's time. It is written
            // as hex to be compared with the synth's own hash as text.
            r.peerHash = juce::String::toHexString ((juce::int64) r.text.hashCode64());
        },
        5,
        []
        {
            auto& r = rig();
            // Pointer first, then the edit, then the engine it was created on: the edit must not
            // outlive its engine.
            r.synth = nullptr;
            r.edit.reset();
            r.engine.reset();
        },
        []
        {
            // With both voice options on, the hash covers the whole patch text.
            auto& r = rig();
            auto same = benchcmp::SameResult::agree().figure ("text_chars", (double) r.text.length());
            if (r.hash.isEmpty() || r.hash != r.peerHash)
                same.differ ("the hashes differ: " + r.hash.toStdString() + " and " + r.peerHash.toStdString());
            return same;
        } });
}
