#include "online/client_startup.h"

#include "net/event.h"

void ClientStartup::Start() {
  installEvents();
  initKBEngine();
}

void ClientStartup::initKBEngine() {
  net::App::Create(settings);
  if (connector) net::App::setConnector(connector);
  created_ = true;
}

void ClientStartup::FixedUpdate() { KBEUpdate(); }

void ClientStartup::KBEUpdate() {
  if (!created_) return;
  // The client's logic step (single-thread mode), the server's messages, then the out lane.
  if (net::App::present())
    net::App::physicsStep();
  else
    net::Event::ProcessOutEvents();
}

void ClientStartup::DestroyClient() {
  if (!created_) return;
  created_ = false;
  net::App::Destroy();
}
