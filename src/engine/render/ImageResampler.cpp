#include "engine/render/ImageResampler.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace engine {

namespace {

// Source pixels a band of rows must have before another thread is worth starting.
constexpr long long kPixelsPerBand = 512 * 1024;

// For each target index, the source indices it covers and their weights (summing to 1), flat:
// target t reads `count[t]` sources from `first[t]`, weights from `offset[t]` in `weights`.
struct Taps {
    std::vector<int> first, count, offset;
    std::vector<float> weights;
};

Taps buildTaps(int sourceSize, int targetSize) {
    Taps taps;
    taps.first.resize(static_cast<std::size_t>(targetSize));
    taps.count.resize(static_cast<std::size_t>(targetSize));
    taps.offset.resize(static_cast<std::size_t>(targetSize));
    taps.weights.reserve(static_cast<std::size_t>(sourceSize + 2 * targetSize));
    double scale = static_cast<double>(sourceSize) / targetSize;
    for (int t = 0; t < targetSize; ++t) {
        double begin = t * scale;
        double end = (t + 1) * scale;
        int first = static_cast<int>(std::floor(begin));
        int last = std::min(sourceSize - 1, static_cast<int>(std::ceil(end)) - 1);
        const auto i = static_cast<std::size_t>(t);
        taps.first[i] = first;
        taps.offset[i] = static_cast<int>(taps.weights.size());
        for (int s = first; s <= last; ++s) {
            double overlap = std::min<double>(end, s + 1) - std::max<double>(begin, s);
            taps.weights.push_back(static_cast<float>(std::max(0.0, overlap) / scale));
        }
        taps.count[i] = static_cast<int>(taps.weights.size()) - taps.offset[i];
    }
    return taps;
}

// One source row shrunk across: premultiplied floats, four a target pixel.
void resampleRow(const Image& source, int y, const Taps& xTaps, std::vector<float>& out) {
    std::fill(out.begin(), out.end(), 0.0f);
    const int channels = source.channels;
    const uint8_t* row = source.pixelAt(0, y);
    const std::size_t width = xTaps.first.size();
    for (std::size_t x = 0; x < width; ++x) {
        float* o = &out[x * 4];
        const float* w = &xTaps.weights[static_cast<std::size_t>(xTaps.offset[x])];
        const uint8_t* p =
            row + static_cast<std::size_t>(xTaps.first[x]) * static_cast<std::size_t>(channels);
        for (int k = 0; k < xTaps.count[x]; ++k, p += channels) {
            // Premultiplied, so averaging weighs each colour by its coverage.
            const float a = channels == 4 ? p[3] / 255.0f : 1.0f;
            const float q[4] = {p[0] * a, p[1] * a, p[2] * a, a * 255.0f};
            for (int c = 0; c < 4; ++c) o[c] += q[c] * w[k];
        }
    }
}

// Target rows [firstRow, endRow): each source row they cover is shrunk across once, and every
// target row sums the few source rows it covers. Two rows of floats, whatever the image size.
void resampleRows(const Image& source, const Taps& xTaps, const Taps& yTaps, int firstRow, int endRow,
                  Image& out) {
    const std::size_t rowFloats = xTaps.first.size() * 4;
    std::vector<float> row(rowFloats);
    std::vector<float> acc(rowFloats);
    int rowInBuffer = -1;
    for (int y = firstRow; y < endRow; ++y) {
        const auto ty = static_cast<std::size_t>(y);
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (int k = 0; k < yTaps.count[ty]; ++k) {
            const int sy = yTaps.first[ty] + k;
            // Neighbouring target rows share their boundary source row: shrink it across once.
            if (sy != rowInBuffer) {
                resampleRow(source, sy, xTaps, row);
                rowInBuffer = sy;
            }
            const float weight = yTaps.weights[static_cast<std::size_t>(yTaps.offset[ty] + k)];
            for (std::size_t i = 0; i < rowFloats; ++i) acc[i] += row[i] * weight;
        }
        // Back to straight alpha.
        uint8_t* o = &out.pixels[ty * rowFloats];
        for (std::size_t x = 0; x < rowFloats; x += 4, o += 4) {
            const float* a = &acc[x];
            const float alpha = a[3];
            const float unpremul = alpha > 0.0f ? 255.0f / alpha : 0.0f;
            for (int c = 0; c < 3; ++c) {
                o[c] = static_cast<uint8_t>(std::clamp(std::lround(a[c] * unpremul), 0L, 255L));
            }
            o[3] = static_cast<uint8_t>(std::clamp(std::lround(alpha), 0L, 255L));
        }
    }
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

    const Taps xTaps = buildTaps(source.width, width);
    const Taps yTaps = buildTaps(source.height, height);
    // A large picture (a font page) is cut into bands of target rows shrunk side by side; each
    // row comes out the same whichever band it is in.
    const long long pixels = static_cast<long long>(source.width) * source.height;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const int bands = static_cast<int>(std::min<long long>({cores, 4, height, pixels / kPixelsPerBand + 1}));
    if (bands <= 1) {
        resampleRows(source, xTaps, yTaps, 0, height, out);
        return out;
    }
    std::vector<std::thread> workers;
    for (int b = 1; b < bands; ++b) {
        workers.emplace_back([&, b] {
            resampleRows(source, xTaps, yTaps, height * b / bands, height * (b + 1) / bands, out);
        });
    }
    resampleRows(source, xTaps, yTaps, 0, height / bands, out);
    for (std::thread& worker : workers) worker.join();
    return out;
}

}  // namespace engine
