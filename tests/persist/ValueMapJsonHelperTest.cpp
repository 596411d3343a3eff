/*
 * Checks the helper that turns engine values into JSON text and back, saves text to a file, and
 * does small string work. The conversion tests run each direction alone and then both together,
 * because some kinds of value do not return as they left. The file tests save by bare name into a
 * temporary writable folder and read the result through FileUtils. The last tests cover URL
 * encoding and text replacement.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/storage/FileUtils.h"
#include "persist/ValueMapJsonHelper.h"
#include "support/TempDir.h"

using engine::Value;
using engine::ValueMap;
using engine::ValueMapIntKey;
using engine::ValueVector;
using numora::ValueMapJsonHelper;

namespace {

std::string toJson(const Value& v) { return ValueMapJsonHelper::getJsonStringFromValue(v); }
Value fromJson(const std::string& text) { return ValueMapJsonHelper::getValueFromJsonString(text); }

}  // namespace

TEST(ValueMapJsonHelperTest, EngineValuesBecomeCompactJson) {
    // The expected texts fix the trailing newline and the order of keys: "score" is given first,
    // yet "cellsIds" is printed first. Integer keys become strings, as JSON has no other kind, and
    // any byte but 0 becomes true.
    const struct {
        Value value;
        const char* json;
    } cases[] = {
        {Value(), "null\n"},
        {Value(static_cast<unsigned char>(0)), "false\n"},
        {Value(static_cast<unsigned char>(7)), "true\n"},
        {Value(-12), "-12\n"},
        {Value(0.5f), "0.5\n"},
        {Value(2.25), "2.25\n"},
        {Value(true), "true\n"},
        {Value("say \"hi\"\n"), "\"say \\\"hi\\\"\\n\"\n"},
        {Value(ValueVector{Value(1), Value("x"), Value()}), "[1,\"x\",null]\n"},
        {Value(ValueMap{{"score", Value(7)}, {"cellsIds", Value(ValueVector{Value(1), Value(2)})}}),
         "{\"cellsIds\":[1,2],\"score\":7}\n"},
        {Value(ValueMapIntKey{{3, Value("a")}, {-1, Value("b")}}), "{\"-1\":\"b\",\"3\":\"a\"}\n"},
        {Value(ValueMap{}), "{}\n"},
        {Value(ValueVector{}), "[]\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(toJson(c.value), c.json) << c.value.getDescription();
}

TEST(ValueMapJsonHelperTest, JsonTextBecomesEngineValues) {
    Value v = fromJson("[1, 2.5, \"x\", true, null, 3.0, 3e0, -7]");
    ASSERT_EQ(v.getType(), Value::Type::VECTOR);
    const auto& items = v.asValueVector();
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(items[0], Value(1));
    EXPECT_EQ(items[1], Value(2.5));
    EXPECT_EQ(items[2], Value("x"));
    EXPECT_EQ(items[3], Value(true));
    EXPECT_TRUE(items[4].isNull());
    // A decimal point or an exponent is enough to make a double, even for a whole value: 3.0 and
    // 3e0 do not come back as integer 3.
    EXPECT_EQ(items[5].getType(), Value::Type::DOUBLE);
    EXPECT_EQ(items[6].getType(), Value::Type::DOUBLE);
    EXPECT_EQ(items[7], Value(-7));

    // A comment line ahead of the JSON is accepted.
    Value object = fromJson("// saved\n{\"b\": {\"c\": [ ]}, \"a\": \"t\"}");
    ASSERT_EQ(object.getType(), Value::Type::MAP);
    EXPECT_EQ(engine::valueForKey(object.asValueMap(), "a"), Value("t"));
    const Value& b = engine::valueForKey(object.asValueMap(), "b");
    ASSERT_EQ(b.getType(), Value::Type::MAP);
    EXPECT_EQ(engine::valueForKey(b.asValueMap(), "c"), Value(ValueVector{}));

    EXPECT_EQ(fromJson("42"), Value(42));
}

TEST(ValueMapJsonHelperTest, IntegersBeyond32BitsComeBackAsDoubles) {
    // The limits of a 32-bit int stay integers, and one step past the upper one, 2147483648,
    // becomes a double. The lowest int is written as -2147483647 - 1 because 2147483648 does not
    // fit an int literal. The largest unsigned 64-bit value has no exact double, but both sides
    // round to the same one.
    const struct {
        const char* text;
        Value expected;
    } cases[] = {
        {"2147483647", Value(2147483647)},
        {"-2147483648", Value(-2147483647 - 1)},
        {"2147483648", Value(2147483648.0)},
        {"-5000000000", Value(-5000000000.0)},
        {"18446744073709551615", Value(18446744073709551615.0)},
    };
    for (const auto& c : cases) {
        Value v = fromJson(c.text);
        // The type is compared apart from the number, since asDouble alone would not tell an int
        // from a double of the same value.
        EXPECT_EQ(v.getType(), c.expected.getType()) << c.text;
        EXPECT_EQ(v.asDouble(), c.expected.asDouble()) << c.text;
    }
}

TEST(ValueMapJsonHelperTest, TextThatIsNotJsonGivesTheNoneValue) {
    // The last two nest 5000 levels deep without closing, so the parser has to give up cleanly
    // instead of running out of stack.
    const std::string texts[] = {
        "", "{", "[1,", "{\"a\" 1}", "nope", std::string(5000, '['), std::string(5000, '{')};
    for (const auto& text : texts) {
        EXPECT_TRUE(fromJson(text).isNull()) << text.substr(0, 20);
    }
}

TEST(ValueMapJsonHelperTest, RoundTripChangesOnlyTheDocumentedKinds) {
    // Each entry but the string changes kind: float to double, byte 2 to true, integer key 5 to
    // "5". 1.5 is exact in both float and double, so plain equality works.
    Value original(ValueMap{{"f", Value(1.5f)},
                            {"b", Value(static_cast<unsigned char>(2))},
                            {"m", Value(ValueMapIntKey{{5, Value(1)}})},
                            {"s", Value("\xc3\xa9t\xc3\xa9")}});
    Value back = fromJson(toJson(original));
    ASSERT_EQ(back.getType(), Value::Type::MAP);
    const auto& map = back.asValueMap();
    EXPECT_EQ(engine::valueForKey(map, "f"), Value(1.5));
    EXPECT_EQ(engine::valueForKey(map, "b"), Value(true));
    EXPECT_EQ(engine::valueForKey(map, "m"), Value(ValueMap{{"5", Value(1)}}));
    EXPECT_EQ(engine::valueForKey(map, "s"), Value("\xc3\xa9t\xc3\xa9"));
}

TEST(ValueMapJsonHelperTest, SaveStringReplacesTheWholeFile) {
    testsupport::ScopedWritableDir dir;
    auto& files = engine::FileUtils::shared();
    const std::string path = dir.path() + "note.txt";

    ValueMapJsonHelper::saveStringWithFileName("note.txt", "a much longer first text\n");
    EXPECT_EQ(files.getStringFromFile(path), "a much longer first text\n");
    // Shorter than the text before it, so leftover bytes would show if the old file were
    // overwritten in place without being cut.
    ValueMapJsonHelper::saveStringWithFileName("note.txt", "short");
    EXPECT_EQ(files.getStringFromFile(path), "short");
    ValueMapJsonHelper::saveStringWithFileName("note.txt", "");
    // Saving an empty string leaves an empty file, not a missing one; the content check alone
    // might not tell these apart.
    EXPECT_TRUE(files.isFileExist(path));
    EXPECT_EQ(files.getStringFromFile(path), "");
    EXPECT_FALSE(files.isFileExist(path + ".tmp"));
}

TEST(ValueMapJsonHelperTest, InterruptedSaveKeepsThePreviousContent) {
    testsupport::ScopedWritableDir dir;
    auto& files = engine::FileUtils::shared();
    ValueMapJsonHelper::saveStringWithFileName("note.txt", "old");
    files.setAtomicWriteHookForTesting([](const std::string&) { return false; });
    ValueMapJsonHelper::saveStringWithFileName("note.txt", "new");
    // FileUtils is shared, so a hook left in place would stop the saves of later tests.
    files.setAtomicWriteHookForTesting(nullptr);
    EXPECT_EQ(files.getStringFromFile(dir.path() + "note.txt"), "old");
}

TEST(ValueMapJsonHelperTest, UrlencodeAndChar2hex) {
    EXPECT_EQ(ValueMapJsonHelper::urlencode("Az09'()!*~"), "Az09'()!*~");
    // '-', '_' and '.' are escaped here although many encoders leave them alone, and the hex
    // digits are lower case.
    EXPECT_EQ(ValueMapJsonHelper::urlencode("a b-c_d.e/"), "a%20b%2dc%5fd%2ee%2f");
    EXPECT_EQ(ValueMapJsonHelper::urlencode("\xc3\xa9"), "%c3%a9");
    EXPECT_EQ(ValueMapJsonHelper::urlencode(""), "");
    EXPECT_EQ(ValueMapJsonHelper::char2hex('\x2F'), "2f");
    // A byte with its high bit set must still give two digits, not a sign-extended ffffffe9.
    EXPECT_EQ(ValueMapJsonHelper::char2hex('\xE9'), "e9");
    EXPECT_EQ(ValueMapJsonHelper::char2hex('\0'), "00");
}

TEST(ValueMapJsonHelperTest, ReplaceAllDoesNotRescanInsertedText) {
    const struct {
        const char* text;
        const char* from;
        const char* to;
        const char* expected;
    } cases[] = {
        {"aaa", "a", "ba", "bababa"}, {"one two one", "one", "1", "1 two 1"},
        {"abc", "x", "y", "abc"},     {"abc", "", "y", "abc"},
        {"aaaa", "aa", "", ""},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        ValueMapJsonHelper::replaceAll(text, c.from, c.to);
        EXPECT_EQ(text, c.expected) << c.text << " / " << c.from;
    }
}
