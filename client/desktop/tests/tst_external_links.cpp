// The external-link guard (which links ask, which are ignored, how they open with and without a host) and
// the attachment save's answers.
#include "Await.h"
#include "ScriptedHost.h"
#include "core/ClientContext.h"
#include "core/settings/SettingsStore.h"
#include "core/state/ToastStore.h"
#include "desktop/AttachmentSaver.h"
#include "desktop/DesktopModules.h"
#include "desktop/ExternalLinkGuard.h"
#include "desktop/ExternalLinkStore.h"
#include "desktop/ExternalLinks.h"

#include <QDesktopServices>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace murmela;
using namespace murmela::testing;

namespace {

// Stands in for the system's handler of web links.
class UrlRecorder : public QObject {
  Q_OBJECT
public:
  QList<QUrl> opened;
public Q_SLOTS:
  // QDesktopServices finds this slot by its name, so it has to match the "open" given to
  // setUrlHandler().
  void open(const QUrl& url) { opened << url; }
};

// A client layer with its own settings file in a temporary directory, so no test sees another's
// settings. The directory is declared before the context and is therefore destroyed after it.
struct Client {
  QTemporaryDir dir;
  std::unique_ptr<ClientContext> context;
  explicit Client(HostBridge* host = nullptr) {
    context = std::make_unique<ClientContext>(dir.filePath(QStringLiteral("ls.json")), host);
    installDesktopModules(*context);
    // Fixes the language, as dialogOpenAndDismiss() compares a toast with its English text.
    context->settings()->setLocalePreference(QStringLiteral("en"));
  }
  ExternalLinkGuard* guard() const { return context->externalLinkGuard(); }
  ExternalLinkStore* store() const { return context->externalLinks(); }
};

} // namespace

class ExternalLinksTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Each row gives a text, whether it counts as a web link, and the host shown for it. An empty
  // host means that the text parsed but names no host; a null one means that it did not parse as a
  // link.
  void webLinks_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("web");
    QTest::addColumn<QString>("host"); // null: does not parse
    QTest::newRow("https") << "https://example.com/a" << true << "example.com";
    QTest::newRow("http, www and port") << "http://WWW.Example.com:8080/x?q=1" << true << "example.com";
    QTest::newRow("scheme in capitals") << "HTTPS://EXAMPLE.COM" << true << "example.com";
    // The dot belongs to the prefix that is cut, so "wwwexample.com" keeps its first three
    // letters.
    QTest::newRow("www inside the name stays") << "https://wwwexample.com" << true << "wwwexample.com";
    QTest::newRow("www below a subdomain stays")
        << "https://a.www.example.com" << true << "a.www.example.com";
    QTest::newRow("international name in ASCII")
        << "https://bücher.example/" << true << "xn--bcher-kva.example";
    // The host does not depend on the scheme: links that are not web links still report one when
    // they have it.
    QTest::newRow("ftp") << "ftp://example.com/file" << false << "example.com";
    QTest::newRow("mailto") << "mailto:someone@example.com" << false << "";
    QTest::newRow("javascript") << "javascript:alert(1)" << false << "";
    QTest::newRow("file") << "file:///etc/passwd" << false << "";
    QTest::newRow("murmela deep link") << "murmela://invite/abc" << false << "invite";
    QTest::newRow("no scheme") << "www.example.com" << false << QString();
    QTest::newRow("words") << "not a link" << false << QString();
    // A web scheme alone is not enough; without a host the link does not count as a web link.
    QTest::newRow("no host") << "http://" << false << "";
    QTest::newRow("empty") << "" << false << QString();
  }
  void webLinks() {
    QFETCH(QString, url);
    QFETCH(bool, web);
    QFETCH(QString, host);
    QCOMPARE(isWebUrl(url), web);
    // QString compares null and empty as equal, so the comparison of the hosts cannot tell "does
    // not parse" from "no host". This line checks the difference.
    QCOMPARE(linkHost(url).isNull(), host.isNull());
    QCOMPARE(linkHost(url), host);
  }

  // Every web link asks first; nothing else opens a dialog, and nothing opens without one.
  void requestDecisions_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<QString>("shownTitle"); // null: none
    QTest::addColumn<QString>("host");
    QTest::newRow("message link") << "https://www.example.com/docs"
                                  << "https://www.example.com/docs" << true << "https://www.example.com/docs"
                                  << "example.com";
    QTest::newRow("card title trimmed") << "http://news.example/a"
                                        << "  Headline  " << true << "Headline"
                                        << "news.example";
    QTest::newRow("no title") << "https://example.com" << QString() << true << QString() << "example.com";
    // A title of spaces only is treated as no title: it becomes null, not an empty string.
    QTest::newRow("blank title") << "https://example.com"
                                 << "   " << true << QString() << "example.com";
    // For the ignored rows the title and host columns are not compared, since the test returns
    // once it has seen that nothing is pending.
    QTest::newRow("ftp ignored") << "ftp://example.com/f"
                                 << "f" << false << QString() << QString();
    QTest::newRow("mailto ignored") << "mailto:a@example.com"
                                    << "a" << false << QString() << QString();
    QTest::newRow("javascript ignored") << "javascript:alert(1)"
                                        << "x" << false << QString() << QString();
    QTest::newRow("file ignored") << "file:///etc/passwd"
                                  << "x" << false << QString() << QString();
    // A path without a scheme and host is not resolved against anything; it is ignored like the
    // other schemes.
    QTest::newRow("relative ignored") << "/channels/1"
                                      << "x" << false << QString() << QString();
  }
  void requestDecisions() {
    QFETCH(QString, url);
    QFETCH(QString, title);
    QFETCH(bool, asks);
    QFETCH(QString, shownTitle);
    QFETCH(QString, host);
    ScriptedHost host_;
    Client client(&host_);
    // Set up before the request, so that the one expected change is counted, and an ignored link
    // must not signal at all.
    QSignalSpy changed(client.store(), &ExternalLinkStore::pendingLinkChanged);
    client.guard()->requestExternalLink(url, title);
    QCOMPARE(client.store()->pendingLink().has_value(), asks);
    QCOMPARE(changed.count(), asks ? 1 : 0);
    QCOMPARE(host_.calls(), 0); // asking never opens
    if (!asks)
      return;
    const ExternalLink& link = *client.store()->pendingLink();
    QCOMPARE(link.url, url);
    // Null and empty compare as equal in the next check, so a missing title needs this one of its
    // own.
    QCOMPARE(link.title.isNull(), shownTitle.isNull());
    QCOMPARE(link.title, shownTitle);
    QCOMPARE(link.host, host);
    // What QML reads: nulls for the missing parts.
    const QVariantMap value = client.store()->property("pendingLink").toMap();
    // The property is read through the meta-object as a map, the way QML gets it, so this also
    // covers the conversion of the link to a variant.
    QCOMPARE(value.value("url").toString(), url);
    QCOMPARE(value.value("title").isNull(), shownTitle.isNull());
  }

  // There is one pending link and no queue. An ignored link leaves the pending one alone, the next
  // web link takes its place together with its title, and the resets of a sign-out clear it.
  void laterRequestReplacesThePendingLink() {
    Client client;
    client.guard()->requestExternalLink(QStringLiteral("https://first.example"));
    client.guard()->requestExternalLink(QStringLiteral("ftp://ignored.example"));
    QCOMPARE(client.store()->pendingLink()->url, QStringLiteral("https://first.example"));
    client.guard()->requestExternalLink(QStringLiteral("https://second.example"), QStringLiteral("Second"));
    QCOMPARE(client.store()->pendingLink()->url, QStringLiteral("https://second.example"));
    QCOMPARE(client.store()->pendingLink()->title, QStringLiteral("Second"));
    client.context->runSignOutResets();
    QVERIFY(!client.store()->pendingLink());
  }

  // With a host the link goes out as one command and the returned call stays open until the host
  // answers. Success gives a value and refusal gives an error.
  void openInsideTheHost() {
    ScriptedHost host;
    Client client(&host);
    auto opened = client.guard()->openExternalLink(QStringLiteral("https://example.com/a?b=1"));
    QCOMPARE(host.lastCommand(), QStringLiteral("open_external_url"));
    QCOMPARE(host.lastArgs(), (QJsonObject{{"url", "https://example.com/a?b=1"}}));
    QVERIFY(!opened.isFinished());
    host.succeed();
    QVERIFY(await(opened));
    QVERIFY(opened.value());

    auto refused = client.guard()->openExternalLink(QStringLiteral("https://example.com"));
    host.fail(QStringLiteral("Varsayılan tarayıcı başlatılamadı."));
    QVERIFY(await(refused));
    QVERIFY(refused.error());

    // A link that is not a web link never reaches the host.
    auto notWeb = client.guard()->openExternalLink(QStringLiteral("file:///etc/passwd"));
    // Checked without waiting: the refusal is there as soon as the call returns. The count of 2
    // below stands for the two web links before it.
    QVERIFY(notWeb.error());
    QCOMPARE(notWeb.error()->message, QStringLiteral("Yalnızca http veya https bağlantıları açılabilir."));
    QCOMPARE(host.calls(), 2);
  }

  // Without a host the link goes through QDesktopServices, and the answer is ready when the call
  // returns, so nothing is awaited here.
  void openWithoutAHost() {
    Client client;
    QVERIFY(!client.context->isDesktopHost());
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    auto opened = client.guard()->openExternalLink(QStringLiteral("https://example.com/x"));
    // Taken off before the checks, because a failing check returns from the test at once and would
    // skip this line. The second attempt below also needs the handler gone to be refused.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QVERIFY(opened.value());
    QCOMPARE(recorder.opened, (QList<QUrl>{QUrl(QStringLiteral("https://example.com/x"))}));

    // No handler and no platform to open it (this test has no GUI): the browser's refusal.
    auto refused = client.guard()->openExternalLink(QStringLiteral("https://example.com/x"));
    QVERIFY(refused.error());
    QCOMPARE(refused.error()->message,
             QStringLiteral("Bağlantı açılamadı. Tarayıcı açılır pencereleri engelliyor olabilir."));
    auto notWeb = client.guard()->openExternalLink(QStringLiteral("mailto:a@example.com"));
    QCOMPARE(notWeb.error()->message, QStringLiteral("Yalnızca http veya https bağlantıları açılabilir."));
  }

  // The dialog's buttons: Open keeps the dialog until the host answers; a failure keeps it open with a
  // toast and Open can be pressed again; nothing dismisses it while opening.
  void dialogOpenAndDismiss() {
    ScriptedHost host;
    Client client(&host);
    ToastStore* toasts = client.context->toasts();
    client.guard()->requestExternalLink(QStringLiteral("https://example.com/page"), QStringLiteral("Page"));

    client.guard()->openPendingLink();
    QVERIFY(client.guard()->opening());
    QCOMPARE(host.lastUrl(), QStringLiteral("https://example.com/page"));
    // Ignored while the host's answer is out: the link must still be pending afterwards, and the
    // host must have seen one call only.
    client.guard()->dismiss();
    client.guard()->openPendingLink(); // a second press while opening does nothing
    QVERIFY(client.store()->pendingLink());
    QCOMPARE(host.calls(), 1);

    host.fail(QStringLiteral("Bağlantı açılamadı."));
    // QTRY_VERIFY runs the event loop while it waits, so the guard may handle the answer after
    // fail() has returned.
    QTRY_VERIFY(!client.guard()->opening());
    QVERIFY(client.store()->pendingLink());
    QCOMPARE(toasts->rowCount(), 1);
    // The host answered in Turkish, but the toast is in the client's own language.
    QCOMPARE(toasts->toasts().first().message, QStringLiteral("The link could not be opened."));
    QCOMPARE(toasts->toasts().first().type, ToastStore::Type::Error);

    // The failure cleared the opening state but kept the link, so the same dialog can send a
    // second command.
    client.guard()->openPendingLink();
    QCOMPARE(host.calls(), 2);
    host.succeed();
    QTRY_VERIFY(!client.store()->pendingLink());
    QVERIFY(!client.guard()->opening());
    // Still the toast of the failure; a link that opens adds none.
    QCOMPARE(toasts->rowCount(), 1);

    // Once no opening is under way, dismiss() clears the link without asking the host.
    client.guard()->requestExternalLink(QStringLiteral("https://example.com/other"));
    client.guard()->dismiss();
    QVERIFY(!client.store()->pendingLink());
  }

  // The answer to the first link must end the opening without clearing what is pending by then. If
  // success simply cleared the store, the second link would vanish before the user had seen it.
  void linkRequestedWhileOpeningStaysPending() {
    ScriptedHost host;
    Client client(&host);
    client.guard()->requestExternalLink(QStringLiteral("https://first.example"));
    client.guard()->openPendingLink();
    client.guard()->requestExternalLink(QStringLiteral("https://second.example"));
    host.succeed();
    QTRY_VERIFY(!client.guard()->opening());
    QVERIFY(client.store()->pendingLink());
    QCOMPARE(client.store()->pendingLink()->url, QStringLiteral("https://second.example"));
  }

  // Goes through the three answers to a save in turn: a path means saved, success without a path
  // means that the user cancelled, and a failure becomes an error with an empty message.
  void attachmentSaveAnswers() {
    ScriptedHost host;
    Client client(&host);
    AttachmentSaver* saver = client.context->attachments();
    const QString url = QStringLiteral("https://storage.example/o/1?sig=abc");

    auto saved = saver->saveFromUrl(url, QStringLiteral("report.pdf"));
    QCOMPARE(host.lastCommand(), QStringLiteral("download_attachment_to_path"));
    QCOMPARE(host.lastArgs(), (QJsonObject{{"url", url}, {"fileName", "report.pdf"}}));
    host.succeed(QStringLiteral("/home/u/report.pdf"));
    QVERIFY(await(saved));
    QVERIFY(saved.value()->saved);
    QVERIFY(!saved.value()->cancelled);
    QCOMPARE(saved.value()->path, QStringLiteral("/home/u/report.pdf"));

    auto cancelled = saver->saveFromUrl(url, QStringLiteral("report.pdf"));
    // No path in the answer. A cancelled save is still a value and not an error, so the caller can
    // tell it from a failure.
    host.succeed();
    QVERIFY(await(cancelled));
    QVERIFY(!cancelled.value()->saved);
    QVERIFY(cancelled.value()->cancelled);
    QVERIFY(cancelled.value()->path.isNull());

    // The host's text is not a message for the user: the caller falls back to its own.
    auto failed = saver->saveFromUrl(url, QStringLiteral("report.pdf"));
    host.fail(QStringLiteral("Dosya indirilemedi."));
    QVERIFY(await(failed));
    QVERIFY(failed.error());
    QVERIFY(failed.error()->message.isEmpty());
  }

  // Without a host the save hands the address to the system's handler. It counts as saved, but the
  // path stays null because the client does not learn where the file went.
  void attachmentSaveWithoutAHost() {
    Client client;
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    auto started = client.context->attachments()->saveFromUrl(QStringLiteral("https://storage.example/o/1"),
                                                              QStringLiteral("a.txt"));
    auto notWeb = client.context->attachments()->saveFromUrl(QStringLiteral("file:///etc/passwd"),
                                                             QStringLiteral("a.txt"));
    // Removed before the checks, for the same reason as in openWithoutAHost(): a failing check
    // would leave the handler in place.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QVERIFY(started.value());
    QVERIFY(started.value()->saved);
    QVERIFY(started.value()->path.isNull());
    QCOMPARE(recorder.opened.size(), 1);
    QVERIFY(notWeb.error());
  }
};

// Starts a QCoreApplication only; openWithoutAHost() counts on that for its refused link.
QTEST_GUILESS_MAIN(ExternalLinksTest)
#include "tst_external_links.moc"
