#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/platform/sdl/SdlImageCodec.h"
#include "engine/storage/FileUtils.h"
#include "support/EngineSandbox.h"
#include "support/FullDisk.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

// The sandbox installs the codec the platform would (SDL2_image).
using ImageCodecTest = testsupport::SandboxTest;

Image solid(int width, int height, uint8_t value) {
    Image image;
    image.width = width;
    image.height = height;
    image.channels = 4;
    image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, value);
    return image;
}

uint32_t crc32(const uint8_t* data, std::size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void putBigEndian(std::string& bytes, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
}

// A real PNG whose header is rewritten to declare another size, with a correct checksum, so the
// decoder believes it.
std::string pngDeclaring(const std::string& folder, uint32_t width, uint32_t height) {
    std::string path = folder + "declared.png";
    EXPECT_TRUE(ImageCodec::shared().encodePng(solid(4, 4, 200), path));
    std::string bytes = FileUtils::shared().getStringFromFile(path);
    putBigEndian(bytes, 16, width);
    putBigEndian(bytes, 20, height);
    putBigEndian(bytes, 29, crc32(reinterpret_cast<const uint8_t*>(bytes.data()) + 12, 17));
    EXPECT_TRUE(FileUtils::shared().writeStringToFile(bytes, path));
    return path;
}

}  // namespace

TEST_F(ImageCodecTest, ImagesBeyondTheSizeLimitAreRefusedBeforeDecoding) {
    testsupport::TempDir dir;
    auto& codec = ImageCodec::shared();
    const struct {
        int width, height;
        bool decoded;
    } edges[] = {{8192, 1, true}, {1, 8192, true}, {8193, 1, false}, {1, 8193, false}};
    for (const auto& e : edges) {
        SCOPED_TRACE(std::to_string(e.width) + " x " + std::to_string(e.height));
        const std::string path = dir.path() + "edge.png";
        ASSERT_TRUE(codec.encodePng(solid(e.width, e.height, 90), path));
        Image image;
        ASSERT_EQ(codec.decode(path, image), e.decoded);
        if (e.decoded) {
            EXPECT_EQ(image.width, e.width);
            EXPECT_EQ(image.height, e.height);
        }
    }

    // A tiny file that claims 24000 x 24000 pixels is refused from its header, with a line saying so.
    std::vector<std::string> warnings;
    Log::setSink([&](const std::string&, const std::string& message) { warnings.push_back(message); });
    Image image;
    EXPECT_FALSE(codec.decode(pngDeclaring(dir.path(), 24000, 24000), image));
    Log::setSink(nullptr);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("24000 x 24000"), std::string::npos) << warnings[0];
    EXPECT_TRUE(image.empty());
}

TEST_F(ImageCodecTest, OnlyPngHeadersAreRead) {
    uint32_t width = 0, height = 0;
    testsupport::TempDir dir;
    std::string png = FileUtils::shared().getStringFromFile(pngDeclaring(dir.path(), 300, 200));
    ASSERT_TRUE(
        SdlImageCodec::readPngSize(reinterpret_cast<const uint8_t*>(png.data()), png.size(), width, height));
    EXPECT_EQ(width, 300u);
    EXPECT_EQ(height, 200u);
    EXPECT_FALSE(SdlImageCodec::readPngSize(reinterpret_cast<const uint8_t*>(png.data()), 23, width, height));
    const std::string bmp = "BM" + std::string(60, '\0');
    EXPECT_FALSE(
        SdlImageCodec::readPngSize(reinterpret_cast<const uint8_t*>(bmp.data()), bmp.size(), width, height));
    ASSERT_TRUE(FileUtils::shared().writeStringToFile(bmp, dir.path() + "image.bmp"));
    Image image;
    EXPECT_FALSE(ImageCodec::shared().decode(dir.path() + "image.bmp", image));
}

TEST_F(ImageCodecTest, AWriteThatFailsIsReportedAndLeavesNoPartialPicture) {
    testsupport::TempDir dir;
    auto& codec = ImageCodec::shared();
    const std::string path = dir.path() + "shot.png";
    ASSERT_TRUE(codec.encodePng(solid(16, 16, 10), path));
    const std::string before = FileUtils::shared().getStringFromFile(path);

    EXPECT_FALSE(codec.encodePng(solid(64, 64, 10), dir.path() + "missing/shot.png"));
    // A device is written through, not replaced; the full device refuses every byte. (Only when
    // /dev/full is still that device: a program run as root may have replaced it with a file.)
    if (testsupport::isTheFullDevice("/dev/full")) {
        EXPECT_FALSE(codec.encodePng(solid(64, 64, 10), "/dev/full"));
    }

    // A disk that fills up half way through the file: the files this process writes may grow to
    // 100 bytes only, far less than a noisy 256 x 256 picture.
    Image noisy = solid(256, 256, 0);
    for (std::size_t i = 0; i < noisy.pixels.size(); ++i)
        noisy.pixels[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
    bool written = true;
    {
        testsupport::FullDisk disk(100);
        ASSERT_TRUE(disk.active());
        written = codec.encodePng(noisy, path);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(FileUtils::shared().getStringFromFile(path), before);  // the old picture, whole
    EXPECT_EQ(FileUtils::shared().removeStaleTemporaries(dir.path()), 0);

    ASSERT_TRUE(codec.encodePng(noisy, path));
    Image back;
    ASSERT_TRUE(codec.decode(path, back));
    EXPECT_EQ(back.pixels, noisy.pixels);
}
