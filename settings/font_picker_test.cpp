/*
 * Exercises font search and filtering on a small hand-made family map, then drives the picker
 * window with the fonts installed on the machine. Each window test gets a fresh, loaded controller
 * whose completion appends to a list, so the tests can check both what was returned and how often.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>

#include "foundation/ui/foundation_ui_test_support.h"
#include "settings/font_picker_model.h"
#include "settings/font_picker_window_controller.h"

namespace mirl {
namespace {

// The key and display name differ for Zed, so a list sorted by key (Mono, Serif Pro, Zed) would
// not pass for one sorted by display name.
FontPickerModel::Families someFamilies() {
    return {
        {"Serif Pro", {"Serif Pro", {{"SerifPro-Regular", "Regular"}, {"SerifPro-Bold", "Bold"}}}},
        {".Hidden", {".Hidden", {{"Hidden-Regular", "Regular"}}}},
        {"  ", {"  ", {{"Blank-Regular", "Regular"}}}},
        {"Zed", {"Alpha Zed", {{"Zed-Regular", "Regular"}}}},
        {"Mono", {"Mono", {{"Mono-Regular", "Regular"}}}}};
}

TEST(FontPickerModelTest, ListsFiltersAndFindsByPostScriptName) {
    FontPickerModel model(someFamilies());
    std::vector<std::string> shown;
    for (const auto& info : model.shown()) shown.push_back(info.localizedName);
    // Sorted by display name; hidden and blank families never listed.
    EXPECT_EQ(shown, (std::vector<std::string>{"Alpha Zed", "Mono", "Serif Pro"}));
    // Serif Pro is third in the sorted list (row 2) and Bold is its second typeface (row 1).
    EXPECT_EQ(model.find("SerifPro-Bold"), (std::make_pair<std::size_t, std::size_t>(2, 1)));
    EXPECT_EQ(model.find("serifpro-bold"), std::nullopt);  // exact names only
    EXPECT_EQ(model.find("Serif Pro"), std::nullopt);      // a family is no typeface
    EXPECT_EQ(model.find("Hidden-Regular"), std::nullopt);

    // Of the three listed names, "ER" occurs only in "Serif Pro". That family moves from row 2 to
    // row 0, and find() has to follow because its rows count within the shown list.
    model.setFilter("ER");
    ASSERT_EQ(model.shown().size(), 1u);
    EXPECT_EQ(model.find("SerifPro-Bold"), (std::make_pair<std::size_t, std::size_t>(0, 1)));
    EXPECT_EQ(model.find("Mono-Regular"), std::nullopt);  // filtered out
    model.setFilter("nothing like it");
    // A filter that matches nothing gives an empty list and does not fall back to the full one.
    EXPECT_TRUE(model.shown().empty());
    model.setFilter("");
    EXPECT_EQ(model.shown().size(), 3u);
}

// The installed fonts, as fontconfig lists them.
class FontPickerWindowTest : public ::testing::Test {
  protected:
    // Qt needs an application object before the first widget is built, so that call comes before
    // the controller.
    void SetUp() override {
        testing::application();
        owned_ = std::make_unique<FontPickerWindowController>();
        owned_->ensureWindowLoaded();
        owned_->setFinishedPicking([this](const std::optional<std::string>& name) {
            // The placeholder would make a completion called without a name show up in the list.
            picked_.push_back(name.value_or("<none>"));
        });
    }
    std::unique_ptr<FontPickerWindowController> owned_;
    std::vector<std::string> picked_;
};

TEST_F(FontPickerWindowTest, SansSerifSelectsNothingAndComesBack) {
    owned_->select("sans-serif");
    EXPECT_TRUE(owned_->otherField().text().isEmpty());
    EXPECT_TRUE(owned_->familyTableView().selectedItems().isEmpty());
    owned_->okBtnPressed();
    EXPECT_EQ(picked_, std::vector<std::string>{"sans-serif"});
    // The first press used up the completion, so a second one must add nothing.
    owned_->okBtnPressed();  // the completion runs once
    EXPECT_EQ(picked_.size(), 1u);
}

TEST_F(FontPickerWindowTest, PostScriptNameSelectsItsTypeface) {
    ASSERT_FALSE(owned_->model().shown().empty()) << "no fonts installed";
    const auto& members = owned_->model().members(0);
    ASSERT_FALSE(members.empty());
    // Taking the last typeface tests a row other than 0 whenever the family has several.
    const std::string name = members.back().postScriptName;
    owned_->select(name);
    EXPECT_EQ(owned_->familyTableView().currentRow(), 0);
    EXPECT_EQ(owned_->chosenFace(), name);

    // Choosing a family puts its first typeface in the "other" field.
    owned_->familyTableView().setCurrentRow(0);
    // Row 0 is already current and selected, so setCurrentRow(0) need not signal a change.
    // Emitting the signal by hand runs the family handler, which picks the first typeface.
    Q_EMIT owned_->familyTableView().itemSelectionChanged();
    EXPECT_EQ(owned_->otherField().text().toStdString(), members.front().postScriptName);
    owned_->okBtnPressed();
    EXPECT_EQ(picked_, std::vector<std::string>{members.front().postScriptName});
}

TEST_F(FontPickerWindowTest, UnknownNamesAndFiltersKeepTheTypedName) {
    owned_->select("No Such Font-Regular");
    EXPECT_EQ(owned_->otherField().text(), "No Such Font-Regular");
    owned_->setFilter("zzzz-no-family-has-this");
    EXPECT_EQ(owned_->familyTableView().count(), 0);
    owned_->cancelBtnPressed();
    EXPECT_TRUE(picked_.empty());
    // Cancelling does not consume the completion, so a later OK still delivers the typed name.
    owned_->okBtnPressed();
    EXPECT_EQ(picked_, std::vector<std::string>{"No Such Font-Regular"});
}

}  // namespace
}  // namespace mirl
