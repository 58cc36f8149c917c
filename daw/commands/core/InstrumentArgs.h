#pragma once

#include "daw/commands/interpreter/Call.h"
#include "daw/core/InstrumentOps.h"
#include "daw/core/Session.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/Edit.h"

/** What the instrument, sampler and drum commands read alike, on the session and in the
    window: the edit and the track that `track` names, an existing file that `path` names,
    and reply keys written in order. */
namespace instrumentargs
{
    using Call = dawcmd::Call;

    inline void setKey (juce::var& reply, const juce::Identifier& key, const juce::var& value)
    {
        reply.getDynamicObject()->setProperty (key, value);
    }

    /** The track `track` names; null with the refusal "no edit" or "no track " and the text. */
    inline tracktion::engine::AudioTrack* trackOf (Call& call, juce::var& refusal)
    {
        if (call.edit() == nullptr)
        {
            refusal = Call::fail ("no edit");
            return nullptr;
        }

        auto* track = call.session.tracks().trackById (call.strArg ("track"));

        if (track == nullptr)
            refusal = Call::fail ("no track " + call.strArg ("track"));

        return track;
    }

    /** The file an absolute path names when it exists; none otherwise. */
    inline juce::File existingFile (const juce::String& path)
    {
        const juce::File file (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());
        return file.existsAsFile() ? file : juce::File();
    }

    /** A text holding characters beyond ASCII (dashes), written as UTF-8. */
    inline juce::String utf8 (const char* text)   { return juce::String::fromUTF8 (text); }

    /** The note a pad command names; -1 when absent. */
    inline int noteArg (const Call& call)   { return (int) (double) call.args.getProperty ("note", -1); }

    /** The workstation sampler a command edits: the track's own, or with `note` that drum
        pad's (a plain kit is promoted first). Null with the refusal set when the pad lookup
        refused; null without a refusal when the track has none. */
    inline tracktion::engine::SimplerPlugin* samplerTarget (Call& call, tracktion::engine::AudioTrack& track, juce::var& refusal)
    {
        if (call.hasArg ("note"))
        {
            tracktion::engine::SimplerPlugin* pad = nullptr;

            if (auto error = dawcore::instrumentops::padSamplerFor (call.session, track, noteArg (call), pad); error.isNotEmpty())
                refusal = Call::fail (error);

            return pad;
        }

        return dynamic_cast<tracktion::engine::SimplerPlugin*> (dawsession::trackInstrument (track));
    }
}
