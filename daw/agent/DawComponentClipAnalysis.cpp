// The brain measures audio for the project: a reference track's profile and a transposition
// of the song. The three analyses of one audio clip (Match Key, Tune Notes, Extract Groove)
// are the session's errands (daw/core/brain/ClipAnalysis.cpp); the window's functions of
// their answers forward to it.

#include "daw/agent/BrainParams.h"
#include "daw/agent/panel/ReferenceCard.h"
#include "daw/export/HeardMix.h"
#include "daw/core/brain/ClipAnalysis.h"
#include "daw/window/DawComponent.h"

#include "engine/model/Edit.h"

namespace clip_analysis_detail
{
    const juce::String analysisEllipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");

    void postAnalysisResult (DawComponent& window, std::function<void (DawComponent&)> call)
    {
        juce::MessageManager::callAsync ([weak = juce::WeakReference<DawComponent> (&window), call = std::move (call)]
        {
            if (auto* w = weak.get(); w != nullptr && w->getEdit() != nullptr)
                call (*w);
        });
    }
}

using namespace clip_analysis_detail;

//==============================================================================
void DawComponent::runClipErrand (const juce::String& name)
{
    if (name == "reference")
    {
        setStatus ("profiling reference" + analysisEllipsis);
        // Compared with the mix as it plays, rendered through every device.
        const auto heard = dawexport::heardMixFile (this);
        const bool rendered = edit != nullptr && ! freezeRendering && dawexport::renderHeardMix (engine, *edit, exportRunning, exportCancel, heard);
        const auto reply = brain.request ("reference", dawexport::withHeardMix (dawagent::brainParams ({ { "path", referencePath } }), heard, rendered), 60000);
        heard.deleteFile();
        postAnalysisResult (*this, [reply, error = brain.lastError, path = referencePath] (DawComponent& w) { w.takeReferenceMatch (reply, error, path); });
        return;
    }

    if (name == "transpose")
    {
        setStatus ("transposing" + analysisEllipsis);
        const auto reply = brain.request ("transpose", dawagent::brainParams ({ { "tonic", transposeTonic } }), 60000);

        if (reply.isObject())
            applyChainsAndReadout (reply, reply.getProperty ("message", "transposed").toString(), false, false, 0, {});
        else
            setStatus ("transpose failed: " + brain.lastError);

        return;
    }
}

//==============================================================================
void DawComponent::takeReferenceMatch (const juce::var& reply, const juce::String& error, const juce::String& path)
{
    // The card plays and names the file that was analysed, also when the brain left it out.
    auto match = reply;

    if (auto* o = match.getDynamicObject(); o != nullptr && ! o->hasProperty ("path") && path.isNotEmpty())
        o->setProperty ("path", path);

    if (referenceCard != nullptr)
        referenceCard->setMatch (match);

    // Only a reference that loaded is kept in the edit: one that failed is not tried again at
    // every opening.
    const bool loaded = reply.isObject() && (bool) reply.getProperty ("ok", false);

    if (loaded)
        rememberReference (path);
    else
        forgetReference (path);

    const auto why = reply.isObject() ? reply.getProperty ("error", "the brain could not read it").toString() : error;
    statusBarText = loaded ? juce::String ("reference loaded") : "reference failed: " + why;
    statusBarSetAt = nowMs();
    repaint (0, 0, getWidth(), 38);
    repaint();
}

void DawComponent::rememberReference (const juce::String& path)
{
    if (edit == nullptr || path.isEmpty())
        return;

    const juce::File file (path);
    const auto stored = file.isAChildOf (projectFolder) ? file.getRelativePathFrom (projectFolder) : file.getFullPathName();

    if (edit->state[kRefPathProp].toString() == stored)
        return;

    edit->state.setProperty (kRefPathProp, stored, nullptr);
    edit->markAsChanged();
}

void DawComponent::forgetReference (const juce::String& path)
{
    if (edit == nullptr || path.isEmpty() || ! edit->state.hasProperty (kRefPathProp))
        return;

    const auto stored = edit->state[kRefPathProp].toString();
    const juce::File kept (juce::File::isAbsolutePath (stored) ? juce::File (stored) : projectFolder.getChildFile (stored));

    if (kept != juce::File (path))
        return;

    edit->state.removeProperty (kRefPathProp, nullptr);
    edit->markAsChanged();
}

void DawComponent::takeKeyMatch (const juce::var& reply, const MatchKeyJob& job)
{
    dawcore::clipanalysis::takeKeyMatch (*session, reply, job);
}

void DawComponent::takeNoteTuning (const juce::var& reply, const PitchCorrectJob& job)
{
    dawcore::clipanalysis::takeNoteTuning (*session, reply, job);
}

void DawComponent::takeExtractedGroove (const juce::var& reply, const ExtractGrooveJob& job)
{
    dawcore::clipanalysis::takeExtractedGroove (*session, reply, job);
}
