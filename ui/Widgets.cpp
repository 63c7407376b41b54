#include "ui/Widgets.h"

#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <limits>

namespace tarvelo::ui {

QFont FormFont() {
  QFont f;
  // Asked for by name first; the others stand in where SimSun is missing.
  f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
                 QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC"),
                 QStringLiteral("Droid Sans Fallback")});
  f.setPixelSize(12);
  f.setWeight(QFont::Normal);
  return f;
}

void ApplyFormFont(QWidget* w) { w->setFont(FormFont()); }

// ---- ButtonEdit

ButtonEdit::ButtonEdit(QWidget* parent) : QLineEdit(parent), button_(new QToolButton(this)) {
  button_->setText(QStringLiteral("..."));
  button_->setAutoRaise(true);  // flat
  button_->setCursor(Qt::ArrowCursor);
  button_->setFocusPolicy(Qt::NoFocus);
  connect(button_, &QToolButton::clicked, this, &ButtonEdit::buttonClicked);
}

void ButtonEdit::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F4 && e->modifiers() == Qt::NoModifier) {
    emit buttonClicked();
    return;
  }
  QLineEdit::keyPressEvent(e);
}

void ButtonEdit::resizeEvent(QResizeEvent* e) {
  QLineEdit::resizeEvent(e);
  int w = qMax(16, height() - 2);
  button_->setGeometry(width() - w - 1, 1, w, height() - 2);
  setTextMargins(0, 0, w, 0);
}

// ---- NumericEdit

NumericEdit::NumericEdit(QWidget* parent) : QLineEdit(parent) {
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Digits, grouping commas, a minus or parentheses, and a fraction that is
  // cut off when read: anything else never reaches the box.
  setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("^\\s*\\(?\\s*-?[0-9,]*(\\.[0-9]*)?\\s*\\)?\\s*$")), this));
  setIntValue(0);
}

QString NumericEdit::Format(std::int32_t v) {
  QLocale c(QLocale::C);
  c.setNumberOptions(QLocale::DefaultNumberOptions);  // with grouping
  qlonglong mag = v < 0 ? -static_cast<qlonglong>(v) : static_cast<qlonglong>(v);
  QString digits = c.toString(mag);
  return v < 0 ? QStringLiteral("(") + digits + QStringLiteral(")") : digits;
}

std::int32_t NumericEdit::Parse(const QString& text) {
  QString t = text.trimmed();
  bool negative = false;
  if (t.startsWith('(') && t.endsWith(')') && t.size() >= 2) {
    negative = true;
    t = t.mid(1, t.size() - 2).trimmed();
  }
  if (t.startsWith('-')) {
    negative = !negative;
    t = t.mid(1);
  }
  t.remove(',');
  int dot = t.indexOf('.');
  if (dot >= 0) t.truncate(dot);
  if (t.isEmpty()) return 0;
  for (QChar ch : t)
    if (ch < '0' || ch > '9') return 0;
  // No range check in the box; the record holds 32 bits, so the value is
  // held at the nearest end of that range.
  long double mag = 0;
  for (QChar ch : t) mag = mag * 10 + (ch.unicode() - '0');
  long double v = negative ? -mag : mag;
  if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

std::int32_t NumericEdit::intValue() const { return Parse(text()); }

void NumericEdit::setIntValue(std::int32_t v) { setText(Format(v)); }

void NumericEdit::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  // Blank stays blank (it reads as 0); anything else is shown in the format.
  if (!text().trimmed().isEmpty()) setIntValue(intValue());
}

// ---- LinkLabel

LinkLabel::LinkLabel(const QString& text, const QUrl& url, QWidget* parent) : QLabel(text, parent), url_(url) {
  setCursor(Qt::PointingHandCursor);
  QFont f = font();
  f.setUnderline(true);
  setFont(f);
}

