#pragma once

#include "core/ContextBound.h"
#include "core/api/AuthRecords.h"

#include <QObject>
#include <QQmlEngine>
#include <QVariant>

namespace murmela {

class ClientContext;

// The sign-in and registration form: the two modes, field rules, the agreements of the legal catalog and
// the submit with its busy and error states.
class SignInViewModel : public ContextBound {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY modeChanged)
  Q_PROPERTY(bool registerMode READ isRegisterMode NOTIFY modeChanged)
  Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY formChanged)
  Q_PROPERTY(QString displayName READ displayName WRITE setDisplayName NOTIFY formChanged)
  Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY formChanged)
  Q_PROPERTY(QString identifier READ identifier WRITE setIdentifier NOTIFY formChanged)
  Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY formChanged)
  // Fields that failed their rule at the last submit, by name.
  Q_PROPERTY(QStringList invalidFields READ invalidFields NOTIFY invalidFieldsChanged)
  Q_PROPERTY(QString error READ error NOTIFY errorChanged)
  Q_PROPERTY(bool busy READ isBusy NOTIFY busyChanged)
  Q_PROPERTY(bool legalLoading READ isLegalLoading NOTIFY legalChanged)
  Q_PROPERTY(QString legalError READ legalError NOTIFY legalChanged)
  // The documents required for registration: slug, version, title, summary, updatedAt, accepted.
  Q_PROPERTY(QVariantList requiredDocuments READ requiredDocuments NOTIFY legalChanged)
  // The agreement shown in the dialog, with its sections; null when none is open.
  Q_PROPERTY(QVariant openDocument READ openDocument NOTIFY openDocumentChanged)
  Q_PROPERTY(QString appVersion READ appVersion CONSTANT)
public:
  static constexpr int minUsernameLength = 3;
  static constexpr int maxUsernameLength = 32;
  static constexpr int maxDisplayNameLength = 64;
  static constexpr int minPasswordLength = 8;

  explicit SignInViewModel(QObject* parent = nullptr);
  // For tests and C++ owners; QML finds the context through its engine.

  QString mode() const { return m_register ? QStringLiteral("register") : QStringLiteral("login"); }
  bool isRegisterMode() const { return m_register; }
  void setMode(const QString& mode);
  Q_INVOKABLE void switchMode() {
    setMode(m_register ? QStringLiteral("login") : QStringLiteral("register"));
  }

  QString username() const { return m_username; }
  // Lower-cased as typed.
  void setUsername(const QString& value);
  QString displayName() const { return m_displayName; }
  void setDisplayName(const QString& value);
  QString email() const { return m_email; }
  void setEmail(const QString& value);
  QString identifier() const { return m_identifier; }
  void setIdentifier(const QString& value);
  QString password() const { return m_password; }
  void setPassword(const QString& value);

  QStringList invalidFields() const { return m_invalidFields; }
  QString error() const { return m_error; }
  bool isBusy() const { return m_busy; }
  bool isLegalLoading() const { return m_legalLoading; }
  QString legalError() const { return m_legalError; }
  QVariantList requiredDocuments() const;
  QVariant openDocument() const;
  QString appVersion() const;

  // A document counts as accepted only at its current version.
  Q_INVOKABLE void setAccepted(const QString& slug, bool accepted);
  Q_INVOKABLE void openAgreement(const QString& slug);
  Q_INVOKABLE void closeAgreement();
  Q_INVOKABLE void submit();

  // The field rules, by field name; the password rule holds in both modes.
  static bool isValidUsername(const QString& username);
  static bool isValidEmail(const QString& email);
  QStringList validate() const;

Q_SIGNALS:
  void modeChanged();
  void formChanged();
  void invalidFieldsChanged();
  void errorChanged();
  void busyChanged();
  void legalChanged();
  void openDocumentChanged();
  void signedIn();

private:
  void completed() override;
  void loadCatalog();
  QList<LegalDocument> required() const;
  void setError(const QString& error);
  void setBusy(bool busy);
  void fail(const QString& key);

  bool m_register = false;
  QString m_username, m_displayName, m_email, m_identifier, m_password;
  QStringList m_invalidFields;
  QString m_error;
  bool m_busy = false;
  bool m_legalLoading = false;
  bool m_catalogLoaded = false;
  QString m_legalError;
  QList<LegalDocument> m_documents;
  QHash<QString, QString> m_acceptedVersions; // slug -> version
  QString m_openSlug;
};

} // namespace murmela
