#pragma once

#include <QObject>
#include <QPointer>
#include <vector>

#include "settings/preference_window_embeddable.h"

class QFrame;
class QString;

namespace mirl {

// The base of every settings pane. Loading the view builds the pane's
// widgets (loadView), then wraps each section that is visible at that
// moment in a rounded card, stacks the cards and styles their controls
// alike; the pane's own set-up follows in viewDidLoad. Main thread only.
class PreferenceViewController : public QObject, public PreferenceWindowEmbeddable {
  public:
    ~PreferenceViewController() override;

    // The pane's view; loaded (once) on first use.
    QWidget* view() override;
    bool isViewLoaded() const { return view_ != nullptr; }

    // The stack of section cards; none until a visible section was found.
    QWidget* stackView() const { return stackView_; }

    // A themed icon for a pane, by its symbol name; the style's generic
    // icon when the icon theme has none (a missing icon never stops).
    static QIcon makeSymbol(const QString& symbol, const QString& fallbackImage);

  protected:
    // Builds the pane's widgets under `root` (what an interface file holds).
    virtual void loadView(QWidget& root) = 0;
    // The sections in display order, top to bottom.
    virtual std::vector<QWidget*> sectionViews() { return {}; }
    // Runs once the sections sit in their cards; call the base first.
    virtual void viewDidLoad();

  public:
    // Runs each time the window is about to show the pane.
    virtual void viewWillAppear() {}

  protected:
    // The widget the pane's dialogs are shown on.
    QWidget* window() const;

  private:
    static QFrame* wrapInSectionCard(QWidget* section);
    static void styleSubviews(QWidget* view);

    QPointer<QWidget> view_;
    QWidget* stackView_ = nullptr;
};

}  // namespace mirl
