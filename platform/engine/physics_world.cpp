// The physics world: registration, the layer matrix, the step (integration, push-out, contacts)
// and the delivery of contact and trigger callbacks.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"

namespace engine {

namespace {

constexpr double kPushSlop = 1e-5;        // overlaps below this are left alone
constexpr double kContactInflate = 1e-3;  // footprint growth used to find a touching pair's normal

bool ValidLayer(int layer) { return layer >= 0 && layer < Layers::Count; }

}  // namespace

struct PhysicsWorld::Entry {
  Collider* collider = nullptr;
  Rigidbody* body = nullptr;  // the attached body; none for a static collider
  GameObject* object = nullptr;
  int layer = 0;
  bool trigger = false;
  bool dynamic = false;  // a body that the step moves
  const geom::Shape* shape_ptr = nullptr;  // the collider's cached shape
  std::vector<geom::D3> storage;
  std::vector<geom::Convex> pieces;
  std::uint64_t pieces_of = 0;  // the serial of the shape the pieces (and bounds) were made for
  bool dirty = true;

  Vector3 lo{0.f}, hi{0.f};  // the shape's bounds

  const geom::Shape& shape() const { return *shape_ptr; }
  // Pieces are built once the entry list is complete and again after the body moved (they point
  // into the shape).
  void Refresh() {
    if (!dirty) return;
    shape_ptr = &collider->WorldShape();
    // Entries keep their pieces from step to step while the shape stays.
    if (pieces_of != collider->shape_serial_) {
      geom::Pieces(*shape_ptr, storage, pieces);
      pieces_of = collider->shape_serial_;
    }
    lo = shape_ptr->bounds.min();
    hi = shape_ptr->bounds.max();
    dirty = false;
  }
  // Bounds overlap, with b's grown by `margin`.
  bool Near(const Entry& b, float margin) const {
    return lo.x <= b.hi.x + margin && hi.x >= b.lo.x - margin && lo.y <= b.hi.y + margin &&
           hi.y >= b.lo.y - margin && lo.z <= b.hi.z + margin && hi.z >= b.lo.z - margin;
  }
};

// Colliders without a body keep their place for the whole step (the push-out moves bodies only):
// a coarse x/z grid over their bounds lets the pair loops visit just the statics near an entry.
// It only narrows the candidates: every pair it keeps still goes through the exact tests, in the
// index order of the full double loop, so the step does what the plain loops did.
struct PhysicsWorld::StaticGrid {
  std::vector<std::uint32_t> with_body;  // entries with a body, ascending
  std::vector<std::uint32_t> statics;    // entries without one, ascending
  std::vector<std::uint32_t> always;     // statics listed by every query (huge or not finite)
  std::vector<std::uint32_t> cell_start, cell_items;  // items of cell c: [cell_start[c], cell_start[c + 1])
  std::vector<std::uint32_t> seen;  // per entry: the query that listed it last
  std::vector<std::uint32_t> near;  // a query's answer
  std::uint32_t query = 0;
  double x0 = 0, z0 = 0, cell = 1;
  int nx = 0, nz = 0;

  static bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
  // On [-1, n] truncation and floor differ only below 0, which the outer clamp maps to cell 0.
  int CellX(double x) const { return std::clamp(int(std::clamp((x - x0) / cell, -1.0, double(nx))), 0, nx - 1); }
  int CellZ(double z) const { return std::clamp(int(std::clamp((z - z0) / cell, -1.0, double(nz))), 0, nz - 1); }

