#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>

namespace mirl {

// The one object a page's collector can reach over the web channel. It
// takes one JSON text and nothing else; a text past the cap is dropped
// unread (what is in it is validated by the receiver).
class WebPageReporter : public QObject {
    Q_OBJECT

  public:
    static constexpr qsizetype maximumReportLength = 256 * 1024;

    explicit WebPageReporter(std::function<void(const std::string&)> received,
                             QObject* parent = nullptr);

    Q_INVOKABLE void report(const QString& text);

  private:
    std::function<void(const std::string&)> received_;
};

}  // namespace mirl
