/*
 * Supplies the fixed list of encodings as pairs of a title to show and a code page name, built on
 * the first call and shared by later callers.
 */
#include "foundation/subtitle_encodings.h"

#include "foundation/localization.h"

namespace mirl {

// Callers get a reference to the one shared vector, so they can keep it without copying. New
// entries go after "auto", which the header promises comes first, and the count stated there has
// to change with them.
const std::vector<SubtitleEncoding>& subtitleEncodings() {
    // The vector is allocated once and never deleted, so the reference stays valid even while
    // static objects are being destroyed at exit. The "auto" title is looked up during that first
    // call and does not follow a later change of language; the other titles are literals.
    static const auto& list = *new std::vector<SubtitleEncoding>{
        {Localization::string("subencoding.auto", "Auto detect"), "auto"},
        {"Universal (UTF-8)", "UTF-8"},
        {"Universal (UTF-16)", "UTF-16"},
        {"Universal (UTF-16BE)", "UTF-16BE"},
        {"Universal (UTF-16LE)", "UTF-16LE"},
        {"Arabic (ISO-8859-6)", "ISO-8859-6"},
        {"Arabic (WINDOWS-1256)", "WINDOWS-1256"},
        {"Baltic (LATIN7)", "LATIN7"},
        {"Baltic (WINDOWS-1257)", "WINDOWS-1257"},
        {"Celtic (LATIN8)", "LATIN8"},
        {"Central European (WINDOWS-1250)", "WINDOWS-1250"},
        {"Cyrillic (ISO-8859-5)", "ISO-8859-5"},
        {"Cyrillic (WINDOWS-1251)", "WINDOWS-1251"},
        {"Eastern European (ISO-8859-2)", "ISO-8859-2"},
        {"Western Languages (WINDOWS-1252)", "WINDOWS-1252"},
        {"Greek (ISO-8859-7)", "ISO-8859-7"},
        {"Greek (WINDOWS-1253)", "WINDOWS-1253"},
        {"Hebrew (ISO-8859-8)", "ISO-8859-8"},
        {"Hebrew (WINDOWS-1255)", "WINDOWS-1255"},
        {"Japanese (SHIFT-JIS)", "SHIFT-JIS"},
        {"Japanese (ISO-2022-JP-2)", "ISO-2022-JP-2"},
        {"Korean (EUC-KR)", "EUC-KR"},
        {"Korean (CP949)", "CP949"},
        {"Korean (ISO-2022-KR)", "ISO-2022-KR"},
        {"Nordic (LATIN6)", "LATIN6"},
        {"North European (LATIN4)", "LATIN4"},
        {"Russian (KOI8-R)", "KOI8-R"},
        {"Simplified Chinese (GBK)", "GBK"},
        {"Simplified Chinese (GB18030)", "GB18030"},
        {"Simplified Chinese (ISO-2022-CN-EXT)", "ISO-2022-CN-EXT"},
        {"South European (LATIN3)", "LATIN3"},
        {"South-Eastern European (LATIN10)", "LATIN10"},
        {"Thai (TIS-620)", "TIS-620"},
        {"Thai (WINDOWS-874)", "WINDOWS-874"},
        {"Traditional Chinese (EUC-TW)", "EUC-TW"},
        {"Traditional Chinese (BIG5)", "BIG5"},
        {"Traditional Chinese (BIG5-HKSCS)", "BIG5-HKSCS"},
        {"Turkish (LATIN5)", "LATIN5"},
        {"Turkish (WINDOWS-1254)", "WINDOWS-1254"},
        {"Ukrainian (KOI8-U)", "KOI8-U"},
        {"Vietnamese (WINDOWS-1258)", "WINDOWS-1258"},
        {"Vietnamese (VISCII)", "VISCII"},
        {"Western European (LATIN1)", "LATIN1"},
        {"Western European (LATIN-9)", "LATIN-9"}};
    return list;
}

}  // namespace mirl
