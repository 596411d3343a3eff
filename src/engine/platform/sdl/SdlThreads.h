#pragma once

namespace engine {

// SDL works out the processor's features the first time any part of it asks, without a lock: a
// thread asking while another is still working them out reads "none". Its audio converters are
// chosen once from that answer, so a picture decoded on a worker while the sound engine started
// could leave every sound unloadable for the whole run ("No conversion from source format to
// float available"). Everything that brings SDL up calls this first, on the main thread.
void prepareSdlForThreads();

}  // namespace engine
