// The module's entry: the factories of the web engine's views.
#include <unistd.h>

#include <cstdlib>

#include "browser/web_engine_browser_window.h"
#include "browser/web_engine_guide_page_view.h"
#include "browser/web_module.h"

namespace mirl {

namespace {

class WebEngineModule final : public WebModule {
  public:
    WebEngineModule() {
        // The engine's sandbox cannot start as root; for everyone else it
        // stays on.
        if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    }

    std::unique_ptr<WebBrowserView> makeBrowserView(WebBrowserViewEvents events) override {
        return std::make_unique<WebEngineBrowserWindow>(std::move(events));
    }

    std::unique_ptr<GuidePageView> makeGuidePageView(QWidget* parent) override {
        return std::make_unique<WebEngineGuidePageView>(parent);
    }
};

}  // namespace

}  // namespace mirl

extern "C" __attribute__((visibility("default"))) mirl::WebModule* mirlWebModule() {
    static mirl::WebEngineModule module;
    return &module;
}
