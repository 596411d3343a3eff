#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assettest {

// A RIFF/WAVE file of 16-bit PCM, read strictly: any other layout is an error.
class WavFile {
  public:
    bool load(const std::string& path);

    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }
    int bitsPerSample() const { return bits_; }
    // Samples of the first channel, scaled to -1..1.
    const std::vector<float>& samples() const { return samples_; }
    double seconds() const;
    float peak() const;
    const std::string& error() const { return error_; }

    // The strongest frequency between lo and hi (Hz) over `window` samples starting at `start`,
    // scanned in steps of one percent.
    double dominantFrequency(double lo, double hi, size_t start, size_t window) const;

  private:
    int channels_ = 0;
    int sampleRate_ = 0;
    int bits_ = 0;
    std::vector<float> samples_;
    std::string error_;
};

}  // namespace assettest
