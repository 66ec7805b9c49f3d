/*
 * Carries out buying and using of store goods. Each operation checks its conditions first, then
 * changes state through the store, then calls the item's own hook, and last reports one status to
 * the listener. The hooks of immediate and continuous goods start the next stage themselves:
 * buying leads into Use, and using leads into Register and StartListening.
 */
#include "library/store_item.h"

#include <exception>
#include <string>

#include "core/dev.h"

namespace Zb::Stores {
namespace {

// Runs the steps; an error is logged and gives `fail`.
template <class Status, class F>
Status Guarded(Status fail, F&& steps) {
  // Only the steps run under this guard. The listener is called after it returns, so an exception
  // thrown by a listener is not caught here.
  try {
    return steps();
  } catch (const std::exception& e) {
    Dev::Log::E(e);
  } catch (...) {
    Dev::Log::E("Store: a step failed with an unknown error");
  }
  return fail;
}

// A null listener is allowed and means the result is dropped.
void Report(StoreListener* listener, BuyStatus s) {
  if (listener) listener->OnBuy(s);
}
void Report(StoreListener* listener, UseStatus s) {
  if (listener) listener->OnUse(s);
}

}  // namespace

void NonconsumableItem::Buy(StoreListener* listener, IStore& store) {
  Report(listener, Guarded(BuyStatus::Fail, [&] {
           Dev::Log::D("Buy");
           if (GetBought(store)) {
             Dev::Log::D("Bought");
             return BuyStatus::Fail_Bought;
           }
           Dev::Log::D("NotBought");
           if (!CostEnough(store)) return BuyStatus::Fail_NotEnough;
           // The item is marked before the charge, so if CostDecrease throws, the status is Fail
           // while the bought mark stays.
           SetBought(true, store);
           CostDecrease(store);
           OnBuy(store);
           return BuyStatus::Success;
         }));
}

void NonconsumableItem::Use(StoreListener* listener, IStore& store) {
  Report(listener, Guarded(UseStatus::Fail, [&] {
           if (GetUsed(store)) return UseStatus::Fail_Used;
           // Marked before the hook runs, so a Use called again from within OnUse gets Fail_Used.
           SetUsed(true, store);
           OnUse(store);
           return UseStatus::Success;
         }));
}

void ConsumableItem::Buy(int count, StoreListener* listener, IStore& store) {
  Report(listener, Guarded(BuyStatus::Fail, [&] {
           if (count < 0) {
             Dev::Log::E("Store: cannot buy " + std::to_string(count) + " units; nothing bought");
             return BuyStatus::Fail;
           }
           const int one = GetOneCostCount(store);
           int total = 0;
           // The product is checked before any state changes: 4096 units at 1048576 would need
           // 4294967296, which a 32-bit int cannot hold.
           if (__builtin_mul_overflow(count, one, &total)) {
             Dev::Log::E("Store: " + std::to_string(count) + " units at " + std::to_string(one) +
                         " cost more than can be counted; nothing bought");
             return BuyStatus::Fail;
           }
           if (!CostEnough(total, store)) return BuyStatus::Fail_NotEnough;
           Increase(count, store);
           CostDecrease(total, store);
           OnBuy(count, store);
           return BuyStatus::Success;
         }));
}

void ConsumableItem::Use(int count, StoreListener* listener, IStore& store) {
  Report(listener, Guarded(UseStatus::Fail, [&] {
           if (count < 0) {
             Dev::Log::E("Store: cannot use " + std::to_string(count) + " units; nothing used");
             return UseStatus::Fail;
           }
           // A count of 0 passes even when nothing is held, and OnUse then runs with 0.
           if (GetCurrentCount(store) < count) return UseStatus::Fail_NotEnough;
           Decrease(count, store);
           OnUse(count, store);
           return UseStatus::Success;
         }));
}

void ContinuousItem::OnBuy(IStore& store) {
  Dev::Log::D("OnBuy");
  // Use has its own guard and no listener here, so its status does not alter the purchase's
  // status.
  Use(nullptr, store);
}

void ContinuousItem::OnUse(IStore& store) {
  Register(store);
  StartListening(store);
}

void ImmeConsumableItem::OnBuy(int count, IStore& store) {
  Dev::Log::D("OnBuy");
  Use(count, nullptr, store);
}

void ContConsumableItem::OnUse(int, IStore& store) {
  // Runs on every successful use, whatever the count, so using the item twice calls Register
  // twice.
  Register(store);
  StartListening(store);
}

}  // namespace Zb::Stores
