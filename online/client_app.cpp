#include "online/client_app.h"

#include "engine/reset.h"

engine::Ref<ClientApp> ClientApp::instance;

namespace {
const engine::StaticResetter kReset("ClientApp", [] { ClientApp::instance = nullptr; });
}  // namespace