  void Build(const std::vector<Entry>& es) {
    asked_valid_ = false;
    with_body.clear();
    seen.assign(es.size(), 0);
    query = 0;
    // The statics rarely change from one step to the next: keep the cells while they are the same.
    bool same = !key_.empty() || es.empty();
    std::size_t k = 0;
    for (std::size_t j = 0; j < es.size(); ++j) {
      const Entry& e = es[j];
      if (e.body) {
        with_body.push_back(std::uint32_t(j));
        continue;
      }
      const Key key{e.pieces_of, std::uint32_t(j)};
      if (same && (k >= key_.size() || !(key_[k] == key))) same = false;
      if (!same) {
        key_.resize(k);
        key_.push_back(key);
      }
      ++k;
    }
    if (same && k == key_.size()) return;
    key_.resize(k);
    statics.clear();
    always.clear();
    nx = nz = 0;
    double lx = std::numeric_limits<double>::infinity(), lz = lx, hx = -lx, hz = -lx, extent = 0;
    std::size_t gridded = 0;
    for (std::size_t j = 0; j < es.size(); ++j) {
      const Entry& e = es[j];
      if (e.body) continue;
      statics.push_back(std::uint32_t(j));
      if (!Finite(e.lo) || !Finite(e.hi)) continue;
      lx = std::min(lx, double(e.lo.x));
      lz = std::min(lz, double(e.lo.z));
      hx = std::max(hx, double(e.hi.x));
      hz = std::max(hz, double(e.hi.z));
      extent += std::max(double(e.hi.x) - e.lo.x, double(e.hi.z) - e.lo.z);
      ++gridded;
    }
    if (gridded == 0) {
      always = statics;
      return;
    }
    // Cells about as big as an average static, a few per static and at most 128 a side.
    const double spread = std::sqrt((hx - lx) * (hz - lz) / (4.0 * double(gridded)));
    cell = std::max({extent / double(gridded), spread, (hx - lx) / 128.0, (hz - lz) / 128.0, 1e-3});
    x0 = lx;
    z0 = lz;
    nx = int((hx - lx) / cell) + 1;
    nz = int((hz - lz) / cell) + 1;
    cell_start.assign(std::size_t(nx) * std::size_t(nz) + 1, 0);
    auto span = [&](const Entry& e, int& ax, int& az, int& bx, int& bz) {
      ax = CellX(e.lo.x);
      bx = CellX(e.hi.x);
      az = CellZ(e.lo.z);
      bz = CellZ(e.hi.z);
      if (ax > bx) std::swap(ax, bx);
      if (az > bz) std::swap(az, bz);
    };
    constexpr int kMaxCells = 64;
    for (int pass = 0; pass < 2; ++pass) {
      for (std::uint32_t j : statics) {
        const Entry& e = es[j];
        int ax, az, bx, bz;
        if (!Finite(e.lo) || !Finite(e.hi)) {
          if (pass == 0) always.push_back(j);
          continue;
        }
        span(e, ax, az, bx, bz);
        if ((bx - ax + 1) * (bz - az + 1) > kMaxCells) {
          if (pass == 0) always.push_back(j);
          continue;
        }
        for (int z = az; z <= bz; ++z)
          for (int x = ax; x <= bx; ++x) {
            const std::size_t c = std::size_t(z) * std::size_t(nx) + std::size_t(x);
            if (pass == 0) {
              ++cell_start[c + 1];
            } else {
              cell_items[cell_start[c] + fill_[c]++] = j;
            }
          }
      }
      if (pass == 0) {
        std::sort(always.begin(), always.end());
        for (std::size_t c = 1; c < cell_start.size(); ++c) cell_start[c] += cell_start[c - 1];
        cell_items.resize(cell_start.back());
        fill_.assign(cell_start.size() - 1, 0);
      }
    }
  }

