// Our .proto subset of the engine's interface must say what the engine says: every message, field and
// enum value it declares is checked against the field lists of the engine's own package (both read as
// text: the generated code is lite and carries no descriptors).
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

// One field in a form both readers fill alike, so that the test can compare member by member. The
// scalar number is kept as text to share type with symbols, and oneof is empty for a field outside
// one.
struct Field {
  int number = 0;
  QString kind; // scalar, message, enum
  QString type; // scalar type number, or the message / enum symbol
  bool repeated = false;
  QString oneof;
};

// Both schemas use the same keys, with nested names joined by underscores, so a lookup by our
// symbol finds the engine's entry directly.
struct Schema {
  QMap<QString, QMap<QString, Field>> messages; // symbol -> field name -> field
  QMap<QString, QMap<QString, int>> enums;      // symbol -> value name -> number
};

// protobuf-es numbers scalar types as descriptor.proto does.
const QHash<QString, int> kScalarTypes{{"double", 1},    {"float", 2},   {"int64", 3},   {"uint64", 4},
                                       {"int32", 5},     {"fixed64", 6}, {"fixed32", 7}, {"bool", 8},
                                       {"string", 9},    {"bytes", 12},  {"uint32", 13}, {"sfixed32", 15},
                                       {"sfixed64", 16}, {"sint32", 17}, {"sint64", 18}};

