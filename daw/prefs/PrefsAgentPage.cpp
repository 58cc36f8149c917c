// The Agent page: the engineer's model, effort, fast output and default mode, and the
// user's own model key in a masked field that keeps no copy of it.
#include "daw/prefs/PrefsPanel.h"

#include "daw/agent/AgentModels.h"
#include "daw/look/PelPalette.h"
#include "daw/window/WindowTexts.h"

namespace dawprefs
{
    namespace
    {
        const juce::StringArray& effortLevels()
        {
            static const juce::StringArray levels { "low", "medium", "high", "xhigh", "max" };
            return levels;
        }

        /** The model's display name, or its id when the table has none. */
        juce::String modelLabel (const juce::String& id)
        {
            int count = 0;
            const auto* rows = agentmodels::models (count);

            for (int i = 0; i < count; ++i)
                if (id == rows[i].id && rows[i].label != nullptr && *rows[i].label != 0)
                    return juce::String::fromUTF8 (rows[i].label);

            return id;
        }

        /** Trims the field's text, empties the field, then hands the key on; nothing for a
            blank field. The page keeps no copy. */
        void submitKey (juce::TextEditor& field, const std::function<void (const juce::String&)>& submit)
        {
            auto key = field.getText().trim();

            if (key.isEmpty())
                return;

            field.clear();

            if (submit)
                submit (key);
        }
    }

    void PrefsPanel::buildAgent()
    {
        using namespace detail;
        auto& p = *pages[6];
        auto u8 = [] (const char* text) { return juce::String::fromUTF8 (text); };
        auto changed = [this]
        {
            if (callbacks.prefsChanged)
                callbacks.prefsChanged();
        };

        p.add (std::make_unique<SectionHeader> ("Engineer"), 26);

        const auto ids = agentmodels::ids();
        juce::StringArray models;
        for (auto& id : ids)
            models.add (modelLabel (id));

        p.add (std::make_unique<Row> ("Model", makeCombo (models, std::max (0, ids.indexOf (prefs.agentModel)), [this, changed] (int i)
        {
            const auto fresh = agentmodels::ids();
            if (! juce::isPositiveAndBelow (i, fresh.size()))
                return;
            prefs.agentModel = fresh[i];
            changed();
        }), 224, "from the next message"), 28);

        juce::StringArray efforts;
        for (auto& level : effortLevels())
            efforts.add (agentmodels::effortLabel (level));

        p.add (std::make_unique<Row> ("Reasoning effort", makeCombo (efforts, std::max (0, effortLevels().indexOf (prefs.agentEffort)),
                                                                     [this, changed] (int i)
        {
            if (! juce::isPositiveAndBelow (i, effortLevels().size()))
                return;
            prefs.agentEffort = effortLevels()[i];
            changed();
        }), 224), 28);
        p.add (std::make_unique<Note> ("Medium is the default. Every model takes every level; higher effort thinks longer and "
                                       "costs more per message."), 28);

        p.add (std::make_unique<Row> ("Fast output", makeToggle ("On", prefs.agentFast, [this, changed] (bool on)
        {
            prefs.agentFast = on;
            changed();
        }), 224, "Opus 5.5, twice the price"), 28);
        p.add (std::make_unique<Note> ("Anthropic's fast mode: replies up to 2.5 times faster. Your own API key only, and only "
                                       "once Anthropic has switched it on for your account."), 28);

        p.add (std::make_unique<Row> ("Default mode", makeCombo ({ "Ask (approve each change)", "Agent (applies changes)" },
                                                                 prefs.agentMode ? 1 : 0, [this, changed] (int i)
        {
            prefs.agentMode = i == 1;
            changed();
        }), 224), 28);
        p.add (std::make_unique<Note> ("These are remembered between launches."), 28);

        p.addGap (10);
        p.add (std::make_unique<SectionHeader> ("Anthropic API key"), 26);
        p.add (std::make_unique<Note> (u8 ("The engineer thinks on your own Anthropic API key \xe2\x80\x94 about a dollar a run on the "
                                           "default model, billed by Anthropic, not by us. Create a key at console.anthropic.com "
                                           "(API keys), then paste it below.")), 28);
        p.add (std::make_unique<Row> ("Status", std::make_unique<Note> (data.apiKeyStatus), 304), 28);

        // The key field: every character shown as a bullet, no limit, no filter; Return
        // submits, leaving the field does not.
        auto field = std::make_unique<juce::TextEditor>();
        field->setMultiLine (false);
        field->setPasswordCharacter ((juce::juce_wchar) 0x2022);
        field->setJustification (juce::Justification::centredLeft);
        field->setTextToShowWhenEmpty (u8 ("sk-ant-\xe2\x80\xa6"), PelPalette::textFaint);
        auto* keyField = field.get();
        field->onReturnKey = [this, keyField] { submitKey (*keyField, callbacks.submitApiKey); };
        p.add (std::make_unique<Row> ("API key", std::move (field), 304, "paste, then Return", windowtexts::apiKeyFieldTip()), 28);

        auto buttons = std::make_unique<OwningRow>();
        auto save = std::make_unique<juce::TextButton> ("Save key");
        save->setTooltip ("Save key\nSame as pressing Return in the field.");
        save->setBounds (0, 0, 100, 24);
        save->onClick = [this, keyField] { submitKey (*keyField, callbacks.submitApiKey); };
        auto remove = std::make_unique<juce::TextButton> ("Remove key");
        remove->setTooltip (windowtexts::removeKeyTip());
        remove->setBounds (108, 0, 110, 24);
        remove->setEnabled (data.apiKeySet);
        remove->onClick = [this]
        {
            if (callbacks.clearApiKey)
                callbacks.clearApiKey();
        };

        for (auto* b : { save.get(), remove.get() })
            buttons->addAndMakeVisible (b);
        buttons->owned.push_back (std::move (save));
        buttons->owned.push_back (std::move (remove));
        p.add (std::make_unique<Row> ("", std::move (buttons), 224), 28);
    }
}
