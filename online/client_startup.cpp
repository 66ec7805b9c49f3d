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
  // Single-thread mode: the client's logic step runs here, at each physics step.
  if (!settings.own_thread) net::Event::ProcessInEvents();
  net::Event::ProcessOutEvents();
}

void ClientStartup::DestroyClient() {
  if (!created_) return;
  created_ = false;
  net::App::Destroy();
}
