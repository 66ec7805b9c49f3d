#pragma once
// Zb.Stores: goods bought with in-game currency and used. Items are stateless descriptors; prices,
// balances, counts and the bought and used flags live in the back end (IStore), which every
// operation receives last. Outcomes go to an optional StoreListener.
namespace Zb::Stores {

enum class BuyStatus { Success = 0, Fail = 1, Fail_NotEnough = 2, Fail_Bought = 3 };
enum class UseStatus { Success = 0, Fail = 1, Fail_NotEnough = 2, Fail_Used = 3 };
enum class StoreEventType { CurrencyUpdate = 0, CurrencyNotEnough = 1 };

class StoreItem;
class IContinuous;

class IStore {
 public:
  virtual ~IStore() = default;
  // Units of a consumable the player holds.
  virtual int GetCurrentCount(StoreItem& item) = 0;
  virtual void Increase(StoreItem& item, int count) = 0;
  virtual void Decrease(StoreItem& item, int count) = 0;
  // Price of one unit (or of the non-consumable).
  virtual int GetOneCostCount(StoreItem& item) = 0;
  virtual int GetCostRemaining(StoreItem& item) = 0;
  virtual bool GetBought(StoreItem& item) = 0;
  virtual void SetBought(StoreItem& item, bool bought) = 0;
  virtual bool GetUsed(StoreItem& item) = 0;
  virtual void SetUsed(StoreItem& item, bool used) = 0;
  // The player can pay the item's price / charges it.
  virtual bool CostEnough(StoreItem& item) = 0;
  virtual void CostDecrease(StoreItem& item) = 0;
  virtual bool CostEnough(StoreItem& item, int costCount) = 0;
  virtual void CostDecrease(StoreItem& item, int costCount) = 0;
  // Starts / stops tracking a continuous item.
  virtual void Register(IContinuous& item) = 0;
  virtual void Unregister(IContinuous& item) = 0;
  virtual int GetCurrency(int index) = 0;
  virtual void SetCurrency(int index, int count) = 0;
  virtual void IncreaseCurrency(int index, int increaseCount) = 0;
  virtual void DecreaseCurrency(int index, int decreaseCount) = 0;
};

class StoreListener {
 public:
  virtual ~StoreListener() = default;
  virtual void OnBuy(BuyStatus status) = 0;
  virtual void OnUse(UseStatus status) = 0;
};

}  // namespace Zb::Stores
