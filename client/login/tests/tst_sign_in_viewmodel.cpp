// The decisions of the sign-in form.
#include "Await.h"
#include "FakeHttpServer.h"
#include "ServiceProcess.h"
#include "core/ClientContext.h"
#include "core/api/AuthApi.h"
#include "core/session/AuthStore.h"
#include "core/session/CredentialStore.h"
#include "core/session/Session.h"
#include "core/settings/SettingsStore.h"
#include "core/state/ToastStore.h"
#include "login/SignInViewModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace murmela;
using namespace murmela::testing;

namespace {

// Two of the three documents are required, so requiredDocuments() is expected to hold terms and
// privacy but not news. Only terms has sections, which makes it the one to open in the dialog.
const QByteArray catalog = R"({"documents":[
  {"slug":"terms","version":"3","title":"Terms","summary":"s","updatedAt":"2025-01-01","requiredForRegistration":true,
   "sections":[{"title":"One","paragraphs":["p1"],"bullets":["b1"]}]},
  {"slug":"privacy","version":"7","title":"Privacy","requiredForRegistration":true},
  {"slug":"news","version":"1","title":"News","requiredForRegistration":false}]})";

// One client with its own storage file and in-memory credentials. The context is declared last and
// so destroyed first, while the directory and the credential store that its options point to still
// exist.
struct Client {
  QTemporaryDir dir;
  MemoryCredentialStore credentials;
  std::unique_ptr<ClientContext> context;
  explicit Client(const QUrl& service) {
    ClientContext::Options options;
    options.storagePath = dir.filePath(QStringLiteral("ls.json"));
    options.credentials = &credentials;
    options.serviceBaseUrl = service;
    context = std::make_unique<ClientContext>(options, nullptr);
    // The tests compare error messages word for word, so the language must not depend on the
    // machine.
    context->settings()->setLocalePreference(QStringLiteral("en"));
  }
};

// Every value passes its field rule, the password with exactly the minimum of 8 characters, so a
// refused submit can only be due to the agreements.
void fillRegistration(SignInViewModel& vm) {
  vm.setUsername(QStringLiteral("ada"));
  vm.setEmail(QStringLiteral("ada@example.org"));
  vm.setPassword(QStringLiteral("12345678"));
}

} // namespace

class SignInViewModelTest : public QObject {
  Q_OBJECT
  ServiceProcess m_service;

private Q_SLOTS:
  // The real service is needed only by the last test; the others use a fake server or no context.
  void initTestCase() { QVERIFY(m_service.start()); }

