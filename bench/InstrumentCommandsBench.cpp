// The instrument commands against the work they wrap: instrument.set_patch with a factory
// preset through the interpreter against applying the same preset to another synth directly
// (the cost of checking the whole patch first and of the frame), and instrument.preset_list
// over 1000 user presets against one rescan of the same folder.
#include "bench/Compare.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/instruments/SynthPatch.h"
#include "daw/instruments/SynthPresets.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/plugins/FourOscPlugin.h"
#include "tests/support/TempHome.h"

#include <stdexcept>

namespace instrument_commands_bench
{
    namespace te = tracktion::engine;

    // The count includes the seed: setup saves one preset and copies it for i = 1 to 999, and the
    // result check expects the factory presets plus exactly this number.
    constexpr int userPresets = 1000;

    // State that a comparison's setup, its two timed sides and its result check share. Members are
    // destroyed in reverse order, so the window goes before the temporary home that holds its
    // folder, even if closeRig never ran.
    struct Rig
    {
        std::unique_ptr<qtest::ScopedTempHome> home;
        std::unique_ptr<DawComponent> window;
        // Both synth pointers are borrowed from tracks of the window's edit. They dangle once the
        // window is reset, which is why closeRig nulls them first.
        te::FourOscPlugin* commanded = nullptr;
        te::FourOscPlugin* direct = nullptr;
        vessompresets::Ref preset;
        juce::var lastReply;
        int listedTotal = 0;
    };

    Rig& rig()
    {
        // One object serves both comparisons. closeRig empties the home, the window and the two
        // synth pointers, but preset, lastReply and listedTotal keep their values until they are
        // written again.
        static Rig r;
        return r;
    }

    // Sends one command the way a caller with JSON arguments would, so the measured time includes
    // looking up the key and parsing the text. The rig must be open, since the window is used
    // without a check.
    juce::var invoke (const char* key, const juce::String& json)
    {
        return rig().window->invokeCommand (dawcmd::idForKey (key), juce::JSON::parse (json));
    }

    // Adds a MIDI track, gives it an instrument by command and then finds the track again by name.
    // The name must be unique in the edit, because the first match wins, and must need no JSON
    // escaping, because it is pasted into the arguments. The result is null when the track is not
    // found or its instrument is not a FourOscPlugin; the earlier steps throw instead.
    te::FourOscPlugin* synthTrack (const juce::String& name)
    {
        auto& edit = *rig().window->getEdit();
        if (dawsession::appendNamedTrack (edit, name, "midi") == nullptr)
            throw std::runtime_error ("no track");
        if (! (bool) invoke ("track.set_instrument", "{\"track\": \"" + name + "\"}")["ok"])
            throw std::runtime_error ("no synth");
        for (auto* track : te::getAudioTracks (edit))
            if (track->getName() == name)
                return dynamic_cast<te::FourOscPlugin*> (dawsession::trackInstrument (*track));
        return nullptr;
    }

    // Builds in order of dependence: the temporary home, a folder in it, the window on that
    // folder, then the two synth tracks. synthTrack reaches the edit through rig().window, so the
    // window must be stored before the first call.
    void openRig()
    {
        auto& r = rig();
        r.home = std::make_unique<qtest::ScopedTempHome>();
        auto folder = r.home->home().getChildFile ("Bench");
        folder.createDirectory();
        r.window = std::make_unique<DawComponent> (folder);
        r.commanded = synthTrack ("Commanded");
        r.direct = synthTrack ("Direct");
        if (r.commanded == nullptr || r.direct == nullptr)
            throw std::runtime_error ("no synths");
    }

    // Takes the rig down against the order of openRig. The rescan comes last, after the temporary
    // home is released, so the preset list does not go on naming the files of this run.
    void closeRig()
    {
        auto& r = rig();
        r.commanded = r.direct = nullptr;
        r.window.reset();
        r.home.reset();
        vessompresets::refresh();
    }

