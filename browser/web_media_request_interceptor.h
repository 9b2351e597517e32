#pragma once

#include <QWebEngineUrlRequestInterceptor>
#include <functional>

#include "browser/web_module.h"

namespace mirl {

// Records the page's requests that look like media; lets every request
// through unchanged.
class WebMediaRequestInterceptor : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT

  public:
    explicit WebMediaRequestInterceptor(std::function<void(const WebMediaRequest&)> recorded,
                                        QObject* parent = nullptr);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

  private:
    std::function<void(const WebMediaRequest&)> recorded_;
};

}  // namespace mirl
