#include "engine/render/ImageCodec.h"

#include <atomic>

#include "engine/base/Log.h"

namespace engine {

namespace {

// What drawing code gets before a platform is there: every file is unreadable.
class MissingImageCodec : public ImageCodec {
  public:
    bool decode(const std::string& path, Image&) override {
        report(path);
        return false;
    }
    bool encodePng(const Image&, const std::string& path) override {
        report(path);
        return false;
    }

  private:
    void report(const std::string& path) {
        if (!reported_.exchange(true)) ENGINE_LOG("image", "no image codec installed (\"%s\")", path.c_str());
    }
    std::atomic<bool> reported_{false};
};

std::unique_ptr<ImageCodec>& installed() {
    static std::unique_ptr<ImageCodec> codec = std::make_unique<MissingImageCodec>();
    return codec;
}

bool& installedIsReal() {
    static bool real = false;
    return real;
}

}  // namespace

ImageCodec& ImageCodec::shared() { return *installed(); }

ImageCodec& ImageCodec::install(std::unique_ptr<ImageCodec> codec) {
    installedIsReal() = codec != nullptr;
    if (!codec) codec = std::make_unique<MissingImageCodec>();
    installed() = std::move(codec);
    return *installed();
}

bool ImageCodec::isInstalled() { return installedIsReal(); }

}  // namespace engine
