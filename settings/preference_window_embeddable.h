#pragma once

#include <QIcon>
#include <QString>

class QWidget;

namespace mirl {

// What the settings window knows of a pane: its title and image for the
// sidebar and the window title, and its view, loaded on first use.
class PreferenceWindowEmbeddable {
  public:
    virtual ~PreferenceWindowEmbeddable() = default;

    virtual QString preferenceTabTitle() const = 0;
    virtual QIcon preferenceTabImage() const = 0;
    // Nothing reads it: every pane sits in the window's scroll area.
    virtual bool preferenceContentIsScrollable() const { return true; }
    virtual QWidget* view() = 0;
};

}  // namespace mirl
