#include "engine/base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace engine {

namespace {
bool gEnabled = false;
Log::Sink gSink;
}  // namespace

void Log::setEnabled(bool enabled) { gEnabled = enabled; }
bool Log::isEnabled() { return gEnabled; }
void Log::setSink(Sink sink) { gSink = std::move(sink); }

void Log::write(const char* tag, const std::string& message) {
    if (gEnabled) std::fprintf(stderr, "[%s] %s\n", tag, message.c_str());
    if (gSink) gSink(tag, message);
}

void Log::writef(const char* tag, const char* format, ...) {
    if (!gEnabled && !gSink) return;
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string message;
    if (length > 0) {
        std::vector<char> buffer(static_cast<size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        message.assign(buffer.data(), static_cast<size_t>(length));
    }
    va_end(args);
    write(tag, message);
}

}  // namespace engine
