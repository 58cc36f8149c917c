// The composer's context tokens: added once per kind and target, re-resolved against the
// project, and carried along when a track is renamed.
#include "daw/agent/panel/EngineerPanel.h"

void EngineerPanel::addToken (const juce::String& kind, const juce::String& target, const juce::String& label,
                              juce::Colour colour, const juce::String& hint)
{
    for (const auto& token : tokens)
        if (token.kind == kind && token.target == target)
            return;

    tokens.add ({ kind, target, label, hint, colour });
    resized();
    repaint();
}

void EngineerPanel::refreshTokens()
{
    if (resolveToken == nullptr || tokens.isEmpty())
        return;

    bool changed = false;

    for (int i = tokens.size(); --i >= 0;)
    {
        auto& token = tokens.getReference (i);

        if (token.kind != "track" && token.kind != "device")
            continue;

        const auto answer = resolveToken (token.kind, token.target);

        if (! answer.ok)
        {
            statusLine ("the attached " + token.kind + " " + token.label + juce::String::fromUTF8 (" is gone \xe2\x80\x94 token removed"));
            tokens.remove (i);
            changed = true;
        }
        else if (answer.label.isNotEmpty() && (answer.label != token.label || answer.hint != token.hint || answer.colour != token.colour))
        {
            token.label = answer.label;
            token.hint = answer.hint;
            token.colour = answer.colour;
            changed = true;
        }
    }

    if (changed)
    {
        resized();
        repaint();
    }
}

void EngineerPanel::retargetTokens (const juce::String& oldName, const juce::String& newName)
{
    bool changed = false;

    for (auto& token : tokens)
    {
        if (token.kind == "track" && token.target == oldName)
        {
            token.target = newName;
            changed = true;
        }
        else if (token.kind == "device" && token.target.startsWith (oldName + ":"))
        {
            token.target = newName + token.target.substring (oldName.length());
            changed = true;
        }
    }

    if (changed)
        refreshTokens();
}