void LinkLabel::open() {
  if (QDesktopServices::openUrl(url_)) {
    visited_ = true;
    update();
  }
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* e) {
  QLabel::mouseReleaseEvent(e);
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) open();
}

void LinkLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QFont f = font();
  f.setUnderline(true);
  p.setFont(f);
  QRect r = contentsRect();
  int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
  if (raised_) {
    p.setPen(palette().color(QPalette::Light));
    p.drawText(r.translated(-1, -1), flags, text());
  }
  p.setPen(visited_ ? QColor(128, 0, 128) : palette().color(QPalette::Highlight));
  p.drawText(r, flags, text());
}

// ---- BitmapButton

BitmapButton::BitmapButton(const QString& text, const QPixmap& strip, QWidget* parent) : QPushButton(text, parent) {
  QIcon icon;
  icon.addPixmap(strip.copy(0, 0, 16, 16), QIcon::Normal);
  icon.addPixmap(strip.copy(16, 0, 16, 16), QIcon::Disabled);
  setIcon(icon);
  setIconSize(QSize(16, 16));
  setAutoDefault(false);
  setDefault(false);
  setAttribute(Qt::WA_Hover);
}

// Enter presses the focused button, as on Windows; it makes no button the
// default one.
void BitmapButton::keyPressEvent(QKeyEvent* e) {
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !(e->modifiers() & ~Qt::KeypadModifier)) {
    if (!e->isAutoRepeat()) click();
    e->accept();
    return;
  }
  QPushButton::keyPressEvent(e);
}

void BitmapButton::enterEvent(QEnterEvent* e) {
  hot_ = true;
  update();
  QPushButton::enterEvent(e);
}

void BitmapButton::leaveEvent(QEvent* e) {
  hot_ = false;
  update();
  QPushButton::leaveEvent(e);
}

void BitmapButton::paintEvent(QPaintEvent* e) {
  QPushButton::paintEvent(e);
  if (hot_ && isEnabled()) {
    QPainter p(this);
    QColor c = palette().color(QPalette::Highlight);
    p.setPen(c);
    p.drawRect(rect().adjusted(1, 1, -2, -2));
    c.setAlpha(28);
    p.fillRect(rect().adjusted(2, 2, -2, -2), c);
  }
}

// ---- GroupBox

GroupBox::GroupBox(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {}

QRect GroupBox::frameRect() const {
  const int top = title().isEmpty() ? 0 : QFontMetrics(font()).height() / 2;
  return QRect(0, top, width(), height() - top);
}

QRect GroupBox::captionRect() const {
  if (title().isEmpty()) return {};
  QFontMetrics fm(font());
  // 8 px in from the left edge, 2 px of background either side of the text
  return QRect(8, 0, fm.horizontalAdvance(title()) + 4, fm.height());
}

void GroupBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect f = frameRect();
  // etched: a dark line with a light one inside it
  p.setPen(palette().color(QPalette::Dark));
  p.drawRect(f.adjusted(0, 0, -2, -2));
  p.setPen(palette().color(QPalette::Light));
  p.drawRect(f.adjusted(1, 1, -1, -1));
  const QRect c = captionRect();
  if (c.isEmpty()) return;
  const QWidget* under = parentWidget() ? parentWidget() : this;
  p.fillRect(c, under->palette().brush(under->backgroundRole()));
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  p.drawText(c.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
             title());
}

// ---- DropDownList

DropDownList::DropDownList(QWidget* parent) : QComboBox(parent) { setEditable(false); }

QRect DropDownList::textRect() const { return QRect(1, 1, width() - 2 - kArrowWidth, height() - 2); }

QRect DropDownList::arrowRect() const { return QRect(width() - 1 - kArrowWidth, 1, kArrowWidth, height() - 2); }

