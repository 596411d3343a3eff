#include "engine/render/ImageCodec.h"

#include "engine/platform/sdl/SdlImageCodec.h"

namespace engine {

ImageCodec& ImageCodec::shared() {
    static SdlImageCodec codec;
    return codec;
}

}  // namespace engine
