// A sign-in that cannot be renewed reloads the client layer, which then shows the sign-in screen.
#include "FakeHttpServer.h"
#include "app/ClientLayerHolder.h"
#include "core/ClientContext.h"
#include "core/api/ServerApi.h"
#include "core/session/AuthStore.h"
#include "core/session/Session.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace murmela;
using namespace murmela::testing;

namespace {
// Null when the layer or its root item is absent, or when no child has that name, so a test can
// wait both for the screen to appear and for it to go.
QObject* signInScreen(ClientLayer* layer) {
  return layer && layer->rootItem() ? layer->rootItem()->findChild<QObject*>(QStringLiteral("signInScreen"))
                                    : nullptr;
}
} // namespace

class ForcedSignOutTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  void failedRenewalReloadsToTheSignInScreen() {
    // The service refuses every token and every refresh.
    FakeHttpServer service([](const FakeHttpServer::Request&) {
      // Each request gets this 401, the refresh included, so the renewal that follows the first
      // refusal fails as well.
      return FakeHttpServer::Answer{401, R"({"code":"auth.refresh_token_invalid"})"};
    });
    // Has to be set before the holder is built, since that creates the client context.
    qputenv("MURMELA_SERVICE_URL", service.baseUrl().toString().toUtf8());

    QQuickWindow window;
    window.resize(1100, 760);
    ClientLayerHolder holder(&window, nullptr);
    QVERIFY(holder.current()->isLoaded());
    ClientContext* context = holder.current()->context();
    QTRY_VERIFY(context->authStore()->isReady());
    // With a stored session the sign-in screen goes away, and the wait below confirms it before
    // anything is refused.
    context->session()->persistSession(
        {QStringLiteral("expired"), QStringLiteral("revoked"), User::fromJson({{"id", "u1"}})});
    QTRY_VERIFY(!signInScreen(holder.current()));
    int stops = 0;
    // The hook must call done, which tells the caller that stopping has finished.
    context->sessionHooks().stopRealtime = [&stops](SessionHooks::Done done) {
      ++stops;
      done();
    };

    QSignalSpy reloaded(&holder, &ClientLayerHolder::reloaded);
    context->serverApi()->getAll();
    QVERIFY(reloaded.wait(10000));
    // From here on the context is taken from the holder again, because the reload has replaced the
    // layer that the local pointer came from.
    QCOMPARE(stops, 1);
    QCOMPARE(holder.reloads(), 1);
    QTRY_VERIFY(holder.current()->context()->authStore()->isReady());
    QVERIFY(!holder.current()->context()->authStore()->isAuthenticated());
    QTRY_VERIFY(signInScreen(holder.current()));
    QCOMPARE(service.count("POST", "/api/auth/refresh"), 1);
  }
};

QTEST_MAIN(ForcedSignOutTest)
#include "tst_forced_sign_out.moc"
