#pragma once
// The small controls the windows need that Qt has no exact match for: the
// edit with a "..." button, the whole-number edit, the link label, the button
// with a glyph, the one-text status line and the file drop target.
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <cstdint>
#include <functional>

namespace tarvelo::ui {

// The font of every window: SimSun 12 px, or an installed CJK font in its
// place so that Chinese never shows as boxes.
QFont FormFont();
void ApplyFormFont(QWidget* w);

// A one-line edit with a flat "..." button at its right end; the button or F4
// raises buttonClicked.
class ButtonEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit ButtonEdit(QWidget* parent = nullptr);
  QToolButton* button() const { return button_; }

 signals:
  void buttonClicked();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QToolButton* button_;
};

// A whole-number edit: right-aligned, no range check, shown as ",0;(,0)".
// Blank or non-numeric text reads as 0; a fraction is cut to its whole part.
class NumericEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit NumericEdit(QWidget* parent = nullptr);
  std::int32_t intValue() const;
  void setIntValue(std::int32_t v);
  static QString Format(std::int32_t v);
  static std::int32_t Parse(const QString& text);

 protected:
  void focusOutEvent(QFocusEvent* e) override;
};

// Underlined text with a hand cursor; a click opens the address in the
// default browser and, when that worked, turns the text purple for good.
class LinkLabel : public QLabel {
  Q_OBJECT
 public:
  LinkLabel(const QString& text, const QUrl& url, QWidget* parent = nullptr);
  QUrl url() const { return url_; }
  bool visited() const { return visited_; }
  // Raised text: a light copy one pixel up and left behind the text.
  void setRaised(bool raised) { raised_ = raised; update(); }
  void open();

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  QUrl url_;
  bool visited_ = false;
  bool raised_ = false;
};

// A push button with a 16 x 16 glyph left of its caption, taken from a
// 32 x 16 strip (normal glyph, grey glyph for the disabled state); it is
// highlighted while the mouse is over it.
class BitmapButton : public QPushButton {
  Q_OBJECT
 public:
  BitmapButton(const QString& text, const QPixmap& strip, QWidget* parent = nullptr);
  bool hot() const { return hot_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  bool hot_ = false;
};

// A Windows group box: the etched frame's top line runs through the middle
// of the caption, which sits inside the top edge over the parent's
// background; the frame stays clear of the first row of controls.
class GroupBox : public QGroupBox {
  Q_OBJECT
 public:
  explicit GroupBox(const QString& caption, QWidget* parent = nullptr);
  explicit GroupBox(QWidget* parent = nullptr) : GroupBox(QString(), parent) {}
  // The frame's outer rectangle and the caption's place (empty without one).
  QRect frameRect() const;
  QRect captionRect() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
};

// A drop-down list in the flat look: one-pixel frame, a slim arrow, and the
// rest of the field for the text, so that short fields show their items whole.
class DropDownList : public QComboBox {
  Q_OBJECT
 public:
  static constexpr int kArrowWidth = 7;
  explicit DropDownList(QWidget* parent = nullptr);
  QRect textRect() const;
  QRect arrowRect() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
};

// The status bar: one text over its whole width, no bevels. During a copy it
// gets a new text for every 128 KiB chunk; it takes each one at once but
// paints at most every kPaintInterval ms, which the eye cannot tell from
// painting each one and which keeps the copy near the disk's speed.
class StatusLine : public QFrame {
  Q_OBJECT
 public:
  static constexpr int kPaintInterval = 30;
  explicit StatusLine(QWidget* parent = nullptr);
  QString text() const { return text_; }
  void setText(const QString& text);

 signals:
  void textSet(const QString& text);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QString text_;
  QElapsedTimer sincePaint_;
  QTimer* late_;
};

// The memo: multi-line plain text, no wrapping; lines() follows the reading
// rule of the run-program list (an empty last line is not a line).
class Memo : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit Memo(QWidget* parent = nullptr);
  QStringList lines() const;
};

// A page control whose tabs along the top edge are 18 pixels high.
class PageControl : public QTabWidget {
  Q_OBJECT
 public:
  explicit PageControl(QWidget* parent = nullptr);
};

// Makes a widget (and its children) take files dropped from the file
// manager; the handler gets the full paths in the order of the drop.
class FileDropTarget : public QObject {
  Q_OBJECT
 public:
  using Handler = std::function<void(const QStringList&)>;
  FileDropTarget(QWidget* target, Handler onDrop);
  static QStringList LocalPaths(const QMimeData* mime);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Handler onDrop_;
};

// Turns off Qt's own text drops on a widget and its children.
void RefuseDrops(QWidget* w);

}  // namespace tarvelo::ui
