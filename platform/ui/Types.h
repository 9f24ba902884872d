#pragma once
// Value types of the screen layer: colours, keys, shortcuts, modal results,
// dialog kinds and the event signatures that screens assign.
#include <QColor>
#include <QString>
#include <cstdint>
#include <functional>

class QObject;

namespace ui {

// ---- colours: the platform's TColor, BGR order; negative = system colour
using TColor = std::int32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000);
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clDefault = 0x20000000;
constexpr TColor clNone = 0x1FFFFFFF;

// System colours resolve to fixed values so that screens look (and test) the same everywhere.
QColor ToQColor(TColor c);
TColor FromQColor(const QColor &c);
constexpr TColor RGB(int r, int g, int b) { return (b << 16) | (g << 8) | r; }

// ---- cursors
enum TCursor : int { crDefault = 0, crArrow = -2, crIBeam = -4, crHourGlass = -11, crNo = -18, crHandPoint = -21 };

// ---- keys: Windows virtual-key codes, as handlers compare them
using Word = std::uint16_t;
enum : Word {
    VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18, VK_ESCAPE = 27,
    VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35, VK_HOME = 36, VK_LEFT = 37, VK_UP = 38,
    VK_RIGHT = 39, VK_DOWN = 40, VK_INSERT = 45, VK_DELETE = 46,
    VK_F1 = 112, VK_F2, VK_F3, VK_F4, VK_F5, VK_F6, VK_F7, VK_F8, VK_F9, VK_F10, VK_F11, VK_F12
};
enum TShiftFlag : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64 };
using TShiftState = unsigned;

// Qt key event -> virtual key and shift state (0 when the key has no virtual-key code)
Word VirtualKey(int qtKey);
TShiftState ShiftState(Qt::KeyboardModifiers m);

// ---- shortcuts: VK plus scShift/scCtrl/scAlt, as the platform stores them
using TShortCut = std::uint16_t;
constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000;
constexpr TShortCut ShortCut(Word key, TShiftState shift)
{
    return TShortCut(key | ((shift & ssShift) ? scShift : 0) | ((shift & ssCtrl) ? scCtrl : 0) | ((shift & ssAlt) ? scAlt : 0));
}
// "Ctrl+Del", "Alt+Enter", "Ins", "F3", "Esc", "Ctrl+S" ...; 0 when not understood.
TShortCut TextToShortCut(const QString &text);
QString ShortCutToText(TShortCut sc);

// ---- modal results and dialog buttons
using TModalResult = int;
enum : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10 };
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
using enum TMsgDlgType;

// A set of buttons as a bit set of their modal results.
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons mbOK = 1u << mrOk, mbCancel = 1u << mrCancel, mbAbort = 1u << mrAbort, mbRetry = 1u << mrRetry,
                         mbIgnore = 1u << mrIgnore, mbYes = 1u << mrYes, mbNo = 1u << mrNo, mbAll = 1u << mrAll,
                         mbNoToAll = 1u << mrNoToAll, mbYesToAll = 1u << mrYesToAll;
constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo, mbYesNoCancel = mbYes | mbNo | mbCancel, mbOKCancel = mbOK | mbCancel;

// Application.MessageBox flags
enum : unsigned {
    MB_OK = 0, MB_OKCANCEL = 1, MB_ABORTRETRYIGNORE = 2, MB_YESNOCANCEL = 3, MB_YESNO = 4, MB_RETRYCANCEL = 5,
    MB_ICONHAND = 0x10, MB_ICONSTOP = 0x10, MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30, MB_ICONWARNING = 0x30, MB_ICONASTERISK = 0x40, MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200
};

// The icon a dialog shows, whatever way it was asked for.
enum class DialogIcon { None, Warning, Error, Information, Question };

// ---- event signatures
using TNotifyEvent = std::function<void(QObject *Sender)>;
using TKeyEvent = std::function<void(QObject *Sender, Word &Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(QObject *Sender, QChar &Key)>;

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
using enum TAlign;
enum class TCloseAction { caNone, caHide, caFree, caMinimize };
using enum TCloseAction;
enum class TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
using enum TEditCharCase;

// The platform class name of any object: the most derived C++ class, without namespace.
QString ClassNameOf(const QObject *o);

} // namespace ui
