/*
 * Checks the buffer against the stated size, then hands it to libpng in one call.
 */
#include "PngWriter.h"

#include <png.h>

#include <cstring>

namespace numora::tools {

bool PngWriter::writeRgba(const std::string& path, int width, int height, const std::vector<uint8_t>& pixels,
                          std::string& error) {
    // libpng gets no buffer length, so this check is what keeps it from reading past the end of
    // pixels.
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height * 4) {
        error = "bad image size";
        return false;
    }
    // The simplified libpng interface reports errors through the image struct, no longjmp needed.
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // The 0 after the pixels is the row stride: rows are tightly packed.
    const bool ok = png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
    if (!ok) error = image.message;
    png_image_free(&image);
    return ok;
}

}  // namespace numora::tools
