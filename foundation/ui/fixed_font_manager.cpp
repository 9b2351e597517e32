/*
 * Lists the styles of an installed font family, with the weight and italic flag that Qt's font
 * database reports for each.
 */
#include "foundation/ui/fixed_font_manager.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace mirl {

std::optional<std::vector<FixedFontManager::Member>> FixedFontManager::typefacesForFontFamily(
    const std::string& family) {
    QString name = QString::fromStdString(family);
    // An unknown family gives nullopt, which callers can tell from an empty list.
    if (!QFontDatabase::families().contains(name)) return std::nullopt;
    std::vector<Member> members;
    for (const QString& style : QFontDatabase::styles(name)) {
        QFont font = QFontDatabase::font(name, style, 12);
        QString postScript = name + "-" + style;
        // The name is composed, not read from the font: "DejaVu Sans" and "Bold Oblique" give
        // "DejaVuSans-BoldOblique".
        postScript.remove(' ');
        members.push_back(Member{postScript.toStdString(), style.toStdString(),
                                 static_cast<int>(QFontDatabase::weight(name, style)),
                                 QFontDatabase::italic(name, style)});
    }
    return members;
}

}  // namespace mirl
