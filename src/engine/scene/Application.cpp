/*
 * Keeps a pointer to the application built last; destroying an earlier one leaves that pointer
 * alone.
 */
#include "engine/scene/Application.h"

namespace engine {

namespace {
Application* gInstance = nullptr;
}

Application::Application() { gInstance = this; }

Application::~Application() {
    if (gInstance == this) gInstance = nullptr;
}

Application* Application::getInstance() { return gInstance; }

}  // namespace engine
