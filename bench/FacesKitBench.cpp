// The first device faces against one 60 Hz frame: faces are fed 30 times a second and
// repaint up to 60 times a second in a view that may show a dozen of them. Each paint runs
// against filling the same image with the display colour; the feed and the deck layout run
// against the frame alone. Run with `quorvel_bench --compare faces_kit`.
#include "bench/FaceBenchSupport.h"
#include "daw/devices/faces/CompGraph.h"
#include "daw/devices/faces/MatchEqGraph.h"

#include "tests/support/FaceKit.h"

#include <cmath>
#include <map>
#include <stdexcept>

namespace faces_kit_bench
{
    using namespace devicegraphs;

    /** One sample of a drum loop through a compressor: hits at -6 dB decaying to -30 dB, the
        reduction following the level from 0 to -9 dB. */
    void drumLoopSample (CompGraph& face, int i)
    {
        // A beat lasts 15 samples, and every second beat starts 3 dB lower, so neighbouring hits
        // differ.
        const auto beat = i % 15;
        const auto accent = (i / 15) % 2 == 0 ? 0.0f : 3.0f;
        // A full hit goes -6, -8.4, -10.8 and reaches the floor at sample 10; a softer one starts
        // at -9 and reaches it at sample 9. The floor also keeps the reduction on the next line
        // from turning positive.
        const auto input = juce::jmax (-30.0f, -6.0f - accent - 2.4f * (float) beat);
        // The 24 dB between floor and peak map onto 9 dB of reduction: -6 gives -9, -18 gives -4.5
        // and -30 gives 0.
        face.addSample (input, -9.0f * (input + 30.0f) / 24.0f, 0.0f, -120.0f);
    }

    // The face lives in a function-local static, so callbacks without captures can share it. The
    // reference lets makeComp replace it and the teardowns empty it; between those two it is null
    // and must not be dereferenced.
    std::unique_ptr<CompGraph>& comp()
    {
        static std::unique_ptr<CompGraph> face;
        return face;
    }

    // Same arrangement as comp(): filled by makeMatch, null again after teardown.
    std::unique_ptr<MatchEqGraph>& match()
    {
        static std::unique_ptr<MatchEqGraph> face;
        return face;
    }

    // The order matters: makeComp passes captions in a second list that is matched to these keys
    // by position.
    const juce::StringArray& deckKeys()
    {
        static const juce::StringArray keys { "threshold_db", "ratio", "attack_ms", "release_ms", "knee_db", "makeup_db", "mix" };
        return keys;
    }

    /** A compressor face with full histories; with the deck of seven knobs when asked. */
    void makeComp (bool hero, bool deck)
    {
        // A new face replaces any earlier one, so histories and settings do not carry over from
        // one comparison to the next.
        comp() = std::make_unique<CompGraph>();
        auto& face = *comp();
        face.hero = hero;
        face.threshold = -22.0;
        face.ratio = 4.0;
        face.makeup = 2.0;
        face.character = 3;

        if (deck)
            facekit::fillDeck (face, deckKeys(), { "THRESH", "RATIO", "ATTACK", "RELEASE", "KNEE", "MAKEUP", "MIX" },
                               [] (const juce::String& key)
                               {
                                   // Built on the first lookup and kept. A key that is not in the
                                   // table gets an empty string, so a new deck key needs an entry
                                   // here to show a value.
                                   static const std::map<juce::String, juce::String> values {
                                       { "threshold_db", "-22.0" }, { "ratio", "4.0" }, { "attack_ms", "10.0" },
                                       { "release_ms", "120" },     { "knee_db", "6.0" }, { "makeup_db", "2.0" },
                                       { "mix", "1.0" } };
                                   const auto found = values.find (key);
                                   return found != values.end() ? found->second : juce::String();
                               });

        // The index starts at 0, so each face gets the same histories.
        for (int i = 0; i < CompGraph::historyLength; ++i)
            drumLoopSample (face, i);

        // A half-filled history would leave less to draw and make the timing look better than it
        // is, so setup stops here instead.
        if (face.grHistory.size() != CompGraph::historyLength || face.inputHistory.size() != CompGraph::historyLength)
            throw std::runtime_error ("the compressor face's histories are not full");
    }

    /** A match EQ face in hero form with `count` bands spread over the octaves, over a spectrum. */
    void makeMatch (int count)
    {
        match() = std::make_unique<MatchEqGraph>();
        auto& face = *match();
        face.hero = true;
        juce::Array<MatchEqGraph::Band> bands;

        // Bands sit at the middle of equal steps on a logarithmic scale from 30 to 18000. With 24
        // bands the first lands near 34.3 and the last near 15754. The second value swings within
        // 4 either way, and the third cycles through seven steps from 0.70 to 1.00.
        for (int i = 0; i < count; ++i)
            bands.add ({ 30.0 * std::pow (600.0, (i + 0.5) / count), 4.0 * std::sin (i * 1.3), 0.7 + 0.05 * (i % 7) });

        face.setBands (bands, true);
        juce::Array<float> spectrum;

        // Falls from -30 to almost -60 over 512 values, with a ripple of up to 6 either way.
        for (int i = 0; i < 512; ++i)
            spectrum.add (-30.0f - 30.0f * (float) i / 512.0f + 6.0f * std::sin ((float) i * 0.09f));

        face.setBackdrop (spectrum);
    }

