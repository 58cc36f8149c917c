/*
 * Holds the built-in synth patches as one fixed table and answers lookups on it. The table is
 * copied once into a vector that lasts as long as the program, and a name search gives a record's
 * position in that vector. A record keeps its tags and its patch as plain text, which tagsOf and
 * factoryPatch turn into JUCE values on every call, with nothing cached. For a patch that brings
 * its own modulation routes, factoryPatch also merges in the default ones, so a record lists only
 * the routes it adds or changes. None of the functions alters the table.
 */
#include "SynthPresets.h"
#include "engine/io/SafeParse.h"

namespace vessompresets
{
namespace factory_bank_detail
{
    /** The routes every synth starts with; a factory patch with routes keeps the ones it
        does not replace. */
    const char* const defaultRoutes[][3] = {
        { "lfo1", "fineTune1", "0.15" }, { "cc11", "level1", "1.0" },
        { "lfo1", "fineTune2", "0.15" }, { "cc11", "level2", "1.0" },
        { "lfo1", "fineTune3", "0.15" }, { "cc11", "level3", "1.0" },
        { "lfo1", "fineTune4", "0.15" }, { "cc11", "level4", "1.0" },
        { "cc1", "lfoDepth1", "1.0" },   { "cc74", "filterFreq", "1.0" } };

