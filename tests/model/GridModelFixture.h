#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/Random.h"
#include "engine/storage/FileUtils.h"
#include "model/GridModel.h"
#include "support/EngineSandbox.h"

namespace modeltest {

using Numbers = std::array<std::array<int, 5>, 5>;  // [y][x], bottom row first

// The copies of damaged saved games kept beside the file in `folder`, by content.
inline std::vector<std::string> keptSavedGames(const std::string& folder) {
    std::vector<std::string> copies;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind("savedata.json.damaged-", 0) == 0)
            copies.push_back(engine::FileUtils::shared().getStringFromFile(entry.path().string()));
    }
    return copies;
}

inline engine::Vec2 at(int x, int y) { return engine::Vec2(static_cast<float>(x), static_cast<float>(y)); }

// A fresh writable folder and settings store, an empty board and a fixed random source per test.
class GridModelTest : public ::testing::Test {
  protected:
    void SetUp() override { model.resetModel(); }
    void TearDown() override { model.resetModel(); }

    // Ids laid out as on a new game (5·y + x + 1, lastCellId 25) carrying the given numbers; the
    // higher number is set to the largest of them. Records are not touched.
    void layOut(const Numbers& numbers) {
        model.createTutorial();
        int higher = 0;
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 5; ++x) {
                model.setNumberForCellId(5 * y + x + 1, numbers[y][x]);
                higher = std::max(higher, numbers[y][x]);
            }
        }
        model.setHigherCellNumber(higher);
    }

    // Every number distinct from its neighbours: no move anywhere.
    static Numbers checkerboard() {
        Numbers n{};
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) n[y][x] = (x + y) % 2 == 0 ? 1 : 2;
        return n;
    }

    std::vector<int> column(int x) const { return model.getIdGridColumnForXIndex(x); }

    testsupport::EngineSandbox sandbox{20240601};
    numora::GridModel& model = *numora::GridModel::getInstance();
};

}  // namespace modeltest
