// Our .proto subset of the engine's interface must say what the engine says: every message, field and
// enum value we declare is checked against the field lists of the engine's own package (read as text).
#include "livekit_ffi.pb.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

using google::protobuf::Descriptor;
using google::protobuf::EnumDescriptor;
using google::protobuf::FieldDescriptor;

struct JsField {
  int number = 0;
  QString kind; // scalar, message, enum, map
  QString type; // scalar type number, or the message / enum symbol
  bool repeated = false;
  QString oneof;
};

struct JsSchema {
  QHash<QString, QHash<QString, JsField>> messages; // full name -> field name -> field
  QHash<QString, QHash<QString, int>> enums;        // full name -> value name -> number
};

JsSchema readSchema(const QString& directory) {
  JsSchema schema;
  const QRegularExpression messageBlock(
      R"re(proto2\.makeMessageType\(\s*"([\w.]+)",\s*(?:\(\) => )?\[(.*?)\]\s*,?\s*(?:\{[^}]*\}\s*,?\s*)?\);)re",
      QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpression enumBlock(R"re(proto2\.makeEnum\(\s*"([\w.]+)",\s*\[(.*?)\])re",
                                     QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpression fieldLine(R"re(\{ no: (\d+), name: "(\w+)", kind: "(\w+)"([^\n]*))re");
  const QRegularExpression scalarType(R"re(\bT: (\d+))re");
  const QRegularExpression namedType(R"re(\bT: (?:proto2\.getEnumType\()?([A-Za-z_]\w*))re");
  const QRegularExpression oneofName(R"re(oneof: "(\w+)")re");
  const QRegularExpression enumValue(R"re(\{no: (-?\d+), name: "(\w+)")re");

  for (const QFileInfo& file : QDir(directory).entryInfoList({"*_pb.js"}, QDir::Files)) {
    QFile source(file.absoluteFilePath());
    if (!source.open(QIODevice::ReadOnly))
      continue;
    const QString text = QString::fromUtf8(source.readAll());
    for (auto block = messageBlock.globalMatch(text); block.hasNext();) {
      const auto match = block.next();
      auto& fields = schema.messages[match.captured(1)];
      for (auto line = fieldLine.globalMatch(match.captured(2)); line.hasNext();) {
        const auto f = line.next();
        JsField field;
        field.number = f.captured(1).toInt();
        field.kind = f.captured(3);
        const QString rest = f.captured(4);
        field.type =
            field.kind == u"scalar" ? scalarType.match(rest).captured(1) : namedType.match(rest).captured(1);
        field.repeated = rest.contains(u"repeated: true");
        field.oneof = oneofName.match(rest).captured(1);
        fields.insert(f.captured(2), field);
      }
    }
    for (auto block = enumBlock.globalMatch(text); block.hasNext();) {
      const auto match = block.next();
      auto& values = schema.enums[match.captured(1)];
      for (auto value = enumValue.globalMatch(match.captured(2)); value.hasNext();) {
        const auto v = value.next();
        values.insert(v.captured(2), v.captured(1).toInt());
      }
    }
  }
  return schema;
}

// The symbol protobuf-es gives a type: its name inside the package, nesting joined by "_".
QString jsSymbol(const std::string& fullName) {
  return QString::fromStdString(fullName).remove(QStringLiteral("livekit.proto.")).replace(u'.', u'_');
}

} // namespace

class FfiSchemaTest : public QObject {
  Q_OBJECT

  JsSchema m_schema;
  const google::protobuf::FileDescriptor* m_file = livekit::proto::FfiRequest::descriptor()->file();

  void checkMessage(const Descriptor* message) {
    const QString name = QString::fromStdString(message->full_name());
    QVERIFY2(m_schema.messages.contains(name), qPrintable(name + " is not one of the engine's messages"));
    const auto& theirs = m_schema.messages[name];
    for (int i = 0; i < message->field_count(); ++i) {
      const FieldDescriptor* field = message->field(i);
      const QString where = name + "." + QString::fromStdString(field->name());
      QVERIFY2(theirs.contains(QString::fromStdString(field->name())),
               qPrintable(where + " is not the engine's"));
      const JsField& js = theirs[QString::fromStdString(field->name())];
      QVERIFY2(
          js.number == field->number(),
          qPrintable(where +
                     QStringLiteral(": number %1, the engine's is %2").arg(field->number()).arg(js.number)));
      QVERIFY2(js.repeated == field->is_repeated(), qPrintable(where + ": repeated differs"));
      const auto* oneof = field->real_containing_oneof();
      QVERIFY2(js.oneof == (oneof ? QString::fromStdString(oneof->name()) : QString()),
               qPrintable(where + ": oneof differs"));
      if (field->type() == FieldDescriptor::TYPE_MESSAGE) {
        QVERIFY2(js.kind == u"message" && js.type == jsSymbol(field->message_type()->full_name()),
                 qPrintable(where + ": type differs from " + js.type));
      } else if (field->type() == FieldDescriptor::TYPE_ENUM) {
        QVERIFY2(js.kind == u"enum" && js.type == jsSymbol(field->enum_type()->full_name()),
                 qPrintable(where + ": enum differs from " + js.type));
      } else {
        QVERIFY2(js.kind == u"scalar" && js.type.toInt() == int(field->type()),
                 qPrintable(where + ": scalar type differs from " + js.type));
      }
    }
    for (int i = 0; i < message->nested_type_count(); ++i)
      checkMessage(message->nested_type(i));
  }

private Q_SLOTS:
  void initTestCase() {
    m_schema = readSchema(QStringLiteral(MURMELA_LIVEKIT_PROTO_DIR));
    QVERIFY2(m_schema.messages.size() > 100, "the engine's protobuf files were not found; run scripts/setup");
  }

  void messagesMatchTheEngine() {
    for (int i = 0; i < m_file->message_type_count(); ++i) {
      checkMessage(m_file->message_type(i));
      if (QTest::currentTestFailed())
        return;
    }
  }

  void enumsMatchTheEngine() {
    for (int i = 0; i < m_file->enum_type_count(); ++i) {
      const EnumDescriptor* type = m_file->enum_type(i);
      const QString name = QString::fromStdString(type->full_name());
      QVERIFY2(m_schema.enums.contains(name), qPrintable(name + " is not one of the engine's enums"));
      for (int v = 0; v < type->value_count(); ++v) {
        const QString value = QString::fromStdString(type->value(v)->name());
        QVERIFY2(m_schema.enums[name].value(value, -1) == type->value(v)->number(),
                 qPrintable(name + "." + value + " differs from the engine's"));
      }
    }
  }

  // The reader itself: the pair the engine numbers differently must come out as it does.
  void requestAndResponseNumberApart() {
    QCOMPARE(m_schema.messages["livekit.proto.FfiRequest"]["new_apm"].number, 50);
    QCOMPARE(m_schema.messages["livekit.proto.FfiResponse"]["new_apm"].number, 49);
    QCOMPARE(livekit::proto::FfiResponse::kNewApmFieldNumber, 49);
  }
};

QTEST_GUILESS_MAIN(FfiSchemaTest)
#include "tst_ffi_schema.moc"
