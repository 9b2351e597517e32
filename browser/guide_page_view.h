#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace mirl {

// The web page inside the application's guide window. Plain types and a
// widget only: the real view lives in the web module, loaded on demand, so
// the application links no browser engine; tests give a fake. Main thread.
class GuidePageView {
  public:
    // What the view asks and tells its window.
    class Delegate {
      public:
        virtual ~Delegate() = default;
        // Whether a navigation the page starts (the first load included)
        // may go on in the view; the URL is none when the request has none.
        // A frame inside the page is not the main frame.
        virtual bool decidePolicyFor(const std::optional<std::string>& url, bool isMainFrame) = 0;
        virtual void didFinish() = 0;
        // A failed load, a refused provisional navigation included.
        virtual void didFail() = 0;
    };

    virtual ~GuidePageView() = default;
    virtual QWidget* widget() = 0;
    virtual void setDelegate(Delegate* delegate) = 0;
    // Loads the address, replacing what the view shows or loads.
    virtual void load(const std::string& url) = 0;
    virtual void stop() = 0;
};

// Makes the view as a child of the parent; none when no web view can be
// made (the web module is missing).
using GuidePageViewFactory = std::function<std::unique_ptr<GuidePageView>(QWidget* parent)>;

}  // namespace mirl
