/*
 * Converts between Qt's values and the Windows-style ones that screens use: colours, key codes,
 * shift states and shortcut texts; it also gives an object's bare class name. The functions keep
 * no state beyond constant lookup tables built on first use. A shortcut holds its key in the low
 * byte and its modifiers in the top three bits, which lets ShortCutToText take apart what
 * TextToShortCut put together.
 */
#include "platform/ui/Types.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

namespace ui {

QColor ToQColor(TColor c)
{
    switch (c) {
    case clWindow: return QColor(255, 255, 255);
    case clWindowText: return QColor(0, 0, 0);
    case clMenu: return QColor(240, 240, 240);
    case clBtnFace: return QColor(240, 240, 240);
    case clHighlight: return QColor(0, 120, 215);
    case clHighlightText: return QColor(255, 255, 255);
    default: break;
    }
    // Catches whatever has a bit set above the 24 colour bits, so clDefault and clNone come out
    // grey too. Without this test clNone (0x1FFFFFFF) would turn white.
    if (c & clSystemColor)
        return QColor(240, 240, 240);
    // Red sits in the low byte: clNavy, 0x800000, gives red 0, green 0, blue 128.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Alpha is dropped, and system colours do not survive the round trip: clWindow becomes white and
// comes back as 0xFFFFFF.
TColor FromQColor(const QColor &c) { return RGB(c.red(), c.green(), c.blue()); }

Word VirtualKey(int k)
{
    // Letters, digits and function keys are unbroken runs in both numberings, so an offset is
    // enough: Key_F5 lies 4 past Key_F1 and gives 112 + 4 = 116.
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return Word('A' + (k - Qt::Key_A));
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return Word('0' + (k - Qt::Key_0));
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return Word(VK_F1 + (k - Qt::Key_F1));
    switch (k) {
    case Qt::Key_Backspace: return VK_BACK;
    // Qt reports Shift+Tab as a key of its own; here it becomes VK_TAB, and the direction has to
    // be read from the shift state.
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    default: return 0;
    }
}

// Sets only the keyboard flags; the mouse bits of TShiftState stay clear.
TShiftState ShiftState(Qt::KeyboardModifiers m)
{
    TShiftState s = 0;
    if (m & Qt::ShiftModifier) s |= ssShift;
    if (m & Qt::ControlModifier) s |= ssCtrl;
    if (m & Qt::AltModifier) s |= ssAlt;
    return s;
}

namespace {
// The names are upper case because TextToShortCut folds its text before looking here.
const QHash<QString, Word> &KeyNames()
{
    static const QHash<QString, Word> names = {
        {"BKSP", VK_BACK}, {"TAB", VK_TAB}, {"ESC", VK_ESCAPE}, {"ENTER", VK_RETURN}, {"SPACE", VK_SPACE},
        {"PGUP", VK_PRIOR}, {"PGDN", VK_NEXT}, {"END", VK_END}, {"HOME", VK_HOME}, {"LEFT", VK_LEFT},
        {"UP", VK_UP}, {"RIGHT", VK_RIGHT}, {"DOWN", VK_DOWN}, {"INS", VK_INSERT}, {"DEL", VK_DELETE},
    };
    return names;
}
} // namespace

TShortCut TextToShortCut(const QString &text)
{
    QString rest = text.trimmed();
    TShortCut mods = 0;
    // Takes the prefixes off in whatever order they come, so "Ctrl+Shift+S" and "Shift+Ctrl+S"
    // give the same value. "Ctrl+Del" ends as 0x4000 | 46 = 0x402E.
    for (;;) {
        const QString up = rest.toUpper();
        if (up.startsWith("SHIFT+")) { mods |= scShift; rest = rest.mid(6); }
        else if (up.startsWith("CTRL+")) { mods |= scCtrl; rest = rest.mid(5); }
        else if (up.startsWith("ALT+")) { mods |= scAlt; rest = rest.mid(4); }
        else break;
    }
    const QString key = rest.toUpper();
    Word vk = 0;
    // Single letters and digits are their own key codes. "F3" gives 112 + 3 - 1 = 114; toInt
    // yields 0 for text that is no number, so other words starting with F fall through to the name
    // table.
    if (key.size() == 1 && (key[0].isLetterOrNumber()))
        vk = key[0].unicode();
    else if (key.size() >= 2 && key[0] == 'F' && key.mid(1).toInt() >= 1 && key.mid(1).toInt() <= 12)
        vk = Word(VK_F1 + key.mid(1).toInt() - 1);
    else
        vk = KeyNames().value(key, 0);
    // Modifiers without a known key are no shortcut: "Ctrl+" gives 0, not scCtrl.
    return vk ? TShortCut(vk | mods) : 0;
}

QString ShortCutToText(TShortCut sc)
{
    if (!sc) return {};
    const Word vk = sc & 0xFF;
    QString name;
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) name = QChar(vk);
    else if (vk >= VK_F1 && vk <= VK_F12) name = "F" + QString::number(vk - VK_F1 + 1);
    else {
        static const QHash<Word, QString> display = {{VK_BACK, "BkSp"}, {VK_TAB, "Tab"}, {VK_ESCAPE, "Esc"},
            {VK_RETURN, "Enter"}, {VK_SPACE, "Space"}, {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"}, {VK_END, "End"},
            {VK_HOME, "Home"}, {VK_LEFT, "Left"}, {VK_UP, "Up"}, {VK_RIGHT, "Right"}, {VK_DOWN, "Down"},
            {VK_INSERT, "Ins"}, {VK_DELETE, "Del"}};
        name = display.value(vk);
    }
    // The order is fixed, so text read as "Ctrl+Shift+S" comes back as "Shift+Ctrl+S".
    QString prefix;
    if (sc & scShift) prefix += "Shift+";
    if (sc & scCtrl) prefix += "Ctrl+";
    if (sc & scAlt) prefix += "Alt+";
    return prefix + name;
}

QString ClassNameOf(const QObject *o)
{
    if (!o) return {};
    // Dereferencing makes typeid report the run-time class instead of QObject.
    const char *mangled = typeid(*o).name();
    int status = 0;
    char *demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : mangled);
    // The demangled text is allocated with malloc and belongs to the caller; after a failure the
    // pointer is null and free does nothing.
    std::free(demangled);
    const int angle = name.indexOf('<');
    // The search runs backwards from the first '<', because template arguments can contain "::"
    // themselves: "ui::Control<ns::X>" gives "Control<ns::X>".
    const int colons = name.lastIndexOf("::", angle < 0 ? -1 : angle);
    return colons >= 0 ? name.mid(colons + 2) : name;
}

} // namespace ui
