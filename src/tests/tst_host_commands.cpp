// The host's native commands: file-name rules, every failure text, downloads through a scripted save
// dialog against loopback servers (nothing half-written is ever left), uploads, the browser launch and
// the local-development certificate rule.
#include "FakeHttpServer.h"
#include "host/BrowserLauncher.h"
#include "host/CommandSupport.h"
#include "host/FileNames.h"
#include "host/HttpClientBuilder.h"
#include "host/NativeCommandTexts.h"
#include "host/NativeCommands.h"
#include "support/SelfSignedLocalhost.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QSignalSpy>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <stdexcept>

using namespace murmela;
using namespace murmela::host;
using murmela::testing::FakeHttpServer;

namespace {

HostResult await(const QFuture<HostResult>& future, int timeoutMs = 15000) {
  if (!future.isFinished()) {
    QFutureWatcher<HostResult> watcher;
    QSignalSpy finished(&watcher, &QFutureWatcherBase::finished);
    watcher.setFuture(future);
    if (!future.isFinished())
      finished.wait(timeoutMs);
  }
  if (!future.isFinished() || future.resultCount() == 0)
    return HostResult::failure(QStringLiteral("<no answer>"));
  return future.result();
}

// The save dialog as the test scripts it: what it was offered, and what the "user" answers.
struct ScriptedDialog {
  QStringList offered;
  SaveChoice answer = SaveChoice::cancelled();
  bool throws = false;
  SaveFileChooser chooser() {
    return [this](const QString& suggested) {
      offered << suggested;
      if (throws) {
        return QtFuture::makeExceptionalFuture<SaveChoice>(
            std::make_exception_ptr(std::runtime_error("no dialog")));
      }
      return QtFuture::makeReadyFuture(answer);
    };
  }
};

// Answers every request with a complete header, a Content-Length it never fulfils, then hangs up.
class CutOffServer : public QObject {
public:
  CutOffServer() {
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, socket, [socket] {
          if (!socket->readAll().contains("\r\n\r\n"))
            return;
          socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nContent-Length: 100000\r\n\r\n");
          socket->write(QByteArray(4096, 'x'));
          socket->flush();
          socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/file").arg(m_server.serverPort())); }

private:
  QTcpServer m_server;
};

// A port on this machine where nobody listens.
QUrl refusedUrl() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const quint16 port = probe.serverPort();
  probe.close();
  return QUrl(QStringLiteral("http://127.0.0.1:%1/file").arg(port));
}

QStringList filesIn(const QTemporaryDir& dir) {
  return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

QByteArray allByteValues() {
  QByteArray bytes;
  for (int i = 0; i < 256; ++i)
    bytes.append(char(i));
  return bytes.repeated(8);
}

QJsonArray jsonBytes(const QByteArray& bytes) {
  QJsonArray array;
  for (const char byte : bytes)
    array.append(int(static_cast<unsigned char>(byte)));
  return array;
}

// The headers of the form part named "file" in a multipart body.
QByteArray filePartHeaders(const QByteArray& form) {
  const qsizetype start = form.indexOf("name=\"file\"");
  if (start < 0)
    return {};
  return form.mid(start, form.indexOf("\r\n\r\n", start) - start);
}

QFileDialog* visibleFileDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
      return dialog;
  }
  return nullptr;
}

NativeCommands::Options withDialog(ScriptedDialog& dialog) {
  NativeCommands::Options options;
  options.chooser = dialog.chooser();
  options.launcher = [](const QString&) { return std::optional<QString>{}; };
  return options;
}

} // namespace

class HostCommandsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void sanitizeFileName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "report.pdf"
                           << "report.pdf";
    QTest::newRow("spaces around, question mark") << " report?.pdf "
                                                  << "report_.pdf";
    QTest::newRow("slash") << "../../etc/passwd"
                           << "_.._etc_passwd";
    QTest::newRow("backslash and drive") << "C:\\Windows\\win.ini"
                                         << "C__Windows_win.ini";
    QTest::newRow("the nine characters") << "a\"b*c/d:e<f>g?h\\i|j"
                                         << "a_b_c_d_e_f_g_h_i_j";
    QTest::newRow("control characters dropped")
        << QStringLiteral("a\u0000b\u001fc\u007fd\u009fe\nf\tg") << "abcdefg";
    QTest::newRow("leading dots and dashes") << "..--notes"
                                             << "notes";
    QTest::newRow("dash at the end stays") << "notes-"
                                           << "notes-";
    QTest::newRow("trailing dots and spaces") << "notes. . ."
                                              << "notes";
    QTest::newRow("hidden file loses its dot") << ".bashrc"
                                               << "bashrc";
    QTest::newRow("empty") << ""
                           << "murmela-ek";
    QTest::newRow("only white space") << QStringLiteral(" \u00a0\u3000 ") << "murmela-ek";
    QTest::newRow("three dots") << "..."
                                << "murmela-ek";
    QTest::newRow("only separators") << "/"
                                     << "_";
    QTest::newRow("only control characters") << QStringLiteral("\u0001\u0002") << "murmela-ek";
    QTest::newRow("CON") << "CON"
                         << "_CON";
    QTest::newRow("con.txt") << "con.txt"
                             << "_con.txt";
    QTest::newRow("Lpt9.log") << "Lpt9.log"
                              << "_Lpt9.log";
    QTest::newRow("aux after trimming") << "  aux.  "
                                        << "_aux";
    QTest::newRow("com10 is ordinary") << "com10.txt"
                                       << "com10.txt";
    QTest::newRow("com0 is ordinary") << "COM0"
                                      << "COM0";
    QTest::newRow("stem is NUL.tar") << "NUL.tar.gz"
                                     << "NUL.tar.gz";
    QTest::newRow("reserved name inside") << "console.txt"
                                          << "console.txt";
    QTest::newRow("unicode kept") << QStringLiteral("Özet – çalışma 📎.docx")
                                  << QStringLiteral("Özet – çalışma 📎.docx");
  }
  void sanitizeFileName() {
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(host::sanitizeFileName(name), expected);
  }

  void targetPathToString() {
    QCOMPARE(host::targetPathToString("/home/ada/Özet.pdf"), QStringLiteral("/home/ada/Özet.pdf"));
    QCOMPARE(host::targetPathToString("/tmp/a\xff"
                                      "b"),
             QStringLiteral("/tmp/a\ufffdb"));
  }

  // Every address rule of the three commands, with each command's own text.
  void addressFailures_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("text");
    const QString open = QStringLiteral("open_external_url");
    const QString download = QStringLiteral("download_attachment_to_path");
    const QString upload = QStringLiteral("upload_presigned_post");
    QTest::newRow("open: words") << open << "not a link" << texts::kOpenInvalidUrl;
    QTest::newRow("open: empty") << open << "" << texts::kOpenInvalidUrl;
    QTest::newRow("open: no host") << open << "https://" << texts::kOpenInvalidUrl;
    QTest::newRow("open: mailto") << open << "mailto:a@example.com" << texts::kOpenWrongScheme;
    QTest::newRow("open: file") << open << "file:///etc/passwd" << texts::kOpenWrongScheme;
    QTest::newRow("open: javascript") << open << "javascript:alert(1)" << texts::kOpenWrongScheme;
    QTest::newRow("download: relative") << download << "/files/1" << texts::kDownloadInvalidUrl;
    QTest::newRow("download: ftp") << download << "ftp://example.com/f" << texts::kDownloadWrongScheme;
    QTest::newRow("upload: words") << upload << "bucket" << texts::kUploadInvalidUrl;
    QTest::newRow("upload: file") << upload << "file:///tmp/x" << texts::kUploadWrongScheme;
  }
  void addressFailures() {
    QFETCH(QString, command);
    QFETCH(QString, url);
    QFETCH(QString, text);
    ScriptedDialog dialog;
    bool launched = false;
    NativeCommands::Options options = withDialog(dialog);
    options.launcher = [&launched](const QString&) {
      launched = true;
      return std::optional<QString>{};
    };
    options.httpClients = [](const QUrl&, QObject*) -> QNetworkAccessManager* {
      qFatal("no client may be built for a refused address");
    };
    NativeCommands commands(options);
    CommandDispatcher dispatcher;
    commands.registerWith(dispatcher);
    const HostResult result = await(dispatcher.dispatch(
        command,
        {{"url", url}, {"fileName", "a.txt"}, {"fields", QJsonObject{}}, {"fileBytes", QJsonArray{1}}}));
    QVERIFY(!result.ok);
    QCOMPARE(result.error, text);
    QVERIFY(!launched);
    QVERIFY(dialog.offered.isEmpty());
  }

  void malformedArguments() {
    NativeCommands commands({});
    QCOMPARE(await(commands.openExternalUrl({})).error,
             QStringLiteral("invalid args `url` for command `open_external_url`: expected a string"));
    const QJsonObject upload{{"url", "http://127.0.0.1:9/b"}, {"fields", QJsonObject{}}, {"fileName", "a"}};
    QJsonObject tooLarge = upload;
    tooLarge["fileBytes"] = QJsonArray{0, 256};
    QCOMPARE(
        await(commands.uploadPresignedPost(tooLarge)).error,
        QStringLiteral("invalid args `fileBytes` for command `upload_presigned_post`: expected an array of "
                       "byte values"));
    QJsonObject fraction = upload;
    fraction["fileBytes"] = QJsonArray{1.5};
    QVERIFY(await(commands.uploadPresignedPost(fraction)).error.startsWith("invalid args `fileBytes`"));
    QJsonObject numberField = upload;
    numberField["fields"] = QJsonObject{{"key", 1}};
    numberField["fileBytes"] = QJsonArray{};
    QVERIFY(await(commands.uploadPresignedPost(numberField)).error.startsWith("invalid args `fields`"));
  }

  void openHandsTheNormalisedLinkToTheLauncher() {
    QStringList launched;
    QThread* launchThread = nullptr;
    std::optional<QString> launchFailure;
    bool launcherThrows = false;
    NativeCommands::Options options;
    options.launcher = [&](const QString& url) -> std::optional<QString> {
      launchThread = QThread::currentThread();
      if (launcherThrows)
        throw std::runtime_error("launcher broke");
      launched << url;
      return launchFailure;
    };
    NativeCommands commands(options);

    const HostResult opened =
        await(commands.openExternalUrl({{"url", "  HTTPS://Example.COM/a b?q=1#top  "}}));
    QVERIFY(opened.ok);
    QVERIFY(opened.value.isNull());
    QCOMPARE(launched, QStringList{"https://example.com/a%20b?q=1#top"});
    QVERIFY(launchThread != QThread::currentThread()); // the launch never blocks the UI thread

    launchFailure = texts::kBrowserLaunchFailed;
    QCOMPARE(await(commands.openExternalUrl({{"url", "https://example.com"}})).error,
             texts::kBrowserLaunchFailed);
    launcherThrows = true;
    QCOMPARE(await(commands.openExternalUrl({{"url", "https://example.com"}})).error, texts::kOpenTaskFailed);
  }

  // The real launcher: one argument, exactly the link, and nothing in it reaches a shell.
  void browserLauncherStartsTheOpenerWithoutAShell() {
    QTemporaryDir dir;
    const QString opener = dir.filePath(QStringLiteral("opener"));
    const QString record = dir.filePath(QStringLiteral("record"));
    writeFile(opener,
              QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '%1.tmp' && mv '%1.tmp' '%1'\n")
                  .arg(record)
                  .toUtf8());
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString hostile = QStringLiteral("https://example.com/a;touch%20") + dir.filePath("pwned") +
                            QStringLiteral("?x=$(touch%20") + dir.filePath("pwned2") +
                            QStringLiteral(")|id`id`");
    QCOMPARE(openUrlInDefaultBrowser(hostile, opener), std::nullopt);
    QTRY_VERIFY(QFile::exists(record));
    QCOMPARE(readFile(record), "1\n" + hostile.toUtf8() + "\n");
    QVERIFY(!QFile::exists(dir.filePath("pwned")));
    QVERIFY(!QFile::exists(dir.filePath("pwned2")));

    QCOMPARE(openUrlInDefaultBrowser(QStringLiteral("https://example.com"), dir.filePath("no-such-opener")),
             std::optional<QString>(texts::kBrowserLaunchFailed));
  }

  void downloadThroughTheScriptedDialog() {
    const QByteArray content = allByteValues();
    FakeHttpServer server([&](const FakeHttpServer::Request&) {
      return FakeHttpServer::Answer{200, content, "application/pdf"};
    });
    QTemporaryDir dir;
    ScriptedDialog dialog;
    const QString target = dir.filePath(QStringLiteral("Özet raporu.pdf"));
    dialog.answer = SaveChoice::chosen(target);
    NativeCommands commands(withDialog(dialog));

    const QString url = server.baseUrl().toString() + "/files/1?sig=abc";
    HostResult saved =
        await(commands.downloadAttachmentToPath({{"url", url}, {"fileName", " report?.pdf "}}));
    QVERIFY2(saved.ok, qPrintable(saved.error));
    QCOMPARE(dialog.offered, QStringList{"report_.pdf"});
    QCOMPARE(saved.value.toString(), target);
    QCOMPARE(readFile(target), content);
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests().first().method, QByteArray("GET"));
    QCOMPARE(server.requests().first().path, QByteArray("/files/1?sig=abc"));
    QCOMPARE(filesIn(dir), QStringList{"Özet raporu.pdf"}); // no temporary file stays behind

    // Saving over an existing file replaces its contents (the dialog has asked already).
    writeFile(target, QByteArray(100000, 'o'));
    saved = await(commands.downloadAttachmentToPath({{"url", url}, {"fileName", "report.pdf"}}));
    QVERIFY(saved.ok);
    QCOMPARE(readFile(target), content);
    QCOMPARE(filesIn(dir), QStringList{"Özet raporu.pdf"});
  }

  void cancelledDialogFetchesNothing() {
    FakeHttpServer server([](const FakeHttpServer::Request&) { return FakeHttpServer::Answer{200, "data"}; });
    QTemporaryDir dir;
    ScriptedDialog dialog;
    dialog.answer = SaveChoice::cancelled();
    NativeCommands commands(withDialog(dialog));
    const HostResult result = await(commands.downloadAttachmentToPath(
        {{"url", server.baseUrl().toString() + "/f"}, {"fileName", "f.txt"}}));
    QVERIFY(result.ok);
    QVERIFY(result.value.isNull());
    QCOMPARE(dialog.offered.size(), 1);
    QVERIFY(server.requests().isEmpty());
    QVERIFY(filesIn(dir).isEmpty());
  }

  // Each failure gives its own text, leaves no new file, and leaves the file at the target as it was.
  void downloadFailuresLeaveNothing_data() {
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("text");
    QTest::newRow("answer 404") << "404" << texts::kDownloadFailed;
    QTest::newRow("answer 403") << "403" << texts::kDownloadFailed;
    QTest::newRow("answer 500") << "500" << texts::kDownloadFailed;
    QTest::newRow("connection refused") << "refused" << texts::kDownloadFailed;
    QTest::newRow("connection cut mid-body") << "cut" << texts::kDownloadBodyFailed;
    QTest::newRow("dialog failed") << "dialog failed" << texts::kSaveDialogFailed;
    QTest::newRow("dialog task threw") << "dialog threw" << texts::kSaveDialogFailed;
    QTest::newRow("no HTTP client") << "no client" << texts::kHttpClientFailed;
    QTest::newRow("folder missing") << "folder missing" << texts::kDownloadWriteFailed;
    QTest::newRow("target is a folder") << "target is a folder" << texts::kDownloadWriteFailed;
  }
  void downloadFailuresLeaveNothing() {
    QFETCH(QString, scenario);
    QFETCH(QString, text);
    FakeHttpServer server([&](const FakeHttpServer::Request&) {
      const int status = scenario.toInt();
      return FakeHttpServer::Answer{status ? status : 200, status ? "error page" : "good data"};
    });
    CutOffServer cut;
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("kept.pdf"));
    writeFile(target, "the user's own file");
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));

    ScriptedDialog dialog;
    dialog.answer = SaveChoice::chosen(target);
    NativeCommands::Options options = withDialog(dialog);
    QUrl url = server.baseUrl().resolved(QUrl(QStringLiteral("/f")));
    if (scenario == "refused")
      url = refusedUrl();
    else if (scenario == "cut")
      url = cut.url();
    else if (scenario == "dialog failed")
      dialog.answer = SaveChoice::failed();
    else if (scenario == "dialog threw")
      dialog.throws = true;
    else if (scenario == "no client")
      options.httpClients = [](const QUrl&, QObject*) { return nullptr; };
    else if (scenario == "folder missing")
      dialog.answer = SaveChoice::chosen(dir.filePath(QStringLiteral("gone/kept.pdf")));
    else if (scenario == "target is a folder")
      dialog.answer = SaveChoice::chosen(dir.filePath(QStringLiteral("folder")));
    NativeCommands commands(options);

    const HostResult result =
        await(commands.downloadAttachmentToPath({{"url", url.toString()}, {"fileName", "kept.pdf"}}));
    QVERIFY(!result.ok);
    QCOMPARE(result.error, text);
    QCOMPARE(filesIn(dir), QStringList{"kept.pdf"});
    QCOMPARE(readFile(target), QByteArray("the user's own file"));
    QVERIFY(QDir(dir.filePath("folder")).isEmpty());
  }

  void uploadAnswers_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text"); // empty: success
    QTest::newRow("200") << 200 << QString();
    QTest::newRow("201") << 201 << QString();
    QTest::newRow("204") << 204 << QString();
    QTest::newRow("413") << 413 << texts::kUploadTooLarge;
    QTest::newRow("404") << 404 << texts::kUploadStorageMissing;
    QTest::newRow("403") << 403 << QStringLiteral("Dosya yüklenemedi (403).");
    QTest::newRow("500") << 500 << QStringLiteral("Dosya yüklenemedi (500).");
  }
  void uploadAnswers() {
    QFETCH(int, status);
    QFETCH(QString, text);
    FakeHttpServer storage([status](const FakeHttpServer::Request&) {
      return FakeHttpServer::Answer{status, "<Error/>", "application/xml"};
    });
    NativeCommands commands({});
    const QByteArray bytes = allByteValues();
    const HostResult result = await(commands.uploadPresignedPost(
        {{"url", storage.baseUrl().toString() + "/bucket"},
         {"fields",
          QJsonObject{{"key", "uploads/k1"}, {"policy", "cG9saWN5"}, {"Content-Type", "image/png"}}},
         {"fileName", "a\"b\r\nX-Injected: 1.png"},
         {"fileBytes", jsonBytes(bytes)}}));
    QCOMPARE(result.ok, text.isEmpty());
    QCOMPARE(result.error, text);

    QCOMPARE(storage.requests().size(), 1);
    const FakeHttpServer::Request& request = storage.requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QByteArray("/bucket"));
    QVERIFY(request.headers.value("content-type").startsWith("multipart/form-data; boundary="));
    const QByteArray& form = request.body;
    // Every field as it came (Content-Type included), then the file, last, under "file".
    const qsizetype key = form.indexOf("name=\"key\"\r\n\r\nuploads/k1\r\n");
    const qsizetype policy = form.indexOf("name=\"policy\"\r\n\r\ncG9saWN5\r\n");
    const qsizetype type = form.indexOf("name=\"Content-Type\"\r\n\r\nimage/png\r\n");
    const qsizetype file = form.indexOf("name=\"file\"; filename=\"a%22b%0D%0AX-Injected: 1.png\"");
    QVERIFY(key > 0 && policy > 0 && type > 0);
    QVERIFY(file > key && file > policy && file > type);
    QVERIFY(filePartHeaders(form).contains("Content-Type: image/png"));
    QVERIFY(!form.contains("\r\nX-Injected"));
    QVERIFY(form.indexOf(bytes) > file);
  }

  void uploadContentType_data() {
    QTest::addColumn<QJsonObject>("fields");
    QTest::addColumn<QString>("fileType"); // null: no type on the file part; "invalid": refused
    QTest::newRow("exact spelling wins")
        << QJsonObject{{"Content-Type", "image/png"}, {"content-type", "text/plain"}} << "image/png";
    QTest::newRow("lower-case field")
        << QJsonObject{{"content-type", "text/plain; charset=utf-8"}} << "text/plain; charset=utf-8";
    QTest::newRow("quoted parameter")
        << QJsonObject{{"Content-Type", "text/plain; name=\"a b\""}} << "text/plain; name=\"a b\"";
    QTest::newRow("other spellings ignored") << QJsonObject{{"CONTENT-TYPE", "bogus"}} << QString();
    QTest::newRow("none") << QJsonObject{{"key", "k"}} << QString();
    QTest::newRow("not a type") << QJsonObject{{"Content-Type", "not a type"}} << "invalid";
    QTest::newRow("no subtype") << QJsonObject{{"Content-Type", "image/"}} << "invalid";
    QTest::newRow("empty") << QJsonObject{{"Content-Type", ""}} << "invalid";
    QTest::newRow("header injection")
        << QJsonObject{{"content-type", "text/plain\r\nX-Evil: 1"}} << "invalid";
    QTest::newRow("broken parameter") << QJsonObject{{"Content-Type", "text/plain; charset"}} << "invalid";
  }
  void uploadContentType() {
    QFETCH(QJsonObject, fields);
    QFETCH(QString, fileType);
    FakeHttpServer storage([](const FakeHttpServer::Request&) { return FakeHttpServer::Answer{204, {}}; });
    NativeCommands commands({});
    const HostResult result =
        await(commands.uploadPresignedPost({{"url", storage.baseUrl().toString() + "/b"},
                                            {"fields", fields},
                                            {"fileName", "f.bin"},
                                            {"fileBytes", QJsonArray{1, 2, 3}}}));
    if (fileType == "invalid") {
      QCOMPARE(result.error, texts::kUploadContentTypeInvalid);
      QVERIFY(storage.requests().isEmpty());
      return;
    }
    QVERIFY2(result.ok, qPrintable(result.error));
    const QByteArray headers = filePartHeaders(storage.requests().first().body);
    if (fileType.isNull())
      QVERIFY2(!headers.contains("Content-Type"), headers.constData());
    else
      QVERIFY2(headers.contains("Content-Type: " + fileType.toUtf8()), headers.constData());
  }

  void uploadWithoutAnAnswerOrAClient() {
    NativeCommands commands({});
    const QJsonObject upload{{"url", refusedUrl().toString()},
                             {"fields", QJsonObject{}},
                             {"fileName", "f"},
                             {"fileBytes", QJsonArray{1}}};
    QCOMPARE(await(commands.uploadPresignedPost(upload)).error, texts::kUploadNoAnswer);

    NativeCommands::Options options;
    options.httpClients = [](const QUrl&, QObject*) { return nullptr; };
    NativeCommands noClient(options);
    QCOMPARE(await(noClient.uploadPresignedPost(upload)).error, texts::kHttpClientFailed);
  }

  void localDevelopmentCertificateRule_data() {
    QTest::addColumn<bool>("setting");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("off") << false << "https://localhost:8443/f" << false;
    QTest::newRow("localhost") << true << "https://localhost:8443/f" << true;
    QTest::newRow("LOCALHOST normalised") << true << "https://LOCALHOST/f" << true;
    QTest::newRow("127.0.0.1") << true << "https://127.0.0.1/f" << true;
    QTest::newRow("IPv6 loopback") << true << "https://[::1]:9000/f" << true;
    QTest::newRow("docker") << true << "https://host.docker.internal/f" << true;
    QTest::newRow("containers") << true << "https://host.containers.internal/f" << true;
    QTest::newRow("plain http") << true << "http://localhost/f" << false;
    QTest::newRow("other loopback address") << true << "https://127.0.0.2/f" << false;
    QTest::newRow("name ending in localhost") << true << "https://evil-localhost/f" << false;
    QTest::newRow("localhost as subdomain") << true << "https://localhost.example.com/f" << false;
    QTest::newRow("remote") << true << "https://storage.example.com/f" << false;
  }
  void localDevelopmentCertificateRule() {
    QFETCH(bool, setting);
    QFETCH(QString, url);
    QFETCH(bool, accepted);
    QCOMPARE(acceptsUnverifiedCertificate(setting, QUrl(url)), accepted);
  }

  // A local service with a certificate that does not verify: refused unless the setting is on, and even
  // then only for a local development host.
  void selfSignedLocalService() {
    if (!QSslSocket::supportsSsl())
      QSKIP("no TLS backend");
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(QByteArray(murmela::testing::tls::kCertificate)));
    tls.setPrivateKey(QSslKey(QByteArray(murmela::testing::tls::kPrivateKey), QSsl::Ec));
    QVERIFY(!tls.privateKey().isNull());
    QSslServer server;
    server.setSslConfiguration(tls);
    QVERIFY(server.listen(QHostAddress::Any, 0));
    connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [&server] {
      while (auto* socket = qobject_cast<QSslSocket*>(server.nextPendingConnection())) {
        connect(socket, &QSslSocket::readyRead, socket, [socket] {
          if (!socket->readAll().contains("\r\n\r\n"))
            return;
          socket->write("HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\nsecret");
          socket->disconnectFromHost();
        });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
      }
    });

    QTemporaryDir dir;
    const auto download = [&](bool setting, const QString& host) {
      ScriptedDialog dialog;
      dialog.answer = SaveChoice::chosen(dir.filePath(host + (setting ? "-on" : "-off")));
      NativeCommands::Options options = withDialog(dialog);
      options.acceptLocalDevelopmentCertificates = setting;
      NativeCommands commands(options);
      return await(commands.downloadAttachmentToPath(
          {{"url", QStringLiteral("https://%1:%2/f").arg(host).arg(server.serverPort())},
           {"fileName", "f"}}));
    };
    QCOMPARE(download(false, "127.0.0.1").error, texts::kDownloadFailed);
    const HostResult accepted = download(true, "127.0.0.1");
    QVERIFY2(accepted.ok, qPrintable(accepted.error));
    QCOMPARE(readFile(accepted.value.toString()), QByteArray("secret"));
    // Loopback too, but not a local development host: verified as usual.
    QCOMPARE(download(true, "127.0.0.2").error, texts::kDownloadFailed);
  }

  // The real dialog (Qt's own under the offscreen platform), driven like a user would.
  void saveDialogAnswers() {
    QTemporaryDir dir;
    QFuture<SaveChoice> chosen = chooseWithSaveDialog(QStringLiteral("notes.txt"));
    QFileDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = visibleFileDialog()) != nullptr);
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    QVERIFY(dialog->selectedFiles().value(0).endsWith(QStringLiteral("/notes.txt")));
    QVERIFY(!chosen.isFinished()); // the user is still deciding; nothing waits on the UI thread
    dialog->setDirectory(dir.path());
    dialog->selectFile(dir.filePath(QStringLiteral("chosen.txt")));
    static_cast<QDialog*>(dialog)->accept(); // as the Save button does
    QTRY_VERIFY(chosen.isFinished());
    QCOMPARE(chosen.result().outcome, SaveChoice::Outcome::Chosen);
    QCOMPARE(chosen.result().path, dir.filePath(QStringLiteral("chosen.txt")));

    QFuture<SaveChoice> cancelled = chooseWithSaveDialog(QStringLiteral("notes.txt"));
    QTRY_VERIFY((dialog = visibleFileDialog()) != nullptr);
    dialog->reject();
    QTRY_VERIFY(cancelled.isFinished());
    QCOMPARE(cancelled.result().outcome, SaveChoice::Outcome::Cancelled);
  }
};

QTEST_MAIN(HostCommandsTest)
#include "tst_host_commands.moc"