// A file that cannot be opened reads as empty text. That leaves a schema without messages, which
// the size checks in initTestCase() catch.
QString readText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The engine's package: protobuf-es field lists. Symbols are the names inside the package with nesting
// joined by "_" (ConnectCallback_Result), as protobuf-es names them.
Schema readEngineSchema(const QString& directory) {
  Schema schema;
  const QRegularExpression messageBlock(
      R"re(proto2\.makeMessageType\(\s*"livekit\.proto\.([\w.]+)",\s*(?:\(\) => )?\[(.*?)\]\s*,?\s*(?:\{[^}]*\}\s*,?\s*)?\);)re",
      QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpression enumBlock(R"re(proto2\.makeEnum\(\s*"livekit\.proto\.([\w.]+)",\s*\[(.*?)\])re",
                                     QRegularExpression::DotMatchesEverythingOption);
  // Captures number, name, kind and the rest of the line. The rest stops at the line's end, so
  // that repeated, oneof and T are looked up within this field and not in its neighbour.
  const QRegularExpression fieldLine(R"re(\{ no: (\d+), name: "(\w+)", kind: "(\w+)"([^\n]*))re");
  const QRegularExpression scalarType(R"re(\bT: (\d+))re");
  // Takes the symbol both from a plain message reference and from an enum wrapped in
  // proto2.getEnumType().
  const QRegularExpression namedType(R"re(\bT: (?:proto2\.getEnumType\()?([A-Za-z_]\w*))re");
  const QRegularExpression oneofName(R"re(oneof: "(\w+)")re");
  const QRegularExpression enumValue(R"re(\{no: (-?\d+), name: "(\w+)")re");

  for (const QFileInfo& file : QDir(directory).entryInfoList({"*_pb.js"}, QDir::Files)) {
    const QString text = readText(file.absoluteFilePath());
    for (auto block = messageBlock.globalMatch(text); block.hasNext();) {
      const auto match = block.next();
      // The file writes nested names with dots, so ConnectCallback.Result becomes
      // ConnectCallback_Result here. The entry is created even when the field list is empty.
      auto& fields = schema.messages[match.captured(1).replace(u'.', u'_')];
      for (auto line = fieldLine.globalMatch(match.captured(2)); line.hasNext();) {
        const auto f = line.next();
        Field field;
        field.number = f.captured(1).toInt();
        field.kind = f.captured(3);
        const QString rest = f.captured(4);
        // Both forms start with T:, so the kind decides which one to read: a number such as 13 for
        // a scalar, a symbol for a message or enum.
        field.type =
            field.kind == u"scalar" ? scalarType.match(rest).captured(1) : namedType.match(rest).captured(1);
        field.repeated = rest.contains(u"repeated: true");
        field.oneof = oneofName.match(rest).captured(1);
        fields.insert(f.captured(2), field);
      }
    }
    for (auto block = enumBlock.globalMatch(text); block.hasNext();) {
      const auto match = block.next();
      auto& values = schema.enums[match.captured(1).replace(u'.', u'_')];
      for (auto value = enumValue.globalMatch(match.captured(2)); value.hasNext();) {
        const auto v = value.next();
        values.insert(v.captured(2), v.captured(1).toInt());
      }
    }
  }
  return schema;
}

// Our .proto: messages (nested ones too), oneofs, fields and enums, in the plain form the file keeps.
Schema readOurSchema(const QString& path, QString* problem) {
  // A field may name a type declared further down, so its type is kept as written until every
  // symbol is known.
  struct Pending {
    QString scope;
    QString name;
    QString type;
    Field field;
  };
  Schema schema;
  QStringList scopes; // symbols of the enclosing messages / enums; "" for a oneof
  QString oneof;
  QList<Pending> fields;
  // The opening brace must end the line. An empty message written on a single line matches none of
  // the patterns and is reported as unreadable.
  const QRegularExpression open(R"re(^(message|enum|oneof)\s+(\w+)\s*\{$)re");
  const QRegularExpression fieldLine(
      R"re(^(optional |repeated |required )?([\w.]+)\s+(\w+)\s*=\s*(\d+);$)re");
  const QRegularExpression enumLine(R"re(^(\w+)\s*=\s*(-?\d+);$)re");
  const QStringList lines = readText(path).split(u'\n');
  bool inEnum = false;
  for (QString line : lines) {
    // Everything from the first double slash on is dropped before matching, so a trailing comment
    // does not spoil the patterns, which are anchored at both ends.
    line = line.section(QStringLiteral("//"), 0, 0).trimmed();
    if (line.isEmpty() || line.startsWith(u"syntax") || line.startsWith(u"package") ||
        line.startsWith(u"option "))
      continue;
    if (const auto m = open.match(line); m.hasMatch()) {
      if (m.captured(1) == u"oneof") {
        oneof = m.captured(2);
        // The empty entry keeps the closing braces balanced without adding a name, since a oneof
        // is not part of its fields' scope.
        scopes.append(QString());
        continue;
      }
      const QString outer = scopes.isEmpty() ? QString() : scopes.last();
      const QString symbol = outer.isEmpty() ? m.captured(2) : outer + u'_' + m.captured(2);
      scopes.append(symbol);
      inEnum = m.captured(1) == u"enum";
      // Using the subscript creates the entry, so a message without fields is still compared and
      // can be found as a type.
      if (inEnum)
        schema.enums[symbol];
      else
        schema.messages[symbol];
      continue;
    }
    if (line == u"}") {
      // An empty top entry means that this brace closes a oneof, so the fields after it belong to
      // none. Otherwise it closes a message or an enum.
      if (!scopes.isEmpty() && scopes.last().isEmpty())
        oneof.clear();
      if (!scopes.isEmpty())
        scopes.removeLast();
      inEnum = false;
      continue;
    }
    if (inEnum) {
      const auto m = enumLine.match(line);
      if (!m.hasMatch()) {
        *problem = "cannot read: " + line;
        return {};
      }
      // The top of the stack is the enum itself, because its opening line pushed its symbol.
      schema.enums[scopes.last()].insert(m.captured(1), m.captured(2).toInt());
      continue;
    }
    const auto m = fieldLine.match(line);
    // A well-formed field outside any message is refused too, as it would have no symbol to be
    // stored under.
    if (!m.hasMatch() || scopes.isEmpty()) {
      *problem = "cannot read: " + line;
      return {};
    }
    QString scope;
    // Skips the empty entry of a oneof and stops at the nearest message, which is where its fields
    // are stored.
    for (auto it = scopes.crbegin(); it != scopes.crend() && scope.isEmpty(); ++it)
      scope = *it;
    Field field;
    field.number = m.captured(4).toInt();
    // The captured label includes its trailing space, hence the trim. Optional and required are
    // accepted but not recorded, so they are not compared.
    field.repeated = m.captured(1).trimmed() == u"repeated";
    field.oneof = oneof;
    fields.append({scope, m.captured(3), m.captured(2), field});
  }
  // Types resolve from the innermost scope outwards, as protoc resolves them.
  for (auto& pending : fields) {
    Field& field = pending.field;
    if (kScalarTypes.contains(pending.type)) {
      field.kind = QStringLiteral("scalar");
      field.type = QString::number(kScalarTypes[pending.type]);
    } else {
      QString scope = pending.scope;
      // Tries the type in its own scope, then drops one name at a time. ParticipantWithTracks used
      // in ConnectCallback_Result is first sought as ConnectCallback_Result_ParticipantWithTracks,
      // then found as ConnectCallback_ParticipantWithTracks.
      for (;;) {
        const QString candidate = scope.isEmpty() ? pending.type : scope + u'_' + pending.type;
        if (schema.messages.contains(candidate) || schema.enums.contains(candidate)) {
          field.kind =
              schema.messages.contains(candidate) ? QStringLiteral("message") : QStringLiteral("enum");
          field.type = candidate;
          break;
        }
        // The empty scope was the last try, the bare name at top level. Stopping here is what ends
        // the loop for a type that exists nowhere.
        if (scope.isEmpty()) {
          *problem = "unknown type " + pending.type;
          return {};
        }
        // Cuts the last part off: ConnectCallback_Result becomes ConnectCallback, and a scope
        // without an underscore becomes empty.
        scope = scope.contains(u'_') ? scope.section(u'_', 0, -2) : QString();
      }
    }
    schema.messages[pending.scope].insert(pending.name, field);
  }
  return schema;
}

} // namespace

