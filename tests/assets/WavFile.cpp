/*
 * Reads a RIFF/WAVE file whole into memory, walks its chunks and keeps the first channel as
 * floats, then measures what it kept. load takes the frame layout from the fmt chunk and needs it
 * to split the data chunk, so fmt has to come first. A failed load returns false and leaves the
 * reason in error_. The measuring methods work on the samples and rate that load left behind, so
 * their results count only after it has returned true.
 */
#include "WavFile.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>

namespace assettest {

namespace {

// The caller must have checked that four bytes exist at this offset. The top byte is widened to
// unsigned before the shift, because a value of 128 or more would not fit a signed int. Bytes 44
// AC 00 00 (hex) give 68 + 172 * 256 = 44100.
uint32_t le32(const std::vector<uint8_t>& d, size_t at) {
    return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
}
uint16_t le16(const std::vector<uint8_t>& d, size_t at) {
    return static_cast<uint16_t>(d[at] | (d[at + 1] << 8));
}

}  // namespace

bool WavFile::load(const std::string& path) {
    // Clearing first means a reused object holds no samples of the previous file when this load
    // fails.
    samples_.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error_ = "cannot open " + path;
        return false;
    }
    const std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (d.size() < 12 || std::string(d.begin(), d.begin() + 4) != "RIFF" ||
        std::string(d.begin() + 8, d.begin() + 12) != "WAVE") {
        error_ = "not a RIFF/WAVE file";
        return false;
    }
    // The RIFF size leaves out the first eight bytes, so a truncated file and one with extra bytes
    // at the end both fail here.
    if (le32(d, 4) + 8 != d.size()) {
        error_ = "RIFF size does not match the file size";
        return false;
    }
    bool haveFormat = false;
    size_t at = 12;
    while (at + 8 <= d.size()) {
        const std::string id(d.begin() + static_cast<ptrdiff_t>(at),
                             d.begin() + static_cast<ptrdiff_t>(at) + 4);
        const uint32_t size = le32(d, at + 4);
        const size_t body = at + 8;
        if (body + size > d.size()) {
            error_ = "chunk " + id + " runs past the end of the file";
            return false;
        }
        if (id == "fmt ") {
            if (size < 16) {
                error_ = "short fmt chunk";
                return false;
            }
            uint16_t format = le16(d, body);
            // WAVE_FORMAT_EXTENSIBLE carries the real format in its sub-format GUID.
            if (format == 0xFFFE && size >= 40) format = le16(d, body + 24);
            channels_ = le16(d, body + 2);
            sampleRate_ = static_cast<int>(le32(d, body + 4));
            bits_ = le16(d, body + 14);
            if (format != 1 || bits_ != 16 || channels_ < 1 || sampleRate_ <= 0) {
                error_ = "not 16-bit PCM";
                return false;
            }
            // For 44100 Hz mono the block align must be 2 and the byte rate 88200.
            if (le16(d, body + 12) != channels_ * 2 ||
                le32(d, body + 8) != static_cast<uint32_t>(sampleRate_ * channels_ * 2)) {
                error_ = "inconsistent block align or byte rate";
                return false;
            }
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat) {
                error_ = "data before fmt";
                return false;
            }
            const size_t frame = static_cast<size_t>(channels_) * 2;
            if (size % frame != 0) {
                error_ = "data is not a whole number of frames";
                return false;
            }
            for (size_t f = 0; f < size / frame; ++f) {
                // Stepping by whole frames lands on the first channel each time. The signed cast
                // turns 0x8000 into -32768, which scales to exactly -1, while 32767 stays just
                // below 1.
                const auto v = static_cast<int16_t>(le16(d, body + f * frame));
                samples_.push_back(static_cast<float>(v) / 32768.0f);
            }
            return true;
        }
        // Chunks start at even offsets: a body of 5 bytes takes up 6, and without the padding byte
        // the next id would be read one byte early.
        at = body + size + (size & 1);
    }
    error_ = "no data chunk";
    return false;
}

double WavFile::seconds() const {
    return sampleRate_ > 0 ? static_cast<double>(samples_.size()) / sampleRate_ : 0;
}

float WavFile::peak() const {
    float p = 0;
    for (float s : samples_) p = std::max(p, std::fabs(s));
    return p;
}

// lo must be above zero, since multiplying zero by 1.01 never moves it. The window is cut at the
// last sample; if nothing is left, each power is 0 and lo wins, because bestPower starts at -1 and
// ties keep the lower frequency.
double WavFile::dominantFrequency(double lo, double hi, size_t start, size_t window) const {
    const size_t end = std::min(samples_.size(), start + window);
    double best = 0;
    double bestPower = -1;
    for (double f = lo; f <= hi; f *= 1.01) {
        // Goertzel over a Hann window.
        const double w = 2.0 * std::numbers::pi * f / sampleRate_;
        const double coeff = 2.0 * std::cos(w);
        double s1 = 0;
        double s2 = 0;
        const size_t n = end > start ? end - start : 0;
        for (size_t i = 0; i < n; ++i) {
            // Fading the ends towards zero keeps the cut edges from spreading power into
            // neighbouring frequencies.
            const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                                     static_cast<double>(n));
            const double s0 = samples_[start + i] * hann + coeff * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
        if (power > bestPower) {
            bestPower = power;
            best = f;
        }
    }
    return best;
}

}  // namespace assettest
