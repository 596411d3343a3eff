#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/render/CaptureQueue.h"
#include "engine/render/ImageCodec.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

// Writes the raw pixels instead of a PNG, so a test can read back exactly what was handed over.
class RawCodec : public ImageCodec {
  public:
    bool decode(const std::string&, Image&) override { return false; }
    bool encodePng(const Image& image, const std::string& path) override {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.pixels.data()),
                  static_cast<std::streamsize>(image.pixels.size()));
        return static_cast<bool>(out);
    }
};

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(CaptureQueue, EveryCaptureOfAFrameGetsItsPixelsOrFailsWhenTheyCannotBeRead) {
    const std::vector<uint8_t> pixels = {10, 20, 30, 40, 50, 60};  // 2 x 1 RGB
    for (bool readable : {true, false}) {
        SCOPED_TRACE(readable ? "read" : "read failed");
        testsupport::TempDir dir;
        RawCodec codec;
        CaptureQueue queue(codec);
        std::vector<std::string> results;
        for (const char* name : {"a.png", "b.png"}) {
            queue.request(dir.path() + name, [&results, &dir](bool ok, const std::string& path) {
                results.push_back((ok ? "ok " : "failed ") + path.substr(dir.path().size()));
            });
        }
        queue.frameDrawn([&](Image& rgb) {
            // A failed read may leave half an image behind; none of it may reach a file.
            rgb.width = 2;
            rgb.height = 1;
            rgb.channels = 3;
            rgb.pixels = pixels;
            return readable;
        });
        queue.waitForEncoding();
        queue.finishCompleted();

        if (readable) {
            EXPECT_EQ(results, (std::vector<std::string>{"ok a.png", "ok b.png"}));
            EXPECT_EQ(readBytes(dir.path() + "a.png"), pixels);
            EXPECT_EQ(readBytes(dir.path() + "b.png"), pixels);
        } else {
            EXPECT_EQ(results, (std::vector<std::string>{"failed a.png", "failed b.png"}));
            EXPECT_FALSE(std::filesystem::exists(dir.path() + "a.png"));
            EXPECT_FALSE(std::filesystem::exists(dir.path() + "b.png"));
        }
        EXPECT_EQ(queue.inFlight(), 0u);
    }
}
