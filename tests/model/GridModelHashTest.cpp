/*
 * Pins the exact texts of the model's SHA-1 helpers, which the stored records and saved games are
 * checked against.
 */
#include <string>

#include "GridModelFixture.h"

using numora::GridModel;

TEST(GridModelHashTest, Sha1TextsAreFortyUpperCaseHexDigits) {
    EXPECT_EQ(GridModel::getSHA1("abc"), "A9993E364706816ABA3E25717850C26C9CD0D89D");
    EXPECT_EQ(GridModel::getSHA1(""), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
    // The text ends at its first NUL byte.
    EXPECT_EQ(GridModel::getSHA1(std::string("abc\0def", 7)), GridModel::getSHA1("abc"));
    // 200 characters span several 64-byte SHA-1 blocks, yet the digest keeps its fixed length.
    EXPECT_EQ(GridModel::getSHA1(std::string(200, 'z')).size(), 40u);
}

TEST(GridModelHashTest, ValueAndKeyAreJoinedInTheirOrder) {
    EXPECT_EQ(GridModel::getHashForIntWithKey(-5, "Salt"), GridModel::getSHA1("-5Salt"));
    EXPECT_EQ(GridModel::getHashForIntWithKey(0, "Salt"), GridModel::getSHA1("0Salt"));
    EXPECT_EQ(GridModel::getHashForIntWithKey(2147483647, ""), GridModel::getSHA1("2147483647"));
    // The smallest int is written as a difference because 2147483648 alone does not fit an int.
    // The minus sign is part of the hashed text.
    EXPECT_EQ(GridModel::getHashForIntWithKey(-2147483647 - 1, "k"), GridModel::getSHA1("-2147483648k"));
    EXPECT_EQ(GridModel::getHashForKeyValue("ab", "cd"), GridModel::getSHA1("abcd"));
    EXPECT_NE(GridModel::getHashForKeyValue("ab", "cd"), GridModel::getHashForKeyValue("cd", "ab"));
}
