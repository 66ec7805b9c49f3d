#include "online/client_startup.h"

#include "net/event.h"

void ClientStartup::Start() {
  installEvents();
  initKBEngine();
}

void ClientStartup::initKBEngine() {
  net::App::Create(settings);
  created_ = true;
}

void ClientStartup::FixedUpdate() { KBEUpdate(); }

void ClientStartup::KBEUpdate() {
  if (!created_) return;
  // The client's logic step (here in single-thread mode, else on its own thread, started by the
  // first call), then what the server sent, then the out lane.
  net::App::physicsStep();
}

void ClientStartup::DestroyClient() {
  if (!created_) return;
  created_ = false;
  net::App::Destroy();
}
