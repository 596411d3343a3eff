/*
 * Sends debug lines and warnings to stderr, each under its own switch, and to one shared sink that
 * receives both whatever the switches say. The printf-style calls first check that stderr or the
 * sink wants the line, then format it and pass it to the plain-string calls. The switches and the
 * sink are unsynchronized globals, so set them before other threads log.
 */
#include "engine/base/Log.h"

#include <cstdarg>
#include <cstdio>

namespace engine {

namespace {
bool gEnabled = false;
bool gWarningsShown = true;
Log::Sink gSink;

std::string format(const char* format, va_list args) {
    // Most lines fit the stack buffer; longer ones are formatted a second time at full length.
    char small[512];
    // The first vsnprintf uses up args, so a second pass needs its own copy.
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(small, sizeof small, format, args);
    std::string message;
    // vsnprintf returns the full length without the terminator: 511 characters fit in the buffer,
    // 512 do not. Zero or a negative error result leaves the message empty.
    if (length > 0 && static_cast<size_t>(length) < sizeof small) {
        message.assign(small, static_cast<size_t>(length));
    } else if (length > 0) {
        // The extra byte is room for the terminator and is trimmed off after formatting.
        message.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(message.data(), message.size(), format, copy);
        message.resize(static_cast<size_t>(length));
    }
    va_end(copy);
    return message;
}
}  // namespace

void Log::setEnabled(bool enabled) { gEnabled = enabled; }
bool Log::isEnabled() { return gEnabled; }
void Log::setWarningsShown(bool shown) { gWarningsShown = shown; }
void Log::setSink(Sink sink) { gSink = std::move(sink); }

void Log::write(const char* tag, const std::string& message) {
    if (gEnabled) std::fprintf(stderr, "[%s] %s\n", tag, message.c_str());
    if (gSink) gSink(tag, message);
}

void Log::writef(const char* tag, const char* format, ...) {
    if (!gEnabled && !gSink) return;
    va_list args;
    va_start(args, format);
    std::string message = engine::format(format, args);
    va_end(args);
    write(tag, message);
}

void Log::warn(const char* tag, const std::string& message) {
    if (gWarningsShown) std::fprintf(stderr, "warning: [%s] %s\n", tag, message.c_str());
    if (gSink) gSink(tag, message);
}

void Log::warnf(const char* tag, const char* format, ...) {
    if (!gWarningsShown && !gSink) return;
    va_list args;
    va_start(args, format);
    std::string message = engine::format(format, args);
    va_end(args);
    warn(tag, message);
}

}  // namespace engine
