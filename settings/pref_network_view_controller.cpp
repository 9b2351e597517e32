/*
 * Builds the Network pane as two blocks of rows, one for the buffering and seeking indicators and
 * one for the proxy, user agent and stream height. loadView creates both blocks and keeps their
 * widgets, and sectionViews hands them out, so it yields null pointers until loadView has run. The
 * other controls are tied to a preference key when they are made; the proxy field alone has a
 * handler here, because its text must pass a check before it is stored.
 */
#include "settings/pref_network_view_controller.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "network-media/http_proxy_address.h"
#include "settings/preference_controls.h"

namespace mirl {

using Key = Preference::Key;
using PreferenceControls::text;

QString PrefNetworkViewController::preferenceTabTitle() const {
    return text("preference.network", "Network");
}

QIcon PrefNetworkViewController::preferenceTabImage() const {
    return makeSymbol("network", "pref_network");
}

namespace {

// The proxy is stored only when it is one; otherwise the field says why
// under it and the stored value stays.
QWidget* proxyField() {
    auto* row = new QWidget();
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* field =
        new QLineEdit(QString::fromStdString(Preference::string(Key::httpProxy).value_or("")), row);
    field->setObjectName(QString::fromStdString(Key::httpProxy.rawValue));
    field->setPlaceholderText("http://host:port");
    auto* problem = new QLabel(row);
    problem->setObjectName("httpProxyProblem");
    problem->setWordWrap(true);
    problem->setStyleSheet("color: #c62828;");
    problem->hide();
    layout->addWidget(field);
    layout->addWidget(problem);
    // editingFinished comes on Return or loss of focus, not on each keystroke, so a half-typed
    // address is not judged.
    QObject::connect(field, &QLineEdit::editingFinished, [field, problem] {
        const std::string typed = field->text().trimmed().toStdString();
        std::string reason;
        // An empty field skips the check and is stored as an empty string, which is how a proxy is
        // cleared. For other text the failed check supplies the reason shown under the field, and
        // the rejected text stays there to be corrected.
        if (!typed.empty() && !HttpProxyAddress::environmentValue(typed, &reason)) {
            problem->setText(QString::fromStdString(reason));
            problem->show();
            return;
        }
        problem->hide();
        Preference::set(Preference::Value(typed), Key::httpProxy);
    });
    return row;
}

}  // namespace

void PrefNetworkViewController::loadView(QWidget&) {
    PreferenceControls::Section cache(text("preference.cache", "Buffering"));
    cache.addRow({}, PreferenceControls::checkBox(
                         text("preference.show_buffering", "Show an indicator while buffering"),
                         Key::showBufferingThrobber));
    cache.addRow({}, PreferenceControls::checkBox(
                         text("preference.show_seeking", "Show an indicator while seeking"),
                         Key::showSeekingThrobber));
    sectionCacheView_ = cache.widget();

    PreferenceControls::Section network(text("preference.network_section", "Network"));
    network.addRow(text("preference.http_proxy", "HTTP proxy:"), proxyField());
    network.addRow(text("preference.user_agent", "User agent:"),
                   PreferenceControls::lineEdit(Key::userAgent));
    // The number beside each label is the value of that choice, so 1080p stands for 1080 and Best
    // for 0, whatever the order of the list.
    network.addRow(text("preference.stream_max_height", "Highest stream resolution:"),
                   PreferenceControls::comboBox(Key::networkStreamMaxHeight,
                                                {{text("preference.stream_best", "Best"), 0},
                                                 {"2160p", 2160},
                                                 {"1440p", 1440},
                                                 {"1080p", 1080},
                                                 {"720p", 720},
                                                 {"480p", 480}}));
    sectionNetworkView_ = network.widget();
}

std::vector<QWidget*> PrefNetworkViewController::sectionViews() {
    return {sectionCacheView_, sectionNetworkView_};
}

}  // namespace mirl
