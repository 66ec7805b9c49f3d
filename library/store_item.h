#pragma once
// Zb.Stores goods: consumables held in counts (buy n, use n), non-consumables bought once and used
// once, and on either kind immediate goods (used when bought) and continuous goods (registered
// with the store once used, then listening for what they wait for). Every operation dispatches
// virtually, so a subclass's override takes part. An error raised by a step of a purchase or use
// is logged and reported as Fail; the steps taken before stay taken. A negative count, or a
// price that overflows for the count, is Fail with nothing changed.
#include "library/i_store.h"

namespace Zb::Stores {

class IBuy {
 public:
  virtual ~IBuy() = default;
  virtual int GetOneCostCount(IStore& store) = 0;
  virtual int GetCostRemaining(IStore& store) = 0;
  virtual bool CostEnough(IStore& store) = 0;
  virtual void CostDecrease(IStore& store) = 0;
  virtual void Buy(IStore& store) = 0;
  virtual void Buy(StoreListener* listener, IStore& store) = 0;
  virtual void OnBuy(IStore& store) = 0;
};

class IUse {
 public:
  virtual ~IUse() = default;
  virtual void Use(IStore& store) = 0;
  virtual void Use(StoreListener* listener, IStore& store) = 0;
  virtual void OnUse(IStore& store) = 0;
};

class IConsumable {
 public:
  virtual ~IConsumable() = default;
  virtual bool CostEnough(int costCount, IStore& store) = 0;
  virtual void CostDecrease(int costCount, IStore& store) = 0;
  virtual int GetCurrentCount(IStore& store) = 0;
  virtual void Increase(int count, IStore& store) = 0;
  virtual void Decrease(int count, IStore& store) = 0;
  virtual void Buy(int count, IStore& store) = 0;
  virtual void Buy(int count, StoreListener* listener, IStore& store) = 0;
  virtual void OnBuy(int count, IStore& store) = 0;
  virtual void Use(int count, IStore& store) = 0;
  virtual void Use(int count, StoreListener* listener, IStore& store) = 0;
  virtual void OnUse(int count, IStore& store) = 0;
};

class INonconsumable {
 public:
  virtual ~INonconsumable() = default;
  virtual bool GetBought(IStore& store) = 0;
  virtual void SetBought(bool bought, IStore& store) = 0;
  virtual bool GetUsed(IStore& store) = 0;
  virtual void SetUsed(bool used, IStore& store) = 0;
};

class IContinuous {
 public:
  virtual ~IContinuous() = default;
  virtual void Register(IStore& store) = 0;
  virtual void Unregister(IStore& store) = 0;
  virtual void StartListening(IStore& store) = 0;
  virtual void StopListening(IStore& store) = 0;
  virtual void OnHappen(IStore& store) = 0;
};

// Used when bought.
class IImmediate {
 public:
  virtual ~IImmediate() = default;
};

class StoreItem : public IBuy, public IUse {
 public:
  int GetOneCostCount(IStore& store) override { return store.GetOneCostCount(*this); }
  int GetCostRemaining(IStore& store) override { return store.GetCostRemaining(*this); }
  void Buy(IStore& store) override { Buy(nullptr, store); }
  void Use(IStore& store) override { Use(nullptr, store); }
  using IBuy::Buy;
  using IUse::Use;
};

class NonconsumableItem : public StoreItem, public INonconsumable {
 public:
  bool GetBought(IStore& store) override { return store.GetBought(*this); }
  void SetBought(bool bought, IStore& store) override { store.SetBought(*this, bought); }
  bool GetUsed(IStore& store) override { return store.GetUsed(*this); }
  void SetUsed(bool used, IStore& store) override { store.SetUsed(*this, used); }
  bool CostEnough(IStore& store) override { return store.CostEnough(*this); }
  void CostDecrease(IStore& store) override { store.CostDecrease(*this); }

  using StoreItem::Buy;
  using StoreItem::Use;
  // Once: Fail_Bought when bought already; else charged, marked bought, OnBuy, Success.
  void Buy(StoreListener* listener, IStore& store) override;
  // Once: Fail_Used when used already; else marked used, OnUse, Success.
  void Use(StoreListener* listener, IStore& store) override;
};

class ConsumableItem : public StoreItem, public IConsumable {
 public:
  using StoreItem::Buy;
  using StoreItem::Use;
  // Without a count: one unit.
  void Buy(StoreListener* listener, IStore& store) override { Buy(1, listener, store); }
  void Use(StoreListener* listener, IStore& store) override { Use(1, listener, store); }
  void OnBuy(IStore& store) override { OnBuy(1, store); }
  void OnUse(IStore& store) override { OnUse(1, store); }
  bool CostEnough(IStore& store) override { return CostEnough(GetOneCostCount(store), store); }
  void CostDecrease(IStore& store) override { CostDecrease(GetOneCostCount(store), store); }

  void Buy(int count, IStore& store) override { Buy(count, nullptr, store); }
  // count units for count × the unit price: Fail_NotEnough when the player cannot pay it.
  void Buy(int count, StoreListener* listener, IStore& store) override;
  void Use(int count, IStore& store) override { Use(count, nullptr, store); }
  // Fail_NotEnough when the player holds fewer than count units.
  void Use(int count, StoreListener* listener, IStore& store) override;
  using IConsumable::OnBuy;
  using IConsumable::OnUse;
  int GetCurrentCount(IStore& store) override { return store.GetCurrentCount(*this); }
  void Increase(int count, IStore& store) override { store.Increase(*this, count); }
  void Decrease(int count, IStore& store) override { store.Decrease(*this, count); }
  bool CostEnough(int costCount, IStore& store) override { return store.CostEnough(*this, costCount); }
  void CostDecrease(int costCount, IStore& store) override { store.CostDecrease(*this, costCount); }
};

class ImmediateItem : public NonconsumableItem, public IImmediate {
 public:
  using NonconsumableItem::OnBuy;
  // Used at once.
  void OnBuy(IStore& store) override { Use(nullptr, store); }
};

class ContinuousItem : public NonconsumableItem, public IContinuous {
 public:
  // Used at once, and so registered with the store and listening.
  void OnBuy(IStore& store) override;
  void OnUse(IStore& store) override;
  void Register(IStore& store) override { store.Register(*this); }
  void Unregister(IStore& store) override { store.Unregister(*this); }
};

class ImmeConsumableItem : public ConsumableItem, public IImmediate {
 public:
  using ConsumableItem::OnBuy;
  // The units just bought are used at once.
  void OnBuy(int count, IStore& store) override;
};

class ContConsumableItem : public ConsumableItem, public IContinuous {
 public:
  using ConsumableItem::OnUse;
  // Registered with the store and listening once units are used.
  void OnUse(int count, IStore& store) override;
  void Register(IStore& store) override { store.Register(*this); }
  void Unregister(IStore& store) override { store.Unregister(*this); }
};

}  // namespace Zb::Stores