    // The caller passes the number of slots it expects: 7 for the face made with a deck, 0 for the
    // hero face made without one. An extra or missing slot changes the work being timed, so it
    // counts as a difference.
    void checkComp (benchcmp::SameResult& r, int slots)
    {
        r.figure ("history_samples", comp()->grHistory.size());
        r.figure ("deck_slots", comp()->faceSlots().size());

        if (comp()->grHistory.size() != CompGraph::historyLength)
            r.differ ("the face did not paint full histories");

        if (comp()->faceSlots().size() != slots)
            r.differ ("the face's deck is not the one asked for");
    }

    // Comparing the count after the paints shows whether the face kept every band it was given.
    void checkMatch (benchcmp::SameResult& r, int bands)
    {
        r.figure ("bands", match()->bands.size());

        if (match()->bands.size() != bands)
            r.differ ("the face does not hold the bands asked for");
    }

    // The band count is captured by value because the callbacks run after this function returns.
    // The empty braces mean that no step changes the face between paints.
    void addMatchPaint (const char* name, int bands)
    {
        benchcmp::add (facebench::paintComparison ({ name, 1200, 480, 10, [bands] { makeMatch (bands); },
                                                     []() -> juce::Component& { return *match(); }, {},
                                                     [bands] (benchcmp::SameResult& r) { checkMatch (r, bands); },
                                                     [] { match().reset(); } }));
    }

    // Timed bodies add a result to this. A volatile write cannot be dropped, so the compiler has
    // to keep the layout work that produced the value.
    volatile int slotSink = 0;

    // The lambda is called on the spot while the program's statics are initialised, and that call
    // registers the comparisons below.
    const bool registered = []
    {
        // (a) One live sample into full histories.
        benchcmp::add (facebench::budgetComparison ("faces_kit_comp_add_sample_full", 20000, [] { makeComp (false, false); },
                                                    []
                                                    {
                                                        // The counter is static so that the loop's beat goes
                                                        // on from call to call. The histories are already
                                                        // full from setup, so each call measures an append
                                                        // to a full face.
                                                        static int i = 0;
                                                        drumLoopSample (*comp(), i++);
                                                    },
                                                    "one call against the 16.7 ms of a 60 Hz frame (no peer does this work)",
                                                    [] { comp().reset(); }));

        // (b) The strip face with a deck, (c) the hero face.
        benchcmp::add (facebench::paintComparison ({ "faces_kit_comp_paint_300x160_deck", 300, 160, 50,
                                                     [] { makeComp (false, true); },
                                                     []() -> juce::Component& { return *comp(); }, {},
                                                     [] (benchcmp::SameResult& r) { checkComp (r, 7); },
                                                     [] { comp().reset(); } }));
        benchcmp::add (facebench::paintComparison ({ "faces_kit_comp_paint_1200x480_hero", 1200, 480, 10,
                                                     [] { makeComp (true, false); },
                                                     []() -> juce::Component& { return *comp(); }, {},
                                                     [] (benchcmp::SameResult& r) { checkComp (r, 0); },
                                                     [] { comp().reset(); } }));

        // (d) and (e) The match EQ face with 24 and 32 bands.
        addMatchPaint ("faces_kit_match_eq_paint_1200x480_24_bands", 24);
        addMatchPaint ("faces_kit_match_eq_paint_1200x480_32_bands", 32);

        // (f) The deck layout of eight keys, and one knob column.
        benchcmp::add (facebench::budgetComparison ("faces_kit_face_deck_8_keys", 20000,
                                                    []
                                                    {
                                                        makeComp (false, false);
                                                        // This has to follow makeComp, which replaces the
                                                        // face. The eight captions stand in the same order
                                                        // as the eight keys in the timed body.
                                                        comp()->deckCaptions = { "THRESH", "RATIO", "ATTACK", "RELEASE", "KNEE", "MAKEUP", "MIX", "LOOK" };
                                                    },
                                                    []
                                                    {
                                                        // Static, so building the strings is paid once and
                                                        // not on every timed call.
                                                        static const juce::StringArray keys { "threshold_db", "ratio", "attack_ms", "release_ms",
                                                                                              "knee_db", "makeup_db", "mix", "lookahead_ms" };
                                                        const auto slots = faceDeck (*comp(), keys, { 0, 100, 300, 60 }, 1);

                                                        // Besides checking the layout, this guards the
                                                        // access to index 7 below, which is the last of
                                                        // eight slots.
                                                        if (slots.size() != 8)
                                                            throw std::runtime_error ("the deck did not lay out eight keys");

                                                        slotSink = slotSink + slots.getReference (7).knobArea.getX();
                                                    },
                                                    "one call against the 16.7 ms of a 60 Hz frame (no peer does this work)",
                                                    [] { comp().reset(); }));
        // The setup is empty because faceColumn works from its arguments alone and needs no face.
        // The value returned by this last call initialises the constant.
        return benchcmp::add (facebench::budgetComparison ("faces_kit_face_column", 20000, {},
                                                           []
                                                           {
                                                               const auto slot = faceColumn ("ratio", "RATIO", { 10, 10, 52, 70 }, 40, 12, 16);
                                                               slotSink = slotSink + slot.captionArea.getBottom();
                                                           },
                                                           "one call against the 16.7 ms of a 60 Hz frame (no peer does this work)"));
    }();
}
