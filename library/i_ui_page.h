#pragma once
// Zb.UI.IUIPage and IUIIndicator: paged views and the indicators that show their page.
namespace Zb::UI {

class IUIIndicator;

class IUIPage {
 public:
  virtual ~IUIPage() = default;
  virtual void Next() = 0;
  virtual void Last() = 0;
  virtual int PageCount() = 0;
  virtual int CurrentPage() = 0;
  virtual IUIIndicator* GetIndicator() = 0;
  virtual void SetIndicator(IUIIndicator* indicator) = 0;
};

class IUIIndicator {
 public:
  virtual ~IUIIndicator() = default;
  virtual void SetPage(IUIPage* page) = 0;
  virtual IUIPage* GetPage() = 0;
  virtual void Refresh() = 0;
};

}  // namespace Zb::UI
