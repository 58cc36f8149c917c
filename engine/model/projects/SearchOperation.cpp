#include "SearchOperation.h"
#include "ProjectItem.h"

#include <algorithm>
#include <vector>

namespace tracktion::engine
{

namespace search_operation_detail
{
    struct Term
    {
        juce::String text;
        bool negated = false;
    };

    /** Alternatives of term lists: an item matches when it matches every term of one
        alternative. */
    class KeywordSearch : public SearchOperation
    {
    public:
        explicit KeywordSearch (std::vector<std::vector<Term>> a) : alternatives (std::move (a)) {}

        bool matches (const ProjectItem& item) const override
        {
            for (auto& terms : alternatives)
                if (std::all_of (terms.begin(), terms.end(),
                                 [&] (const Term& t) { return item.matchesKeyword (t.text) != t.negated; }))
                    return true;

            return false;
        }

    private:
        std::vector<std::vector<Term>> alternatives;
    };

    /** Words and double-quoted phrases; a quote left open runs to the end. */
    static juce::StringArray tokenise (const juce::String& text)
    {
        juce::StringArray tokens;
        juce::String current;
        bool quoted = false;

        auto flush = [&]
        {
            if (current.isNotEmpty())
                tokens.add (quoted ? "\"" + current : current);
            current.clear();
        };

        for (auto c : text)
        {
            if (c == '"')
            {
                flush();
                quoted = ! quoted;
            }
            else if (! quoted && juce::CharacterFunctions::isWhitespace (c))
            {
                flush();
            }
            else
            {
                current += c;
            }
        }

        flush();
        return tokens;
    }
}

std::unique_ptr<SearchOperation> createSearchForKeywords (const juce::String& keywords)
{
    using namespace search_operation_detail;
    std::vector<std::vector<Term>> alternatives (1);
    bool negateNext = false, any = false;

    for (auto token : tokenise (keywords))
    {
        // A phrase is never an operator, whatever its words.
        if (token.startsWithChar ('"'))
        {
            alternatives.back().push_back ({ token.substring (1), negateNext });
            negateNext = false;
            any = true;
            continue;
        }

        if (token.equalsIgnoreCase ("or") || token == "|")
        {
            if (! alternatives.back().empty())
                alternatives.emplace_back();
            continue;
        }

        if (token.equalsIgnoreCase ("and") || token == "&")
            continue;

        if (token.equalsIgnoreCase ("not"))
        {
            negateNext = true;
            continue;
        }

        bool negated = negateNext;
        negateNext = false;

        if (token.startsWithChar ('-') || token.startsWithChar ('+'))
        {
            negated = negated || token.startsWithChar ('-');
            token = token.substring (1);
        }

        if (token.isNotEmpty())
        {
            alternatives.back().push_back ({ token, negated });
            any = true;
        }
    }

    if (! any)
        return {};

    std::erase_if (alternatives, [] (auto& a) { return a.empty(); });
    return std::make_unique<KeywordSearch> (std::move (alternatives));
}

} // namespace tracktion::engine
