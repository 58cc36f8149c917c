// The command catalogue: every row is found by its id and its key, and no other id finds one.
#include "daw/commands/catalogue/CommandCatalogue.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

TEST (CoreCommandCatalogue, EveryRowIsFoundByItsIdAndNoOtherIdFindsOne)
{
    std::set<int> ids;

    for (auto& row : dawcmd::specs())
    {
        EXPECT_TRUE (ids.insert (row.id).second) << "two rows hold " << row.id;
        EXPECT_EQ (dawcmd::specForId (row.id), &row) << row.key;
        EXPECT_EQ (dawcmd::keyForId (row.id), juce::String (row.key));
        EXPECT_EQ (dawcmd::idForKey (row.key), row.id) << row.key;
    }

    for (int id : { 0, -1, 10751, 10820, 10915, 11108, 99999, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() })
    {
        EXPECT_EQ (dawcmd::specForId (id), nullptr) << id;
        EXPECT_EQ (dawcmd::keyForId (id), "") << id;
    }
}
