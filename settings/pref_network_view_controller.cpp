#include "settings/pref_network_view_controller.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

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
    network.addRow(text("preference.http_proxy", "HTTP proxy:"),
                   PreferenceControls::lineEdit(Key::httpProxy, "http://host:port"));
    network.addRow(text("preference.user_agent", "User agent:"),
                   PreferenceControls::lineEdit(Key::userAgent));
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
