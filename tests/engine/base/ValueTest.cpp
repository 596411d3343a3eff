/*
 * Checks how a Value converts between kinds, copies, moves and exposes its containers. Reading as
 * the wrong kind gives zero, false or an empty result, while asking a mutable Value for a
 * container changes its kind. Values nest, so equality and copying are tested through a map that
 * holds a list.
 */
#include <gtest/gtest.h>

#include "engine/base/Value.h"

using namespace engine;

TEST(Value, ScalarConversionsFromEveryKind) {
    struct Case {
        // The value read, followed by what the four conversions must give for it.
        Value value;
        int asInt;
        float asFloat;
        bool asBool;
        std::string asString;
    };
    const Case cases[] = {
        {Value(), 0, 0.0f, false, ""},
        {Value(static_cast<unsigned char>(7)), 7, 7.0f, true, "7"},
        {Value(-12), -12, -12.0f, true, "-12"},
        {Value(2.5f), 2, 2.5f, true, "2.5"},
        {Value(3.75), 3, 3.75f, true, "3.75"},
        {Value(true), 1, 1.0f, true, "true"},
        {Value(false), 0, 0.0f, false, "false"},
        {Value("42"), 42, 42.0f, true, "42"},
        {Value("1.5x"), 1, 1.5f, true, "1.5x"},
        {Value(""), 0, 0.0f, false, ""},
        {Value(ValueVector{Value(1)}), 0, 0.0f, false, ""},
        {Value(ValueMap{{"a", Value(1)}}), 0, 0.0f, false, ""},
    };
    for (const auto& c : cases) {
        // Names the failing row by its value, as the checks below are shared by the whole table.
        SCOPED_TRACE(c.value.getDescription());
        EXPECT_EQ(c.value.asInt(), c.asInt);
        EXPECT_FLOAT_EQ(c.value.asFloat(), c.asFloat);
        EXPECT_EQ(c.value.asBool(), c.asBool);
        EXPECT_EQ(c.value.asString(), c.asString);
    }
}

TEST(Value, OutOfRangeNumbersSaturateInsteadOfOverflowing) {
    EXPECT_EQ(Value(1e12).asInt(), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, so it cannot be negated as
    // one.
    EXPECT_EQ(Value(-1e12).asInt(), -2147483647 - 1);
    EXPECT_EQ(Value("nan").asInt(), 0);
}

TEST(Value, MissingMapMemberReadsAsNoneAndZero) {
    ValueMap map{{"h", Value(50)}};
    EXPECT_TRUE(valueForKey(map, "reward").isNull());
    EXPECT_FLOAT_EQ(valueForKey(map, "reward").asFloat(), 0.0f);
    EXPECT_FLOAT_EQ(valueForKey(map, "h").asFloat(), 50.0f);
}

TEST(Value, CopiesAreDeepAndMovesLeaveNone) {
    Value original(ValueMap{{"list", Value(ValueVector{Value(1), Value("two")})}});
    Value copy = original;
    // Reaches through the copied map into its nested list, so a copy that shared inner containers
    // would change the original's two entries as well.
    copy.asValueMap()["list"].asValueVector().push_back(Value(3));
    EXPECT_EQ(original.asValueMap().at("list").asValueVector().size(), 2u);
    EXPECT_EQ(copy.asValueMap().at("list").asValueVector().size(), 3u);
    EXPECT_NE(original, copy);

    Value moved = std::move(copy);
    EXPECT_TRUE(copy.isNull());  // NOLINT: reading a moved-from value is defined here
    EXPECT_EQ(moved.getType(), Value::Type::MAP);
}

TEST(Value, ContainerAccessOnOtherKinds) {
    const Value number(5);
    // Through a const Value, the accessors give an empty container.
    EXPECT_TRUE(number.asValueVector().empty());
    EXPECT_TRUE(number.asValueMap().empty());
    Value mutableValue(5);
    // The non-const accessor replaces the 5 with an empty map before the entry goes in, so the old
    // number is lost.
    mutableValue.asIntKeyMap()[3] = Value("a");
    EXPECT_EQ(mutableValue.getType(), Value::Type::INT_KEY_MAP);
    EXPECT_EQ(mutableValue.getDescription(), "{3:\"a\"}");
}