    // A record's position here is the index factoryIndex answers, so a record inserted in the
    // middle shifts all those after it. The fourth field is the patch as JSON: "set" holds choices
    // and switches, "knobs" holds numbers, and an optional "routes" array holds objects with a
    // source, a target and a depth, which may be negative, as in PWM LEAD. Leave "routes" out when
    // the patch adds none. The JSON sits in raw string literals, so it can span lines and needs no
    // escaped quotes, but it must not contain a closing bracket directly followed by a double
    // quote, which would end the literal early.
    const Factory bank[] = {
        { "INIT", "", "one saw, filter open - the patch every new synth starts as", "{}", "", 60, 1.0, "" },

        // KEYS
        { "SOFT KEYS", "KEYS", "a mellow sine and triangle key sound with chorus",
          R"({"set":{"osc1.wave":"sin","osc2.wave":"tri","fx.chorus":true,"voice.phase":"reset"},
              "knobs":{"fineTune2":5,"level2":-3.9815,"filterFreq":98.3695,"filterResonance":4,"ampAttack":0.012,"ampDecay":0.35,
                       "ampSustain":70,"ampRelease":0.4,"ampVelocity":55,"chorusMix":0.22,"masterLevel":-6}})",
          "keys", 60, 2.0, "keys,soft,warm,clean,lofi" },
        { "GLASS BELLS", "KEYS", "bright glassy bells: a sine and a detuned sine an octave and a fifth up, ringing out",
          R"({"set":{"osc1.wave":"sin","osc2.wave":"sin","osc3.wave":"sin","filter.type":"off","fx.reverb":true,"voice.phase":"reset"},
              "knobs":{"tune2":19,"fineTune2":7,"level2":-7,"tune3":28,"fineTune3":-13,"level3":-16,"ampAttack":0.001,"ampDecay":1.6,
                       "ampSustain":0,"ampRelease":1.2,"ampVelocity":50,"reverbMix":0.3,"masterLevel":-6}})",
          "keys", 72, 2.0, "keys,bell,bright,clean,metallic" },
        { "E PIANO", "KEYS", "an electric piano: a sine tine over a soft body, with a bell-like bark at the strike",
          R"({"set":{"osc1.wave":"sin","osc2.wave":"sin","filter.type":"off","fx.chorus":true,"voice.phase":"reset"},
              "knobs":{"tune2":24,"level2":-36,"modAttack1":0,"modDecay1":0.25,"modSustain1":0,"modRelease1":0.1,"ampAttack":0.002,
                       "ampDecay":1.4,"ampSustain":30,"ampRelease":0.35,"ampVelocity":60,"chorusMix":0.25,"masterLevel":-6},
              "routes":[{"source":"env1","target":"level2","depth":0.3}]})",
          "keys", 60, 2.0, "keys,warm,clean,soft,pop" },
        { "ORGAN", "KEYS", "a drawbar organ: sines at the foot, the octave, the twelfth and two octaves, with a light vibrato",
          R"({"set":{"osc1.wave":"sin","osc2.wave":"sin","osc3.wave":"sin","osc4.wave":"sin","filter.type":"off","fx.chorus":true},
              "knobs":{"tune2":12,"level2":-3,"tune3":19,"level3":-8,"tune4":24,"level4":-10,"ampAttack":0.005,"ampDecay":0.1,
                       "ampSustain":100,"ampRelease":0.06,"lfoRate1":6.5,"lfoDepth1":0.15,"masterLevel":-9}})",
          "keys", 60, 2.0, "keys,organ,static,clean,warm" },
        { "FUNK KEYS", "KEYS", "a short, bright clavinet-like key with a snappy filter",
          R"({"set":{"osc1.wave":"sqr","osc2.wave":"saw"},
              "knobs":{"pulseWidth1":0.25,"level2":-8,"filterFreq":72,"filterResonance":25,"filterAmount":0.35,"filterAttack":0,
                       "filterDecay":0.18,"filterSustain":10,"filterRelease":0.1,"filterVelocity":60,"ampAttack":0.001,"ampDecay":0.4,
                       "ampSustain":20,"ampRelease":0.1,"ampVelocity":60,"masterLevel":-6}})",
          "keys", 60, 1.0, "keys,fast,bright,punchy,house" },
        { "MUSIC BOX", "KEYS", "a little music box: a pure high sine and its second octave, plucked, in a small room",
          R"({"set":{"osc1.wave":"sin","osc2.wave":"sin","filter.type":"off","fx.reverb":true,"voice.phase":"reset"},
              "knobs":{"tune2":24,"level2":-12,"ampAttack":0.001,"ampDecay":0.9,"ampSustain":0,"ampRelease":0.8,"reverbSize":0.3,
                       "reverbMix":0.2,"masterLevel":-6}})",
          "keys", 72, 2.0, "keys,bell,soft,clean,lofi" },
        { "REED PIANO", "KEYS", "a reedy electric piano: a triangle and a quiet square with a gentle tremolo",
          R"({"set":{"osc1.wave":"tri","osc2.wave":"sqr","lfo2.wave":"sin"},
              "knobs":{"level1":-3,"level2":-14,"filterFreq":100,"filterKey":50,"ampAttack":0.003,"ampDecay":1.2,"ampSustain":40,
                       "ampRelease":0.3,"ampVelocity":50,"lfoRate2":5,"lfoDepth2":1,"masterLevel":-5},
              "routes":[{"source":"lfo2","target":"level1","depth":0.04},{"source":"lfo2","target":"level2","depth":0.04}]})",
          "keys", 60, 2.0, "keys,warm,moving,lofi,soft" },

        // PAD
        { "WARM PAD", "PAD", "a slow, warm pad of detuned saws through a soft low-pass",
          R"({"set":{"osc1.wave":"saw","osc2.wave":"saw","osc1.unison":4,"osc2.unison":4,"filter.slope":24,"fx.chorus":true},
              "knobs":{"detune1":0.12,"spread1":60,"tune2":-12,"detune2":0.1,"spread2":60,"level2":-6,"filterFreq":84,
                       "filterResonance":10,"ampAttack":0.8,"ampDecay":1,"ampSustain":85,"ampRelease":1.8,"masterLevel":-8}})",
          "pad", 60, 8.0, "pad,warm,slow,wide,soft" },
        { "STRINGS", "PAD", "a string ensemble: many saws, a slow bow, a little vibrato and a hall",
          R"({"set":{"osc1.wave":"saw","osc2.wave":"saw","osc1.unison":6,"osc2.unison":6,"fx.chorus":true,"fx.reverb":true},
              "knobs":{"detune1":0.15,"spread1":80,"tune2":12,"detune2":0.18,"spread2":80,"level2":-9,"filterFreq":96,"filterKey":40,
                       "ampAttack":0.35,"ampSustain":90,"ampRelease":0.9,"lfoRate1":5,"lfoDepth1":0.2,"reverbMix":0.25,"masterLevel":-9}})",
          "pad", 60, 8.0, "pad,strings,wide,warm,slow" },
        { "GLASS PAD", "PAD", "a bright, glassy pad of a triangle and high sines in a shimmering reverb",
          R"({"set":{"osc1.wave":"tri","osc2.wave":"sin","osc3.wave":"sin","filter.type":"off","fx.reverb":true,"fx.chorus":true},
              "knobs":{"tune2":12,"fineTune2":6,"level2":-6,"tune3":19,"fineTune3":-5,"level3":-14,"ampAttack":0.6,"ampDecay":1,
                       "ampSustain":80,"ampRelease":2,"reverbSize":0.8,"reverbMix":0.4,"masterLevel":-8}})",
          "pad", 72, 8.0, "pad,bright,airy,clean,ambient" },
        { "DARK PAD", "PAD", "a dark, low pad: detuned saws and a square an octave down under a closed filter",
          R"({"set":{"osc1.wave":"saw","osc2.wave":"sqr","osc1.unison":3,"filter.slope":24,"fx.reverb":true},
              "knobs":{"detune1":0.1,"spread1":40,"tune2":-12,"level2":-6,"filterFreq":66,"filterResonance":15,"ampAttack":1.2,
                       "ampSustain":90,"ampRelease":2,"reverbMix":0.3,"masterLevel":-6}})",
          "pad", 48, 8.0, "pad,dark,deep,slow,ambient" },
        { "SWEEP PAD", "PAD", "a pad of detuned saws whose resonant filter sweeps slowly up and down",
          R"({"set":{"osc1.wave":"saw","osc2.wave":"saw","osc1.unison":4,"lfo2.wave":"tri","fx.chorus":true},
              "knobs":{"detune1":0.14,"spread1":70,"tune2":7,"level2":-8,"filterFreq":80,"filterResonance":35,"lfoRate2":0.15,
                       "lfoDepth2":1,"ampAttack":0.7,"ampSustain":85,"ampRelease":1.6,"masterLevel":-8},
              "routes":[{"source":"lfo2","target":"filterFreq","depth":0.18}]})",
          "pad", 60, 8.0, "pad,moving,slow,wide,synthwave" },
        { "HOLLOW PAD", "PAD", "a hollow pad of square waves through a band-pass filter",
          R"({"set":{"osc1.wave":"sqr","osc2.wave":"sqr","filter.type":"bp","fx.reverb":true},
              "knobs":{"tune2":12,"fineTune2":8,"level2":-6,"filterFreq":88,"filterResonance":30,"ampAttack":0.6,"ampSustain":85,
                       "ampRelease":1.5,"reverbMix":0.3,"masterLevel":-4}})",
          "pad", 60, 8.0, "pad,hollow,ambient,soft,static" },
        { "NOISE WASH", "PAD", "a wash of filtered noise that breathes like wind",
          R"({"set":{"osc1.wave":"noise","osc2.wave":"sin","lfo2.wave":"sin","fx.reverb":true},
              "knobs":{"level2":-18,"filterFreq":90,"filterResonance":30,"lfoRate2":0.25,"lfoDepth2":1,"ampAttack":1.5,"ampSustain":90,
                       "ampRelease":2.5,"reverbMix":0.5,"masterLevel":-8},
              "routes":[{"source":"lfo2","target":"filterFreq","depth":0.12}]})",
          "pad", 60, 8.0, "pad,noise,ambient,airy,moving" },

        // LEAD
        { "BIG SAW", "LEAD", "a fat lead of stacked, detuned saws with a saw an octave down",
          R"({"set":{"osc1.wave":"saw","osc2.wave":"saw","osc1.unison":5,"osc2.unison":3},
              "knobs":{"detune1":0.2,"spread1":50,"tune2":-12,"detune2":0.15,"level2":-6,"filterFreq":110,"filterResonance":10,
                       "ampAttack":0.005,"ampSustain":90,"ampRelease":0.2,"masterLevel":-6}})",
          "lead", 72, 2.0, "lead,fat,detuned,bright,wide" },
        { "SQUARE LEAD", "LEAD", "a hollow square-wave lead with a square an octave down and a touch of glide",
          R"({"set":{"osc1.wave":"sqr","osc2.wave":"sqr","voice.mode":"legato"},
              "knobs":{"tune2":-12,"level2":-8,"legato":60,"filterFreq":100,"filterResonance":20,"ampAttack":0.003,"ampSustain":85,
                       "ampRelease":0.15,"masterLevel":-8}})",
          "lead", 72, 2.0, "lead,mono,hollow,pop,clean" },
        { "WHISTLE", "LEAD", "a pure, breathy whistle: a sine with vibrato and a breath of noise",
          R"({"set":{"osc1.wave":"sin","osc2.wave":"noise","voice.mode":"mono"},
              "knobs":{"level2":-34,"filterFreq":118,"ampAttack":0.06,"ampSustain":90,"ampRelease":0.25,"lfoRate1":5.2,"lfoDepth1":0.35,
                       "masterLevel":-6}})",
          "lead", 84, 2.0, "lead,thin,soft,airy,clean" },
        { "SUPERSAW", "LEAD", "seven detuned saws spread wide, doubled an octave up - the trance lead",
          R"({"set":{"osc1.wave":"saw","osc2.wave":"saw","osc1.unison":7,"osc2.unison":7,"fx.reverb":true},
              "knobs":{"detune1":0.3,"spread1":100,"tune2":12,"detune2":0.25,"spread2":100,"level2":-8,"filterFreq":120,
                       "ampAttack":0.01,"ampSustain":90,"ampRelease":0.35,"reverbMix":0.2,"masterLevel":-6}})",
          "lead", 72, 2.0, "lead,wide,detuned,bright,fat" },
        { "PWM LEAD", "LEAD", "a thick lead of two pulses whose widths an LFO sweeps against each other",
          R"({"set":{"osc1.wave":"sqr","osc2.wave":"sqr","lfo2.wave":"tri"},
              "knobs":{"fineTune2":10,"level2":-3,"lfoRate2":3,"lfoDepth2":1,"filterFreq":105,"filterResonance":10,"ampSustain":90,
                       "masterLevel":-7},
              "routes":[{"source":"lfo2","target":"pulseWidth1","depth":0.35},{"source":"lfo2","target":"pulseWidth2","depth":-0.35}]})",
          "lead", 72, 2.0, "lead,moving,synthwave,warm,fat" },
        { "ACID LEAD", "LEAD", "a squelchy resonant saw lead with a snappy filter envelope and some drive",
          R"({"set":{"osc1.wave":"saw","voice.mode":"mono","filter.slope":24,"fx.drive":true},
              "knobs":{"legato":40,"filterFreq":70,"filterResonance":75,"filterAmount":0.3,"filterDecay":0.25,"filterSustain":15,
                       "filterVelocity":50,"distortion":0.3,"masterLevel":-8}})",
          "lead", 72, 1.0, "lead,dirty,techno,mono,bright" },
        { "BRASS", "LEAD", "a brass section: saws whose filter swells open at the attack",
          R"({"set":{"osc1.wave":"saw","osc2.wave":"saw","osc1.unison":3},
              "knobs":{"detune1":0.08,"fineTune2":-7,"level2":-4,"filterFreq":78,"filterResonance":5,"filterAmount":0.28,
                       "filterAttack":0.08,"filterDecay":0.4,"filterSustain":55,"filterRelease":0.2,"ampAttack":0.03,"ampSustain":85,
                       "ampRelease":0.2,"masterLevel":-7}})",
          "lead", 60, 2.0, "lead,brass,bright,punchy,warm" },
        { "CHIP", "LEAD", "an 8-bit chip-tune lead: a thin pulse, no filter, instant on and off",
          R"({"set":{"osc1.wave":"sqr","filter.type":"off","amp.analog":false,"voice.mode":"mono"},
              "knobs":{"pulseWidth1":0.125,"ampAttack":0,"ampSustain":100,"ampRelease":0.02,"masterLevel":-10}})",
          "lead", 72, 1.0, "lead,thin,lofi,fast,pop" },

        // PLUCK
        { "PLUCK", "PLUCK", "a clean synth pluck: a saw and a square with a fast filter decay",
          R"({"set":{"osc1.wave":"saw","osc2.wave":"sqr"},
              "knobs":{"tune2":12,"level2":-10,"filterFreq":64,"filterResonance":15,"filterAmount":0.4,"filterDecay":0.2,
                       "filterSustain":0,"filterRelease":0.2,"ampDecay":0.5,"ampSustain":0,"ampRelease":0.3,"masterLevel":-6}})",
          "pluck", 60, 1.0, "pluck,clean,bright,short,pop" },
        { "BELL PLUCK", "PLUCK", "a bell-like pluck: sines a twelfth apart, struck and decaying",
          R"({"set":{"osc1.wave":"sin","osc2.wave":"sin","osc3.wave":"tri","filter.type":"off","fx.reverb":true,"voice.phase":"reset"},
              "knobs":{"tune2":19,"level2":-6,"tune3":12,"level3":-12,"ampDecay":0.8,"ampSustain":0,"ampRelease":0.6,"reverbMix":0.2,
                       "masterLevel":-6}})",
          "pluck", 72, 1.0, "pluck,bell,metallic,clean,bright" },
        { "HOUSE PLUCK", "PLUCK", "a short house chord stab: detuned saws snapped shut by the filter",
          R"({"set":{"osc1.wave":"saw","osc2.wave":"saw","osc1.unison":3,"fx.reverb":true},
              "knobs":{"detune1":0.12,"tune2":12,"level2":-8,"filterFreq":70,"filterResonance":20,"filterAmount":0.35,
                       "filterDecay":0.15,"filterSustain":0,"ampDecay":0.3,"ampSustain":0,"ampRelease":0.15,"reverbMix":0.15,
                       "masterLevel":-6}})",
          "pluck", 60, 0.5, "pluck,house,short,punchy,bright" },
        { "KALIMBA", "PLUCK", "a kalimba: a sine tine with a bright knock at the strike",
          R"({"set":{"osc1.wave":"sin","osc2.wave":"tri","filter.type":"off","voice.phase":"reset"},
              "knobs":{"tune2":24,"level2":-40,"modAttack1":0,"modDecay1":0.05,"modSustain1":0,"modRelease1":0.05,"ampDecay":0.6,
                       "ampSustain":0,"ampRelease":0.5,"masterLevel":-5},
              "routes":[{"source":"env1","target":"level2","depth":0.3}]})",
          "pluck", 72, 1.0, "pluck,soft,clean,perc,warm" },
        { "MUTED", "PLUCK", "a muted, palm-damped pluck: dark and short",
          R"({"set":{"osc1.wave":"tri","osc2.wave":"saw"},
              "knobs":{"level2":-10,"filterFreq":62,"filterAmount":0.15,"filterDecay":0.08,"filterSustain":0,"ampDecay":0.2,
                       "ampSustain":0,"ampRelease":0.1,"masterLevel":-3}})",
          "pluck", 48, 0.5, "pluck,dark,short,soft,lofi" },
        { "ARP PLUCK", "PLUCK", "a tight, bright pluck for fast arpeggios, with an echo",
          R"({"set":{"osc1.wave":"saw","osc2.wave":"sqr","fx.delay":true},
              "knobs":{"fineTune2":8,"level2":-6,"filterFreq":76,"filterResonance":25,"filterAmount":0.35,"filterDecay":0.12,
                       "filterSustain":0,"ampDecay":0.18,"ampSustain":0,"ampRelease":0.1,"delayMix":0.2,"masterLevel":-6}})",
          "pluck", 72, 0.25, "pluck,fast,short,bright,techno" },
        { "HARP", "PLUCK", "a harp: a soft triangle pluck ringing out into a hall",
          R"({"set":{"osc1.wave":"tri","osc2.wave":"sin","fx.reverb":true},
              "knobs":{"tune2":12,"level2":-12,"filterFreq":92,"filterKey":50,"filterAmount":0.15,"filterDecay":0.3,"filterSustain":20,
                       "ampDecay":1.5,"ampSustain":0,"ampRelease":1.2,"reverbMix":0.3,"masterLevel":-5}})",
          "pluck", 60, 1.0, "pluck,soft,warm,clean,ambient" },

        // BASS
        { "SUB BASS", "BASS", "a pure sine sub, felt more than heard",
          R"({"set":{"osc1.wave":"sin","filter.type":"off","voice.mode":"mono","voice.phase":"reset"},
              "knobs":{"ampAttack":0.005,"ampSustain":100,"ampRelease":0.1,"masterLevel":-4}})",
          "sub", 36, 2.0, "bass,sub,deep,clean,mono" },
        { "BOOM BASS", "BASS", "an 808 boom: a driven sine that drops into its pitch and rings long - trap and drill",
          R"({"set":{"osc1.wave":"sin","filter.type":"off","voice.mode":"mono","voice.phase":"reset","pitch.mod":"smooth","fx.drive":true},
              "knobs":{"distortion":0.15,"modAttack1":0,"modDecay1":0.05,"modSustain1":0,"modRelease1":0.05,"ampAttack":0.001,
                       "ampDecay":1.6,"ampSustain":0,"ampRelease":0.5,"masterLevel":-5},
              "routes":[{"source":"env1","target":"tune1","depth":0.12}]})",
          "boom", 36, 2.0, "boom,bass,trap,deep,long" },
        { "REESE", "BASS", "a Reese bass: detuned saws beating against each other under a low filter",
          R"({"set":{"osc1.wave":"saw","osc2.wave":"saw","osc2.unison":2,"voice.mode":"mono","filter.slope":24},
              "knobs":{"fineTune2":18,"detune2":0.1,"filterFreq":74,"filterResonance":10,"ampSustain":100,"masterLevel":-6}})",
          "bass", 36, 2.0, "bass,dnb,detuned,dark,moving" },
        { "ACID", "BASS", "the acid bass: one resonant, squelchy saw, mono with slides",
          R"({"set":{"osc1.wave":"saw","voice.mode":"mono","filter.slope":24,"fx.drive":true},
              "knobs":{"legato":50,"filterFreq":58,"filterResonance":80,"filterAmount":0.35,"filterDecay":0.2,"filterSustain":5,
                       "filterVelocity":60,"ampDecay":0.3,"ampSustain":60,"ampRelease":0.05,"distortion":0.2,"masterLevel":-8}})",
          "bass", 36, 1.0, "bass,techno,dirty,mono,fast" },
        { "SQUARE BASS", "BASS", "a round square-wave bass with a sine an octave below",
          R"({"set":{"osc1.wave":"sqr","osc2.wave":"sin","voice.mode":"mono"},
              "knobs":{"tune2":-12,"level2":-6,"filterFreq":72,"filterResonance":10,"ampSustain":90,"ampRelease":0.08,"masterLevel":-6}})",
          "bass", 36, 1.0, "bass,hollow,mono,warm,pop" },
        { "PLUCK BASS", "BASS", "a short plucked bass: a saw snapped shut by its filter",
          R"({"set":{"osc1.wave":"saw","osc2.wave":"sqr","voice.mode":"mono"},
              "knobs":{"tune2":-12,"level2":-8,"filterFreq":56,"filterResonance":20,"filterAmount":0.3,"filterDecay":0.12,
                       "filterSustain":0,"ampDecay":0.35,"ampSustain":0,"ampRelease":0.08,"masterLevel":-5}})",
          "bass", 36, 0.5, "bass,short,punchy,house,fast" },
        { "DEEP SINE", "BASS", "a deep sine bass with a little drive and an octave to carry on small speakers",
          R"({"set":{"osc1.wave":"sin","osc2.wave":"tri","voice.mode":"mono","fx.drive":true},
              "knobs":{"tune2":12,"level2":-24,"filterFreq":80,"distortion":0.1,"ampSustain":100,"masterLevel":-5}})",
          "sub", 36, 2.0, "bass,sub,deep,warm,house" },
        { "RUBBER", "BASS", "a bouncy rubber bass: a filtered pulse with a short resonant blip",
          R"({"set":{"osc1.wave":"sqr","osc2.wave":"saw","voice.mode":"legato","filter.slope":24},
              "knobs":{"pulseWidth1":0.3,"fineTune2":-6,"level2":-8,"filterFreq":60,"filterResonance":45,"filterAmount":0.25,
                       "filterDecay":0.1,"filterSustain":10,"ampSustain":70,"masterLevel":-11}})",
          "bass", 36, 1.0, "bass,pop,fat,punchy,mono" },

        // DRUMS
        { "KICK DEEP", "DRUMS", "a round sine kick with a long low body - house and anything slow",
          R"({"set":{"voice.phase":"reset","pitch.mod":"smooth","voice.mode":"mono","osc1.wave":"sin","filter.type":"off"},
              "knobs":{"tune1":-31,"masterLevel":-5,"ampAttack":0.001,"ampDecay":0.45,"ampSustain":0,"ampRelease":0.45,"ampVelocity":30,
                       "modAttack1":0,"modDecay1":0.07,"modSustain1":0,"modRelease1":0.07},
              "routes":[{"source":"env1","target":"tune1","depth":0.26}]})",
          "kick", 60, 0.25, "drum,kick,deep,long,house" },
        { "KICK PUNCH", "DRUMS", "a tight, punchy kick: a fast sine drop with a click of noise at the front",
          R"({"set":{"voice.phase":"reset","pitch.mod":"smooth","voice.mode":"mono","osc1.wave":"sin","osc2.wave":"noise"},
              "knobs":{"tune1":-29,"level2":-60,"filterFreq":120,"ampAttack":0.001,"ampDecay":0.3,"ampSustain":0,"ampRelease":0.3,
                       "modAttack1":0,"modDecay1":0.04,"modSustain1":0,"modRelease1":0.04,"modAttack2":0,"modDecay2":0.01,
                       "modSustain2":0,"modRelease2":0.01,"masterLevel":-4},
              "routes":[{"source":"env1","target":"tune1","depth":0.3},{"source":"env2","target":"level2","depth":0.45}]})",
          "kick", 60, 0.25, "drum,kick,punchy,short,techno" },
        { "KICK HARD", "DRUMS", "a hard kick: the falling sine pushed into distortion - techno and hardstyle",
          R"({"set":{"voice.phase":"reset","pitch.mod":"smooth","voice.mode":"mono","osc1.wave":"sin","filter.type":"off","fx.drive":true},
              "knobs":{"tune1":-30,"distortion":0.6,"ampAttack":0.001,"ampDecay":0.35,"ampSustain":0,"ampRelease":0.3,"modAttack1":0,
                       "modDecay1":0.06,"modSustain1":0,"modRelease1":0.06,"masterLevel":-8},
              "routes":[{"source":"env1","target":"tune1","depth":0.35}]})",
          "kick", 60, 0.25, "drum,kick,hard,dirty,techno" },
        { "SNARE TIGHT", "DRUMS", "a tight snare: a short tone body and a bright snap of noise",
          R"({"set":{"voice.phase":"reset","pitch.mod":"smooth","osc1.wave":"tri","osc2.wave":"noise","filter.type":"hp"},
              "knobs":{"tune1":-5,"level2":-3,"filterFreq":70,"modAttack1":0,"modDecay1":0.03,"modSustain1":0,"modRelease1":0.03,
                       "ampAttack":0.001,"ampDecay":0.15,"ampSustain":0,"ampRelease":0.15,"masterLevel":-4},
              "routes":[{"source":"env1","target":"tune1","depth":0.08}]})",
          "snare", 60, 0.25, "drum,snare,short,bright,punchy" },
        { "SNARE FAT", "DRUMS", "a fat snare: a deep falling body, a long noise tail and a touch of room",
          R"({"set":{"voice.phase":"reset","pitch.mod":"smooth","osc1.wave":"sin","osc2.wave":"noise","osc3.wave":"tri","fx.reverb":true},
              "knobs":{"tune1":-10,"level2":-4,"tune3":-3,"level3":-8,"filterFreq":110,"modAttack1":0,"modDecay1":0.05,
                       "modSustain1":0,"modRelease1":0.05,"ampAttack":0.001,"ampDecay":0.28,"ampSustain":0,"ampRelease":0.25,
                       "reverbSize":0.4,"reverbMix":0.15,"masterLevel":-4},
              "routes":[{"source":"env1","target":"tune1","depth":0.1}]})",
          "snare", 60, 0.25, "drum,snare,fat,long,warm" },
        { "CLAP", "DRUMS", "a hand clap: band-passed noise fluttering in quick bursts, with a short tail",
          R"({"set":{"osc1.wave":"noise","filter.type":"bp","lfo2.wave":"saw_down","fx.reverb":true},
              "knobs":{"filterFreq":96,"filterResonance":20,"lfoRate2":45,"lfoDepth2":1,"ampAttack":0.001,"ampDecay":0.2,
                       "ampSustain":0,"ampRelease":0.2,"reverbSize":0.3,"reverbMix":0.15,"masterLevel":-3},
              "routes":[{"source":"lfo2","target":"level1","depth":0.25}]})",
          "clap", 60, 0.25, "drum,clap,house,bright,short" },
        { "RIM", "DRUMS", "a rim shot: a short, high knock of square and noise",
          R"({"set":{"voice.phase":"reset","osc1.wave":"sqr","osc2.wave":"noise","filter.type":"bp"},
              "knobs":{"tune1":19,"level2":-12,"filterFreq":100,"filterResonance":30,"ampAttack":0,"ampDecay":0.04,"ampSustain":0,
                       "ampRelease":0.04,"masterLevel":-3}})",
          "rim", 60, 0.25, "drum,perc,short,hard,bright" },
        { "HAT CLOSED", "DRUMS", "a closed hi-hat: a short tick of high-passed noise",
          R"({"set":{"osc1.wave":"noise","filter.type":"hp","filter.slope":24},
              "knobs":{"filterFreq":118,"filterResonance":10,"ampAttack":0,"ampDecay":0.05,"ampSustain":0,"ampRelease":0.04,
                       "masterLevel":-3}})",
          "hat", 60, 0.25, "drum,hat,short,bright,trap" },
        { "HAT OPEN", "DRUMS", "an open hi-hat: high noise with a metallic edge, ringing a while",
          R"({"set":{"osc1.wave":"noise","osc2.wave":"sqr","osc3.wave":"sqr","filter.type":"hp"},
              "knobs":{"tune2":36,"level2":-20,"tune3":29,"fineTune3":33,"level3":-22,"filterFreq":112,"filterResonance":15,
                       "ampAttack":0,"ampDecay":0.45,"ampSustain":0,"ampRelease":0.4,"masterLevel":-4}})",
          "open_hat", 60, 0.25, "drum,hat,metallic,long,house" },
        { "HAT NOISE", "DRUMS", "a lo-fi noise hat: band-passed noise, a dull and dusty tick",
          R"({"set":{"osc1.wave":"noise","filter.type":"bp"},
              "knobs":{"filterFreq":104,"filterResonance":20,"ampAttack":0,"ampDecay":0.09,"ampSustain":0,"ampRelease":0.06,
                       "masterLevel":-2}})",
          "hat", 60, 0.25, "drum,hat,noise,lofi,short" },
        { "TOM", "DRUMS", "a tom: a round sine that bends down as it rings",
          R"({"set":{"voice.phase":"reset","pitch.mod":"smooth","osc1.wave":"sin","osc2.wave":"noise"},
              "knobs":{"tune1":-12,"level2":-30,"filterFreq":100,"modAttack1":0,"modDecay1":0.12,"modSustain1":0,"modRelease1":0.1,
                       "ampAttack":0.001,"ampDecay":0.4,"ampSustain":0,"ampRelease":0.35,"masterLevel":-4},
              "routes":[{"source":"env1","target":"tune1","depth":0.1}]})",
          "tom", 60, 0.25, "drum,tom,deep,warm,punchy" },
        { "COWBELL", "DRUMS", "the classic drum-machine cowbell: two square tones a fifth apart through a band-pass",
          R"({"set":{"voice.phase":"reset","osc1.wave":"sqr","osc2.wave":"sqr","filter.type":"bp"},
              "knobs":{"tune1":13,"tune2":20,"filterFreq":81,"filterResonance":25,"ampAttack":0,"ampDecay":0.3,"ampSustain":0,
                       "ampRelease":0.25,"masterLevel":-6}})",
          "perc", 60, 0.25, "drum,perc,metallic,pop,short" },
        { "CRASH", "DRUMS", "a crash cymbal: bright noise and clanging squares, washing out long",
          R"({"set":{"osc1.wave":"noise","osc2.wave":"sqr","osc3.wave":"sqr","filter.type":"hp","fx.reverb":true},
              "knobs":{"tune2":33,"level2":-18,"tune3":35,"fineTune3":41,"level3":-20,"filterFreq":100,"filterResonance":5,
                       "ampAttack":0.001,"ampDecay":2.5,"ampSustain":0,"ampRelease":2,"reverbMix":0.2,"masterLevel":-6}})",
          "crash", 60, 0.5, "drum,cymbal,long,bright,metallic" },
        { "SHAKER", "DRUMS", "a shaker: soft, high noise with a little swell at the front",
          R"({"set":{"osc1.wave":"noise","filter.type":"hp"},
              "knobs":{"filterFreq":108,"ampAttack":0.015,"ampDecay":0.08,"ampSustain":0,"ampRelease":0.05,"masterLevel":-4}})",
          "perc", 60, 0.25, "drum,perc,noise,soft,short" },

        // FX
        { "RISER", "FX", "noise that grows and brightens for as long as the note is held: hold it for the bars before a drop",
          R"({"set":{"osc1.wave":"noise","osc2.wave":"saw","osc2.unison":5,"fx.reverb":true},
              "knobs":{"detune2":0.3,"spread2":100,"level2":-12,"filterFreq":60,"filterResonance":30,"filterAmount":0.5,
                       "filterAttack":8,"filterDecay":1,"filterSustain":100,"ampAttack":6,"ampSustain":100,"ampRelease":1,
                       "reverbMix":0.3,"masterLevel":-5}})",
          "riser", 60, 8.0, "fx,riser,noise,long,slow" },
        { "DOWNLIFTER", "FX", "a falling noise sweep: bright at the start, closing down to nothing",
          R"({"set":{"osc1.wave":"noise","fx.reverb":true},
              "knobs":{"filterFreq":60,"filterResonance":35,"filterAmount":0.5,"filterAttack":0,"filterDecay":3.5,"filterSustain":0,
                       "ampAttack":0.01,"ampDecay":4,"ampSustain":0,"ampRelease":1,"reverbMix":0.3,"masterLevel":-5}})",
          "fx", 60, 4.0, "fx,noise,long,airy,moving" },
        { "IMPACT", "FX", "a cinematic impact: a falling sub thump under a burst of noise and a long hall",
          R"({"set":{"voice.phase":"reset","pitch.mod":"smooth","osc1.wave":"sin","osc2.wave":"noise","fx.reverb":true},
              "knobs":{"level2":-8,"filterFreq":80,"filterAmount":0.4,"filterDecay":0.4,"filterSustain":0,"modAttack1":0,
                       "modDecay1":0.3,"modSustain1":0,"modRelease1":0.3,"ampAttack":0.001,"ampDecay":2,"ampSustain":0,"ampRelease":1.5,
                       "reverbSize":0.9,"reverbMix":0.35,"masterLevel":-4},
              "routes":[{"source":"env1","target":"tune1","depth":0.2}]})",
          "impact", 36, 1.0, "fx,impact,boom,deep,long" },
        { "LASER", "FX", "a laser zap: a square whose pitch dives in a blink",
          R"({"set":{"osc1.wave":"sqr","osc2.wave":"saw","pitch.mod":"smooth","voice.mode":"mono"},
              "knobs":{"fineTune2":12,"level2":-6,"filterFreq":120,"modAttack1":0,"modDecay1":0.15,"modSustain1":0,"modRelease1":0.1,
                       "ampDecay":0.2,"ampSustain":0,"ampRelease":0.1,"masterLevel":-8},
              "routes":[{"source":"env1","target":"tune1","depth":0.45},{"source":"env1","target":"tune2","depth":0.45}]})",
          "fx", 72, 0.25, "fx,fast,bright,short,thin" },
        { "SUB DROP", "FX", "a sub drop: a deep sine sliding down two octaves over a few seconds",
          R"({"set":{"osc1.wave":"sin","filter.type":"off","pitch.mod":"smooth","voice.mode":"mono","voice.phase":"reset"},
              "knobs":{"modAttack1":0,"modDecay1":3,"modSustain1":0,"modRelease1":0.5,"ampAttack":0.005,"ampDecay":3.5,"ampSustain":0,
                       "ampRelease":0.5,"masterLevel":-4},
              "routes":[{"source":"env1","target":"tune1","depth":0.33}]})",
          "fx", 36, 4.0, "fx,sub,deep,boom,long" },
        { "SIREN", "FX", "a siren: a square tone wailing up and down",
          R"({"set":{"osc1.wave":"sqr","osc2.wave":"tri","lfo2.wave":"tri","pitch.mod":"smooth","voice.mode":"mono","fx.delay":true},
              "knobs":{"level2":-6,"lfoRate2":0.6,"lfoDepth2":1,"filterFreq":110,"ampSustain":100,"delayMix":0.15,"masterLevel":-10},
              "routes":[{"source":"lfo2","target":"tune1","depth":0.1},{"source":"lfo2","target":"tune2","depth":0.1}]})",
          "fx", 72, 4.0, "fx,moving,bright,long,hard" },
    };
}

