/*
 * Turns a Qt key code and its typed text into a key name by trying sources in a fixed order: the
 * table of named keys, the function keys, the typed text, and last the key code itself. The first
 * match wins, and a key that matches none gives an empty string.
 */
#include "KeyNames.h"

#include <QHash>

namespace murmela {

QString producedKeyName(int qtKey, const QString& text) {
  static const QHash<int, QString> named = {
      {Qt::Key_Escape, QStringLiteral("Escape")},
      {Qt::Key_Return, QStringLiteral("Enter")},
      {Qt::Key_Enter, QStringLiteral("Enter")},
      {Qt::Key_Tab, QStringLiteral("Tab")},
      {Qt::Key_Backtab, QStringLiteral("Tab")},
      {Qt::Key_Backspace, QStringLiteral("Backspace")},
      {Qt::Key_Delete, QStringLiteral("Delete")},
      {Qt::Key_Insert, QStringLiteral("Insert")},
      {Qt::Key_Home, QStringLiteral("Home")},
      {Qt::Key_End, QStringLiteral("End")},
      {Qt::Key_PageUp, QStringLiteral("PageUp")},
      {Qt::Key_PageDown, QStringLiteral("PageDown")},
      {Qt::Key_Up, QStringLiteral("ArrowUp")},
      {Qt::Key_Down, QStringLiteral("ArrowDown")},
      {Qt::Key_Left, QStringLiteral("ArrowLeft")},
      {Qt::Key_Right, QStringLiteral("ArrowRight")},
      {Qt::Key_Space, QStringLiteral(" ")},
      {Qt::Key_Shift, QStringLiteral("Shift")},
      {Qt::Key_Control, QStringLiteral("Control")},
      {Qt::Key_Alt, QStringLiteral("Alt")},
      {Qt::Key_AltGr, QStringLiteral("AltGraph")},
      {Qt::Key_Meta, QStringLiteral("Meta")},
      {Qt::Key_Super_L, QStringLiteral("Meta")},
      {Qt::Key_Super_R, QStringLiteral("Meta")},
      {Qt::Key_CapsLock, QStringLiteral("CapsLock")},
      {Qt::Key_NumLock, QStringLiteral("NumLock")},
      {Qt::Key_ScrollLock, QStringLiteral("ScrollLock")},
      {Qt::Key_Print, QStringLiteral("PrintScreen")},
      {Qt::Key_Pause, QStringLiteral("Pause")},
      {Qt::Key_Menu, QStringLiteral("ContextMenu")},
  };
  // The table comes before the text because keys such as Escape or Tab may carry a control
  // character as text.
  if (const auto it = named.constFind(qtKey); it != named.constEnd())
    return *it;
  // Relies on the function key codes being consecutive: F5 lies 4 above F1, which gives 4 + 1 = 5.
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35)
    return QStringLiteral("F%1").arg(qtKey - Qt::Key_F1 + 1);
  // The typed text, unless a held Control turned it into a control character.
  if (text.size() == 1 && text.at(0).isPrint())
    return text;
  // Control+C types the character U+0003, which is not printable, so the letter "c" is derived
  // from the key code.
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
    return QString(QChar(u'a' + (qtKey - Qt::Key_A)));
  // Covers other keys whose code is a Unicode character, such as digits. Qt's codes for special
  // keys start at 0x01000000, so the upper limit excludes them.
  if (const char32_t code = char32_t(qtKey); qtKey > 0 && qtKey < 0x110000 && QChar::isPrint(code))
    return QString::fromUcs4(&code, 1).toLower();
  return {};
}

} // namespace murmela
