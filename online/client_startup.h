#pragma once
// The network client's start-up component: it holds the client's connection settings, creates
// the client before its object's first frame and, at each physics step, lets the client run its
// logic step (when it runs on the main thread) and delivers the queued main-thread events of the
// shared event bus. The online client object derives from it.
#include "engine/component.h"
#include "net/app.h"

class ClientStartup : public engine::Component {
 public:
  // Server address "127.0.0.1", port 20013, the logic on a thread of its own at 10 steps a
  // second, the player's place uploaded.
  net::AppSettings settings;
  // How the client reaches the server; empty: TCP (or TLS) to the settings' address.
  net::Connector connector;

  void Start() override;
  void FixedUpdate() override;

  // Virtual operations, in slot order.
  virtual void installEvents() {}
  virtual void initKBEngine();
  virtual void KBEUpdate();

 protected:
  // Drops the client this component made.
  void DestroyClient();
  bool created_ = false;
};
