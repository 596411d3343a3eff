#pragma once

#include <functional>
#include <string>

namespace engine {

// The debug log: one line per call, with a tag. Lines go to stderr when enabled (--verbose) and to
// an optional sink that tests install to read them. Warnings (a missing or damaged asset, a file
// that could not be read) go to stderr always, and to the sink.
class Log {
  public:
    using Sink = std::function<void(const std::string& tag, const std::string& message)>;

    static void setEnabled(bool enabled);
    static bool isEnabled();
    // Warnings go to stderr unless turned off here (fuzzers, whose every input is damaged on purpose).
    static void setWarningsShown(bool shown);
    // Replaces the sink; an empty function removes it.
    static void setSink(Sink sink);

    static void write(const char* tag, const std::string& message);
    static void writef(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void warn(const char* tag, const std::string& message);
    static void warnf(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
};

}  // namespace engine

#define ENGINE_LOG(tag, ...) ::engine::Log::writef(tag, __VA_ARGS__)
#define ENGINE_WARN(tag, ...) ::engine::Log::warnf(tag, __VA_ARGS__)