// Reads both schemas once and compares in one direction: what we declare must exist in the
// engine's, while what the engine has beyond that is no error.
class FfiSchemaTest : public QObject {
  Q_OBJECT

  Schema m_engine;
  Schema m_ours;

private Q_SLOTS:
  // Qt Test runs this before the other slots and skips them if it fails, so they can rely on both
  // schemas being filled.
  void initTestCase() {
    m_engine = readEngineSchema(QStringLiteral(MURMELA_LIVEKIT_PROTO_DIR));
    QVERIFY2(m_engine.messages.size() > 100, "the engine's protobuf files were not found; run scripts/setup");
    QString problem;
    m_ours = readOurSchema(QStringLiteral(MURMELA_FFI_PROTO_FILE), &problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // Guards against an empty pass: the comparisons loop over our schema and would succeed without
    // checking anything if it held no messages.
    QVERIFY(m_ours.messages.size() > 50);
  }

  void messagesMatchTheEngine() {
    for (auto message = m_ours.messages.cbegin(); message != m_ours.messages.cend(); ++message) {
      QVERIFY2(m_engine.messages.contains(message.key()),
               qPrintable(message.key() + " is not one of the engine's messages"));
      const auto& theirs = m_engine.messages[message.key()];
      for (auto f = message->cbegin(); f != message->cend(); ++f) {
        const QString where = message.key() + u'.' + f.key();
        QVERIFY2(theirs.contains(f.key()), qPrintable(where + " is not the engine's"));
        const Field& js = theirs[f.key()];
        // The number is what identifies a field on the wire, so a wrong one would misread data
        // even with the right name.
        QVERIFY2(js.number == f->number,
                 qPrintable(where +
                            QStringLiteral(": number %1, the engine's is %2").arg(f->number).arg(js.number)));
        // Both sides hold symbols in the same underscore form, or the scalar number as text, so
        // plain string equality is enough.
        QVERIFY2(js.kind == f->kind && js.type == f->type,
                 qPrintable(where + ": type " + f->type + ", the engine's is " + js.type));
        QVERIFY2(js.repeated == f->repeated, qPrintable(where + ": repeated differs"));
        QVERIFY2(js.oneof == f->oneof, qPrintable(where + ": oneof differs"));
      }
    }
  }

  void enumsMatchTheEngine() {
    for (auto type = m_ours.enums.cbegin(); type != m_ours.enums.cend(); ++type) {
      QVERIFY2(m_engine.enums.contains(type.key()),
               qPrintable(type.key() + " is not one of the engine's enums"));
      // A name the engine lacks reads as -1, so a value of 0 or more fails here whether it is
      // missing or numbered differently.
      for (auto value = type->cbegin(); value != type->cend(); ++value)
        QVERIFY2(m_engine.enums[type.key()].value(value.key(), -1) == value.value(),
                 qPrintable(type.key() + u'.' + value.key() + " differs from the engine's"));
    }
  }

  // Both readers on the pair the engine numbers apart, and on a nested type.
  void readersSeeWhatTheFilesSay() {
    // new_apm is 50 in the request but 49 in the response, so a reader that mixed up the two
    // messages would show here.
    QCOMPARE(m_engine.messages["FfiRequest"]["new_apm"].number, 50);
    QCOMPARE(m_engine.messages["FfiResponse"]["new_apm"].number, 49);
    QCOMPARE(m_ours.messages["FfiResponse"]["new_apm"].number, 49);
    QCOMPARE(m_ours.messages["ConnectCallback"]["result"].type, QStringLiteral("ConnectCallback_Result"));
    QCOMPARE(m_ours.messages["ConnectCallback"]["result"].oneof, QStringLiteral("message"));
    // 13 is the scalar number of uint32 and is compared as text, the way Field keeps it.
    QCOMPARE(m_ours.messages["AudioFrameBufferInfo"]["samples_per_channel"].type, QStringLiteral("13"));
    QCOMPARE(m_ours.messages["ConnectRequest"].size(), 4);
    // Found one scope further out than the message using it, which exercises the outward search in
    // readOurSchema().
    QCOMPARE(m_ours.messages["ConnectCallback_Result"]["participants"].type,
             QStringLiteral("ConnectCallback_ParticipantWithTracks"));
    QVERIFY(m_ours.messages["ConnectCallback_Result"]["participants"].repeated);
  }
};

QTEST_GUILESS_MAIN(FfiSchemaTest)
#include "tst_ffi_schema.moc"