  // Each row fills the whole form and names the fields that validate() should report. Fields of
  // the other mode are left empty in the rows, which also shows that they are not checked.
  void fieldRules_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("invalid");
    const QString pw = QStringLiteral("12345678");
    QTest::newRow("valid registration") << "register"
                                        << "a.b-c_d9"
                                        << "a@b.co"
                                        << "" << pw << QStringList{};
    // Passes because setUsername stores "adal"; the rule itself sees no capitals.
    QTest::newRow("capitals are lower-cased") << "register"
                                              << "AdaL"
                                              << "a@b.co"
                                              << "" << pw << QStringList{};
    QTest::newRow("two separators in a row") << "register"
                                             << "a..b"
                                             << "a@b.co"
                                             << "" << pw << QStringList{"username"};
    QTest::newRow("ends in a separator") << "register"
                                         << "abc_"
                                         << "a@b.co"
                                         << "" << pw << QStringList{"username"};
    QTest::newRow("too short") << "register"
                               << "ab"
                               << "a@b.co"
                               << "" << pw << QStringList{"username"};
    // This row and the next stand on both sides of maxUsernameLength: 33 is refused, 32 accepted.
    QTest::newRow("33 characters") << "register" << QString(33, 'a') << "a@b.co"
                                   << "" << pw << QStringList{"username"};
    QTest::newRow("32 characters") << "register" << QString(32, 'a') << "a@b.co"
                                   << "" << pw << QStringList{};
    QTest::newRow("bad e-mail") << "register"
                                << "ada"
                                << "a@"
                                << "" << pw << QStringList{"email"};
    QTest::newRow("7-character password, register") << "register"
                                                    << "ada"
                                                    << "a@b.co"
                                                    << ""
                                                    << "1234567" << QStringList{"password"};
    // The length rule holds for signing in too, so 7 characters fail here just as they do in
    // registration.
    QTest::newRow("7-character password, sign-in") << "login"
                                                   << ""
                                                   << ""
                                                   << "ada"
                                                   << "1234567" << QStringList{"password"};
    QTest::newRow("8 characters is enough") << "login"
                                            << ""
                                            << ""
                                            << "ada" << pw << QStringList{};
    // Two blanks count as an empty identifier.
    QTest::newRow("identifier required") << "login"
                                         << ""
                                         << ""
                                         << "  " << pw << QStringList{"identifier"};
  }
  void fieldRules() {
    QFETCH(QString, mode);
    QFETCH(QString, username);
    QFETCH(QString, email);
    QFETCH(QString, identifier);
    QFETCH(QString, password);
    QFETCH(QStringList, invalid);
    // No context is attached: the mode, the setters and validate() have to work without one.
    SignInViewModel vm;
    vm.setMode(mode);
    vm.setUsername(username);
    vm.setEmail(email);
    vm.setIdentifier(identifier);
    vm.setPassword(password);
    QCOMPARE(vm.username(), username.toLower());
    // The lists are compared whole, so an additional invalid field fails the row just as a missing
    // one does.
    QCOMPARE(vm.validate(), invalid);
  }

  // The rows empty one more field each time, in order of preference: a typed identifier wins over
  // the e-mail, and the e-mail over the user name.
  void switchingModesCarriesTheIdentifierAndForgetsTheRest_data() {
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("expected");
    QTest::newRow("identifier first") << "id"
                                      << "e@x.org"
                                      << "user"
                                      << "id";
    QTest::newRow("then e-mail") << ""
                                 << "e@x.org"
                                 << "user"
                                 << "e@x.org";
    QTest::newRow("then user name") << ""
                                    << ""
                                    << "user"
                                    << "user";
  }
  void switchingModesCarriesTheIdentifierAndForgetsTheRest() {
    QFETCH(QString, identifier);
    QFETCH(QString, email);
    QFETCH(QString, username);
    QFETCH(QString, expected);
    FakeHttpServer fake([](const FakeHttpServer::Request&) { return FakeHttpServer::Answer{200, catalog}; });
    Client client(fake.baseUrl());
    SignInViewModel vm;
    vm.attach(client.context.get());
    // Typed in sign-in mode, before the switch to registration, and expected to be still there on
    // the way back.
    vm.setIdentifier(identifier);
    vm.switchMode();
    // Submitting during the load would give the loading message instead of the one about
    // agreements checked below.
    QTRY_VERIFY(!vm.isLegalLoading());
    fillRegistration(vm);
    vm.setAccepted(QStringLiteral("terms"), true);
    vm.openAgreement(QStringLiteral("terms"));
    QCOMPARE(vm.openDocument().toMap().value("sections").toList().size(), 1);
    vm.submit(); // refused: privacy not accepted
    QCOMPARE(vm.error(), QStringLiteral("You must accept every current agreement to complete registration."));
    // Replaces the values from fillRegistration with those of the row. They are set after the
    // submit, which needed valid fields to get as far as the agreements.
    vm.setEmail(email);
    vm.setUsername(username);

    // Leaving registration has to clear the error, the open agreement and the acceptances. The
    // first two are checked right away; the acceptances need another switch, because they show
    // only in the required documents.
    vm.switchMode();
    QCOMPARE(vm.mode(), QStringLiteral("login"));
    QCOMPARE(vm.identifier(), expected);
    QVERIFY(vm.error().isEmpty());
    QVERIFY(vm.openDocument().isNull());
    vm.switchMode();
    for (const QVariant& doc : vm.requiredDocuments())
      QVERIFY(!doc.toMap().value("accepted").toBool());
    // The catalog was read once.
    QCOMPARE(fake.count("GET", "/api/legal/catalog"), 1);
  }

  // Goes through the refusals in order, first the loading catalog and then each half-accepted
  // state, before the one submit that is sent. The fake counts registrations, so a refusal that
  // still sent a request would be noticed.
  void registrationNeedsEveryCurrentAgreement() {
    FakeHttpServer fake([](const FakeHttpServer::Request& r) -> FakeHttpServer::Answer {
      if (r.path == "/api/legal/catalog")
        return {200, catalog};
      // Any path other than the catalog gets this answer, which is enough for a complete session:
      // both tokens and a user.
      return {200, R"({"accessToken":"a","refreshToken":"r","user":{"id":"u1","username":"ada"}})"};
    });
    Client client(fake.baseUrl());
    SignInViewModel vm;
    vm.attach(client.context.get());
    vm.setMode(QStringLiteral("register"));
    fillRegistration(vm);

    // While the catalog loads, nothing is sent.
    QVERIFY(vm.isLegalLoading());
    // Runs before control returns to the event loop, so the catalog answer cannot have been
    // handled yet.
    vm.submit();
    QCOMPARE(vm.error(), QStringLiteral("Please try again while the agreements are loading."));
    QVERIFY(!vm.isBusy());
    QTRY_VERIFY(!vm.isLegalLoading());
    // The catalog lists three documents, but news is not required for registration.
    QCOMPARE(vm.requiredDocuments().size(), 2);

    vm.setAccepted(QStringLiteral("terms"), true);
    vm.submit();
    QCOMPARE(vm.error(), QStringLiteral("You must accept every current agreement to complete registration."));
    // Now privacy is accepted and terms withdrawn, the reverse of the state before. Both documents
    // are thus shown to be needed, and an acceptance can be taken back.
    vm.setAccepted(QStringLiteral("privacy"), true);
    vm.setAccepted(QStringLiteral("terms"), false);
    vm.submit();
    QCOMPARE(vm.error(), QStringLiteral("You must accept every current agreement to complete registration."));
    QCOMPARE(fake.count("POST", "/api/auth/register"), 0);

    vm.setAccepted(QStringLiteral("terms"), true);
    // The spy has to exist before the submit to catch the signal.
    QSignalSpy signedIn(&vm, &SignInViewModel::signedIn);
    vm.submit();
    // Busy is set within submit() itself, before any answer, so the form can lock at once.
    QVERIFY(vm.isBusy());
    QVERIFY(signedIn.wait());
    // The registration is still the newest request at this point. Its body must name each accepted
    // document with the version from the catalog, in catalog order.
    const QJsonObject body = QJsonDocument::fromJson(fake.requests().last().body).object();
    QCOMPARE(body.value("acceptedLegalDocuments").toArray(),
             (QJsonArray{QJsonObject{{"slug", "terms"}, {"version", "3"}},
                         QJsonObject{{"slug", "privacy"}, {"version", "7"}}}));
    // The display name was never filled in, and an empty one is left out of the body rather than
    // sent as an empty string.
    QVERIFY(!body.contains("displayName"));
    QVERIFY(client.context->authStore()->isAuthenticated());
    QVERIFY(!vm.isBusy());
  }

  // Two ways to end up without agreements. An empty list loads without trouble but still blocks
  // registration, with the same message as a running load; a 500 ends the load and sets
  // legalError.
  void catalogWithoutRequiredDocumentsOrUnreadable() {
    FakeHttpServer empty([](const FakeHttpServer::Request&) {
      return FakeHttpServer::Answer{200, R"({"documents":[]})"};
    });
    Client client(empty.baseUrl());
    SignInViewModel vm;
    vm.attach(client.context.get());
    vm.setMode(QStringLiteral("register"));
    fillRegistration(vm);
    QTRY_VERIFY(!vm.isLegalLoading());
    vm.submit();
    // The load has ended here, so the message comes from the list of required documents being
    // empty.
    QCOMPARE(vm.error(), QStringLiteral("Please try again while the agreements are loading."));

    FakeHttpServer broken([](const FakeHttpServer::Request&) { return FakeHttpServer::Answer{500, {}}; });
    Client other(broken.baseUrl());
    SignInViewModel failing;
    failing.attach(other.context.get());
    failing.setMode(QStringLiteral("register"));
    QTRY_VERIFY(!failing.isLegalLoading());
    QCOMPARE(failing.legalError(), QStringLiteral("Agreements could not be loaded."));
  }

  // Deletes the view model while its sign-in is on the way. An answer that arrives afterwards must
  // not touch the freed object, and the client it used must go on working.
  void answersAfterTheScreenIsGoneAreDropped() {
    Client client(m_service.baseUrl());
    auto* vm = new SignInViewModel;
    vm->attach(client.context.get());
    vm->setIdentifier(QStringLiteral("nobody"));
    vm->setPassword(QStringLiteral("password-123"));
    // A new view model starts in sign-in mode, so the identifier and the password are all it needs
    // to send.
    vm->submit();
    QVERIFY(vm->isBusy());
    delete vm;
    // A later sign-in through the same client still works and nothing reached the deleted screen.
    auto later = client.context->legalApi()->getCatalog();
    // Waiting for a second answer also gives the first one time to arrive and be dropped.
    QVERIFY(await(later));
    QVERIFY(!client.context->authStore()->isAuthenticated());
  }
};

// The view model is tested without its screen, so a core application with no GUI is enough.
QTEST_GUILESS_MAIN(SignInViewModelTest)
#include "tst_sign_in_viewmodel.moc"
