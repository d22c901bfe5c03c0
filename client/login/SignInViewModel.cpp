/*
 * Holds the state of the sign-in and registration forms and carries out either one. The setters
 * store what is typed, submit checks it and starts a call, and the outcome ends up in the session
 * or in an error text. Registration also needs the catalog of legal documents, which is loaded
 * when that mode is entered and whose required documents must be accepted in their current
 * version. The busy flag spans a whole attempt, so each way out of it has to clear the flag.
 */
#include "SignInViewModel.h"

#include "core/ClientContext.h"
#include "core/api/ApiError.h"
#include "core/api/AuthApi.h"
#include "core/session/Session.h"
#include "i18n/Localization.h"
#include "i18n/Translate.h"

#include <QRegularExpression>

#ifndef MURMELA_CLIENT_VERSION
// Used when the build does not define a version.
#define MURMELA_CLIENT_VERSION "0.0.0"
#endif

namespace murmela {

SignInViewModel::SignInViewModel(QObject* parent) : ContextBound(parent) {}

// setMode skips the load while there is no context, so a form that was put into register mode that
// early gets its catalog here.
void SignInViewModel::completed() {
  if (m_register)
    loadCatalog();
}

bool SignInViewModel::isValidUsername(const QString& username) {
  // Single dots, underscores and hyphens may stand between letters or digits, not at an end or
  // side by side: "a.b" matches, ".a" and "a..b" do not. The length is tested first, so the
  // pattern runs only on names within the limits.
  static const QRegularExpression pattern(QStringLiteral("^[a-z0-9]+([._-]?[a-z0-9]+)*$"));
  return username.size() >= minUsernameLength && username.size() <= maxUsernameLength &&
         pattern.match(username).hasMatch();
}

bool SignInViewModel::isValidEmail(const QString& email) {
  // The e-mail syntax of form fields.
  static const QRegularExpression pattern(
      QStringLiteral("^[a-zA-Z0-9.!#$%&'*+/=?^_`{|}~-]+@[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?"
                     "(?:\\.[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?)*$"));
  return pattern.match(email).hasMatch();
}

// Returns the names of the fields that fail, in a fixed order, so that submit can compare the list
// with the previous one. An empty list means the form may be sent.
QStringList SignInViewModel::validate() const {
  QStringList invalid;
  if (m_register) {
    if (!isValidUsername(m_username))
      invalid << QStringLiteral("username");
    if (m_displayName.size() > maxDisplayNameLength)
      invalid << QStringLiteral("displayName");
    if (!isValidEmail(m_email))
      invalid << QStringLiteral("email");
  } else if (m_identifier.trimmed().isEmpty()) {
    invalid << QStringLiteral("identifier");
  }
  // Applies in both modes and counts spaces, as the password is not trimmed.
  if (m_password.size() < minPasswordLength)
    invalid << QStringLiteral("password");
  return invalid;
}

void SignInViewModel::setMode(const QString& mode) {
  const bool toRegister = mode == QLatin1String("register");
  if (toRegister == m_register)
    return;
  m_register = toRegister;
  setError({});
  m_legalError.clear();
  // Acceptances are dropped on each change of mode, so returning to registration means accepting
  // the documents again. The loaded catalog itself is kept.
  m_acceptedVersions.clear();
  if (!m_openSlug.isEmpty()) {
    m_openSlug.clear();
    Q_EMIT openDocumentChanged();
  }
  // The identifier carries over what was typed, the e-mail first.
  if (!m_identifier.isEmpty() || !m_email.isEmpty() || !m_username.isEmpty()) {
    m_identifier = !m_identifier.isEmpty() ? m_identifier : !m_email.isEmpty() ? m_email : m_username;
    Q_EMIT formChanged();
  }
  if (!m_invalidFields.isEmpty()) {
    m_invalidFields.clear();
    Q_EMIT invalidFieldsChanged();
  }
  Q_EMIT modeChanged();
  Q_EMIT legalChanged();
  if (m_register && context())
    loadCatalog();
}

// The username pattern knows only lower-case letters, so capitals are converted instead of
// refused. Typing "Ada" over "ada" changes nothing and sends no signal.
void SignInViewModel::setUsername(const QString& value) {
  const QString lower = value.toLower();
  if (lower == m_username)
    return;
  m_username = lower;
  Q_EMIT formChanged();
}

void SignInViewModel::setDisplayName(const QString& value) {
  if (value == m_displayName)
    return;
  m_displayName = value;
  Q_EMIT formChanged();
}

void SignInViewModel::setEmail(const QString& value) {
  if (value == m_email)
    return;
  m_email = value;
  Q_EMIT formChanged();
}

void SignInViewModel::setIdentifier(const QString& value) {
  if (value == m_identifier)
    return;
  m_identifier = value;
  Q_EMIT formChanged();
}

void SignInViewModel::setPassword(const QString& value) {
  if (value == m_password)
    return;
  m_password = value;
  Q_EMIT formChanged();
}

void SignInViewModel::loadCatalog() {
  // Read once; only a failed read is tried again on the next visit of the mode.
  if (m_catalogLoaded || m_legalLoading)
    return;
  // Set before the request starts, so that entering the mode again while it runs does not send a
  // second one.
  m_legalLoading = true;
  m_legalError.clear();
  Q_EMIT legalChanged();
  context()->legalApi()->getCatalog().then(
      this,
      [this](const LegalCatalog& catalog) {
        m_documents = catalog.documents;
        m_catalogLoaded = true;
        m_legalLoading = false;
        Q_EMIT legalChanged();
      },
      [this](const ApiError& error) {
        m_legalLoading = false;
        m_legalError =
            resolveErrorMessage(context()->localization(), &error, i18nKey("login.error.legalUnavailable"));
        Q_EMIT legalChanged();
      });
}

QList<LegalDocument> SignInViewModel::required() const {
  QList<LegalDocument> out;
  for (const LegalDocument& d : m_documents)
    if (d.requiredForRegistration)
      out.append(d);
  return out;
}

QVariantList SignInViewModel::requiredDocuments() const {
  QVariantList out;
  // A document counts as accepted only if the stored version equals the current one: accepting "1"
  // does not cover "2".
  for (const LegalDocument& d : required())
    out.append(QVariantMap{{"slug", d.slug},
                           {"version", d.version},
                           {"title", d.title},
                           {"summary", d.summary},
                           {"updatedAt", d.updatedAt},
                           {"accepted", m_acceptedVersions.value(d.slug) == d.version}});
  return out;
}

// Gives a null value when no document is open or the slug is unknown, so callers must expect null.
QVariant SignInViewModel::openDocument() const {
  for (const LegalDocument& d : m_documents) {
    if (d.slug != m_openSlug || m_openSlug.isEmpty())
      continue;
    QVariantList sections;
    for (const LegalSection& s : d.sections)
      sections.append(QVariantMap{{"title", s.title}, {"paragraphs", s.paragraphs}, {"bullets", s.bullets}});
    return QVariantMap{{"slug", d.slug},       {"eyebrow", d.eyebrow},     {"title", d.title},
                       {"summary", d.summary}, {"updatedAt", d.updatedAt}, {"sections", sections}};
  }
  return QVariant::fromValue(nullptr);
}

QString SignInViewModel::appVersion() const {
  return QStringLiteral(MURMELA_CLIENT_VERSION);
}

// Stores the version that was accepted, not just a yes, because submit compares it with the
// catalog. An unknown slug changes nothing and sends no signal.
void SignInViewModel::setAccepted(const QString& slug, bool accepted) {
  for (const LegalDocument& d : m_documents) {
    if (d.slug != slug)
      continue;
    if (accepted)
      m_acceptedVersions.insert(slug, d.version);
    else
      m_acceptedVersions.remove(slug);
    Q_EMIT legalChanged();
    return;
  }
}

void SignInViewModel::openAgreement(const QString& slug) {
  m_openSlug = slug;
  Q_EMIT openDocumentChanged();
}

void SignInViewModel::closeAgreement() {
  m_openSlug.clear();
  Q_EMIT openDocumentChanged();
}

void SignInViewModel::setError(const QString& error) {
  if (error == m_error)
    return;
  m_error = error;
  Q_EMIT errorChanged();
}

void SignInViewModel::setBusy(bool busy) {
  if (busy == m_busy)
    return;
  m_busy = busy;
  Q_EMIT busyChanged();
}

// Ends an attempt that has already set the busy flag but sends no request. It needs a context,
// which submit has checked before.
void SignInViewModel::fail(const QString& key) {
  setError(context()->localization()->translate(key));
  setBusy(false);
}

void SignInViewModel::submit() {
  // A second submit during a running attempt is ignored, so one form cannot start two calls.
  if (m_busy || !context())
    return;
  const QStringList invalid = validate();
  // This also runs when the new list is empty, which removes the marks left by an earlier attempt.
  if (invalid != m_invalidFields) {
    m_invalidFields = invalid;
    Q_EMIT invalidFieldsChanged();
  }
  if (!invalid.isEmpty())
    return;

  setError({});
  // From here on, each way out clears the flag: fail before a request, or one of the two callbacks
  // after it.
  setBusy(true);
  ApiCall<SignInResult> call;
  if (m_register) {
    const QList<LegalDocument> documents = required();
    // An empty list is refused as well, so an account cannot be requested while the catalog is
    // missing or its load has failed.
    if (m_legalLoading || documents.isEmpty()) {
      fail(i18nKey("login.error.legalLoadingRetry"));
      return;
    }
    RegisterForm form{m_username, m_displayName, m_email, m_password, {}};
    for (const LegalDocument& d : documents) {
      // The check stops at the first document not accepted in this version; the form is sent only
      // once it lists them all.
      if (m_acceptedVersions.value(d.slug) != d.version) {
        fail(i18nKey("login.error.legalAcceptanceRequired"));
        return;
      }
      form.acceptedLegalDocuments.append({d.slug, d.version});
    }
    call = context()->authApi()->registerAccount(form);
  } else {
    // Spaces around the identifier are removed, matching the check in validate; the password is
    // sent exactly as typed.
    call = context()->authApi()->login(m_identifier.trimmed(), m_password);
  }
  call.then(
      this,
      [this](const SignInResult& result) {
        // The session is stored before signedIn is sent, so receivers find it in place. The
        // password is cleared and the busy flag reset before that signal too.
        context()->session()->persistSession(result);
        m_password.clear();
        Q_EMIT formChanged();
        setBusy(false);
        Q_EMIT signedIn();
      },
      [this](const ApiError& error) {
        // The fields keep their contents after a failure, so the user can correct them and submit
        // again.
        setError(resolveErrorMessage(context()->localization(), &error, i18nKey("login.error.generic")));
        setBusy(false);
      });
}

} // namespace murmela