  // Into `near`, ascending: the statics whose bounds may come within `reach` of [lo, hi] in x/z
  // (a superset of those that do).
  void Query(const Vector3& lo, const Vector3& hi, double reach) {
    // A hull and its trigger copy ask with the same box one after the other.
    const Asked asked{lo, hi, reach};
    if (asked_valid_ && std::memcmp(&asked, &asked_, sizeof asked) == 0) return;
    asked_ = asked;
    asked_valid_ = true;
    near.clear();
    if (++query == 0) {
      std::fill(seen.begin(), seen.end(), 0);
      query = 1;
    }
    auto take = [&](std::uint32_t j) {
      if (seen[j] == query) return;
      seen[j] = query;
      near.push_back(j);
    };
    if (nx == 0 || !Finite(lo) || !Finite(hi) || !std::isfinite(reach)) {
      near = statics;
      return;
    }
    for (std::uint32_t j : always) take(j);
    // Float rounding in the exact tests is covered by a little slack.
    const double slack = reach + 1e-3 + 1e-5 * (std::abs(double(lo.x)) + std::abs(double(hi.x)) +
                                                std::abs(double(lo.z)) + std::abs(double(hi.z)) + reach);
    const int ax = CellX(std::min(double(lo.x), double(hi.x)) - slack);
    const int bx = CellX(std::max(double(lo.x), double(hi.x)) + slack);
    const int az = CellZ(std::min(double(lo.z), double(hi.z)) - slack);
    const int bz = CellZ(std::max(double(lo.z), double(hi.z)) + slack);
    if (always.empty() && ax == bx && az == bz) {
      // One cell: its items are ascending and each is there once.
      const std::size_t c = std::size_t(az) * std::size_t(nx) + std::size_t(ax);
      near.assign(cell_items.begin() + cell_start[c], cell_items.begin() + cell_start[c + 1]);
      return;
    }
    for (int z = az; z <= bz; ++z)
      for (int x = ax; x <= bx; ++x) {
        const std::size_t c = std::size_t(z) * std::size_t(nx) + std::size_t(x);
        for (std::uint32_t k = cell_start[c]; k < cell_start[c + 1]; ++k) take(cell_items[k]);
      }
    std::sort(near.begin(), near.end());
  }

 private:
  // A static's place in the list and its shape's serial, which changes whenever the shape (and
  // so perhaps its bounds) is built again and belongs to that collider alone.
  struct Key {
    std::uint64_t shape;
    std::uint32_t index;
    bool operator==(const Key& o) const { return shape == o.shape && index == o.index; }
  };
  struct Asked {
    Vector3 lo, hi;
    double reach;
  };
  Asked asked_{};  // the last query, whose answer `near` still holds
  bool asked_valid_ = false;
  std::vector<Key> key_;  // the statics the cells were built for
  std::vector<std::uint32_t> fill_;
};

PhysicsWorld::PhysicsWorld(Engine& engine)
    : engine_(engine), scratch_(std::make_unique<std::vector<Entry>>()), grid_(std::make_unique<StaticGrid>()) {
  hook_ = engine_.AddHook(FramePhase::FixedStep, [this] { Step(engine_.time().fixed_delta_time); });
}

PhysicsWorld::~PhysicsWorld() { engine_.RemoveHook(hook_); }

// ---------------------------------------------------------------------------------------------
// Settings and registration

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (!ValidLayer(a) || !ValidLayer(b)) {
    Log::Error("physics", "IgnoreLayerCollision needs layers 0 to 31; got " + std::to_string(a) + " and " +
                              std::to_string(b) + ", nothing changed");
    return;
  }
  if (ignore) {
    ignore_[a] |= 1u << b;
    ignore_[b] |= 1u << a;
  } else {
    ignore_[a] &= ~(1u << b);
    ignore_[b] &= ~(1u << a);
  }
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
  if (!ValidLayer(a) || !ValidLayer(b)) return false;
  return (ignore_[a] >> b) & 1u;
}

bool PhysicsWorld::LayersCollide(int a, int b) const {
  return ValidLayer(a) && ValidLayer(b) && !((ignore_[a] >> b) & 1u);
}

void PhysicsWorld::Register(Collider& c) {
  if (c.id_ != 0) return;
  c.id_ = next_id_++;
  colliders_.push_back({&c, &c.gameObject()});
  ++registrations_;
}

void PhysicsWorld::Unregister(Collider& c) {
  std::erase_if(colliders_, [&c](const Registered& r) { return r.collider == &c; });
  c.id_ = 0;
  ++registrations_;
}

const std::vector<PhysicsWorld::Registered>& PhysicsWorld::CollidersIn(int layerMask) const {
  constexpr std::size_t kMaxLists = 16;
  const std::uint64_t layers = GameObject::layerChanges();
  MaskList* list = nullptr;
  for (MaskList& l : mask_lists_)
    if (l.mask == layerMask) {
      if (l.layers_at == layers && l.registrations_at == registrations_) return l.colliders;
      list = &l;
      break;
    }
  if (!list) {
    if (mask_lists_.size() < kMaxLists) {
      list = &mask_lists_.emplace_back();
    } else {
      list = &mask_lists_[next_mask_list_];
      next_mask_list_ = (next_mask_list_ + 1) % kMaxLists;
    }
  }
  list->mask = layerMask;
  list->layers_at = layers;
  list->registrations_at = registrations_;
  list->colliders.clear();
  for (const Registered& r : colliders_)
    if (LayerMask(layerMask).Contains(r.object->layer())) list->colliders.push_back(r);
  return list->colliders;
}

