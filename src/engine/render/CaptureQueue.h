#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/Image.h"
#include "engine/render/RenderTarget.h"

namespace engine {

class ImageCodec;

// Screen captures on their way to PNG files. The main thread asks for a capture and, once a
// frame is drawn, hands over its pixels; a worker thread encodes them (tens of milliseconds for
// a full frame, too long for a frame); the callback then runs back on the main thread.
class CaptureQueue {
  public:
    enum class Encoding {
        WORKER_THREAD,  // off the main thread, so a capture never stalls a frame
        IN_FRAME,       // inside frameDrawn(): for builds without threads (the browser without pthreads)
    };
    // Threads where the build has them.
    static constexpr Encoding kDefaultEncoding =
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
        Encoding::IN_FRAME;
#else
        Encoding::WORKER_THREAD;
#endif

    explicit CaptureQueue(ImageCodec& codec, Encoding encoding = kDefaultEncoding);
    // Waits for files still being written; their callbacks are dropped with the queue.
    ~CaptureQueue();
    CaptureQueue(const CaptureQueue&) = delete;
    CaptureQueue& operator=(const CaptureQueue&) = delete;

    // Main thread. The next frame drawn goes to `path`.
    void request(const std::string& path, RenderTarget::CaptureCallback callback);
    // Requests waiting for a frame.
    bool hasRequests() const { return !requested_.empty(); }

    // Main thread, right after a frame was drawn: reads its pixels (once, however many captures
    // wait) and starts encoding (IN_FRAME: encodes them before returning). A failed read fails
    // those captures. Callbacks run only in finishCompleted(), whichever the encoding.
    void frameDrawn(const std::function<bool(Image& rgb)>& readPixels);

    // Main thread: runs the callbacks of every capture whose file is done.
    void finishCompleted();
    // Blocks until every started capture is encoded (tests, shutdown). Callbacks still run only
    // in finishCompleted().
    void waitForEncoding();
    // Captures started and not yet called back.
    std::size_t inFlight() const;
    Encoding encoding() const { return encodingMode_; }

  private:
    struct Request {
        std::string path;
        RenderTarget::CaptureCallback callback;
    };
    struct Job {
        std::shared_ptr<const Image> image;
        Request request;
        bool succeeded = false;
    };

    void workerLoop();
    void encodeFront(std::unique_lock<std::mutex>& lock);
    void encodeQueued();

    ImageCodec& codec_;
    Encoding encodingMode_;
    std::vector<Request> requested_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> todo_;
    std::vector<Job> done_;
    std::size_t encoding_ = 0;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace engine