using namespace factory_bank_detail;

// Gives the bank as a vector in table order. The reference stays valid until the program ends, and
// because the vector is const, callers can keep an index or a pointer to a record without it
// moving.
const std::vector<Factory>& factory()
{
    // Built on the first call and then reused; C++ makes the initialisation of a local static
    // happen once even if several threads arrive together. The size comes from the array itself,
    // so a new record in the bank needs no count changed here.
    static const std::vector<Factory> records (std::begin (bank), std::end (bank));
    return records;
}

// Finds a record by its whole name, ignoring case and blanks at either end, and answers its
// position in factory(), or -1 when there is none. For example " Pluck " gives 23, the record
// named PLUCK, and not BELL PLUCK or HOUSE PLUCK, which only contain the word. Callers must test
// for -1 before using the answer as an index.
int factoryIndex (const juce::String& name)
{
    // Only the outer blanks go. Blanks inside the name still count, so "SUPER SAW" does not find
    // SUPERSAW.
    const auto text = name.trim();
    // A name that is empty or all blanks is answered at once as not found, without a pass over the
    // bank.
    if (text.isEmpty())
        return -1;
    const auto& records = factory();
    // A plain scan from the front, where the first match wins: a second record with the same name
    // could never be reached through this function, so names in the bank have to differ by more
    // than case. The comparison takes the full text, so "acid" passes ACID LEAD at 20 and stops at
    // ACID at 33.
    for (size_t i = 0; i < records.size(); ++i)
        if (text.equalsIgnoreCase (records[i].name))
            return (int) i;
    // No position in the vector is negative, so -1 cannot be confused with a record; 0 is a real
    // answer and stands for INIT.
    return -1;
}

