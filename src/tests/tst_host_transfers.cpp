// The client's callers through the host's bridge against the real local service: an attachment goes up
// through "upload_presigned_post" and comes back through "download_attachment_to_path".
#include "Await.h"
#include "Scenario.h"
#include "ServiceClient.h"
#include "ServiceProcess.h"
#include "core/ClientContext.h"
#include "core/api/MessageApi.h"
#include "core/api/ServerApi.h"
#include "core/api/StorageUpload.h"
#include "core/session/CredentialStore.h"
#include "core/session/Session.h"
#include "desktop/AttachmentSaver.h"
#include "desktop/DesktopModules.h"
#include "host/DesktopHostBridge.h"
#include "host/NativeCommands.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace murmela;
using namespace murmela::host;
using namespace murmela::testing;

class HostTransfersTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // One service process serves the whole class; if it does not start, QtTest skips the tests.
  void initTestCase() { QVERIFY(m_service.start()); }

  // Follows one file through the whole chain: upload session, upload to storage, message with the
  // attachment, then saving it through the host. The same message is then used for a cancelled
  // save and for an attachment id that does not exist.
  void attachmentRoundTrip() {
    ServiceClient api(m_service.baseUrl());
    Scenario scenario(api);
    const Account owner = api.registerUser(QStringLiteral("transfer_owner"));
    const ServerSetup server = scenario.createServer(owner);

    QTemporaryDir dir;
    QStringList offered;
    // The chooser below captures this variable by reference, so assigning to it later changes what
    // the "dialog" answers without building a new host.
    SaveChoice answer = SaveChoice::chosen(dir.filePath(QStringLiteral("saved.bin")));
    NativeCommands::Options options;
    // Stands in for the save dialog: it notes the suggested name and answers at once with a
    // finished future.
    options.chooser = [&](const QString& name) {
      offered << name;
      return QtFuture::makeReadyFuture(answer);
    };
    NativeCommands commands(options);
    CommandDispatcher dispatcher;
    // The commands have to be registered before the client sends any through the bridge, which
    // hands them to this dispatcher.
    commands.registerWith(dispatcher);
    PlatformServices services;
    DesktopHostBridge bridge(dispatcher, services, AllowList::mainWindow());

    MemoryCredentialStore credentials;
    ClientContext::Options clientOptions;
    clientOptions.storagePath = dir.filePath(QStringLiteral("ls.json"));
    clientOptions.credentials = &credentials;
    clientOptions.serviceBaseUrl = m_service.baseUrl();
    // The client is given pointers to the bridge and the credential store. Both are declared
    // earlier, so they are destroyed after it.
    ClientContext client(clientOptions, &bridge);
    installDesktopModules(client);
    QVERIFY(client.isDesktopHost());
    // Signs the client in with the tokens of the account registered above, so its requests run as
    // the server's owner.
    client.session()->persistSession(
        {owner.accessToken, owner.refreshToken, User::fromJson({{"id", owner.userId}})});

    QByteArray bytes;
    // The values wrap at 256, for example 37 * 7 = 259 becomes 3, so the data runs through zero
    // bytes and bytes above 127. A step that treated it as text or cut it at a zero would show in
    // the final comparison.
    for (int i = 0; i < 3000; ++i)
      bytes.append(char(i * 7));
    auto session = client.messageApi()->createAttachmentUploadSession(
        server.textChannelId,
        {QStringLiteral("notes.bin"), QStringLiteral("application/octet-stream"), bytes.size()});
    QVERIFY(await(session));
    // A finished call can still have failed, so the value is checked apart from the waiting.
    QVERIFY(session.value());
    auto uploaded = client.storage()->uploadToStorage(*session.value(), {"notes.bin", {}, bytes});
    QVERIFY(await(uploaded));
    QVERIFY2(uploaded.value(), uploaded.error() ? qPrintable(uploaded.error()->message) : "");

    OutgoingMessage message;
    message.content = QStringLiteral("see attached");
    // The message names the file differently from the upload. This second name is the one the
    // service stores, and its leading dot, colon and question mark test the cleaning done before
    // it is offered for saving.
    message.attachments = {{session.value()->objectKey, QStringLiteral(".notes: v2?.bin")}};
    auto sent = client.messageApi()->send(server.textChannelId, message);
    QVERIFY(await(sent));
    QVERIFY2(sent.value(), sent.error() ? qPrintable(sent.error()->code + " " + sent.error()->body) : "");
    QCOMPARE(sent.value()->attachments.size(), 1);
    const QString attachmentId = sent.value()->attachments.first().id;
    const QString storedName = sent.value()->attachments.first().fileName;

    auto saved = client.attachments()->saveAttachment(server.textChannelId, sent.value()->id, attachmentId,
                                                      storedName);
    QVERIFY(await(saved));
    QVERIFY(saved.value());
    QVERIFY(saved.value()->saved);
    QCOMPARE(saved.value()->path, dir.filePath(QStringLiteral("saved.bin")));
    QCOMPARE(storedName, QStringLiteral(".notes: v2?.bin"));
    // The stored name stays untouched; only the suggestion is cleaned. ".notes: v2?.bin" loses its
    // leading dot, and ":" and "?" each become "_", which gives "notes_ v2_.bin".
    QCOMPARE(offered, QStringList{QStringLiteral("notes_ v2_.bin")});
    QFile file(saved.value()->path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Reads the file from disk, so the comparison covers the upload, the download and the writing.
    QCOMPARE(file.readAll(), bytes);

    // Cancelling is a normal result with its own flag, not an error, and nothing counts as saved.
    answer = SaveChoice::cancelled();
    auto cancelled = client.attachments()->saveAttachment(server.textChannelId, sent.value()->id,
                                                          attachmentId, storedName);
    QVERIFY(await(cancelled));
    QVERIFY(cancelled.value()->cancelled);
    QVERIFY(!cancelled.value()->saved);

    // An attachment the service does not know: the access request fails with the service's own error.
    auto missing = client.attachments()->saveAttachment(
        server.textChannelId, sent.value()->id, QStringLiteral("00000000-0000-0000-0000-000000000000"),
        storedName);
    QVERIFY(await(missing));
    QVERIFY(missing.error());
    QVERIFY(missing.error()->hasAnswer());
    // Still two offers, from the saved and the cancelled attempt: the unknown attachment failed
    // before the user was asked for a place.
    QCOMPARE(offered.size(), 2);
  }

private:
  ServiceProcess m_service;
};

QTEST_MAIN(HostTransfersTest)
#include "tst_host_transfers.moc"
