#include "engine/render/ImageResampler.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// For each target index, the source indices it covers and their weights (summing to 1).
struct Tap {
    int first = 0;
    std::vector<float> weights;
};

std::vector<Tap> buildTaps(int sourceSize, int targetSize) {
    std::vector<Tap> taps(static_cast<std::size_t>(targetSize));
    double scale = static_cast<double>(sourceSize) / targetSize;
    for (int t = 0; t < targetSize; ++t) {
        double begin = t * scale;
        double end = (t + 1) * scale;
        int first = static_cast<int>(std::floor(begin));
        int last = std::min(sourceSize - 1, static_cast<int>(std::ceil(end)) - 1);
        Tap& tap = taps[static_cast<std::size_t>(t)];
        tap.first = first;
        for (int s = first; s <= last; ++s) {
            double overlap = std::min<double>(end, s + 1) - std::max<double>(begin, s);
            tap.weights.push_back(static_cast<float>(std::max(0.0, overlap) / scale));
        }
    }
    return taps;
}

}  // namespace

Image ImageResampler::resizeArea(const Image& source, int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    Image out;
    out.width = width;
    out.height = height;
    out.channels = 4;
    out.pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
    if (source.empty()) return out;

    const int sw = source.width;
    const int sh = source.height;
    // Premultiplied floats, so averaging weighs each colour by its coverage.
    std::vector<float> premul(static_cast<std::size_t>(sw) * sh * 4);
    for (int y = 0; y < sh; ++y) {
        for (int x = 0; x < sw; ++x) {
            const uint8_t* p = source.pixelAt(x, y);
            float a = source.channels == 4 ? p[3] / 255.0f : 1.0f;
            float* q = &premul[(static_cast<std::size_t>(y) * sw + x) * 4];
            q[0] = p[0] * a;
            q[1] = p[1] * a;
            q[2] = p[2] * a;
            q[3] = a * 255.0f;
        }
    }

    // Horizontal pass: sw x sh -> width x sh.
    std::vector<Tap> xTaps = buildTaps(sw, width);
    std::vector<float> rows(static_cast<std::size_t>(width) * sh * 4, 0.0f);
    for (int y = 0; y < sh; ++y) {
        for (int x = 0; x < width; ++x) {
            const Tap& tap = xTaps[static_cast<std::size_t>(x)];
            float* o = &rows[(static_cast<std::size_t>(y) * width + x) * 4];
            for (std::size_t k = 0; k < tap.weights.size(); ++k) {
                const float* s = &premul[(static_cast<std::size_t>(y) * sw + tap.first + k) * 4];
                for (int c = 0; c < 4; ++c) o[c] += s[c] * tap.weights[k];
            }
        }
    }

    // Vertical pass: width x sh -> width x height, then back to straight alpha.
    std::vector<Tap> yTaps = buildTaps(sh, height);
    for (int y = 0; y < height; ++y) {
        const Tap& tap = yTaps[static_cast<std::size_t>(y)];
        for (int x = 0; x < width; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (std::size_t k = 0; k < tap.weights.size(); ++k) {
                const float* s = &rows[((tap.first + k) * static_cast<std::size_t>(width) + x) * 4];
                for (int c = 0; c < 4; ++c) acc[c] += s[c] * tap.weights[k];
            }
            uint8_t* o = &out.pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            float alpha = acc[3];
            float unpremul = alpha > 0.0f ? 255.0f / alpha : 0.0f;
            for (int c = 0; c < 3; ++c) {
                o[c] = static_cast<uint8_t>(std::clamp(std::lround(acc[c] * unpremul), 0L, 255L));
            }
            o[3] = static_cast<uint8_t>(std::clamp(std::lround(alpha), 0L, 255L));
        }
    }
    return out;
}

}  // namespace engine
