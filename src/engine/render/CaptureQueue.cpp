#include "engine/render/CaptureQueue.h"

#include <memory>

#include "engine/base/Log.h"
#include "engine/render/ImageCodec.h"

namespace engine {

namespace {
constexpr const char* kTag = "capture";
}

CaptureQueue::CaptureQueue(ImageCodec& codec, Encoding encoding) : codec_(codec), encodingMode_(encoding) {}

CaptureQueue::~CaptureQueue() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void CaptureQueue::request(const std::string& path, RenderTarget::CaptureCallback callback) {
    requested_.push_back(Request{path, std::move(callback)});
}

void CaptureQueue::frameDrawn(const std::function<bool(Image& rgb)>& readPixels) {
    if (requested_.empty()) return;
    std::vector<Request> requests = std::move(requested_);
    requested_.clear();

    auto image = std::make_shared<Image>();
    bool read = readPixels(*image);
    std::unique_lock<std::mutex> lock(mutex_);
    for (Request& request : requests) {
        if (!read) {
            done_.push_back(Job{nullptr, std::move(request), false});
            continue;
        }
        todo_.push_back(Job{image, std::move(request), false});
        ++encoding_;
    }
    if (read && encodingMode_ == Encoding::IN_FRAME) {
        lock.unlock();
        encodeQueued();
        return;
    }
    if (read) {
        // The worker starts with the first capture, so runs that never capture have no thread.
        if (!worker_.joinable()) worker_ = std::thread([this] { workerLoop(); });
        wake_.notify_one();
    }
}

void CaptureQueue::workerLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !todo_.empty(); });
        // Files already asked for are still written when the queue goes away.
        if (todo_.empty()) {
            lock.unlock();
            codec_.releaseThreadState();
            return;
        }
        encodeFront(lock);
        idle_.notify_all();
    }
}

// Takes the oldest job and encodes it with the lock released; called and returns with it held.
void CaptureQueue::encodeFront(std::unique_lock<std::mutex>& lock) {
    Job job = std::move(todo_.front());
    todo_.pop_front();
    lock.unlock();
    job.succeeded = codec_.encodePng(*job.image, job.request.path);
    job.image.reset();
    lock.lock();
    done_.push_back(std::move(job));
    --encoding_;
}

// Encodes every queued job on this thread; the IN_FRAME mode's worker loop without a worker.
void CaptureQueue::encodeQueued() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!todo_.empty()) encodeFront(lock);
    idle_.notify_all();
}

void CaptureQueue::finishCompleted() {
    std::vector<Job> finished;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finished.swap(done_);
    }
    for (Job& job : finished) {
        if (!job.succeeded)
            ENGINE_LOG(kTag, "cannot write the screen capture \"%s\"", job.request.path.c_str());
        if (job.request.callback) job.request.callback(job.succeeded, job.request.path);
    }
}

void CaptureQueue::waitForEncoding() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return encoding_ == 0; });
}

std::size_t CaptureQueue::inFlight() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requested_.size() + encoding_ + done_.size();
}

}  // namespace engine
