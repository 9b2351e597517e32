// The guide window with the web module's real page view, on the offscreen
// platform, against a site of its own on the loopback address: the product
// page shows, a page of another host is neither loaded in the window nor
// fetched (the browser is asked instead), frames of other hosts stay out,
// and an unreachable site shows the failure box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "app/guide_window_controller.h"
#include "browser/web_module_loader.h"

namespace mirl {
namespace {

using LoadState = GuideWindowController::LoadState;

// Serves the guide page and records every path asked for.
class LoopbackSite : public QObject {
  public:
    LoopbackSite() {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
    }
    int port() const { return server_.serverPort(); }
    std::vector<std::string> paths;

  private:
    void answer(QTcpSocket* socket) {
        const QByteArray request = socket->readAll();
        const QList<QByteArray> words = request.split(' ');
        const std::string path = words.size() > 1 ? words[1].toStdString() : "";
        paths.push_back(path);
        const std::string other = "http://localhost:" + std::to_string(port());
        const std::string body =
            path == "/guide/"
                ? "<html><body><h1>Highlights</h1><iframe src=\"" + other +
                      "/frame.html\"></iframe><script>window.onload = () => setTimeout(() => "
                      "{ location.href = '" +
                      other + "/other.html'; }, 300);</script></body></html>"
                : "<html><body>elsewhere</body></html>";
        const std::string response =
            "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
            std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        socket->write(response.data(), qint64(response.size()));
        socket->disconnectFromHost();
    }

    QTcpServer server_;
};

class GuideWebViewTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "guide_web_view_test";
        static char* argv[] = {name, nullptr};
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        if (!QApplication::instance()) new QApplication(argc, argv);
    }

    GuideWindowController::Options options(const std::string& page, const std::string& root) {
        GuideWindowController::Options result;
        result.productPage = page;
        result.siteRoot = root;
        result.makePageView = [](QWidget* parent) -> std::unique_ptr<GuidePageView> {
            WebModule* module = WebModuleLoader::load(MIRL_BINARY_DIR "/bin/libmirl-web.so");
            return module ? module->makeGuidePageView(parent) : nullptr;
        };
        result.openInBrowser = [this](const std::string& url) { opened.push_back(url); };
        return result;
    }

    std::vector<std::string> opened;
};

TEST_F(GuideWebViewTest, TheSiteShowsAndOtherHostsGoToTheBrowser) {
    LoopbackSite site;
    const std::string root = "http://127.0.0.1:" + std::to_string(site.port()) + "/";
    GuideWindowController window(options(root + "guide/", root));
    window.show({GuideWindowController::Page::highlights});
    ASSERT_NE(window.highlightsWebView(), nullptr) << WebModuleLoader::lastError();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.loadState() != LoadState::loading; }, 60000));
    EXPECT_EQ(window.loadState(), LoadState::shown);
    const std::string other = "http://localhost:" + std::to_string(site.port()) + "/other.html";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.empty(); }, 30000));
    EXPECT_EQ(opened, std::vector<std::string>{other});
    QTest::qWait(500);
    EXPECT_EQ(window.loadState(), LoadState::shown);
    // Neither the other page nor the other host's frame was fetched.
    for (const auto& path : site.paths)
        EXPECT_TRUE(path == "/guide/" || path == "/favicon.ico") << path;

    // Shown again: the same view loads the page again.
    GuidePageView* view = window.highlightsWebView();
    window.continueBtnAction();
    window.show({GuideWindowController::Page::highlights});
    EXPECT_EQ(window.highlightsWebView(), view);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.loadState() == LoadState::shown; }, 60000));
}

TEST_F(GuideWebViewTest, AnUnreachableSiteShowsTheFailureBox) {
    std::string root;
    {
        // A port that nobody listens on any more.
        LoopbackSite site;
        root = "http://127.0.0.1:" + std::to_string(site.port()) + "/";
    }
    GuideWindowController window(options(root + "guide/", root));
    window.show({GuideWindowController::Page::highlights});
    ASSERT_NE(window.highlightsWebView(), nullptr) << WebModuleLoader::lastError();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.loadState() != LoadState::loading; }, 60000));
    EXPECT_EQ(window.loadState(), LoadState::failed);
    EXPECT_TRUE(window.highlightsLoadingFailedBox()->isVisible());
    EXPECT_TRUE(opened.empty());
}

}  // namespace
}  // namespace mirl