// Splits a record's comma-separated tag text into single tags, in the order written. Case is kept
// and a repeated tag stays repeated, so a caller that compares tags has to settle both for itself.
// The list is built anew on each call and belongs to the caller.
juce::StringArray tagsOf (const Factory& record)
{
    juce::StringArray tags;
    // The comma is the only separator, so a tag may contain a blank or an underscore and still
    // come out as one piece.
    tags.addTokens (record.tags, ",", {});
    // Strips the blanks around every tag, so text written as "keys, soft" yields "soft" and not "
    // soft", which would fail an exact comparison.
    tags.trim();
    // Two commas in a row, or one at the end, leave an empty token behind. Dropping those means
    // "keys, soft,,warm" comes out as three tags: keys, soft and warm.
    tags.removeEmptyStrings();
    return tags;
}

// Parses a record's patch and, if it has a routes array, rewrites that array as the default routes
// the patch does not replace, followed by the patch's own. A route is identified by its source and
// target together; the depth plays no part in the match. E PIANO has one route, env1 to level2,
// which matches no default, so it comes out with the ten defaults and its own, eleven in all. KICK
// PUNCH has two and comes out with twelve. The rest of the patch, such as "set" and "knobs",
// passes through unchanged.
juce::var factoryPatch (const Factory& record)
{
    // The text is parsed on each call, so the merge below works on this call's result and never on
    // the bank. The bytes are read explicitly as UTF-8 because JUCE's plain constructor from a
    // char pointer is meant for ASCII text only.
    auto parsed = tracktion::engine::safeParseJson (juce::String::fromUTF8 (record.patch));
    // The pointer owns nothing. The object lives through the reference held by parsed, so parsed
    // has to stay in scope, and keep its value, for as long as obj is used.
    auto* obj = parsed.getDynamicObject();
    // The null test must come first, since obj is null for anything that did not parse to a JSON
    // object. A missing "routes" property reads as a void value, which is not an array, so INIT
    // and SOFT KEYS return here exactly as parsed, with no default routes written in. An empty
    // array is a different case: it passes this test and comes out holding all ten defaults. Code
    // that reads the patch therefore has to accept one without a "routes" property.
    if (obj == nullptr || ! obj->getProperty ("routes").isArray())
        return parsed;

    // A copy of the array, so the patch's own routes do not depend on the property that is
    // overwritten at the end. Its elements are reference-counted values, so the route objects
    // themselves are shared and not duplicated.
    const auto own = *obj->getProperty ("routes").getArray();
    // The merged list is collected apart from the patch, and the patch changes only once the list
    // is complete.
    juce::Array<juce::var> routes;
    // Walks the defaults in table order and keeps each one the patch does not name itself. In
    // SWEEP PAD the patch routes lfo2 to filterFreq; the default from cc74 has the same target but
    // another source, so it stays and both routes drive the filter.
    for (auto& d : defaultRoutes)
    {
        // Starts afresh for each default, so a match found for one route cannot drop the next.
        bool replaced = false;
        // Both names have to match exactly, including case. An entry without a source or target
        // reads as an empty string there and so replaces no default. Once replaced is true, the
        // remaining entries skip the comparison.
        for (auto& r : own)
            replaced = replaced || (r["source"].toString() == d[0] && r["target"].toString() == d[1]);
        // The default is left out because the patch's own version is added after the loop. A patch
        // that listed cc74 to filterFreq with depth 0.5 would end up with nine defaults and its
        // own route, ten in all, and not with two routes for the same pair at depths 1.0 and 0.5.
        if (replaced)
            continue;

        // Builds the default in the same shape as a route parsed from the JSON, an object with
        // source, target and depth, so a reader of the list need not tell the two kinds apart. The
        // raw pointer has no owner until it is wrapped in a var below, so no early exit belongs
        // between here and there.
        auto* o = new juce::DynamicObject();
        o->setProperty ("source", d[0]);
        o->setProperty ("target", d[1]);
        // The table keeps the depth as text because it shares a string array with the two names.
        // It is converted here so that the route holds a number, as a parsed one does: "0.15"
        // becomes 0.15. JUCE reads text that is not a number as 0, so a slip in the table would
        // give a route without depth and no error.
        o->setProperty ("depth", juce::String (d[2]).getDoubleValue());
        // Wrapping the object in a var takes the first counted reference to it. From here the
        // array keeps it alive, and it is deleted when the last var that refers to it goes.
        routes.add (juce::var (o));
    }
    // The patch's routes go in after the defaults, in the order they were written, and none is
    // filtered: if a patch lists the same source and target twice, both entries stay. A replaced
    // route therefore also moves, from its place among the defaults to the end of the list.
    routes.addArray (own);
    // Overwrites the old array under the same name. This has to follow the step that adds the
    // patch's own routes, or they would be missing from the result.
    obj->setProperty ("routes", routes);
    // The changes made through obj show up here because parsed refers to that same object. Copies
    // of the returned var share it too, so a caller that wants to edit one copy and keep another
    // has to clone it first.
    return parsed;
}
}
