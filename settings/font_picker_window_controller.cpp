/*
 * Runs a font dialog in which the name field holds the answer. Choosing a family or typeface
 * writes a PostScript name into that field, while select() and filter changes work the other way
 * and move the tables to match it. A listener flag keeps the second direction from triggering the
 * first. Table rows double as indexes into the model's shown list, so the family table is rebuilt
 * whenever that list changes. OK passes the field's text to a completion that runs once per
 * registration.
 */
#include "settings/font_picker_window_controller.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/logger.h"
#include "settings/preference_controls.h"

namespace mirl {

namespace {

using PreferenceControls::text;
// This name and an empty field stand for each other: select() shows it as empty text, and OK turns
// empty text back into it.
constexpr const char* kSansSerif = "sans-serif";

}  // namespace

// Widgets are created without a parent because the layout installed on the dialog hands them over
// to it. No fonts are read here; the tables stay empty until ensureWindowLoaded() runs.
FontPickerWindowController::FontPickerWindowController() {
    setObjectName("FontPickerWindow");
    setWindowTitle(text("font_picker.title", "Choose a Font"));
    resize(560, 420);
    auto* column = new QVBoxLayout(this);
    searchField_ = new QLineEdit();
    searchField_->setPlaceholderText(text("font_picker.filter", "Filter fonts"));
    searchField_->setAccessibleName(text("font_picker.filter", "Filter fonts"));
    searchField_->setClearButtonEnabled(true);
    column->addWidget(searchField_);
    auto* tables = new QHBoxLayout();
    familyTableView_ = new QListWidget();
    familyTableView_->setObjectName("familyTableView");
    familyTableView_->setAccessibleName(text("font_picker.families", "Font families"));
    faceTableView_ = new QListWidget();
    faceTableView_->setObjectName("faceTableView");
    faceTableView_->setAccessibleName(text("font_picker.typefaces", "Typefaces"));
    tables->addWidget(familyTableView_, 3);
    tables->addWidget(faceTableView_, 2);
    column->addLayout(tables, 1);
    previewField_ = new QLineEdit(
        text("font_picker.preview_text", "The quick brown fox jumps over the lazy dog"));
    previewField_->setAccessibleName(text("font_picker.preview", "Preview text"));
    column->addWidget(previewField_);
    otherField_ = new QLineEdit();
    otherField_->setObjectName("otherField");
    otherField_->setPlaceholderText(kSansSerif);
    otherField_->setAccessibleName(text("font_picker.font_name", "Font name"));
    column->addWidget(otherField_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(text("general.ok", "OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(text("general.cancel", "Cancel"));
    column->addWidget(buttons);

    QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] { okBtnPressed(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, [this] { cancelBtnPressed(); });
    QObject::connect(familyTableView_, &QListWidget::itemSelectionChanged, this,
                     [this] { familySelectionChanged(); });
    QObject::connect(faceTableView_, &QListWidget::itemSelectionChanged, this,
                     [this] { faceSelectionChanged(); });
    // The first click of the pair has normally selected the typeface and filled the name field, so
    // OK returns that name.
    QObject::connect(faceTableView_, &QListWidget::itemDoubleClicked, this,
                     [this] { okBtnPressed(); });
    QObject::connect(searchField_, &QLineEdit::textChanged, this,
                     [this](const QString& typed) { setFilter(typed); });
}

FontPickerWindowController::~FontPickerWindowController() = default;

FontPickerWindowController& FontPickerWindowController::shared() {
    // Built on first use and never deleted, so no widget destructor runs during static teardown.
    static FontPickerWindowController* picker = new FontPickerWindowController();
    return *picker;
}

void FontPickerWindowController::installAsApplicationFontPicker() {
    // The provider is a function, so the window is not built until a picker is first asked for.
    Utility::setFontPickerProvider([]() -> Utility::FontPicker* { return &shared(); });
}

void FontPickerWindowController::ensureWindowLoaded() {
    // A present model marks the window as loaded, which makes repeated calls cheap.
    if (model_) return;
    // Fonts installed later are listed from the next launch on.
    model_ = std::make_unique<FontPickerModel>(FontPickerModel::installed());
    reloadFamilies();
    Logger::log("FontPickerWindow init done", Logger::Level::debug);
}

void FontPickerWindowController::select(const std::string& fontName) {
    ensureWindowLoaded();
    Logger::log("FontPickerWindow selecting " + fontName, Logger::Level::debug);
    otherField_->setText(fontName == kSansSerif ? QString() : QString::fromStdString(fontName));
    updateTablesFromOtherFieldValue();
}

void FontPickerWindowController::setFinishedPicking(
    std::function<void(const std::optional<std::string>&)> done) {
    // There is room for one completion; a new one replaces the old without calling it.
    finishedPicking_ = std::move(done);
}

// Returns the selected typeface's PostScript name, or an empty string when there is none.
std::string FontPickerWindowController::chosenFace() const {
    const int family = familyTableView_->currentRow();
    const int face = faceTableView_->currentRow();
    // clearSelection() leaves the current row in place, so the row alone does not prove a
    // selection. When an empty field clears the family table, familySelectionChanged() still runs
    // and makes typeface 0 current; without the isSelected() test that typeface's name would be
    // written back into the field.
    if (family < 0 || face < 0 || !familyTableView_->currentItem()->isSelected()) return {};
    const auto& members = model_->members(static_cast<std::size_t>(family));
    if (static_cast<std::size_t>(face) >= members.size()) return {};
    return members[static_cast<std::size_t>(face)].postScriptName;
}

void FontPickerWindowController::okBtnPressed() {
    // The completion is moved out and the member reset before the call, so a completion that
    // registers a successor keeps it, and pressing OK again cannot run the same one twice.
    if (auto done = std::move(finishedPicking_)) {
        finishedPicking_ = nullptr;
        const QString name = otherField_->text();
        done(name.isEmpty() ? std::string(kSansSerif) : name.toStdString());
    }
    close();
}

void FontPickerWindowController::cancelBtnPressed() { close(); }

void FontPickerWindowController::setFilter(const QString& typed) {
    ensureWindowLoaded();
    // The model is filtered first, the rows are rebuilt from it, and then the name in the field is
    // looked up again, because its family may now sit at another row or be gone. The field itself
    // is not changed.
    model_->setFilter(typed.toStdString());
    reloadFamilies();
    updateTablesFromOtherFieldValue();
}

void FontPickerWindowController::reloadFamilies() {
    // The model may already hold a shorter list than the rows on screen. With the handlers
    // running, signals sent while clearing could look up an old row in the new list.
    enableSelectionChangeListener_ = false;
    familyTableView_->clear();
    // Rows go in the order of shown(), so row n of the table is index n for members() and
    // updatePreview().
    for (const auto& info : model_->shown()) {
        familyTableView_->addItem(QString::fromStdString(info.localizedName));
    }
    faceTableView_->clear();
    enableSelectionChangeListener_ = true;
}

void FontPickerWindowController::reloadFaces() {
    faceTableView_->clear();
    const int family = familyTableView_->currentRow();
    // Qt reports -1 when no family is current; the typeface table then stays empty.
    if (family < 0) return;
    for (const auto& member : model_->members(static_cast<std::size_t>(family))) {
        faceTableView_->addItem(QString::fromStdString(member.faceName));
    }
}

void FontPickerWindowController::familySelectionChanged() {
    if (!enableSelectionChangeListener_) return;
    reloadFaces();
    if (faceTableView_->count() > 0) faceTableView_->setCurrentRow(0);
    // Called directly so that the preview is refreshed even when the family has no typeface row to
    // select.
    faceSelectionChanged();
}

void FontPickerWindowController::faceSelectionChanged() {
    if (!enableSelectionChangeListener_) return;
    const std::string face = chosenFace();
    // With no typeface chosen the field keeps its text, so a typed name survives a cleared
    // selection.
    if (!face.empty()) otherField_->setText(QString::fromStdString(face));
    updatePreview();
}

void FontPickerWindowController::updateTablesFromOtherFieldValue() {
    const std::string name = otherField_->text().toStdString();
    // Empty text means sans-serif, which has no row of its own, so both tables lose their
    // selection.
    if (name.empty()) {
        familyTableView_->clearSelection();
        faceTableView_->clearSelection();
        return;
    }
    const auto found = model_->find(name);
    // A name that is not in the shown list stays in the field and can still be returned by OK.
    if (!found) return;
    // With the listener on, selecting the family would put its first typeface in the field:
    // looking up SerifPro-Bold would write SerifPro-Regular on the way.
    enableSelectionChangeListener_ = false;
    familyTableView_->setCurrentRow(static_cast<int>(found->first));
    familyTableView_->scrollToItem(familyTableView_->currentItem());
    // The family handler is off, so the typefaces are loaded by hand, and before the next line,
    // whose row counts within them.
    reloadFaces();
    faceTableView_->setCurrentRow(static_cast<int>(found->second));
    faceTableView_->scrollToItem(faceTableView_->currentItem());
    enableSelectionChangeListener_ = true;
    updatePreview();
}

void FontPickerWindowController::updatePreview() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const int family = familyTableView_->currentRow();
    const int face = faceTableView_->currentRow();
    // shown() is indexed directly below, so the family row is checked against its size first. If a
    // check fails, the system font stays as the preview.
    if (family >= 0 && face >= 0 && static_cast<std::size_t>(family) < model_->shown().size()) {
        const auto& members = model_->members(static_cast<std::size_t>(family));
        if (static_cast<std::size_t>(face) < members.size()) {
            // Qt looks the font up by the fontconfig family name, not by the display name shown in
            // the table.
            font = QFontDatabase::font(QString::fromStdString(model_->shown()[family].name),
                                       QString::fromStdString(members[face].faceName), 24);
            Logger::log("Previewing chosen typeface: " + members[face].postScriptName,
                        Logger::Level::debug);
        }
    }
    // Applies to the fallback too, so the preview keeps one size whichever font is used.
    font.setPointSize(24);
    previewField_->setFont(font);
}

}  // namespace mirl
