#pragma once

#include "engine/render/ImageCodec.h"

namespace engine {

// PNG (and whatever else SDL2_image reads) through SDL2_image.
class SdlImageCodec : public ImageCodec {
  public:
    bool decode(const std::string& path, Image& out) override;
    bool encodePng(const Image& image, const std::string& path) override;
    void releaseThreadState() override;
};

}  // namespace engine
