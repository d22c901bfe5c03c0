/*
 * Runs the store against real files in a temporary directory for each test, covering restarts,
 * unreadable content, failed writes and foreign value types. Persistence is checked by opening a
 * second store on the same path, which can only know what reached the disk. Warnings go through a
 * message handler into one shared list, which is emptied before each test so that their number can
 * be compared.
 */
#include "core/storage/LocalStorage.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace murmela;

namespace {
QStringList warnings;

// While installed it takes the place of the previous handler, so messages of other types are
// swallowed.
void captureWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtWarningMsg)
    warnings << message;
}

void writeFile(const QString& path, const QByteArray& data) {
  QFile file(path);
  // QVERIFY returns from the enclosing function on failure, which is why this helper returns void.
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(data);
}

QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList setAsideFiles(const QDir& dir) {
  return dir.entryList({QStringLiteral("*.unreadable-*")}, QDir::Files);
}
} // namespace

class LocalStorageTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void init() {
    warnings.clear();
    qInstallMessageHandler(captureWarnings);
  }
  // Passing null brings back Qt's default handler.
  void cleanup() { qInstallMessageHandler(nullptr); }

  void valuesSurviveARestartThroughTheFile() {
    QTemporaryDir dir;
    // The directory "sub" does not exist yet, so the first change also has to create it.
    const QString path = dir.filePath(QStringLiteral("sub/local-storage.json"));
    {
      // The inner scope destroys this store before the file is opened again.
      LocalStorage storage(path);
      QVERIFY(!storage.item(QStringLiteral("user")));
      QVERIFY2(!QFile::exists(path), "nothing is written before the first change");
      QSignalSpy changed(&storage, &LocalStorage::itemChanged);
      storage.setItem(QStringLiteral("user"), QStringLiteral("{\"id\":\"ü\"}"));
      storage.setItem(QStringLiteral("gone"), QStringLiteral("x"));
      storage.removeItem(QStringLiteral("gone"));
      storage.setItem(QStringLiteral("user"), QStringLiteral("{\"id\":\"ü\"}")); // unchanged: no signal
      // Setting "user", setting "gone" and removing "gone" make three signals; the repeated "user"
      // adds none.
      QCOMPARE(changed.count(), 3);
    }
    LocalStorage reopened(path);
    QCOMPARE(reopened.item(QStringLiteral("user")), QStringLiteral("{\"id\":\"ü\"}"));
    QVERIFY(!reopened.item(QStringLiteral("gone")));
    // A single entry shows that neither a temporary file of the atomic write nor a set-aside copy
    // was left behind.
    QCOMPARE(QDir(dir.filePath(QStringLiteral("sub"))).entryList(QDir::Files),
             {QStringLiteral("local-storage.json")});
  }

  void unreadableContentIsSetAsideAndTheStoreStartsEmpty_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("not JSON") << QByteArray("{\"user\": \"half");
    QTest::newRow("JSON but not an object") << QByteArray("[\"user\"]");
    // The length is given because the first byte is zero: without it the array would be empty, and
    // load() takes empty content as no data instead of setting it aside.
    QTest::newRow("binary garbage") << QByteArray("\x00\xff\xfe", 3);
  }
  void unreadableContentIsSetAsideAndTheStoreStartsEmpty() {
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("local-storage.json"));
    writeFile(path, content);

    LocalStorage storage(path);
    QVERIFY(storage.keys().isEmpty());
    // Moving the bad file away frees the path, so the store may go on writing there.
    QVERIFY(storage.isPersistent());
    const QStringList asides = setAsideFiles(QDir(dir.path()));
    QCOMPARE(asides.size(), 1);
    QCOMPARE(readFile(dir.filePath(asides.first())), content);
    QCOMPARE(warnings.size(), 1);
    QVERIFY(warnings.first().startsWith(QStringLiteral("[storage]")));

    storage.setItem(QStringLiteral("k"), QStringLiteral("v"));
    QCOMPARE(LocalStorage(path).item(QStringLiteral("k")), QStringLiteral("v"));
    // Checked again after the write: the new file must not touch the copy that was set aside.
    QCOMPARE(readFile(dir.filePath(asides.first())), content);
  }

  void aFileThatCannotBeOpenedIsSetAside() {
    QTemporaryDir dir;
    // A directory in place of the file cannot be opened for reading, whatever the rights of the user.
    const QString path = dir.filePath(QStringLiteral("local-storage.json"));
    // mkpath creates a directory under the file's own name. The store has to rename it as a whole
    // before a regular file can take its place.
    QVERIFY(QDir().mkpath(path + QStringLiteral("/inner")));

    LocalStorage storage(path);
    QVERIFY(storage.keys().isEmpty());
    QCOMPARE(setAsideFiles(QDir(dir.path())).size(), 0); // directories are listed apart
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.unreadable-*")}, QDir::Dirs).size(), 1);
    storage.setItem(QStringLiteral("k"), QStringLiteral("v"));
    QCOMPARE(LocalStorage(path).item(QStringLiteral("k")), QStringLiteral("v"));
  }

  void aFailedWriteKeepsTheValueAndWarnsOnce() {
    QTemporaryDir dir;
    // A regular file where the directory should be: no write can succeed.
    writeFile(dir.filePath(QStringLiteral("blocker")), "x");
    LocalStorage storage(dir.filePath(QStringLiteral("blocker/local-storage.json")));

    storage.setItem(QStringLiteral("a"), QStringLiteral("1"));
    storage.setItem(QStringLiteral("b"), QStringLiteral("2"));
    QCOMPARE(storage.item(QStringLiteral("a")), QStringLiteral("1"));
    QCOMPARE(storage.item(QStringLiteral("b")), QStringLiteral("2"));
    // Both writes fail, but the second stays silent because the first already set the flag.
    // Construction adds no warning, since a path that does not exist is simply not loaded.
    QCOMPARE(warnings.size(), 1);
    QVERIFY(warnings.first().contains(QStringLiteral("could not write")));
  }

  void valuesOfOtherKindsInTheFileAreKeptAsText() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("local-storage.json"));
    writeFile(path, R"({"text":"a","number":3,"flag":true,"record":{"x":1}})");
    LocalStorage storage(path);
    QCOMPARE(storage.item(QStringLiteral("text")), QStringLiteral("a"));
    QCOMPARE(storage.item(QStringLiteral("number")), QStringLiteral("3"));
    QCOMPARE(storage.item(QStringLiteral("flag")), QStringLiteral("true"));
    // Nested objects come back as compact JSON text, without blanks or line breaks.
    QCOMPARE(storage.item(QStringLiteral("record")), QStringLiteral("{\"x\":1}"));
    // Unexpected value types inside a valid object do not make the file unreadable.
    QVERIFY(setAsideFiles(QDir(dir.path())).isEmpty());
  }
};

QTEST_GUILESS_MAIN(LocalStorageTest)
#include "tst_localstorage.moc"
