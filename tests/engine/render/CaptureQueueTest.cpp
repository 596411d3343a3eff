/*
 * Checks the path of a capture through CaptureQueue: request() queues a file name and callback,
 * frameDrawn() reads the pixels once for the waiting requests, the codec encodes them on a worker
 * or in the frame, and finishCompleted() runs the callbacks. Two small codecs replace real PNG
 * encoding, one writing raw bytes to disk and one recording its calls in memory. In worker mode a
 * test has to call waitForEncoding() before it relies on results.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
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
        // Binary mode keeps the bytes exact: in text mode on Windows the pixel value 10 would be
        // written as the two bytes 13 and 10.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.pixels.data()),
                  static_cast<std::streamsize>(image.pixels.size()));
        return static_cast<bool>(out);
    }
};

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators don't skip whitespace, so a byte of 10 survives. A file that can't
    // be opened gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(CaptureQueue, EveryCaptureOfAFrameGetsItsPixelsOrFailsWhenTheyCannotBeRead) {
    const std::vector<uint8_t> pixels = {10, 20, 30, 40, 50, 60};  // 2 x 1 RGB
    // Four runs in all: both encodings, each with a read that succeeds and one that fails.
    for (auto encoding : {CaptureQueue::Encoding::WORKER_THREAD, CaptureQueue::Encoding::IN_FRAME})
        for (bool readable : {true, false}) {
            SCOPED_TRACE(readable ? "read" : "read failed");
            SCOPED_TRACE(encoding == CaptureQueue::Encoding::IN_FRAME ? "in the frame" : "on the worker");
            testsupport::TempDir dir;
            RawCodec codec;
            CaptureQueue queue(codec, encoding);
            std::vector<std::string> results;
            for (const char* name : {"a.png", "b.png"}) {
                queue.request(dir.path() + name, [&results, &dir](bool ok, const std::string& path) {
                    // Cuts off the temporary directory, whose name varies between runs, leaving a
                    // fixed text such as "ok a.png".
                    results.push_back((ok ? "ok " : "failed ") + path.substr(dir.path().size()));
                });
            }
            queue.frameDrawn([&](Image& rgb) {
                // A failed read may leave half an image behind; none of it may reach a file.
                rgb.width = 2;
                rgb.height = 1;
                rgb.channels = 3;
                rgb.pixels = pixels;
                // The image is filled in either way, so the return value alone has to decide
                // whether files are written.
                return readable;
            });
            // The wait comes first so that the worker's results are ready when finishCompleted()
            // collects them; otherwise the results could still be empty below.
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

namespace engine {
// Test names and failures say which encoding.
inline void PrintTo(CaptureQueue::Encoding encoding, std::ostream* os) {
    *os << (encoding == CaptureQueue::Encoding::IN_FRAME ? "IN_FRAME" : "WORKER_THREAD");
}
}  // namespace engine

namespace {

// Writes nothing: records which thread encoded which file and what it was given.
class RecordingCodec : public ImageCodec {
  public:
    bool decode(const std::string&, Image&) override { return false; }
    // Records the call before deciding the result, so a failing file is listed too: "fail.png"
    // returns false and "a.png" returns true, yet both end up in encoded. The lock is there
    // because the call may come from the worker thread.
    bool encodePng(const Image& image, const std::string& path) override {
        std::lock_guard<std::mutex> lock(mutex);
        encoded.push_back(Encoded{path, std::this_thread::get_id(), image.width, image.pixels});
        return path.find("fail") == std::string::npos;
    }
    struct Encoded {
        std::string path;
        std::thread::id thread;
        int width;
        std::vector<uint8_t> pixels;
    };
    std::mutex mutex;
    std::vector<Encoded> encoded;
};

// A 2 x 1 frame whose pixels say which frame it was.
bool readFrame(Image& rgb, uint8_t marker) {
    rgb.width = 2;
    rgb.height = 1;
    rgb.channels = 3;
    // Six bytes for two RGB pixels: marker 7 gives (7, 0, 0) and (0, 7, 0), so a frame can be told
    // from its bytes.
    rgb.pixels = {marker, 0, 0, 0, marker, 0};
    return true;
}

struct Called {
    bool ok;
    std::string path;
};

class CaptureQueueModes : public ::testing::TestWithParam<CaptureQueue::Encoding> {};

// Both modes: every capture waiting gets the same drawn frame, read once; callbacks run only in
// finishCompleted(), with each file's own result.
TEST_P(CaptureQueueModes, EveryWaitingCaptureGetsTheFrameAndItsResult) {
    RecordingCodec codec;
    std::vector<Called> called;
    {
        // The queue lives in an inner block and is destroyed before the final checks, while the
        // codec and the results it reports into outlive it.
        CaptureQueue queue(codec, GetParam());
        auto record = [&called](bool ok, const std::string& path) { called.push_back(Called{ok, path}); };
        queue.request("a.png", record);
        queue.request("fail.png", record);
        EXPECT_TRUE(queue.hasRequests());
        int reads = 0;
        queue.frameDrawn([&](Image& rgb) {
            ++reads;
            return readFrame(rgb, 7);
        });
        EXPECT_EQ(reads, 1);
        EXPECT_FALSE(queue.hasRequests());
        queue.waitForEncoding();
        EXPECT_TRUE(called.empty()) << "callbacks wait for finishCompleted()";
        // Encoded captures still count as in flight until their callbacks have been run.
        EXPECT_EQ(queue.inFlight(), 2u);
        queue.finishCompleted();
        EXPECT_EQ(queue.inFlight(), 0u);

        // A frame with nothing asked for reads nothing.
        queue.frameDrawn([&](Image& rgb) {
            ++reads;
            return readFrame(rgb, 8);
        });
        // Still 1: the second reader was not called, so marker 8 can't appear in the pixels
        // checked below.
        EXPECT_EQ(reads, 1);
    }
    ASSERT_EQ(called.size(), 2u);
    EXPECT_TRUE(called[0].ok);
    EXPECT_EQ(called[0].path, "a.png");
    EXPECT_FALSE(called[1].ok);
    EXPECT_EQ(called[1].path, "fail.png");
    ASSERT_EQ(codec.encoded.size(), 2u);
    for (const auto& e : codec.encoded) EXPECT_EQ(e.pixels, (std::vector<uint8_t>{7, 0, 0, 0, 7, 0}));
}

INSTANTIATE_TEST_SUITE_P(Encodings, CaptureQueueModes,
                         ::testing::Values(CaptureQueue::Encoding::WORKER_THREAD,
                                           CaptureQueue::Encoding::IN_FRAME),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // suffix is spelled out here; PrintTo() supplies the value shown in
                             // failure messages.
                             return info.param == CaptureQueue::Encoding::IN_FRAME ? "InFrame"
                                                                                   : "WorkerThread";
                         });

// In-frame encoding (builds without threads) is done on the caller's thread before frameDrawn()
// returns; the worker mode never encodes on the main thread.
TEST(CaptureQueue, InFrameEncodesOnTheCallingThreadBeforeReturning) {
    RecordingCodec codec;
    CaptureQueue queue(codec, CaptureQueue::Encoding::IN_FRAME);
    // A null callback is allowed, and finishCompleted() must still take the capture off the
    // in-flight count.
    queue.request("a.png", nullptr);
    queue.frameDrawn([](Image& rgb) { return readFrame(rgb, 1); });
    ASSERT_EQ(codec.encoded.size(), 1u) << "encoded before frameDrawn() returned, no wait needed";
    EXPECT_EQ(codec.encoded[0].thread, std::this_thread::get_id());
    queue.finishCompleted();
    EXPECT_EQ(queue.inFlight(), 0u);
}

TEST(CaptureQueue, WorkerEncodesOffTheMainThread) {
    RecordingCodec codec;
    CaptureQueue queue(codec, CaptureQueue::Encoding::WORKER_THREAD);
    queue.request("a.png", nullptr);
    queue.frameDrawn([](Image& rgb) { return readFrame(rgb, 1); });
    // Without this wait the worker might not have encoded yet, and the list would be read below,
    // without the lock, while it could still be changing.
    queue.waitForEncoding();
    ASSERT_EQ(codec.encoded.size(), 1u);
    EXPECT_NE(codec.encoded[0].thread, std::this_thread::get_id());
}

TEST(CaptureQueue, NativeBuildsEncodeOnAWorkerByDefault) {
    RecordingCodec codec;
    // Leaves out the encoding argument so that the constructor's default is what gets tested.
    CaptureQueue queue(codec);
    EXPECT_EQ(queue.encoding(), CaptureQueue::Encoding::WORKER_THREAD);
}

}  // namespace
