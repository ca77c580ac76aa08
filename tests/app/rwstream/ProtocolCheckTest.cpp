// The message schema: cutting the text, the order declarations load in, lookups.
// The schema is process-wide and keeps the first entry of an id, so every
// test declares ids of its own.

#include <gtest/gtest.h>

#include "app/rwstream/ProtocolCheck.h"

#include <string>
#include <vector>

using kite::ProtocolCheck;

namespace {

// Starts with an empty vector, so the result holds just the pieces of this text.
std::vector<std::string> split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> pieces;
    ProtocolCheck::splitString(text, pieces, separator);
    return pieces;
}

// Tells whether an id was loaded. For a loaded message, positions behind its last field up to 100
// match type 0; for an unknown id nothing matches. Position 100 therefore works whatever types the
// short declarations in these tests have.
bool known(int id)
{
    return ProtocolCheck::getInstance()->check(id, 100, 0);
}

} // namespace

TEST(ProtocolCheck, CutsAtEverySeparatorAndDropsOnlyAnEmptyTrailingPiece)
{
    typedef std::vector<std::string> Pieces;
    // Only one trailing empty piece is dropped: "a||c|" ends with "c", but "7|m||" keeps one "" at
    // the end. A message without fields depends on that, since its type piece must be present
    // though empty. An empty separator gives the text back in one piece.
    const struct
    {
        const char* text;
        const char* separator;
        Pieces pieces;
    } cases[] = {
        {"a|b|c", "|", {"a", "b", "c"}},
        {"a||c|", "|", {"a", "", "c"}},
        {"|a", "|", {"", "a"}},
        {"7|m||", "|", {"7", "m", ""}},
        {"a<>b<><>c", "<>", {"a", "b", "", "c"}},
        {"", "|", {}},
        {"abc", "", {"abc"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.pieces, split(c.text, c.separator)) << c.text;
}

TEST(ProtocolCheck, LoadsMessagesWithTheirTypesAndNames)
{
    ProtocolCheck* schema = ProtocolCheck::getInstance();
    ASSERT_TRUE(schema->initProtocol("1001|login|01|uid|name#1002|chat|1|msg", "#", "|"));
    // Positions start at 1, so 0 never matches. Message 1001 has the types "01": position 1 is
    // type 0 and position 2 is type 1. Position 3 has no declaration and counts as type 0, which
    // holds up to 100 and ends at 101.
    const struct
    {
        int id, position, type;
        bool matches;
    } checks[] = {
        {1001, 1, 0, true},
        {1001, 2, 1, true},
        {1001, 2, 0, false},
        {1001, 3, 0, true},
        {1001, 3, 1, false},
        {1001, 100, 0, true},
        {1001, 101, 0, false},
        {1001, 0, 0, false},
        {1002, 1, 1, true},
        {9999, 1, 0, false},
    };
    for (const auto& c : checks)
        EXPECT_EQ(c.matches, schema->check(c.id, c.position, c.type)) << c.id << " " << c.position << " " << c.type;
    EXPECT_EQ("uid", schema->getInfo(1001, 1));
    EXPECT_EQ("name", schema->getInfo(1001, 2));
    // An undeclared position has an empty name although check accepts it as type 0, so the name
    // can't be used to tell whether a field is allowed.
    EXPECT_EQ("", schema->getInfo(1001, 3));
    EXPECT_EQ("", schema->getInfo(1001, 0));
    EXPECT_EQ("msg", schema->getInfo(1002, 1));
    EXPECT_EQ("", schema->getInfo(9999, 1));
}

TEST(ProtocolCheck, AnInconsistentDeclarationStopsLoadingWhereTheLastFirstOrderReachedIt)
{
    ProtocolCheck* schema = ProtocolCheck::getInstance();
    // The bad declaration is the last, so it is parsed first: nothing loads.
    EXPECT_FALSE(schema->initProtocol("2001|login|01|uid|name#2002|chat|1|msg#2003|x|012|a|b", "#", "|"));
    EXPECT_FALSE(known(2001));
    EXPECT_FALSE(known(2002));
    // In front, it is parsed last: the two after it are loaded.
    EXPECT_FALSE(schema->initProtocol("2013|x|012|a|b#2011|login|01|uid|name#2012|chat|1|msg", "#", "|"));
    EXPECT_TRUE(known(2011));
    EXPECT_TRUE(known(2012));
    EXPECT_FALSE(known(2013));
}

TEST(ProtocolCheck, DeclarationShapesThatAreConsistentOrNot)
{
    const struct
    {
        const char* declaration;
        int id;
        bool consistent;
    } cases[] = {
        {"2101|m||", 2101, true}, // no fields
        {"2102|m", 2102, false}, // no type piece
        {"2103|m|01|a", 2103, false}, // two types, one name
        {"2104|m|0|a|b", 2104, false}, // one type, two names
        {" 2105|m|x|f", 2105, true}, // leading space; a non-digit type is 0
    };
    // Each text holds a single declaration, so the result of initProtocol and the presence of the
    // id must agree.
    for (const auto& c : cases) {
        EXPECT_EQ(c.consistent, ProtocolCheck::getInstance()->initProtocol(c.declaration, "#", "|")) << c.declaration;
        EXPECT_EQ(c.consistent, known(c.id)) << c.declaration;
    }
    // The type letter x was read as 0, not refused.
    EXPECT_TRUE(ProtocolCheck::getInstance()->check(2105, 1, 0));
    std::string names;
    // 101 types and 101 names agree with each other, so only the limit of 100 fields can refuse
    // this one.
    for (int i = 0; i < 101; ++i)
        names += "|f";
    EXPECT_FALSE(ProtocolCheck::getInstance()->initProtocol("2106|m|" + std::string(101, '0') + names, "#", "|"));
    EXPECT_FALSE(known(2106)) << "more than 100 fields";
    // The declaration itself is sound, so the empty separator alone causes each refusal.
    EXPECT_FALSE(ProtocolCheck::getInstance()->initProtocol("2107|m|0|f", "", "|"));
    EXPECT_FALSE(ProtocolCheck::getInstance()->initProtocol("2107|m|0|f", "#", ""));
    EXPECT_FALSE(known(2107)) << "empty separators are refused";
    EXPECT_TRUE(ProtocolCheck::getInstance()->initProtocol("abc|m|0|f", "#", "|"));
    // All ids without a leading number share entry 0, and the first one loaded would keep it.
    EXPECT_EQ("f", ProtocolCheck::getInstance()->getInfo(0, 1)) << "an id that is not a number is 0";
}

TEST(ProtocolCheck, TheLaterDeclarationOfAnIdWinsAndEarlierLoadsStay)
{
    ProtocolCheck* schema = ProtocolCheck::getInstance();
    // Both effects come from one rule: the first entry of an id stays. Within a text the
    // declarations are read from last to first, so "b" is entered before "a" and "a" is dropped.
    ASSERT_TRUE(schema->initProtocol("2201|a|0|f#2201|b|1|g", "#", "|"));
    EXPECT_EQ("g", schema->getInfo(2201, 1));
    EXPECT_TRUE(schema->check(2201, 1, 1));
    // The repeated 2201 is ignored without making the load fail, and 2202 beside it is still
    // entered.
    ASSERT_TRUE(schema->initProtocol("2201|c|3|h#2202|d|0|k", "#", "|"));
    EXPECT_EQ("g", schema->getInfo(2201, 1)) << "an id already known keeps its entry";
    EXPECT_EQ("k", schema->getInfo(2202, 1));
}
