/*
 * Checks the size cap at its exact edge and, through Qt's meta object, what the class adds to the
 * methods a page can call.
 */
#include "browser/web_page_reporter.h"

#include <gtest/gtest.h>

#include <QMetaMethod>
#include <QMetaObject>

namespace mirl {
namespace {

TEST(WebPageReporterTest, PassesOnTextUpToTheCapAndDropsTheRestUnread) {
    std::vector<std::string> received;
    WebPageReporter reporter([&](const std::string& text) { received.push_back(text); });
    reporter.report(QStringLiteral(R"({"sources":[]})"));
    reporter.report(QString());
    reporter.report(QString(WebPageReporter::maximumReportLength, QChar('x')));
    reporter.report(QString(WebPageReporter::maximumReportLength + 1, QChar('x')));
    // Two of the four texts are dropped: the empty one and the one a single character past the
    // cap.
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], R"({"sources":[]})");
    EXPECT_EQ(received[1].size(), static_cast<std::size_t>(WebPageReporter::maximumReportLength));
}

// The web channel offers a page every invokable method and slot of the
// object: report is the only one of ours.
TEST(WebPageReporterTest, ReportIsTheOnlyMethodItAddsToWhatAPageCanCall) {
    const QMetaObject& meta = WebPageReporter::staticMetaObject;
    std::vector<std::string> own;
    // Indices from methodOffset() up belong to this class; lower ones are inherited from QObject.
    // Equal property count and offset below mean it adds no property.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        own.push_back(meta.method(i).methodSignature().toStdString());
    }
    EXPECT_EQ(own, std::vector<std::string>{"report(QString)"});
    EXPECT_EQ(meta.propertyCount(), meta.propertyOffset());
}

}  // namespace
}  // namespace mirl
