#pragma once

#include <memory>
#include <string>

#include "engine/render/ImageCodec.h"

namespace numora {

// The page's pictures: the browser decodes them (they come as WebP or PNG, whichever is smaller,
// and are decoded off the page's thread while the code compiles; web/index.html), and this codec
// copies the ready pixels in when the engine first wants them, instead of decoding a PNG in the
// game's code on the page's one thread. Files the page holds no pixels for (the pictures that have
// no copies per density, in numora.data) and every PNG written are left to `fallback`.
class PagePictureCodec : public engine::ImageCodec {
  public:
    explicit PagePictureCodec(std::unique_ptr<engine::ImageCodec> fallback);

    bool decode(const std::string& path, engine::Image& out) override;
    bool encodePng(const engine::Image& image, const std::string& path) override;
    void releaseThreadState() override;

  private:
    std::unique_ptr<engine::ImageCodec> fallback_;
};

}  // namespace numora