void DropDownList::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
  p.fillRect(rect(), palette().brush(group, QPalette::Base));
  p.setPen(palette().color(group, QPalette::Dark));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  const QRect t = textRect();
  QColor ink = palette().color(group, QPalette::Text);
  if (hasFocus()) {
    p.fillRect(t, palette().brush(group, QPalette::Highlight));
    ink = palette().color(group, QPalette::HighlightedText);
  }
  p.setPen(ink);
  p.drawText(t, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, currentText());
  // a small solid triangle pointing down
  const QRect a = arrowRect();
  p.fillRect(a, palette().brush(group, QPalette::Button));
  const int cx = a.left() + a.width() / 2, cy = a.top() + a.height() / 2 - 1;
  p.setPen(palette().color(group, QPalette::ButtonText));
  for (int row = 0; row < 3; ++row) p.drawLine(cx - 2 + row, cy + row, cx + 2 - row, cy + row);
}

// ---- StatusLine

StatusLine::StatusLine(QWidget* parent) : QFrame(parent), late_(new QTimer(this)) {
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::NoFocus);
  late_->setSingleShot(true);
  connect(late_, &QTimer::timeout, this, [this] { update(); });
}

void StatusLine::setText(const QString& text) {
  text_ = text;
  emit textSet(text);
  if (!sincePaint_.isValid() || sincePaint_.elapsed() >= kPaintInterval) {
    update();
  } else if (!late_->isActive()) {
    // the last text of a burst is always painted
    late_->start(kPaintInterval - static_cast<int>(sincePaint_.elapsed()));
  }
}

void StatusLine::paintEvent(QPaintEvent* e) {
  QFrame::paintEvent(e);
  sincePaint_.start();
  QPainter p(this);
  p.setPen(palette().color(QPalette::WindowText));
  p.drawText(contentsRect().adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
}

// ---- Memo

Memo::Memo(QWidget* parent) : QPlainTextEdit(parent) {
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setTabChangesFocus(true);
}

QStringList Memo::lines() const {
  QStringList l = toPlainText().split(QLatin1Char('\n'));
  if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
  return l;
}

// ---- PageControl

namespace {
class FixedTabBar : public QTabBar {
 public:
  using QTabBar::QTabBar;

 protected:
  QSize tabSizeHint(int index) const override {
    QSize s = QTabBar::tabSizeHint(index);
    s.setHeight(18);
    return s;
  }
};
}  // namespace

PageControl::PageControl(QWidget* parent) : QTabWidget(parent) {
  setTabBar(new FixedTabBar(this));
  setDocumentMode(false);
}

// ---- drops

QStringList FileDropTarget::LocalPaths(const QMimeData* mime) {
  QStringList paths;
  if (!mime || !mime->hasUrls()) return paths;
  for (const QUrl& u : mime->urls())
    if (u.isLocalFile()) paths << u.toLocalFile();
  return paths;
}

FileDropTarget::FileDropTarget(QWidget* target, Handler onDrop) : QObject(target), onDrop_(std::move(onDrop)) {
  QList<QWidget*> all = target->findChildren<QWidget*>();
  all.prepend(target);
  for (QWidget* w : all) {
    w->setAcceptDrops(true);
    w->installEventFilter(this);
  }
}

bool FileDropTarget::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* e = static_cast<QDropEvent*>(event);
      if (!LocalPaths(e->mimeData()).isEmpty()) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
      } else {
        e->ignore();
      }
      return true;
    }
    case QEvent::Drop: {
      auto* e = static_cast<QDropEvent*>(event);
      QStringList paths = LocalPaths(e->mimeData());
      if (paths.isEmpty()) {
        e->ignore();
        return true;
      }
      e->setDropAction(Qt::CopyAction);
      e->accept();
      onDrop_(paths);
      return true;
    }
    default:
      return false;
  }
}

void RefuseDrops(QWidget* w) {
  w->setAcceptDrops(false);
  for (QWidget* c : w->findChildren<QWidget*>()) c->setAcceptDrops(false);
}

}  // namespace tarvelo::ui