    benchcmp::Comparison setPatchComparison()
    {
        benchcmp::Comparison c { "instrument_set_patch_vs_preset_apply",
                                 []
                                 {
                                     openRig();
                                     juce::String error;
                                     // Resolved once here, so that the direct side applies a ready
                                     // reference while the command has to start from the name. A
                                     // failure is reported through the error text, not by an
                                     // exception.
                                     rig().preset = vessompresets::find (vessompresets::factory()[3].name, error);
                                     if (error.isNotEmpty())
                                         throw std::runtime_error (error.toStdString());
                                 },
                                 []
                                 {
                                     // The reply is kept and not tested here, which leaves the
                                     // check out of the timed work; sameResult therefore judges
                                     // the last run only.
                                     rig().lastReply = invoke ("instrument.set_patch", "{\"track\": \"Commanded\", \"preset\": \""
                                                                                           + rig().preset.name + "\"}");
                                 },
                                 [] { vessompresets::apply (*rig().direct, rig().preset, &rig().window->getEdit()->getUndoManager()); },
                                 50,
                                 closeRig };
        c.sameResult = []
        {
            auto& r = rig();
            auto result = benchcmp::SameResult::agree();
            if (! (bool) r.lastReply["ok"])
                result.differ ("instrument.set_patch refused: " + r.lastReply["error"].toString().toStdString());
            // Equal replies would not prove equal sound settings, so the patches themselves are
            // compared by hash.
            if (dawsession::synthPatchHash (*r.commanded) != dawsession::synthPatchHash (*r.direct))
                result.differ ("the two synths hold different patches");
            // The stamps are compared as JSON text because two juce::var values that hold objects
            // are equal only when they share the same object, whatever the contents.
            if (juce::JSON::toString (vessompresets::stampVar (*r.commanded)) != juce::JSON::toString (vessompresets::stampVar (*r.direct)))
                result.differ ("the two synths carry different preset stamps");
            return result;
        };
        return c;
    }

    benchcmp::Comparison presetListComparison()
    {
        benchcmp::Comparison c { "instrument_preset_list_1000_vs_refresh",
                                 []
                                 {
                                     openRig();
                                     vessompresets::Meta meta;
                                     // save answers with an error text, so an empty string means
                                     // success. The seed takes its patch from the synth that
                                     // openRig has just made.
                                     if (vessompresets::save (*rig().commanded, "PAD", "Seed", false, meta).isNotEmpty())
                                         throw std::runtime_error ("no seed preset");
                                     // The other 999 presets are plain file copies beside the
                                     // seed, "Pad 1" to "Pad 999" with the seed's extension. The
                                     // result of each copy is not tested here; a missing file
                                     // shows up in the total that sameResult checks.
                                     const auto seed = vessompresets::fileFor ("PAD", "Seed");
                                     for (int i = 1; i < userPresets; ++i)
                                         seed.copyFileTo (seed.getSiblingFile ("Pad " + juce::String (i) + seed.getFileExtension()));
                                 },
                                 [] { rig().listedTotal = (int) invoke ("instrument.preset_list", "{}")["total"]; },
                                 [] { vessompresets::refresh(); },
                                 20,
                                 closeRig };
        c.sameResult = []
        {
            auto result = benchcmp::SameResult::agree();
            const auto all = vessompresets::all().size();
            result.figure ("presets", all);
            if (rig().listedTotal != all)
                result.differ ("the listing counted another number of presets than the rescan found");
            // Agreement between the two sides is not enough, since both could have missed the same
            // files. This ties the count to what setup wrote.
            if (all != (int) vessompresets::factory().size() + userPresets)
                result.differ ("the rescan did not find every user preset");
            return result;
        };
        return c;
    }

    // Initialising this constant is what registers the comparisons. Because of the &&, the second
    // is added only if the first add returned true.
    const bool registered = benchcmp::add (setPatchComparison()) && benchcmp::add (presetListComparison());
}
