/*
 * Parses short scripts from strings and checks what InputScript keeps of them. Settings, board,
 * score and best are read through their own accessors, while the steps to play form a command list
 * in script order. A failed parse returns false and fills the error text, which in most cases
 * starts with the line number.
 */
#include <gtest/gtest.h>

#include "app/InputScript.h"

using numora::InputScript;

TEST(InputScript, ReadsEveryCommandInOrderAndTheBoardBottomRowFirst) {
    const std::string text =
        "# a comment line\n"
        "set qv_tutorialAlreadyShown true\n"
        "set qv_match_count 4\n"
        "set qv_interstitialFrequency 2.5\n"
        "board 1 2 3 4 5\n"
        "board 6 7 8 9 10\n"
        "board 1 1 1 1 1\n"
        "board 2 2 2 2 2\n"
        "board 3 3 3 3 11   # the bottom row\n"
        "score 1234\n"
        "best 99999\n"
        "\n"
        "wait 1.5\n"
        "tap 160 240.5\n"
        "cell 4 0\n"
        "button share-victory\n"
        "shot out/victory.png\n";
    InputScript script;
    std::string error;
    ASSERT_TRUE(script.parse(text, error)) << error;

    ASSERT_TRUE(script.hasBoard());
    // Rows are stored from the bottom up, so the last board line in the text is index 0. Its
    // trailing comment is dropped.
    EXPECT_EQ(script.board()[0], (std::vector<int>{3, 3, 3, 3, 11}));
    EXPECT_EQ(script.board()[4], (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(script.score(), 1234);
    EXPECT_EQ(script.best(), 99999);

    ASSERT_EQ(script.settings().size(), 3u);
    // The type comes from how the value is written: true is a Bool, 4 an Int and 2.5 a Float.
    EXPECT_EQ(script.settings()[0].type, InputScript::Setting::Type::Bool);
    EXPECT_TRUE(script.settings()[0].boolValue);
    EXPECT_EQ(script.settings()[1].type, InputScript::Setting::Type::Int);
    EXPECT_EQ(script.settings()[1].intValue, 4);
    EXPECT_EQ(script.settings()[2].type, InputScript::Setting::Type::Float);
    EXPECT_FLOAT_EQ(script.settings()[2].floatValue, 2.5f);

    const auto& c = script.commands();
    // Five, because set, board, score and best lines don't become commands.
    ASSERT_EQ(c.size(), 5u);
    EXPECT_EQ(c[0].kind, InputScript::Kind::Wait);
    EXPECT_DOUBLE_EQ(c[0].seconds, 1.5);
    EXPECT_EQ(c[0].line, 13);
    EXPECT_EQ(c[1].kind, InputScript::Kind::Tap);
    EXPECT_FLOAT_EQ(c[1].x, 160.0f);
    EXPECT_FLOAT_EQ(c[1].y, 240.5f);
    EXPECT_EQ(c[2].kind, InputScript::Kind::Cell);
    // A cell command reuses x for its column.
    EXPECT_FLOAT_EQ(c[2].x, 4.0f);
    EXPECT_EQ(c[3].kind, InputScript::Kind::Button);
    EXPECT_EQ(c[3].text, "share-victory");
    EXPECT_EQ(c[4].kind, InputScript::Kind::Shot);
    EXPECT_EQ(c[4].text, "out/victory.png");
}

TEST(InputScript, MistakesNameTheirLine) {
    struct Case {
        std::string text;
        std::string error;
    };
    // Columns end at 4, so "cell 5 0" is just outside. The second wait case has a good first line,
    // which proves that the number follows the faulty one. An incomplete board has no line number,
    // since the lack shows only once the lines are counted.
    const Case cases[] = {
        {"wait\n", "line 1: wait wants seconds"},
        {"wait -1\n", "line 1: wait wants seconds"},
        {"wait 1\nwait soon\n", "line 2: wait wants seconds"},
        {"tap 10\n", "line 1: tap wants two numbers"},
        {"cell 5 0\n", "line 1: cell wants a column and a row"},
        {"cell 1.5 0\n", "line 1: cell wants a column and a row"},
        {"button start\n", "line 1: button wants one of the button names"},
        {"shot\n", "line 1: shot wants a file name"},
        {"jump 3\n", "line 1: unknown command 'jump'"},
        {"set qv_x maybe\n", "line 1: set wants true, false or a number"},
        {"board 1 2 3\n", "line 1: board wants five numbers"},
        {"board 1 2 3 4 0\n", "line 1: board numbers are whole numbers"},
        {"board 1 2 3 4 5\nboard 1 2 3 4 5\n", "the board needs five lines"},
        {"score -4\n", "line 1: score wants a whole number"},
        {"best x\n", "line 1: best wants a whole number"},
    };
    for (const Case& c : cases) {
        InputScript script;
        std::string error;
        EXPECT_FALSE(script.parse(c.text, error)) << c.text;
        // rfind from position 0 tests that the error starts with the expected text; more may
        // follow it.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave: " << error;
    }
}

TEST(InputScript, AnEmptyScriptHasNothingToDo) {
    InputScript script;
    std::string error;
    ASSERT_TRUE(script.parse("# nothing\n\n", error));
    EXPECT_FALSE(script.hasBoard());
    // With no best line the value is -1, which a script's own best can't be mistaken for when it
    // is 0.
    EXPECT_EQ(script.best(), -1);
    EXPECT_TRUE(script.commands().empty());
}