void PhysicsWorld::Register(Rigidbody& b) {
  if (b.registered_) return;
  b.registered_ = true;
  bodies_.push_back(&b);
  Rigidbody::registrations_.fetch_add(1, std::memory_order_relaxed);
}

void PhysicsWorld::Unregister(Rigidbody& b) {
  std::erase(bodies_, &b);
  b.registered_ = false;
  Rigidbody::registrations_.fetch_add(1, std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------------------------
// Step

void PhysicsWorld::Step(float dt) {
  if (stepping_) {
    Log::Error("physics", "a physics step was asked for from inside a physics step; ignored");
    return;
  }
  if (!(dt > 0.f) || !std::isfinite(dt)) return;
  stepping_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{stepping_};

  const std::vector<Rigidbody*> bodies = bodies_;
  for (Rigidbody* b : bodies)
    if (!b->destroying()) Integrate(*b, dt);

  // The entries keep their buffers from step to step.
  std::vector<Entry>& entries = *scratch_;
  std::size_t n = 0;
  for (const Registered& r : colliders_) {
    Collider* c = r.collider;
    if (c->destroying() || r.object->destroying()) continue;
    if (n == entries.size()) entries.emplace_back();
    Entry& e = entries[n++];
    e.collider = c;
    e.body = c->attachedRigidbody().get();
    e.object = r.object;
    e.layer = e.object->layer();
    e.trigger = c->isTrigger();
    e.dynamic = e.body && !e.body->isKinematic();
    e.dirty = true;
  }
  entries.resize(n);
  for (Entry& e : entries) e.Refresh();
  grid_->Build(entries);
  PushOut(entries);
  Contacts(entries);
}

void PhysicsWorld::Integrate(Rigidbody& b, float dt) {
  Transform& t = b.transform();
  if (b.has_turn_) {
    t.rotation(b.turn_to_);
    b.has_turn_ = false;
  }
  if (b.kinematic_) {
    if (b.has_move_) t.position(b.move_to_);
    b.has_move_ = false;
    b.accel_ = vec3::zero;
    return;
  }
  const int frozen = b.constraints_;
  Vector3 v = b.velocity_;
  if (b.gravity_) v += gravity * dt;
  v += b.accel_ * dt;
  b.accel_ = vec3::zero;
  v *= 1.f / (1.f + b.drag_ * dt);
  if (frozen & RigidbodyConstraints::FreezePositionX) v.x = 0.f;
  if (frozen & RigidbodyConstraints::FreezePositionY) v.y = 0.f;
  if (frozen & RigidbodyConstraints::FreezePositionZ) v.z = 0.f;
  if (b.has_move_) {
    t.position(b.move_to_);
    b.has_move_ = false;
  } else if (v != vec3::zero) {
    t.position(t.position() + v * dt);
  }
  b.velocity_ = v;

  Vector3 w = b.angular_velocity_ * (1.f / (1.f + b.angular_drag_ * dt));
  if (frozen & RigidbodyConstraints::FreezeRotationX) w.x = 0.f;
  if (frozen & RigidbodyConstraints::FreezeRotationY) w.y = 0.f;
  if (frozen & RigidbodyConstraints::FreezeRotationZ) w.z = 0.f;
  const float speed = Magnitude(w);
  if (speed > 0.f) t.rotation(AngleAxis(speed * dt * Mathf::Rad2Deg, w / speed) * t.rotation());
  b.angular_velocity_ = w;
}

// ---------------------------------------------------------------------------------------------
// Push-out along the sea plane

void PhysicsWorld::PushOut(std::vector<Entry>& es) {
  auto move = [&](Rigidbody& body, geom::D2 delta) {
    const int frozen = body.constraints_;
    if (frozen & RigidbodyConstraints::FreezePositionX) delta.x = 0;
    if (frozen & RigidbodyConstraints::FreezePositionZ) delta.y = 0;
    const double len = glm::length(delta);
    if (!(len > 0)) return;
    Transform& t = body.transform();
    t.position(t.position() + Vector3(float(delta.x), 0.f, float(delta.y)));
    // The body stops moving into what it was pushed out of.
    const Vector3 n(float(delta.x / len), 0.f, float(delta.y / len));
    const float into = Dot(body.velocity_, n);
    if (into < 0.f) body.velocity_ -= n * into;
    for (Entry& e : es)
      if (e.body == &body) e.dirty = true;
  };
  // One pair of the double loop over the entries; true when it pushed.
  auto push_pair = [&](std::size_t i, std::size_t j) {
    Entry& a = es[i];
    Entry& b = es[j];
    if (j == i || b.trigger || b.body == a.body || (b.dynamic && j < i)) return false;
    if (!LayersCollide(a.layer, b.layer)) return false;
    a.Refresh();
    b.Refresh();
    if (!a.Near(b, 0.f) || !a.shape().valid || !b.shape().valid) return false;
    double depth = 0;
    geom::D2 dir(0);
    for (const geom::Convex& pa : a.pieces)
      for (const geom::Convex& pb : b.pieces) {
        if (memo_.ApartBeyond(pa, pb, pa.radius + pb.radius - kPushSlop)) continue;
        const geom::Closest c = memo_.Gjk(pa, pb);
        if (!c.overlap && c.distance >= pa.radius + pb.radius - kPushSlop) continue;
        geom::D2 d;
        double dd;
        if (geom::Penetration2D(pa, pb, 0, d, dd) && dd > depth) {
          depth = dd;
          dir = d;
        }
      }
    if (depth <= kPushSlop) return false;
    double share = 1;  // of the push taken by a
    if (b.dynamic) share = double(b.body->mass_) / (double(a.body->mass_) + double(b.body->mass_));
    Rigidbody* body_b = b.dynamic ? b.body : nullptr;
    move(*a.body, dir * (depth * share));
    if (body_b) move(*body_b, -dir * (depth * (1 - share)));
    return true;
  };
  // Each row visits, in index order, the entries with a body and the statics near the row's
  // entry; the statics are looked up again whenever the row's entry was pushed.
  StaticGrid& grid = *grid_;
  const std::vector<std::uint32_t>& bodies = grid.with_body;
  const std::vector<std::uint32_t>& near = grid.near;
  for (int pass = 0; pass < 4; ++pass) {
    bool moved = false;
    for (std::size_t i = 0; i < es.size(); ++i) {
      if (!es[i].dynamic || es[i].trigger) continue;
      es[i].Refresh();
      grid.Query(es[i].lo, es[i].hi, 0.0);
      std::size_t s = 0, k = 0;
      while (s < near.size() || k < bodies.size()) {
        const bool take_static = k == bodies.size() || (s < near.size() && near[s] < bodies[k]);
        const std::size_t j = take_static ? near[s++] : bodies[k++];
        if (!push_pair(i, j)) continue;
        moved = true;
        es[i].Refresh();
        grid.Query(es[i].lo, es[i].hi, 0.0);
        s = std::size_t(std::upper_bound(near.begin(), near.end(), std::uint32_t(j)) - near.begin());
      }
    }
    if (!moved) break;
  }
}

// ---------------------------------------------------------------------------------------------
// Contacts and callbacks

namespace {

struct ContactGeometry {
  geom::D3 point{0}, normal{0, 1, 0};  // normal from b towards a
  double separation = 0;
};

ContactGeometry MakeContact(const geom::Convex& pa, const geom::Convex& pb, const geom::Closest& c,
                            const Bounds& ba, const Bounds& bb) {
  ContactGeometry g;
  const double ra = pa.radius, rb = pb.radius;
  if (!c.overlap && c.distance > 1e-4) {
    const geom::D3 n = (c.pa - c.pb) / c.distance;
    g.normal = n;
    g.point = ((c.pa - n * ra) + (c.pb + n * rb)) * 0.5;
    g.separation = c.distance - ra - rb;
    return g;
  }
  // Touching or overlapping cores: separate them along the sea plane and take the nearest points.
  geom::D2 dir;
  double depth;
  if (geom::Penetration2D(pa, pb, kContactInflate, dir, depth)) {
    depth = std::max(0.0, depth - 2 * kContactInflate);
    const geom::D3 n(dir.x, 0, dir.y);
    const geom::D3 shift = n * (depth + kContactInflate);
    geom::Convex moved = pa;
    moved.offset += shift;
    const geom::Closest c2 = geom::Gjk(moved, pb);
    const geom::D3 between = c2.pa - c2.pb;
    const double len = glm::length(between);
    const geom::D3 m = len > 0 ? between / len : n;
    g.normal = n;
    g.point = ((c2.pa - shift - m * ra) + (c2.pb + m * rb)) * 0.5;
    g.separation = -depth;
    return g;
  }
  // Stacked vertically: the middle of the overlap of the two boxes.
  const Vector3 lo = glm::max(ba.min(), bb.min()), hi = glm::min(ba.max(), bb.max());
  g.point = geom::ToD((lo + hi) * 0.5f);
  const geom::D3 d = geom::ToD(ba.center - bb.center);
  const double len = glm::length(d);
  g.normal = len > 0 ? d / len : geom::D3(0, 1, 0);
  g.separation = c.overlap ? 0 : c.distance - ra - rb;
  return g;
}

Vector3 VelocityOf(const Ref<Rigidbody>& b) {
  Rigidbody* r = b.get();
  return r ? r->velocity() : vec3::zero;
}

bool Usable(GameObject* g) { return g && !g->destroying(); }

}  // namespace

void PhysicsWorld::Contacts(std::vector<Entry>& es) {
  enum class Kind { Enter, Stay, Exit, Trigger };
  struct Event {
    Kind kind;
    Side self, other;
    Collision collision;
  };
  auto side_of = [](const Entry& e) {
    Side s;
    s.collider = Ref<Collider>(e.collider);
    s.object = Ref<GameObject>(e.object);
    if (e.body) {
      s.body = Ref<Rigidbody>(e.body);
      s.body_object = Ref<GameObject>(&e.body->gameObject());
    }
    return s;
  };
  auto collision_for = [](const Side& self, const Side& other) {
    Collision c;
    c.collider = other.collider;
    c.rigidbody = other.body;
    c.gameObject = other.body ? other.body_object : other.object;
    if (GameObject* g = c.gameObject.get()) c.transform = Ref<Transform>(&g->transform());
    c.relativeVelocity = VelocityOf(other.body) - VelocityOf(self.body);
    return c;
  };

  // Candidate pairs: a body on at least one side and near bounds; then in pair order (by
  // registration), whatever side found them.
  for (Entry& e : es) e.Refresh();  // bodies moved by the push-out
  // The statics come from the grid (they did not move); the set is sorted below, so the order in
  // which pairs are found does not matter.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> candidates;
  StaticGrid& grid = *grid_;
  const double reach = std::max(0.0, double(contactOffset));
  for (std::size_t i = 0; i < es.size(); ++i) {
    if (!es[i].body) continue;
    auto consider = [&](std::size_t j) {
      const Entry& a = es[i];
      const Entry& b = es[j];
      if (j == i || a.body == b.body || (b.body && j < i)) return;
      const float margin = a.trigger || b.trigger ? 0.f : contactOffset;
      if (!a.Near(b, margin) || !LayersCollide(a.layer, b.layer)) return;
      candidates.emplace_back(std::uint32_t(std::min(i, j)), std::uint32_t(std::max(i, j)));
    };
    grid.Query(es[i].lo, es[i].hi, reach);
    for (std::uint32_t j : grid.near) consider(j);
    // Pairs of two bodies are taken from the side with the lower index.
    const auto& bodies = grid.with_body;
    for (auto j = std::upper_bound(bodies.begin(), bodies.end(), std::uint32_t(i)); j != bodies.end(); ++j) consider(*j);
  }
  std::sort(candidates.begin(), candidates.end());

  std::map<PairKey, Pair> now;
  std::vector<Event> exits, events;
  for (const auto& [i, j] : candidates) {
    Entry& a = es[i];
    Entry& b = es[j];
    const bool trigger = a.trigger || b.trigger;
    const double margin = trigger ? 0.0 : double(contactOffset);
    if (!a.shape().valid || !b.shape().valid) continue;
    double best = std::numeric_limits<double>::infinity();
    const geom::Convex* best_a = nullptr;
    const geom::Convex* best_b = nullptr;
    geom::Closest best_c;
    for (const geom::Convex& pa : a.pieces) {
      for (const geom::Convex& pb : b.pieces) {
        // Pieces apart by more than the margin cannot make the pair touch.
        if (memo_.ApartBeyond(pa, pb, margin + pa.radius + pb.radius)) continue;
        const geom::Closest c = memo_.Gjk(pa, pb);
        const double dist = (c.overlap ? 0.0 : c.distance) - pa.radius - pb.radius;
        if (dist < best) {
          best = dist;
          best_a = &pa;
          best_b = &pb;
          best_c = c;
        }
      }
    }
    if (!best_a || best > margin) continue;
    PairKey key{a.collider->id_, b.collider->id_};
    Side sa = side_of(a), sb = side_of(b);
    const bool existed = pairs_.count(key) > 0;
    if (trigger) {
      if (!existed) {
        events.push_back({Kind::Trigger, sa, sb, {}});
        events.push_back({Kind::Trigger, sb, sa, {}});
      }
    } else {
      const ContactGeometry g = MakeContact(*best_a, *best_b, best_c, a.shape().bounds, b.shape().bounds);
      const Kind kind = existed ? Kind::Stay : Kind::Enter;
      Collision ca = collision_for(sa, sb), cb = collision_for(sb, sa);
      ca.contacts.push_back({geom::ToF(g.point), geom::ToF(g.normal), float(g.separation), sa.collider, sb.collider});
      cb.contacts.push_back({geom::ToF(g.point), geom::ToF(-g.normal), float(g.separation), sb.collider, sa.collider});
      events.push_back({kind, sa, sb, std::move(ca)});
      events.push_back({kind, sb, sa, std::move(cb)});
    }
    now.emplace(key, Pair{std::move(sa), std::move(sb), trigger});
  }
  for (const auto& [key, pair] : pairs_) {
    if (pair.trigger || now.count(key)) continue;
    exits.push_back({Kind::Exit, pair.a, pair.b, collision_for(pair.a, pair.b)});
    exits.push_back({Kind::Exit, pair.b, pair.a, collision_for(pair.b, pair.a)});
  }
  pairs_ = std::move(now);

  auto deliver = [](const Event& e) {
    GameObject* targets[2] = {e.self.object.get(), e.self.body_object.get()};
    if (targets[1] == targets[0]) targets[1] = nullptr;
    const char* step = e.kind == Kind::Enter   ? "OnCollisionEnter"
                       : e.kind == Kind::Stay  ? "OnCollisionStay"
                       : e.kind == Kind::Exit  ? "OnCollisionExit"
                                               : "OnTriggerEnter";
    for (GameObject* g : targets) {
      if (!Usable(g)) continue;
      std::vector<Ref<Component>> comps;
      comps.reserve(g->components().size());
      for (const auto& c : g->components()) comps.emplace_back(c.get());
      for (const Ref<Component>& ref : comps) {
        Component* c = ref.get();
        if (!c || c->destroying()) continue;
        try {
          switch (e.kind) {
            case Kind::Enter:
              c->OnCollisionEnter(e.collision);
              break;
            case Kind::Stay:
              c->OnCollisionStay(e.collision);
              break;
            case Kind::Exit:
              c->OnCollisionExit(e.collision);
              break;
            case Kind::Trigger:
              if (Collider* other = e.other.collider.get()) c->OnTriggerEnter(*other);
              break;
          }
        } catch (const std::exception& ex) {
          Engine::LogCallbackError(c, step, ex.what());
        }
      }
    }
  };
  for (const Event& e : exits) deliver(e);
  for (const Event& e : events) deliver(e);
}

}  // namespace engine
