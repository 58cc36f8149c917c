#pragma once

// Same-result checks for comparisons whose sides make a tree (a loaded edit, a written edit file).
#include "bench/Compare.h"

#include <juce_data_structures/juce_data_structures.h>

namespace benchcmp
{
    namespace tree_compare_detail
    {
        /** The first place where `made` lacks what `expected` holds (or, when exact, holds more):
            empty when there is none. */
        inline juce::String firstDifference (const juce::ValueTree& expected, const juce::ValueTree& made, bool exact,
                                             const juce::String& path)
        {
            auto here = path + "/" + expected.getType().toString();
            if (expected.getType() != made.getType())
                return here + ": the other side has " + made.getType().toString();

            for (int i = 0; i < expected.getNumProperties(); ++i)
            {
                auto name = expected.getPropertyName (i);
                if (! made.hasProperty (name) || ! (made[name] == expected[name]))
                    return here + "@" + name.toString() + ": " + expected[name].toString() + " against "
                             + (made.hasProperty (name) ? made[name].toString() : juce::String ("nothing"));
            }

            if (exact && made.getNumProperties() != expected.getNumProperties())
                return here + ": " + juce::String (made.getNumProperties() - expected.getNumProperties()) + " more properties";

            // Children in order; a loaded tree may hold more of them, after or between.
            int j = 0;
            for (int i = 0; i < expected.getNumChildren(); ++i)
            {
                auto child = expected.getChild (i);
                while (! exact && j < made.getNumChildren() && made.getChild (j).getType() != child.getType())
                    ++j;
                if (j >= made.getNumChildren())
                    return here + ": child " + juce::String (i) + " (" + child.getType().toString() + ") is missing";
                if (auto d = firstDifference (child, made.getChild (j), exact, here + "[" + juce::String (i) + "]"); d.isNotEmpty())
                    return d;
                ++j;
            }

            if (exact && made.getNumChildren() != expected.getNumChildren())
                return here + ": " + juce::String (made.getNumChildren() - expected.getNumChildren()) + " more children";
            return {};
        }

        inline int countNodes (const juce::ValueTree& t)
        {
            int n = 1;
            for (const auto& c : t)
                n += countNodes (c);
            return n;
        }
    }

    /** Agree when the two trees hold the same types, properties and children in order. */
    inline SameResult sameTree (const juce::ValueTree& a, const juce::ValueTree& b)
    {
        auto r = SameResult::agree().figure ("tree_nodes", tree_compare_detail::countNodes (a));
        if (! a.isValid() || ! b.isValid())
            return r.differ ("a side made no tree");
        if (auto d = tree_compare_detail::firstDifference (a, b, true, {}); d.isNotEmpty())
            r.differ (d.toStdString());
        return r;
    }

    /** Agree when `made` holds everything of `expected` (each property with its value, each
        child in order): a loaded edit may add its own state to what the file held. */
    inline SameResult holdsTree (const juce::ValueTree& expected, const juce::ValueTree& made)
    {
        auto r = SameResult::agree().figure ("tree_nodes", tree_compare_detail::countNodes (expected));
        if (! expected.isValid() || ! made.isValid())
            return r.differ ("a side made no tree");
        if (auto d = tree_compare_detail::firstDifference (expected, made, false, {}); d.isNotEmpty())
            r.differ (d.toStdString());
        return r;
    }

    /** The tree of an XML file; invalid when it cannot be read. */
    inline juce::ValueTree readTree (const juce::File& f)
    {
        auto xml = juce::parseXML (f);
        return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
    }
}
